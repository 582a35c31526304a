#pragma once
#include "bean/Asset.h"
#include "bean/Bill.h"
#include "mvp/mvp.h"
#include "ui/asset/AssetRefresh.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The presenters of the debt and loan pages: the list of one subtype and status, a new or edited
// debt (created on the server), repayment or collection, a further amount borrowed or lent, and
// finishing. Movements are written locally in one transaction; once stored the page closes and
// the bills wait for the synchroniser, so a failed sync never tempts a second Save.

class DebtLoanHomeView : public IView {
public:
    virtual void onGetList(const QList<Asset> &list) = 0;
};

class DebtLoanHomePresenterImpl : public IPresenter<DebtLoanHomeView> {
public:
    DebtLoanHomePresenterImpl(qint64 stype, qint64 status) : m_stype(stype), m_status(status) {}

    // The load works on a copy of this presenter, so the page (and this presenter with it) may
    // close while the request is under way.
    QCoro::Task<> loadList(bool force) { return load(*this, force); }
    QList<Asset> _loadFromDB() const;
    // Stores the server's list of this subtype and status, asked for at `asked`; returns the rows
    // as stored.
    QList<Asset> _saveList(QList<Asset> list, const asset_refresh::LocalState &asked) const;
    QString _getRefreshTimeKey() const;

private:
    static QCoro::Task<> load(DebtLoanHomePresenterImpl self, bool force);

    qint64 m_stype;
    qint64 m_status;
};

class SubmitLoanView : public IView {
public:
    virtual void onSubmit(bool ok) = 0;
};

class SubmitLoanPresenterImpl : public IPresenter<SubmitLoanView> {
public:
    // New record: `extra` holds "remark", "accountId", "images". Edit: `extra` empty, no account;
    // the debt's bills waiting for sync are sent first, and when they cannot be, nothing is sent
    // and the view hears false.
    // The page may close while the request is under way: the answer is still stored, and the
    // page hears it only if it is still there.
    QCoro::Task<> submit(Asset asset, nlohmann::ordered_json extra, std::optional<Asset> account)
    {
        return send(viewRef(), std::move(asset), std::move(extra), std::move(account));
    }

private:
    static QCoro::Task<> send(ViewRef view, Asset asset, nlohmann::ordered_json extra,
                              std::optional<Asset> account);
};

class DebtMoveView : public IView {
public:
    virtual void onFinished(bool ok) = 0;
};

class PayDebtPresenterImpl : public IPresenter<DebtMoveView> {
public:
    // True once stored; the page closes and the bills go with the next sync.
    bool savePayBill(const Asset &debt, const std::optional<Asset> &account, double principal, double interest,
                     const QString &remark, qint64 timeSec, const std::optional<QList<QString>> &images);
};

class AppendDebtPresenterImpl : public IPresenter<DebtMoveView> {
public:
    bool saveAppendBill(const Asset &debt, const std::optional<Asset> &account, double amount, const QString &remark,
                        qint64 timeSec, const std::optional<QList<QString>> &images);
    bool saveEditBill(const Bill &bill, const std::optional<Asset> &debt, const std::optional<Asset> &account,
                      double amount, const QString &remark, qint64 timeSec,
                      const std::optional<QList<QString>> &images);
};

namespace debtloan {
// Sends "asset.finish" and, when the server agrees, stores the flipped status and sends
// "asset.refresh_local" and "asset.refresh_debt_local". The stored asset, or none on failure.
QCoro::Task<std::optional<Asset>> finish(Asset asset);
// The user id of requests ("" nobody).
QString userId();
} // namespace debtloan
