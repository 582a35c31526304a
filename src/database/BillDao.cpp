#include "database/BillDao.h"

#include "bean/Asset.h"
#include "bean/BillFields.h"
#include "bean/Book.h"
#include "bean/filter/BookFilter.h"
#include "bean/filter/BookMemberFilter.h"
#include "bean/filter/DateFilter.h"
#include "bean/filter/MoneyFilter.h"
#include "bean/filter/TypesFilter.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "database/DBProvider.h"
#include "database/DbError.h"
#include "database/CategoryDao.h"
#include "utils/date_utils.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <array>
#include <atomic>

namespace {

const QString kTimeDesc = QStringLiteral("time DESC");

bool isPending(const DbRow &row)
{
    const DbRow &s = row["status"];
    return s.is_number_integer() && (s.get<qint64>() == 2 || s.get<qint64>() == 0);
}

QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// Hands " IN (?,...)" with its bound ids for each part of a list of ids, in parts well under
// SQLite's bound-parameter limit.
void forEachIdChunk(const QList<qint64> &ids,
                    const std::function<void(const QString &in, const QVariantList &args)> &run)
{
    constexpr qsizetype kChunk = 500;
    for (qsizetype from = 0; from < ids.size(); from += kChunk) {
        const qsizetype n = qMin(kChunk, ids.size() - from);
        QVariantList args;
        args.reserve(n);
        for (qsizetype i = from; i < from + n; ++i)
            args << ids.at(i);
        run(QStringLiteral(" IN (") + placeholders(n) + QLatin1Char(')'), args);
    }
}

// The bills whose deletion the server confirmed in this run, per user, each with the number of
// the answer that confirmed it. Their rows are gone, so nothing else tells that a server list
// asked for before the deletion is out of date about them.
// Which lists are newer: every server list of bills is asked for and stored while its caller
// holds the sync slot, and every deletion is confirmed under it, so a deletion confirmed before
// the slot was last taken was stored before any list of the holder was asked for. One confirmed
// since (the list of the same reply) is newer than the list, and wins over it; so does every one
// of this run when no holder asks (an answer to a change may have been asked for before it).
// Kept for the open database file only. Read on workers too (a server's month filtered there).
struct ConfirmedDeletions {
    QMutex mutex;
    quint64 generation = 0;
    quint64 answers = 0;  // answers that confirmed deletions so far
    std::optional<quint64> listsAskedAfter;  // while the slot is held: `answers` when it was taken
    QHash<QString, QHash<qint64, quint64>> byUser;  // id -> the answer that confirmed it

    // Called with the mutex held.
    QHash<qint64, quint64> &of(const QString &userId)
    {
        if (const quint64 now = DBProvider::db().generation(); now != generation) {
            byUser.clear();
            generation = now;
        }
        return byUser[userId];
    }
};

ConfirmedDeletions &confirmedDeletions()
{
    static ConfirmedDeletions d;
    return d;
}

// The user's confirmed deletions that a server list stored now may be older than.
QSet<qint64> deletionsNewerThanLists(const QString &userId)
{
    ConfirmedDeletions &d = confirmedDeletions();
    QMutexLocker lock(&d.mutex);
    QSet<qint64> newer;
    const QHash<qint64, quint64> &confirmed = d.of(userId);
    for (auto it = confirmed.cbegin(); it != confirmed.cend(); ++it)
        if (!d.listsAskedAfter || it.value() > *d.listsAskedAfter)
            newer.insert(it.key());
    return newer;
}

void rememberConfirmedDeletions(const QString &userId, const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    ConfirmedDeletions &d = confirmedDeletions();
    QMutexLocker lock(&d.mutex);
    const quint64 answer = ++d.answers;
    QHash<qint64, quint64> &confirmed = d.of(userId);
    for (qint64 id : ids)
        confirmed.insert(id, answer);
}

// Bills that a server list brought back are no longer deleted, whoever's they are.
void forgetConfirmedDeletions(const QList<qint64> &ids)
{
    ConfirmedDeletions &d = confirmedDeletions();
    QMutexLocker lock(&d.mutex);
    for (auto &confirmed : d.byUser)
        for (qint64 id : ids)
            confirmed.remove(id);
}

// Bumped whenever a server answer showed bills that differ from the stored ones (made, changed
// or deleted elsewhere, or brought back): the balances stored here may lack what they moved.
std::atomic<quint64> g_serverChanges{0};

BillDao::ServerChangeHook &serverChangeHook()
{
    static BillDao::ServerChangeHook hook;
    return hook;
}

// The columns of a bill row that say what money it moves.
constexpr std::array<const char *, 7> kMoneyColumns{"type", "money", "assetid", "fromid", "targetid", "extra", "userid"};
// Those read to compare stored rows with a list: the key, the status and the money columns.
const QString kPrintColumns = QStringLiteral("id, status, type, money, assetid, fromid, targetid, extra, userid");

// What of a bill row moves money, as one text: two rows with the same print move the same money.
QString moneyPrint(const DbRow &row)
{
    QString out;
    for (const char *col : kMoneyColumns) {
        const DbRow &v = row.contains(col) ? row[col] : DbRow();
        if (v.is_number())
            out += QString::number(v.get<double>(), 'g', 17);
        else if (v.is_string())
            out += QString::fromStdString(v.get<std::string>());
        else if (!v.is_null())
            out += QString::fromStdString(v.dump());
        out += QLatin1Char('|');
    }
    return out;
}

bool isServerRow(const Bill &b)
{
    const qint64 status = b.status.value_or(1);
    return status != 0 && status != 2;
}

} // namespace

