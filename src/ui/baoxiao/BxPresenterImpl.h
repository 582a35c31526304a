#pragma once
#include "bean/Asset.h"
#include "bean/Bill.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <memory>
#include <optional>

// What a list of the reimbursement page asks of its presenter.
class IBxPresenter {
public:
    virtual ~IBxPresenter() = default;
    virtual QCoro::Task<QList<Bill>> loadLocalList(bool reimbursed) = 0;
    virtual QCoro::Task<std::optional<QList<Bill>>> refreshFromAPI(bool reimbursed) = 0;
    virtual QCoro::Task<std::optional<QList<Bill>>> loadMoreFromAPI(bool reimbursed) = 0;
    virtual QCoro::Task<bool> doBaoxiao(std::optional<Asset> asset, QList<Bill> selection, double realMoney,
                                        std::optional<QDateTime> date) = 0;
    virtual QCoro::Task<bool> unDoBaoxiao(QList<Bill> selection) = 0;
};

// Reimbursable spends (type 5) of the current book: the local list and the server's pages, and
// the two actions. An action goes to the server first; once the server has done it, it counts as
// done: the local bills and balances follow in one transaction. When writing them fails nothing
// local changes, a message says so, and the lists and the accounts are read again from the server
// (the action still counts as done: a retry would reimburse twice).
class BxPresenterImpl : public IBxPresenter {
public:
    QCoro::Task<QList<Bill>> loadLocalList(bool reimbursed) override;
    QCoro::Task<std::optional<QList<Bill>>> refreshFromAPI(bool reimbursed) override;
    QCoro::Task<std::optional<QList<Bill>>> loadMoreFromAPI(bool reimbursed) override;
    QCoro::Task<bool> doBaoxiao(std::optional<Asset> asset, QList<Bill> selection, double realMoney,
                                std::optional<QDateTime> date) override;
    QCoro::Task<bool> unDoBaoxiao(QList<Bill> selection) override;

    qint64 cursor() const { return m_cursor; }
    bool hasMore() const { return m_hasMore; }

    // Whether a real amount can be booked: a number, not below 0. The message says what to type.
    static bool isBookableAmount(double amount);
    static QString invalidAmountMessage();
    // Drops the bills whose stored row has changes not yet synchronised: a server page never
    // replaces them.
    static QList<Bill> withoutPending(const QList<Bill> &bills);

private:
    QCoro::Task<std::optional<QList<Bill>>> _doLoadFromAPI(bool reimbursed, bool refresh);
    QCoro::Task<> reconcile();
    QCoro::Task<> afterLocalFailure();
    qint64 m_cursor = 0;
    bool m_hasMore = true;
    // Expires with the presenter: a reply arriving later touches no member.
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};
