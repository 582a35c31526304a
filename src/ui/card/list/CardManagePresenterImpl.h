#pragma once
#include "bean/Card.h"
#include "mvp/mvp.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <utility>

// What the card notebook page offers its presenter.
class CardManageView : public IView {
public:
    // fromServer: after a server answer (good or bad); false for the local rows.
    virtual void onGetList(bool fromServer) = 0;
    virtual void onDelete() = 0;
    virtual bool isEmptyList() const = 0;
};

// The cards of the user: local rows first, then the server's when asked or stale; the type
// filter; deleting and ordering on the server first. Made with std::make_shared: each request
// holds it, so the page may close while one is under way (the answer is still stored, the page
// is not called).
class CardManagePresenterImpl : public IPresenter<CardManageView>,
                                public std::enable_shared_from_this<CardManagePresenterImpl> {
public:
    QList<Card> allCards;
    QList<Card> shownCards;
    qint64 currentType = -1;
    // Cards per type in the order the types first occur; key -1 (all) first.
    QList<std::pair<qint64, qint64>> typeCounts;

    QCoro::Task<> refreshAuto() { return _doRefresh(false); }
    QCoro::Task<> refreshByUser() { return _doRefresh(true); }
    void changeType(qint64 type);
    QCoro::Task<> deleteCard(Card card);
    QCoro::Task<bool> saveOrders();

    void _onGetList(const std::optional<QList<Card>> &list, bool fromServer);
    void _filterTypes();
    void _filterList();

    static constexpr qint64 kInterval = 7200000;
    static QString refreshKey() { return QStringLiteral("last_refresh_cardlist"); }

private:
    QCoro::Task<> _doRefresh(bool force);
    void _saveList(const QString &uid, const QList<Card> &cards);
};

namespace card_text {
// "储蓄卡", "信用卡", "银行存折", "证券账户"; any other type has no text.
QString typeText(qint64 type);
QStringList typeTexts();
// The number alone (spaces removed), or every detail on its own line.
QString copyText(const Card &card, bool numberOnly);
} // namespace card_text