std::optional<Bill> BillDao::parseFromDB(const DbRow &row) const
{
    try {
        return Bill::fromJson(row);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("bill row rejected: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// Answers to this device's own changes (a refund, a reimbursement) and single pages of bills:
// what they move was moved here by the same change, so they tell of nothing done elsewhere.
void BillDao::saveBills(const QList<Bill> &bills) const { storeServerBills(serverBillsToStore(bills), bills, false); }

QList<Bill> BillDao::serverBillsToStore(const QList<Bill> &bills) const
{
    return serverBillsToStore(bills, session_hooks::userIdOrEmpty());
}

QList<Bill> BillDao::serverBillsToStore(const QList<Bill> &bills, const QString &userId) const
{
    return withoutRefundsOfSpendsDeletedHere(withoutConfirmedDeletions(bills, userId));
}

void BillDao::storeServerBills(const QList<Bill> &bills, const QList<Bill> &withCategories) const
{
    storeServerBills(bills, withCategories, true);
}

void BillDao::storeServerBills(const QList<Bill> &bills, const QList<Bill> &withCategories, bool noteChanges) const
{
    // Server data never overwrites a local change that has not been sent: a row waiting for
    // sync is only replaced by another local change (an incoming bill with status 2 or 0).
    const TableAccess::SkipUpdate keepPending = [](const DbRow &stored, const DbRow &incoming) {
        return isPending(stored) && !isPending(incoming);
    };
    QList<qint64> serverIds;
    for (const Bill &b : bills)
        if (b.id && isServerRow(b))
            serverIds << *b.id;
    // Read before the transaction begins: a transaction that has read waits for no other
    // writer (SQLite gives up at once instead), and its writes must wait as usual.
    const bool changed = noteChanges && differsFromStored(bills);
    Savepoint scope;
    saveAllWith(bills, keepPending);

    QList<Category> categories;
    QSet<qint64> seen;
    for (const Bill &b : withCategories) {
        if (!b.category || !b.category->id)
            continue;
        if (seen.contains(*b.category->id))
            continue;
        seen.insert(*b.category->id);
        categories.append(*b.category);
    }
    if (!categories.isEmpty())
        CategoryDao().saveAll(categories);
    scope.release();
    // Stored again: a list newer than their deletion holds them, so later writes of them are
    // no longer writes of deleted bills.
    forgetConfirmedDeletions(serverIds);
    if (changed)
        noteServerChange();
}

bool BillDao::differsFromStored(const QList<Bill> &bills) const
{
    QHash<qint64, QString> incoming;
    for (const Bill &b : bills)
        if (b.id && isServerRow(b))
            incoming.insert(*b.id, moneyPrint(b.toDbJson()));  // the last of one id, as the store keeps
    QSet<qint64> matched;
    forEachIdChunk(incoming.keys(), [&](const QString &in, const QVariantList &args) {
        for (const DbRow &row : access().query(QStringLiteral(" id") + in, args, std::nullopt, -1, kPrintColumns)) {
            if (!row["id"].is_number_integer())
                continue;
            const qint64 id = row["id"].get<qint64>();
            // A row waiting for sync keeps its own change; the next pass sends it.
            if (isPending(row) || moneyPrint(row) == incoming.value(id))
                matched.insert(id);
        }
    });
    return matched.size() != incoming.size();
}

quint64 BillDao::serverChangeCount() { return g_serverChanges.load(); }

void BillDao::noteServerChange()
{
    ++g_serverChanges;
    if (const ServerChangeHook &hook = serverChangeHook())
        hook();
}

void BillDao::setServerChangeHook(ServerChangeHook hook) { serverChangeHook() = std::move(hook); }

void BillDao::slotTaken()
{
    ConfirmedDeletions &d = confirmedDeletions();
    QMutexLocker lock(&d.mutex);
    d.listsAskedAfter = d.answers;
}

void BillDao::slotLeft()
{
    ConfirmedDeletions &d = confirmedDeletions();
    QMutexLocker lock(&d.mutex);
    d.listsAskedAfter.reset();
}

void BillDao::saveMonthBillList(const QList<Bill> &bills, const DateFilter &filter,
                                const std::optional<BookConfig> &config) const
{
    const QList<qint64> range = BookConfig::getTimeRangeByDateFilter(filter, config);
    storeMonthBillList(session_hooks::userIdOrEmpty(), session_hooks::currentBookId().value_or(-1),
                       range.value(0), range.value(1), serverBillsToStore(bills), bills);
}

void BillDao::storeMonthBillList(const QString &userId, qint64 bookId, qint64 start, qint64 end,
                                 const QList<Bill> &bills, const QList<Bill> &withCategories) const
{
    // Changed elsewhere: a bill of the list differs from its stored row, or a synchronised bill
    // of the range is not in it any more. Read before the transaction (see storeServerBills).
    bool changed = differsFromStored(bills);
    if (!changed) {
        QSet<qint64> listed;
        for (const Bill &b : bills)
            if (b.id)
                listed.insert(*b.id);
        for (qint64 id : synchronisedIds(userId, bookId, start, end))
            changed = changed || !listed.contains(id);
    }
    Savepoint scope;
    clearSynchronised(userId, bookId, start, end);
    storeServerBills(bills, withCategories, false);
    scope.release();
    if (changed)
        noteServerChange();
}

QList<qint64> BillDao::synchronisedIds(const QString &userId, qint64 bookId, qint64 start, qint64 end) const
{
    const auto [where, args] = synchronisedRange(userId, bookId, start, end);
    QList<qint64> ids;
    for (const DbRow &row : access().query(where, args, std::nullopt, -1, QStringLiteral("id")))
        if (row["id"].is_number_integer())
            ids << row["id"].get<qint64>();
    return ids;
}

void BillDao::clearMonthBillList(const QString &userId, qint64 bookId, const DateFilter &filter,
                                 const std::optional<BookConfig> &config) const
{
    const QList<qint64> range = BookConfig::getTimeRangeByDateFilter(filter, config);
    clearSynchronised(userId, bookId, range.value(0), range.value(1));
}

std::pair<QString, QVariantList> BillDao::synchronisedRange(const QString &userId, qint64 bookId, qint64 start,
                                                            qint64 end)
{
    // The default book is the user's own; a shared book's rows are every member's.
    if (bookId == -1)
        return {QStringLiteral(" userid=? AND bookid=? AND status=? AND time>=? AND time<=?"),
                {userId, qint64(-1), qint64(1), start, end}};
    return {QStringLiteral(" bookid=? AND status=? AND time>=? AND time<=?"), {bookId, qint64(1), start, end}};
}

void BillDao::clearSynchronised(const QString &userId, qint64 bookId, qint64 start, qint64 end) const
{
    const auto [where, args] = synchronisedRange(userId, bookId, start, end);
    access().deleteWhere(where, args);
}

void BillDao::refreshBxList(const QString &userId, qint64 bookId, const QList<Bill> &bills, bool reimbursed) const
{
    Savepoint scope;
    const QList<Bill> cached = queryBills({"userid=?", "bookid=?", "type = 5"}, {userId, bookId}, kTimeDesc, false);
    for (const Bill &b : cached) {
        // Only synchronised rows are the server's to replace; pending ones wait for sync.
        if (b.status != 1 || !b.id)
            continue;
        if (b.hasBaoxiaoed() == reimbursed)
            deleteById(*b.id);
    }
    saveAll(bills);
    scope.release();
}

void BillDao::saveServerChange(QList<Bill> bills,
                               const std::function<void(Bill &, const Bill &)> &apply) const
{
    for (Bill &b : bills) {
        const Bill server = b;
        if (b.id) {
            if (const std::optional<Bill> stored = findById(*b.id); stored && stored->status.value_or(1) == 2)
                b = *stored;
        }
        apply(b, server);
    }
    saveAll(bills);
}

bool BillDao::markBaoxiao(bool mark, const Asset *asset, QList<Bill> bills,
                          const QMap<QString, double> &amounts, std::optional<qint64> bxDate) const
{
    // A bill changed here and not yet sent keeps that change, now with the server's new
    // reimbursement state: left unmarked, its account would have the money while the bill
    // stayed unreimbursed, and the next sync would undo the reimbursement.
    saveServerChange(std::move(bills), [&](Bill &b, const Bill &) {
        if (!mark) {
            b.markUnBaoxiao();
            return;
        }
        std::optional<double> amount;
        const QString key = b.id ? QString::number(*b.id) : QString();
        if (amounts.contains(key))
            amount = amounts.value(key);
        std::optional<QDateTime> date;
        if (bxDate)
            date = QDateTime::fromSecsSinceEpoch(*bxDate);
        b.markBaoxiao(asset, date, amount);
    });
    return true;
}

void BillDao::clear(const QString &userId, const DateFilter &dateFilter, const BookFilter &bookFilter,
                    const BookMemberFilter *memberFilter) const
{
    // Exactly the range a statistics request covers: a book month that starts on another day
    // than the 1st is cleared as that book month, not as the calendar month.
    const QList<qint64> range = BookConfig::getTimeRangeByDateFilter(dateFilter, bookFilter.getBookConfig());
    const qint64 start = range.value(0);
    const qint64 end = range.value(1) + 1;
    for (const Book &book : bookFilter.books) {
        const qint64 bookId = book.bookid.value_or(-1);
        QStringList wheres;
        QVariantList args;
        if (bookId == -1) {
            wheres << "userid=?" << "bookid=?" << "time>=?" << "time<?" << "status=?";
            args << userId << qint64(-1) << start << end << qint64(1);
        } else {
            wheres << "bookid=?" << "time>=?" << "time<?" << "status=?";
            args << bookId << start << end << qint64(1);
        }
        if (memberFilter && !memberFilter->members.isEmpty()) {
            wheres << QStringLiteral("userid IN (") + placeholders(memberFilter->members.size()) + QLatin1Char(')');
            for (const BookMember &m : memberFilter->members)
                args << (m.id ? QVariant(*m.id) : QVariant());
        }
        try {
            deleteAll(wheres, args, false);
        } catch (const DbError &e) {
            logger::w(QStringLiteral("clear failed: ") + e.message());
        }
    }
}

qint64 BillDao::clearBook(const QString &userId, qint64 bookId, qint64 start, qint64 end) const
{
    return deleteAll(QStringList{"userid=?", "bookid=?", "time>=?", "time<=?"}, {userId, bookId, start, end}, false);
}

void BillDao::deleteImportList(const QString &userId, qint64 packId) const
{
    if (packId <= 0)
        return;
    deleteAll(QStringList{"userid=?", "packid=?", "packid > 0"}, {userId, packId}, false);
}

QList<Bill> BillDao::listUnSync(const QString &userId, bool loadCategory) const
{
    // The condition is written as the pending-rows index states it, so only those rows are read.
    return queryBills({QStringLiteral("(userid=? or userid='' )"), QStringLiteral("status != 1")}, {userId},
                      kTimeDesc, loadCategory);
}

bool BillDao::hasUnSync(const QString &userId) const
{
    // The same condition as listUnSync, asked for one row.
    return !access()
                .query(QStringLiteral(" (userid=? or userid='' ) AND status != 1"), {userId}, std::nullopt, 1,
                       QStringLiteral("id"))
                .empty();
}

qint64 BillDao::countPendingByCategory(qint64 cateId) const
{
    const DbRows rows = access().query(QStringLiteral(" cateid=? AND status=?"), {cateId, qint64(2)},
                                       std::nullopt, -1, QStringLiteral("COUNT(*) AS n"));
    if (rows.empty() || !rows.front()["n"].is_number_integer())
        return 0;
    return rows.front()["n"].get<qint64>();
}

QList<Bill> BillDao::withoutDeletedHere(const QString &userId, const QList<Bill> &bills) const
{
    // Only the rows deleted here count: a long queue of changed bills is not read for them. The
    // pending rows' condition stays, as the partial index states it, so only those rows are walked.
    const QList<Bill> deleted = queryBills({QStringLiteral("(userid=? or userid='' )"),
                                            QStringLiteral("status != 1"), QStringLiteral("status = 0")},
                                           {userId}, kTimeDesc, false);
    return withoutDeletedIn(deleted, userId, bills);
}

QList<Bill> BillDao::asKnownHere(const QString &userId, const QList<Bill> &bills) const
{
    // One read of the pending rows serves both steps.
    const QList<Bill> pending = listUnSync(userId, true);
    QList<Bill> shown = withoutDeletedIn(pending, userId, bills);
    QHash<qint64, Bill> changed;
    for (const Bill &row : pending)
        if (row.id && row.status.value_or(1) == 2)
            changed.insert(*row.id, row);
    if (changed.isEmpty())
        return shown;
    for (Bill &b : shown) {
        if (!b.id)
            continue;
        if (auto it = changed.constFind(*b.id); it != changed.constEnd())
            b = *it;
    }
    return shown;
}

QList<Bill> BillDao::withoutDeletedIn(const QList<Bill> &pending, const QString &userId,
                                      const QList<Bill> &bills) const
{
    QSet<qint64> deleted = deletionsNewerThanLists(userId);
    QSet<qint64> refundsOfDeleted;
    for (const Bill &b : pending) {
        if (!b.id || b.status.value_or(1) != 0)
            continue;
        deleted.insert(*b.id);
        if (b.extra) {
            for (qint64 id : b.extra->getRefundBillIds())
                refundsOfDeleted.insert(id);
        }
    }
    if (deleted.isEmpty())
        return bills;
    QList<Bill> out;
    for (const Bill &b : bills) {
        if (b.id && (deleted.contains(*b.id) || refundsOfDeleted.contains(*b.id)))
            continue;
        if (b.type == 20 && b.extra && b.extra->refundSrcBillId &&
            deleted.contains(*b.extra->refundSrcBillId))
            continue;
        out << b;
    }
    return out;
}

QList<Bill> BillDao::withoutConfirmedDeletions(const QList<Bill> &bills, const QString &userId) const
{
    const QSet<qint64> gone = deletionsNewerThanLists(userId);
    if (gone.isEmpty())
        return bills;
    QList<Bill> out;
    out.reserve(bills.size());
    for (const Bill &b : bills) {
        // Server rows only: a local change is stored as it is.
        const bool deleted = b.id && gone.contains(*b.id);
        const bool refundOfDeleted =
            b.type == 20 && b.extra && b.extra->refundSrcBillId && gone.contains(*b.extra->refundSrcBillId);
        if (isServerRow(b) && (deleted || refundOfDeleted))
            continue;
        out << b;
    }
    return out;
}

QList<Bill> BillDao::withoutRefundsOfSpendsDeletedHere(const QList<Bill> &bills) const
{
    // Server rows only: a local change is stored as it is.
    const auto serverRefund = [](const Bill &b) { return b.id && b.type == 20 && isServerRow(b); };
    QHash<QString, QList<Bill>> byUser;
    for (const Bill &b : bills)
        if (serverRefund(b))
            byUser[b.userid.value_or(QString())] << b;
    if (byUser.isEmpty())
        return bills;
    QSet<qint64> kept;
    for (auto it = byUser.cbegin(); it != byUser.cend(); ++it)
        for (const Bill &b : withoutDeletedHere(it.key(), it.value()))
            kept.insert(*b.id);
    QList<Bill> out;
    out.reserve(bills.size());
    for (const Bill &b : bills)
        if (!serverRefund(b) || kept.contains(*b.id))
            out << b;
    return out;
}

void BillDao::saveSyncResult(const std::optional<SyncDataSet> &set, const QList<Bill> *sentBills,
                             const RemoveHook &beforeRemove) const
{
    if (!set)
        return;
    const QString userId = session_hooks::userIdOrEmpty();
    QHash<qint64, DbRow> sent;
    QSet<qint64> sentDeletions;
    if (sentBills) {
        for (const Bill &b : *sentBills) {
            if (!b.id)
                continue;
            if (b.status == 0)
                sentDeletions.insert(*b.id);
            else
                sent.insert(*b.id, b.toDbJson());
        }
    }
    const QList<qint64> newIds = set->newIds.value_or(QList<qint64>());
    const QList<qint64> updateIds = set->updateIds.value_or(QList<qint64>());
    const QList<qint64> delIds = set->delIds.value_or(QList<qint64>());

    // An answer can name thousands of bills: the rows it names are read together and the answer
    // is applied in one transaction, all of it or nothing.
    Savepoint scope;
    QHash<qint64, DbRow> stored;
    {
        QList<qint64> named;
        QSet<qint64> seen;
        for (const QList<qint64> *list : {&newIds, &updateIds, &delIds})
            for (qint64 id : *list)
                if (!seen.contains(id)) {
                    seen.insert(id);
                    named << id;
                }
        forEachIdChunk(named, [&](const QString &in, const QVariantList &args) {
            for (DbRow &row : access().query(QStringLiteral(" id") + in, args)) {
                if (row["id"].is_number_integer())
                    stored.insert(row["id"].get<qint64>(), std::move(row));
            }
        });
    }

    // The rules work on the rows as read, kept up to date with what each step decides.
    QList<qint64> acknowledged;
    auto acknowledge = [&](qint64 id) {
        auto row = stored.find(id);
        if (row == stored.end())
            return;
        if (sentBills) {
            // Only what this pass sent as a change becomes synchronised, and only while the row
            // still holds what was sent.
            auto it = sent.constFind(id);
            const std::optional<Bill> now = parseFromDB(*row);
            if (it == sent.constEnd() || !now || now->toDbJson() != *it) {
                logger::w(QStringLiteral("bill %1 was not sent as it is now; it stays pending").arg(id));
                return;
            }
        }
        (*row)["status"] = 1;
        acknowledged << id;
    };
    for (qint64 id : newIds)
        acknowledge(id);
    for (qint64 id : updateIds)
        acknowledge(id);
    QList<qint64> deleted;
    // Of those, the ones deleted elsewhere, still counted in the balances here (the effect of
    // those this device asked to delete is already taken back).
    QList<qint64> deletedElsewhere;
    for (qint64 id : delIds) {
        // The server's deletion removes the row, except a bill with a change of its own waiting
        // to be sent (one this pass did not send as deleted): that change is never lost that way.
        if (sentBills && !sentDeletions.contains(id)) {
            auto row = stored.constFind(id);
            const std::optional<Bill> now = row == stored.constEnd() ? std::nullopt : parseFromDB(*row);
            if (now && now->status == 2) {
                logger::d(QStringLiteral(
                              "bill %1 has a change waiting to be sent; the server's deletion is ignored")
                              .arg(id));
                continue;
            }
        }
        if (auto row = stored.constFind(id); row != stored.constEnd()) {
            const std::optional<Bill> now = parseFromDB(*row);
            const bool here = now && now->status == 0;
            if (!here)
                deletedElsewhere << id;
        }
        stored.remove(id);
        deleted << id;
    }

    if (beforeRemove && !deletedElsewhere.isEmpty())
        beforeRemove(deletedElsewhere);
    forEachIdChunk(acknowledged, [&](const QString &in, const QVariantList &args) {
        access().updateWhere(DbRow{{"status", 1}}, QStringLiteral(" id") + in, args);
    });
    forEachIdChunk(deleted, [&](const QString &in, const QVariantList &args) {
        access().deleteWhere(QStringLiteral(" id") + in, args);
    });
    scope.release();
    // Remembered only once the deletions are stored. Every deletion the server confirmed, asked
    // for here or not: a list older than the answer (its own list too) does not bring the row back.
    rememberConfirmedDeletions(userId, deleted);
    if (!deletedElsewhere.isEmpty())
        noteServerChange();
}

std::optional<Bill> BillDao::findById(qint64 id, bool withCategory) const
{
    std::optional<Bill> bill = BaseDao<Bill>::findById(QVariant(id));
    if (bill && withCategory && bill->cateid.value_or(0) > 0)
        bill->category = CategoryDao().findById(QVariant(*bill->cateid));
    return bill;
}

std::optional<Bill> BillDao::findLastBillOfDay(const QString &userId, qint64 dayStart) const
{
    const qint64 bookId = session_hooks::currentBookId().value_or(-1);
    // Not 86400 seconds later: a day with a clock change lasts 23 or 25 hours.
    const qint64 nextDay = date_utils::dayStartSec(date_utils::fromSec(dayStart).date().addDays(1));
    const QList<Bill> found =
        queryBills({QStringLiteral("(userid=? or userid='' )"), QStringLiteral("bookid=?"),
                    QStringLiteral("time>=?"), QStringLiteral("time<?"), QStringLiteral("status==?")},
                   {userId, bookId, dayStart, nextDay, qint64(1)}, kTimeDesc, false, {}, 1);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

qint64 BillDao::findLastBillByCategory(const QString &userId, const Category &category) const
{
    const qint64 now = kclock::nowSec();
    const QList<Bill> found =
        // "+bookid": walk the category's own rows back in time rather than the whole book's.
        queryBills({QStringLiteral("(userid=? or userid='' )"), QStringLiteral("+bookid=?"), QStringLiteral("cateid=?"),
                    QStringLiteral("status=?"), QStringLiteral("time<=?")},
                   {userId, category.bookId.value_or(-1), category.id ? QVariant(*category.id) : QVariant(), qint64(1),
                    now},
                   kTimeDesc, false, {}, 1);
    if (found.isEmpty())
        return -1;
    return found.first().assetid.value_or(-1);
}

// ---- queries ----

namespace {

Bill &billOf(Bill &b) { return b; }
Bill &billOf(const BillPtr &p) { return *p; }
void put(QList<Bill> &out, Bill &&b) { out.append(std::move(b)); }
void put(QList<BillPtr> &out, Bill &&b) { out.append(std::make_shared<Bill>(std::move(b))); }

} // namespace

QList<Bill> BillDao::queryBills(const QStringList &conditions, const QVariantList &args, const QString &order,
                                bool loadCategory, const std::function<bool(const Bill &)> &filter, int limit) const
{
    return queryBillsAs<QList<Bill>>(TableAccess::generateWhereAndSQL(conditions, false), args, order, loadCategory,
                                     filter, limit);
}

void BillDao::forEachWhere(const QString &where, const QVariantList &args,
                           const std::function<void(const Bill &)> &visit) const
{
    // Every bill is handed to the visitor and then left out of the list, which so stays empty.
    queryBillsAs<QList<Bill>>(
        where, args, QString(), false,
        [&visit](const Bill &b) {
            visit(b);
            return false;
        },
        -1);
}

namespace {
// A stored row of user_bill, read column by column from the statement. Cells of the expected
// type are read directly; any other goes the way a row map reads it.
struct SqlBillFields {
    const StatementRow &row;
    const std::array<int, bill_fields::ColCount> &column;

    int at(bill_fields::Col c) const { return column[c]; }
    StatementRow::Kind kind(bill_fields::Col c) const
    {
        return at(c) < 0 ? StatementRow::Null : row.kind(at(c));
    }
    QVariant cell(bill_fields::Col c) const { return at(c) < 0 ? QVariant() : row.value(at(c)); }
    std::optional<qint64> integer(bill_fields::Col c) const
    {
        switch (kind(c)) {
        case StatementRow::Null:
            return std::nullopt;
        case StatementRow::Integer:
            return row.integer(at(c));
        default:
            return json_utils::asInt(TableAccess::cellToJson(cell(c), false), bill_fields::kNames[c]);
        }
    }
    std::optional<qint64> integerOrText(bill_fields::Col c) const
    {
        if (kind(c) == StatementRow::Text)
            return json_utils::parseIntText(row.text(at(c)));
        return integer(c);
    }
    std::optional<double> number(bill_fields::Col c) const
    {
        switch (kind(c)) {
        case StatementRow::Null:
            return std::nullopt;
        case StatementRow::Integer:
            return double(row.integer(at(c)));
        case StatementRow::Real:
            return row.real(at(c));
        default:
            return json_utils::asNum(TableAccess::cellToJson(cell(c), true), bill_fields::kNames[c]);
        }
    }
    std::optional<QString> text(bill_fields::Col c) const
    {
        switch (kind(c)) {
        case StatementRow::Null:
            return std::nullopt;
        case StatementRow::Text:
            return row.text(at(c));
        default:
            return json_utils::asStr(TableAccess::cellToJson(cell(c), false), bill_fields::kNames[c]);
        }
    }
    std::optional<Json> extra() const
    {
        // Most bills keep no extra: no JSON text to make and parse for those.
        const StatementRow::Kind k = kind(bill_fields::Extra);
        if (k == StatementRow::Null ||
            (k == StatementRow::Text && row.text(at(bill_fields::Extra)) == QLatin1String("null")))
            return std::nullopt;
        const Json cellJson = TableAccess::cellToJson(cell(bill_fields::Extra), false);
        return json_utils::string_to_map(&cellJson);
    }
    std::optional<QList<QString>> images() const
    {
        // As in a row map: the column present gives a list, empty when the cell is null.
        if (column[bill_fields::Images] < 0)
            return std::nullopt;
        const QVariant v = cell(bill_fields::Images);
        if (v.isNull())
            return QList<QString>();
        return BillExtra::parseJsonImages(Json{{"images", TableAccess::cellToJson(v, false)}});
    }
    std::optional<Category> category() const { return std::nullopt; }
};

// Where each bill field is in the result (-1: not selected); names match as in a record.
std::array<int, bill_fields::ColCount> columnsOf(const StatementRow &row)
{
    std::array<int, bill_fields::ColCount> column;
    column.fill(-1);
    for (int i = 0; i < row.columnCount(); ++i) {
        const QString name = row.columnName(i);
        for (int c = 0; c < bill_fields::ColCount; ++c) {
            if (column[size_t(c)] < 0 &&
                name.compare(QLatin1String(bill_fields::kNames[c]), Qt::CaseInsensitive) == 0)
                column[size_t(c)] = i;
        }
    }
    return column;
}

// Puts each row of a statement into `bills` as a record, without a map of every row.
template<typename Out>
class BillReader {
public:
    BillReader(Out &bills, const std::function<bool(const Bill &)> &filter) : m_bills(bills), m_filter(filter) {}
    // Consulted every kStopSlice rows: true ends the read with ReadStopped.
    std::function<bool()> stop;

    void operator()(const StatementRow &row)
    {
        if (stop && ++m_sinceCheck >= BillDao::kStopSlice) {
            m_sinceCheck = 0;
            if (stop())
                throw BillDao::ReadStopped();
        }
        if (!m_mapped) {
            m_column = columnsOf(row);
            m_mapped = true;
        }
        try {
            Bill b = bill_fields::read(SqlBillFields{row, m_column});
            if (m_filter && !m_filter(b))
                return;
            put(m_bills, std::move(b));
        } catch (const std::exception &e) {
            logger::w(QStringLiteral("bill row rejected: ") + QString::fromUtf8(e.what()));
        }
    }

private:
    Out &m_bills;
    const std::function<bool(const Bill &)> &m_filter;
    std::array<int, bill_fields::ColCount> m_column{};
    bool m_mapped = false;
    int m_sinceCheck = 0;
};
} // namespace

template<typename Out>
Out BillDao::queryBillsAs(const std::optional<QString> &where, const QVariantList &args, const QString &order,
                          bool loadCategory, const std::function<bool(const Bill &)> &filter, int limit) const
{
    Out bills;
    BillReader<Out> reader(bills, filter);
    access().queryEach(where, args, QLatin1Char(' ') + order, limit, std::ref(reader));
    if (loadCategory)
        attachCategories(bills);
    return bills;
}

template<typename Out>
Out BillDao::statementBillsAs(const QString &sql, const QVariantList &args, bool loadCategory,
                              const std::function<bool()> &stop) const
{
    Out bills;
    const std::function<bool(const Bill &)> none;
    BillReader<Out> reader(bills, none);
    reader.stop = stop;
    TableAccess::eachRow(sql, args, std::ref(reader));
    if (loadCategory)
        attachCategories(bills);
    return bills;
}

template<typename Out>
void BillDao::attachCategories(Out &bills) const
{
    // Each distinct category is read once per call (findByIds asks for each id once).
    QList<qint64> ids;
    for (auto &item : bills) {
        const qint64 id = billOf(item).cateid.value_or(0);
        if (id != 0)
            ids.append(id);
    }
    if (ids.isEmpty())
        return;
    const QHash<qint64, Category> categories = CategoryDao().findByIds(ids);
    for (auto &item : bills) {
        Bill &b = billOf(item);
        auto it = categories.constFind(b.cateid.value_or(0));
        if (it != categories.constEnd())
            b.category = *it;
    }
}

template<typename Out>
Out BillDao::listByTimeAs(const QString &userId, const BookFilter &bookFilter, const DateFilter &dateFilter,
                          const std::optional<BookConfig> &config, const ListOptions &options) const
{
    const QList<qint64> range = BookConfig::getTimeRangeByDateFilter(dateFilter, config);
    const qint64 start = range.value(0);
    const qint64 end = range.value(1);
    Out result;
    for (const Book &book : bookFilter.books) {
        const qint64 bookId = book.bookid.value_or(-1);
        QStringList wheres;
        QVariantList args;
        if (bookId == -1) {
            wheres << "userid=?" << "bookid=?" << "time>=?" << "time<=?" << "status!=?";
            args << userId << qint64(-1) << start << end << qint64(0);
        } else {
            wheres << "bookid=?" << "time>=?" << "time<=?" << "status!=?";
            args << bookId << start << end << qint64(0);
            if (options.memberId) {
                wheres << "userid=?";
                args << *options.memberId;
            }
        }
        if (options.type) {
            wheres << "type=?";
            args << *options.type;
        }
        Out bills = queryBillsAs<Out>(TableAccess::generateWhereAndSQL(wheres, false), args,
                                      options.order.value_or(kTimeDesc), options.loadCategory, options.filter, -1);
        if (result.isEmpty())
            result = std::move(bills);
        else
            result.append(bills);
    }
    return result;
}

QList<Bill> BillDao::listByTime(const QString &userId, const BookFilter &bookFilter, const DateFilter &dateFilter,
                                const std::optional<BookConfig> &config, const ListOptions &options) const
{
    return listByTimeAs<QList<Bill>>(userId, bookFilter, dateFilter, config, options);
}

QList<BillPtr> BillDao::listByTimeShared(const QString &userId, const BookFilter &bookFilter,
                                         const DateFilter &dateFilter, const std::optional<BookConfig> &config,
                                         const ListOptions &options) const
{
    return listByTimeAs<QList<BillPtr>>(userId, bookFilter, dateFilter, config, options);
}

QList<Bill> BillDao::listByMonth(const QString &userId, const Book &book, const DateFilter &dateFilter,
                                 bool loadCategory) const
{
    BookFilter one;
    one.books = {book};
    ListOptions options;
    options.loadCategory = loadCategory;
    return listByTime(userId, one, dateFilter, book.config, options);
}

QList<Bill> BillDao::listByDay(const QString &userId, const DateFilter &dateFilter, const BookFilter &bookFilter,
                               bool loadCategory) const
{
    ListOptions options;
    options.loadCategory = loadCategory;
    return listByTime(userId, bookFilter, dateFilter, std::nullopt, options);
}

QList<Bill> BillDao::listByMember(const QString &userId, const QString &memberId,
                                  const DateFilter &dateFilter, const BookFilter &bookFilter,
                                  const std::optional<BookConfig> &config) const
{
    ListOptions options;
    options.memberId = memberId;
    return listByTime(userId, bookFilter, dateFilter, config, options);
}

QList<Bill> BillDao::listByCategory(const QString &userId, qint64 bookId, qint64 cateId, const DateFilter &dateFilter,
                                    const std::optional<BookConfig> &config, bool withSubCategories) const
{
    QList<Bill> result = __listByCategory(userId, bookId, cateId, dateFilter, config);
    if (withSubCategories) {
        // In a shared book the children other members made are stored under their user ids.
        if (bookId == -1) {
            for (qint64 sub : CategoryDao().getSubListIds(userId, cateId))
                result.append(__listByCategory(userId, bookId, sub, dateFilter, config));
        } else {
            for (const Category &sub : CategoryDao().getSubListOfBook(userId, bookId, cateId))
                result.append(__listByCategory(userId, bookId, sub.id.value_or(0), dateFilter, config));
        }
    }
    return result;
}

QList<Bill> BillDao::__listByCategory(const QString &userId, qint64 bookId, qint64 cateId,
                                      const DateFilter &dateFilter, const std::optional<BookConfig> &config) const
{
    const QList<qint64> range = BookConfig::getTimeRangeByDateFilter(dateFilter, config);
    const qint64 start = range.value(0);
    const qint64 end = range.value(1);
    if (bookId == -1) {
        return queryBills({"userid=?", "cateid=?", "time>=?", "time<=?", "status!=?"},
                          {userId, cateId, start, end, qint64(0)}, kTimeDesc, true);
    }
    // "+bookid": the category's rows of the period are fewer than the book's.
    return queryBills({"+bookid=?", "cateid=?", "time>=?", "time<=?", "status!=?"},
                      {bookId, cateId, start, end, qint64(0)}, kTimeDesc, true);
}

QList<Bill> BillDao::listByPackId(const QString &userId, qint64 packId) const
{
    // Pack ids are positive; "packid > 0" as the pack index states it, so only its rows are read.
    if (packId <= 0)
        return {};
    return queryBills({QStringLiteral("userid=? AND packid=? AND packid > 0 AND status!=?")},
                      {userId, packId, qint64(0)}, kTimeDesc, true);
}

QList<BillPtr> BillDao::listByAsset(const QString &userId, qint64 assetId, int limit,
                                    const std::function<bool()> &stop) const
{
    // The bills as the account, as the source of a transfer and as its target, each read along
    // its (account, time) index and merged newest first: nothing is sorted, and the newest page
    // reads only its own rows. A bill is taken by the first of the three it meets.
    QString sql = QStringLiteral(
        "SELECT * FROM user_bill WHERE assetid=? AND userid=? AND status!=?"
        " UNION ALL SELECT * FROM user_bill WHERE fromid=? AND assetid IS NOT ? AND userid=? AND status!=?"
        " UNION ALL SELECT * FROM user_bill WHERE targetid=? AND assetid IS NOT ? AND fromid IS NOT ? AND userid=?"
        " AND status!=?"
        " ORDER BY time DESC");
    QVariantList args{assetId, userId, qint64(0), assetId, assetId, userId, qint64(0),
                      assetId, assetId, assetId, userId, qint64(0)};
    if (limit >= 0) {
        sql += QStringLiteral(" LIMIT ?");
        args << qint64(limit);
    }
    return statementBillsAs<QList<BillPtr>>(sql, args, true, stop);
}

QList<Bill> BillDao::loadBaoxiao(const QString &userId, qint64 bookId, bool reimbursed) const
{
    // "type = 5" as the reimbursement index states it.
    return queryBills({QStringLiteral("(userid=? or userid='' ) AND bookid=? AND type = 5 AND status=?")},
                      {userId, bookId, qint64(1)}, kTimeDesc, true,
                      [reimbursed](const Bill &b) { return b.type == 5 && b.hasBaoxiaoed() == reimbursed; });
}

BillDao::SearchWalk BillDao::searchWalk(const QString &userId, const QString &keyword, const DateFilter *dateFilter,
                                        const MoneyFilter *moneyFilter, const TypesFilter *typesFilter,
                                        const BookFilter &bookFilter) const
{
    SearchWalk walk;
    if (keyword.isEmpty() || bookFilter.books.isEmpty())
        return walk;
    const QString escaped = escapeKeyword(keyword);
    const QString pattern = QLatin1Char('%') + escaped + QLatin1Char('%');
    const qint64 bookId = bookFilter.books.first().bookid.value_or(-1);

    // Categories whose name matches, in the searched book.
    QString cateSql = QStringLiteral("SELECT id FROM category WHERE name LIKE ? ESCAPE '/' AND bookid=?");
    QVariantList cateArgs{pattern, bookId};
    if (bookId == -1) {
        cateSql += QStringLiteral(" AND userid=?");
        cateArgs << userId;
    }
    QVariantList cateIds;
    for (const DbRow &row : TableAccess::rawQuery(QStringLiteral("category"), cateSql, cateArgs)) {
        if (row["id"].is_number_integer())
            cateIds << qint64(row["id"].get<qint64>());
    }

    // Every condition is on a column of the search index, so the walk reads the index alone and
    // fetches only the rows that match.
    QStringList &wheres = walk.m_conditions;
    QVariantList &args = walk.m_args;
    wheres << QStringLiteral("s.bookid=?");
    args << bookId;
    if (bookId == -1) {
        wheres << QStringLiteral("s.userid=?");
        args << userId;
    }
    // Bills deleted locally are gone for the user, here as in every other listing.
    wheres << QStringLiteral("s.status!=?");
    args << qint64(0);
    if (typesFilter && typesFilter->single && !typesFilter->isAll()) {
        wheres << QStringLiteral("s.type=?");
        args << (typesFilter->types.empty() ? qint64(-1) : *typesFilter->types.begin());
    }
    if (moneyFilter && moneyFilter->max >= 0 && moneyFilter->max >= moneyFilter->min) {
        wheres << QStringLiteral("s.money>=?") << QStringLiteral("s.money<=?");
        args << moneyFilter->min << moneyFilter->max;
    }
    QString keywordCondition = QStringLiteral("(s.remark LIKE ? ESCAPE '/'");
    args << pattern;
    const double amount = KLMoneyFormatter::string2Double(escaped, -1);
    if (amount > 0) {
        keywordCondition += QStringLiteral(" OR s.money=?");
        args << amount;
    }
    if (!cateIds.isEmpty()) {
        keywordCondition += QStringLiteral(" OR s.cateid IN (") + placeholders(cateIds.size()) + QLatin1Char(')');
        args << cateIds;
    }
    keywordCondition += QLatin1Char(')');
    wheres << keywordCondition;

    walk.m_bookId = bookId;
    if (dateFilter && !dateFilter->isAll()) {
        walk.m_from = dateFilter->getStartDayInSec();
        walk.m_below = dateFilter->getEndDayInSec() + 1;
    }
    walk.m_done = false;
    return walk;
}

QList<Bill> BillDao::SearchWalk::next(int budget)
{
    if (m_done)
        return {};
    // The time of the budget-th bill of the book before the walk's position, along the book's
    // time index alone: this slice reads the bills from that second on (all of that second's).
    QStringList bounds{QStringLiteral("bookid=?")};
    QVariantList boundArgs{m_bookId};
    if (m_below) {
        bounds << QStringLiteral("time<?");
        boundArgs << *m_below;
    }
    if (m_from) {
        bounds << QStringLiteral("time>=?");
        boundArgs << *m_from;
    }
    std::optional<qint64> from = m_from;
    const DbRows edge = TableAccess::rawQuery(
        QStringLiteral("user_bill"),
        QStringLiteral("SELECT time FROM user_bill WHERE ") + bounds.join(QStringLiteral(" AND ")) +
            QStringLiteral(" ORDER BY time DESC LIMIT 1 OFFSET ?"),
        boundArgs << qint64(qMax(1, budget) - 1));
    const bool last = edge.empty() || !edge.front()["time"].is_number_integer();
    if (!last)
        from = edge.front()["time"].get<qint64>();

    QStringList conditions = m_conditions;
    QVariantList args = m_args;
    if (m_below) {
        conditions << QStringLiteral("s.time<?");
        args << *m_below;
    }
    if (from) {
        conditions << QStringLiteral("s.time>=?");
        args << *from;
    }
    const QString select = QStringLiteral("SELECT b.* FROM user_bill AS s JOIN user_bill AS b ON b.id=s.id WHERE ");
    QList<Bill> bills =
        BillDao().statementBillsAs<QList<Bill>>(select + conditions.join(QStringLiteral(" AND ")) +
                                                    QStringLiteral(" ORDER BY s.time DESC"),
                                                args, false);
    if (last && !m_from) {
        // Without a period the bills without a time come last, as they sort.
        QStringList untimed = m_conditions;
        untimed << QStringLiteral("s.time IS NULL");
        bills.append(BillDao().statementBillsAs<QList<Bill>>(select + untimed.join(QStringLiteral(" AND ")), m_args,
                                                             false));
    }
    BillDao().attachCategories(bills);
    m_below = from;
    m_done = last;
    return bills;
}

QList<Bill> BillDao::search(const QString &userId, const QString &keyword, const DateFilter *dateFilter,
                            const MoneyFilter *moneyFilter, const TypesFilter *typesFilter,
                            const BookFilter &bookFilter, int limit) const
{
    SearchWalk walk = searchWalk(userId, keyword, dateFilter, moneyFilter, typesFilter, bookFilter);
    QList<Bill> bills;
    for (int budget = SearchWalk::kFirstBudget; !walk.done() && (limit < 0 || bills.size() < limit);
         budget = qMin(budget * 2, SearchWalk::kLargestBudget))
        bills.append(walk.next(budget));
    if (limit >= 0 && bills.size() > limit)
        bills.resize(limit);
    return bills;
}
