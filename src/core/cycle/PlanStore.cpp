/*
 * Keeps a user's installment plans and repeating tasks in local tables, together with their list
 * order and refresh stamps. Both kinds share two templates, one that lists by a chosen column and
 * one that swaps the user's rows inside a savepoint. A sort read by readSort carries a column
 * number, which the list functions turn into a column name before it reaches the DAO.
 */
#include "core/cycle/PlanStore.h"

#include "core/eventbus/EventBus.h"
#include "core/kv/KV.h"
#include "database/BillDao.h"
#include "database/InstallmentDao.h"
#include "database/RepeatTaskDao.h"

namespace plan_store {

namespace {
// Plans and repeating tasks are kept alike: the user's rows, listed in the chosen order and
// replaced all at once.
template<typename Dao>
auto listOfUser(const QString &userId, const QString &orderColumn, bool ascending)
{
    return Dao().listAll(QStringList{QStringLiteral("userid")}, {userId},
                         QList<OrderByCol>{{orderColumn, ascending}});
}

template<typename Dao, typename Record>
void replaceOfUser(const QString &userId, const QList<Record> &list)
{
    const Dao dao;
    // Delete and save belong together: an exception from either leaves before release(), so the
    // swap is not kept half done. An empty list still runs the delete and so clears the user's
    // rows.
    Savepoint sp;
    dao.deleteAll(QStringList{QStringLiteral("userid")}, {userId});
    dao.saveAllOfUser(userId, list);
    sp.release();
}
} // namespace

QString installmentOrderColumn(qint64 column)
{
    // Column 2 gives "totalmoney", while 0 or 99 falls through to "createtime".
    switch (column) {
    case 1: return QStringLiteral("status");
    case 2: return QStringLiteral("totalmoney");
    case 3: return QStringLiteral("money");
    case 4: return QStringLiteral("starttime");
    default: return QStringLiteral("createtime");
    }
}

QString repeatTaskOrderColumn(qint64 column)
{
    switch (column) {
    case 1: return QStringLiteral("status");
    case 2: return QStringLiteral("count");
    case 3: return QStringLiteral("type");
    default: return QStringLiteral("createtime");
    }
}

SortFilter readSort(const QString &key)
{
    // A key that was never saved is parsed as empty text.
    return SortFilter::parse(KV::getUserString(key).value_or(QString()));
}

void saveSort(const QString &key, const SortFilter &sort)
{
    KV::saveUserString(key, sort.getValue());
}

QList<Installment> listInstallments(const QString &userId, const SortFilter &sort)
{
    return listOfUser<InstallmentDao>(userId, installmentOrderColumn(sort.column), sort.ascSort);
}

void replaceInstallments(const QString &userId, const QList<Installment> &list)
{
    replaceOfUser<InstallmentDao>(userId, list);
}

QList<RepeatTask> listRepeatTasks(const QString &userId, const SortFilter &sort)
{
    return listOfUser<RepeatTaskDao>(userId, repeatTaskOrderColumn(sort.column), sort.ascSort);
}

void replaceRepeatTasks(const QString &userId, const QList<RepeatTask> &list)
{
    replaceOfUser<RepeatTaskDao>(userId, list);
}

void expireList(const QString &stampKey)
{
    KV::removeUser(stampKey);
}

void storeDueBills(const std::optional<QList<Bill>> &bills)
{
    if (!bills || bills->isEmpty())
        return;
    // Saved before the event is sent, so a listener that reloads from the table finds the new
    // bills.
    BillDao().saveAll(*bills);
    EventBus::instance().sendEvent(QStringLiteral("bill.main_refresh_local"));
}

} // namespace plan_store
