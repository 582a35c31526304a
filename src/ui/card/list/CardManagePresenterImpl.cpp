/*
 * Holds the user's cards as a full list and as the part the current type filter lets through, and
 * moves them between the server, the local table and the page. An unforced refresh delivers the
 * local rows first and then asks the server if needed; each delivery recounts the types and
 * refilters before the view is told. Deleting and reordering go to the server first and change the
 * local rows and lists only after it succeeds. The text helpers name the card types and build the
 * text for copying.
 */
#include "ui/card/list/CardManagePresenterImpl.h"

#include "core/functions.h"
#include "core/network/api/CardAPI.h"
#include "database/CardDao.h"
#include "database/TableAccess.h"
#include "ui/home_page/HomeHooks.h"
#include "utils/logger.h"

namespace card_text {

QStringList typeTexts()
{
    return {QStringLiteral("储蓄卡"), QStringLiteral("信用卡"), QStringLiteral("银行存折"), QStringLiteral("证券账户")};
}

// The type number is the position in typeTexts(): 0 gives 储蓄卡 and 3 gives 证券账户. A value outside
// that range, such as 4 or -1, gives an empty string.
QString typeText(qint64 type)
{
    const QStringList all = typeTexts();
    return type >= 0 && type < all.size() ? all[int(type)] : QString();
}

QString copyText(const Card &card, bool numberOnly)
{
    const QString number = card.cardno.value_or(QString()).remove(QLatin1Char(' '));
    if (numberOnly)
        return number;
    QString text = QStringLiteral("卡号: ") + number;
    const auto add = [&text](const char *label, const std::optional<QString> &v) {
        if (v && !v->isEmpty())
            text += QStringLiteral("\r\n") + QString::fromUtf8(label) + QStringLiteral(": ") + *v;
    };
    add("银行", card.bank);
    add("户主", card.owner);
    add("备注", card.remark);
    return text;
}

} // namespace card_text

void CardManagePresenterImpl::changeType(qint64 type)
{
    currentType = type;
    _filterList();
}

// An absent list keeps the cards already held, and the view is told either way. currentType is
// left alone, so a chosen filter outlasts a refresh.
void CardManagePresenterImpl::_onGetList(const std::optional<QList<Card>> &list, bool fromServer)
{
    if (list)
        allCards = *list;
    _filterTypes();
    _filterList();
    if (auto *v = view())
        v->onGetList(fromServer);
}

// Cards of types 1, 0, 1 give {-1, 3}, {1, 2}, {0, 1}. A card without a type counts as type 0, the
// same rule _filterList() uses. With no cards there is not even a total entry.
void CardManagePresenterImpl::_filterTypes()
{
    typeCounts.clear();
    if (allCards.isEmpty())
        return;
    typeCounts.append({-1, allCards.size()});
    for (const Card &c : std::as_const(allCards)) {
        const qint64 t = c.type.value_or(0);
        bool found = false;
        for (auto &e : typeCounts)
            if (e.first == t && e.first != -1) {
                ++e.second;
                found = true;
            }
        if (!found)
            typeCounts.append({t, 1});
    }
}

void CardManagePresenterImpl::_filterList()
{
    shownCards.clear();
    for (const Card &c : std::as_const(allCards))
        if (currentType == -1 || c.type.value_or(0) == currentType)
            shownCards.append(c);
}

QCoro::Task<> CardManagePresenterImpl::_doRefresh(bool force)
{
    // This reference keeps the members alive while the coroutine waits for the server.
    const auto self = shared_from_this();
    const QString uid = home_hooks::userId();
    if (!force) {
        QList<Card> local;
        try {
            local = CardDao().listAll(QStringList{"userid"}, {uid}, QList<OrderByCol>{{"sort", true}, {"createtime", false}});
        } catch (const std::exception &e) {
            logger::w(QStringLiteral("cards not read: ") + QString::fromUtf8(e.what()));
        }
        _onGetList(local, false);
    }
    // Worked out after the local rows were delivered, so the view is asked about its state with
    // them. Once the view is gone, only force or the expiry check can cause a request.
    const bool ask = force || (view() && view()->isEmptyList()) || functions::isExpired(refreshKey(), kInterval);
    if (!ask || uid.isEmpty()) {
        if (force)
            if (auto *v = view())
                v->onGetList(true);
        co_return;
    }
    const auto r = co_await CardAPI().list(uid);
    // The user may have changed during the wait; that answer belongs to the earlier one and must
    // be neither shown nor stored. The view is still told, with the lists unchanged.
    if (!r.isSuccess() || !r.data || home_hooks::userId() != uid) {
        if (auto *v = view())
            v->onGetList(true);
        co_return;
    }
    _onGetList(*r.data, true);
    _saveList(uid, *r.data);
}

void CardManagePresenterImpl::_saveList(const QString &uid, const QList<Card> &cards)
{
    try {
        CardDao dao;
        // A failed save must not leave the stored cards deleted.
        Savepoint scope;
        dao.deleteAll(QStringList{"userid"}, {uid});
        dao.saveAllOfUser(uid, cards);
        scope.release();
        // Reached only when the rows were stored, so a failed save does not count as a refresh.
        functions::recordExpire(refreshKey());
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("cards not stored: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> CardManagePresenterImpl::deleteCard(Card card)
{
    const auto self = shared_from_this();
    const QString uid = home_hooks::userId();
    if (uid.isEmpty())
        co_return;
    const qint64 id = card.id.value_or(-1);
    const auto r = co_await CardAPI().deleteCard(uid, id);
    if (!r.isSuccess())
        co_return;
    try {
        CardDao().deleteById(id);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("card row not deleted: ") + QString::fromUtf8(e.what()));
    }
    const auto other = [id](const Card &c) { return c.id.value_or(-1) == id; };
    allCards.removeIf(other);
    shownCards.removeIf(other);
    // When the last card of the filtered type goes, the page falls back to all cards instead of an
    // empty filter.
    if (shownCards.isEmpty()) {
        shownCards = allCards;
        currentType = -1;
    }
    _filterTypes();
    if (auto *v = view())
        v->onDelete();
}

QCoro::Task<bool> CardManagePresenterImpl::saveOrders()
{
    const auto self = shared_from_this();
    const QString uid = home_hooks::userId();
    if (uid.isEmpty())
        co_return false;
    QList<qint64> ids;
    for (const Card &c : std::as_const(shownCards))
        ids << c.id.value_or(-1);
    const auto r = co_await CardAPI().reorder(uid, ids);
    if (!r.isSuccess())
        co_return false;
    try {
        CardDao().reOrder(shownCards);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("card order not stored: ") + QString::fromUtf8(e.what()));
    }
    for (qsizetype i = 0; i < shownCards.size(); ++i)
        shownCards[i].sort = qint64(i);
    // Under a type filter shownCards lacks the other types, and copying it over would drop them
    // from allCards.
    if (currentType == -1)
        allCards = shownCards;
    co_return true;
}
