// Every statement the bill readers and writers send goes through EXPLAIN QUERY PLAN on a filled
// bill table: none may read the whole table where an index serves its condition.
#include "bean/Asset.h"
#include "bean/Book.h"
#include "bean/filter/BookFilter.h"
#include "bean/filter/BookMemberFilter.h"
#include "bean/filter/DateFilter.h"
#include "bean/filter/MoneyFilter.h"
#include "bean/filter/TypesFilter.h"
#include "common/TestMain.h"
#include "common/database/DbFixtures.h"
#include "utils/SessionHooks.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/BalanceStore.h"
#include "core/stat/LocalStatHelper.h"
#include "database/DBProvider.h"
#include "database/BillDao.h"
#include "database/TableAccess.h"
#include "database/UserBudgetDao.h"
#include "ui/asset/AssetRefresh.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// Noon in the machine's local time zone, so subtracting 43200 seconds gives that day's midnight,
// as the call for the last bill of a day does below.
qint64 at(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0)).toSecsSinceEpoch(); }

// A statement as it was sent, its values in placeholder order: planOf binds args.at(i) to the i-th
// question mark.
struct Statement {
    QString sql;
    QVariantList args;
};

// Statements whose condition no index serves, each with the reason.
const QList<QPair<QRegularExpression, QString>> &withoutIndex()
{
    // Empty, so no statement is excused. A pattern added here is searched for anywhere in the SQL
    // text, and a match excuses every plan line of that statement, not just one scan.
    static const QList<QPair<QRegularExpression, QString>> list = {};
    return list;
}

// The names the bill table goes by in a statement: its own and each alias it is given.
QStringList billTableNames(const QString &sql)
{
    // SQLite's plan calls an aliased table by its alias alone, so a scan of "user_bill AS s" reads
    // "SCAN s" and would be missed by looking for the table's own name.
    QStringList names{QStringLiteral("user_bill")};
    // Takes the word after the table name, with or without AS: both "user_bill AS s" and
    // "user_bill s" give s. Index names such as idx_user_bill_stat don't match, because white
    // space must follow user_bill.
    static const QRegularExpression alias(QStringLiteral("user_bill\\s+(?:AS\\s+)?(\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (auto it = alias.globalMatch(sql); it.hasNext();) {
        const QString name = it.next().captured(1);
        // Without an alias the captured word is the next part of the statement: "FROM user_bill
        // WHERE" captures WHERE. The comparison is made in upper case, so lower case SQL is
        // handled too.
        static const QStringList keywords{"WHERE", "JOIN", "ON", "ORDER", "LIMIT", "UNION", "SET", "INDEXED", "GROUP"};
        if (!keywords.contains(name.toUpper()))
            names << name;
    }
    return names;
}

// Fills the bill table: two books over several years, pending rows, transfers, reimbursements.
void fill(int n)
{
    QSqlDatabase db = DBProvider::db().database();
    QSqlQuery q(db);
    // One transaction for all rows; otherwise each insert would be committed on its own, which is
    // slow for 20000 of them.
    QVERIFY(q.exec(QStringLiteral("BEGIN")));
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO user_bill (id, userid, type, money, status, cateid, time, createtime, "
                                     "updatetime, assetid, fromid, targetid, packid, bookid) "
                                     "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)")));
    for (int i = 0; i < n; ++i) {
        // Years run from 2018 to 2024 and days stop at 28, so the date exists in every month. Row
        // 76 falls on 2024-05-21, inside the month the tests ask for.
        const qint64 t = at(2018 + i % 7, 1 + i % 12, 1 + i % 28);
        const bool transfer = i % 17 == 0;
        // The first match wins: row 34 is a transfer (2), row 87 gets 5 although it also divides
        // by 3, row 3 gets 1 and row 4 gets 0.
        const qint64 type = transfer ? 2 : (i % 29 == 0 ? 5 : i % 3 == 0 ? 1 : 0);
        // Values are bound by position, so these calls must keep the order of the column list
        // above. The id is a fixed base plus the row number, which lets the tests name a row: the
        // id ending in 097 is row 97.
        q.addBindValue(qint64(500000000000000000LL + i));
        q.addBindValue(QStringLiteral("u1"));
        q.addBindValue(type);
        q.addBindValue(1.5 + i % 100);
        // Every 97th row has a status other than 1, 207 of 20000, so pending rows are few, among
        // them rows 97 and 194 used by the sync test data.
        q.addBindValue(qint64(i % 97 == 0 ? 2 : 1));
        q.addBindValue(qint64(100 + i % 40));
        q.addBindValue(t);
        q.addBindValue(t);
        q.addBindValue(t);
        // A transfer has no account of its own here; its two accounts go into fromid and targetid,
        // which stay NULL for other rows. The two always differ: row 34 goes from account 5 to
        // account 1.
        q.addBindValue(qint64(transfer ? -1 : 1 + i % 5));
        q.addBindValue(transfer ? QVariant(qint64(1 + i % 5)) : QVariant());
        q.addBindValue(transfer ? QVariant(qint64(1 + (i + 1) % 5)) : QVariant());
        q.addBindValue(qint64(i % 500 == 0 ? 9 : -1));
        q.addBindValue(qint64(i % 4 == 0 ? 7 : -1));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    QVERIFY(q.exec(QStringLiteral("COMMIT")));
}

// Indexes of the bill table that hold only the rows of a condition.
QStringList partialIndexes()
{
    QSqlQuery q(DBProvider::db().database());
    // Looks for the condition in the CREATE INDEX text that SQLite keeps. Indexes SQLite makes
    // itself for a key have no text there and drop out.
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='user_bill' AND sql LIKE '% WHERE %'"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// Returns the plan's lines, or a single line starting with "cannot explain" when the statement
// fails to prepare or run. The caller counts that line as a failure, so a broken statement can't
// pass by having an empty plan.
QStringList planOf(const Statement &s)
{
    // A plain query instead of TableAccess, so the observer isn't told of it: the caller is
    // walking the list the observer appends to.
    QSqlQuery q(DBProvider::db().database());
    if (!q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql))
        return {QStringLiteral("cannot explain: ") + q.lastError().text()};
    for (int i = 0; i < s.args.size(); ++i)
        q.bindValue(i, s.args.at(i));
    if (!q.exec())
        return {QStringLiteral("cannot explain: ") + q.lastError().text()};
    QStringList details;
    // Column 3 is the readable detail; the ones before it number the plan's nodes.
    while (q.next())
        details << q.value(3).toString();
    return details;
}
} // namespace

// The observer set up first collects statements in seen, and everyBillStatementUsesAnIndex
// explains them. A test that puts in an observer of its own has to restore this one.
class TestQueryPlans : public QObject {
    Q_OBJECT
    QList<Statement> seen;

private slots:
    void initTestCase()
    {
        dbfixtures::freshDatabaseAs(QStringLiteral("u1"), -1);
        fill(20000);
        TableAccess::setStatementObserver([this](const QString &sql, const QVariantList &args) {
            if (sql.contains(QLatin1String("user_bill")))
                seen.append({sql, args});
        });
    }
    // The observer holds a pointer to this object, so it is taken out before the object goes away.
    void cleanupTestCase() { TableAccess::setStatementObserver({}); }

    void everyBillStatementUsesAnIndex()
    {
        const QString u = QStringLiteral("u1");
        BillDao dao;
        DateFilter may;
        may.setMonthFilter(2024, 5, false);
        DateFilter all;
        BookFilter local;
        local.books = {Book(-1)};
        BookFilter shared;
        shared.books = {Book(7)};
        Category cate;
        cate.id = 103;
        cate.bookId = -1;
        MoneyFilter money;
        TypesFilter types;

        // The results of these calls are ignored; they are made only so that the observer records
        // the statements they send.
        dao.listUnSync(u);
        dao.hasUnSync(u);
        dao.countPendingByCategory(103);
        dao.findLastBillOfDay(u, at(2024, 5, 3) - 43200);
        dao.findLastBillByCategory(u, cate);
        // The same lookup once more for the shared book, in case the condition on the book changes
        // the statement.
        cate.bookId = 7;
        dao.findLastBillByCategory(u, cate);
        dao.listByTime(u, local, may, std::nullopt);
        dao.listByTimeShared(u, shared, may, std::nullopt);
        BillDao::ListOptions transfers;
        transfers.type = 2;
        dao.listByTime(u, local, all, std::nullopt, transfers);
        dao.listByTime(u, shared, all, std::nullopt, transfers);
        dao.listByMonth(u, Book(-1), may);
        dao.listByDay(u, may, shared);
        dao.listByMember(u, QStringLiteral("m2"), may, shared, std::nullopt);
        dao.listByCategory(u, -1, 103, may, std::nullopt, true);
        dao.listByCategory(u, 7, 104, may, std::nullopt, true);
        dao.listByAsset(u, 2);
        dao.loadBaoxiao(u, -1, false);
        dao.loadBaoxiao(u, 7, true);
        dao.search(u, QStringLiteral("午饭"), &may, &money, &types, local);
        dao.search(u, QStringLiteral("午饭"), &all, &money, &types, shared);
        // Without a period, in the local book; a keyword that names an amount and a category.
        dao.search(u, QStringLiteral("午饭"), &all, &money, &types, local);
        dao.search(u, QStringLiteral("1.5"), nullptr, nullptr, nullptr, local);
        // An account's statement: its newest page and all of it.
        dao.listByAsset(u, 2, 200);
        dao.findById(500000000000000004LL, true);
        dao.refreshBxList(u, -1, {}, false);
        SyncDataSet sync;
        sync.newIds = QList<qint64>{500000000000000097LL};
        sync.delIds = QList<qint64>{500000000000000194LL};
        dao.saveSyncResult(sync);
        dao.saveMonthBillList({}, may, std::nullopt);
        // A server's refund is checked against the spends deleted here.
        Bill refund;
        refund.id = 500000000000000999LL;
        refund.type = 20;
        refund.userid = u;
        dao.serverBillsToStore({refund});
        dao.clear(u, may, shared, nullptr);
        dao.clearBook(u, -1, at(2018, 1, 1), at(2018, 2, 1));
        dao.deleteImportList(u, 9);
        dao.listByPackId(u, 9);
        // A sync answer names its bills by id, many at once.
        QList<qint64> many;
        // Only the first 207 of these ids belong to filled rows, since 206 * 97 = 19982 is the
        // last one below 20000. The number of ids is what matters here.
        for (qint64 i = 0; i < 700; ++i)
            many << 500000000000000000LL + 97 * i;
        SyncDataSet bigSync;
        bigSync.updateIds = many;
        bigSync.delIds = many.mid(600);
        dao.saveSyncResult(bigSync);
        // The pending rows the account page merges with the server's list.
        dao.listAll(QStringList{QStringLiteral("userid=?"), QStringLiteral("status != 1")}, {u}, std::nullopt,
                    false);
        balance::store::listByAsset(u, 3);
        balance::store::listByBookRange(u, 7, 1, 2000000000);
        balance::AssetDataHelper().deleteAsset(u, 4);
        asset_refresh::pendingAssetIds(u);
        UserBudget budget;
        budget.cateid = 105;
        UserBudgetDao().loadCateBudgetStat(u, Book(-1), may, budget);
        UserBudgetDao().listByDateFilter(u, Book(-1), may);

        // Without this floor the test would pass with nothing checked if the observer were no
        // longer called. Repeated statements count.
        QVERIFY(seen.size() >= 25);
        QStringList failures;
        QSet<QString> done;
        for (const Statement &s : seen) {
            // Each SQL text is explained once, with the values of its first call. Updates and
            // deletes are checked like reads, because they too must find their rows.
            if (done.contains(s.sql) || s.sql.startsWith(QLatin1String("INSERT")))
                continue;
            done.insert(s.sql);
            bool excused = false;
            for (const auto &e : withoutIndex())
                excused = excused || e.first.match(s.sql).hasMatch();
            for (const QString &d : planOf(s)) {
                // A scan of a partial index reads only the rows of its condition.
                bool partial = false;
                // The index name must end the line, as in "SCAN user_bill USING INDEX
                // idx_user_bill_pending", so a longer name that merely begins the same isn't taken
                // for it.
                for (const QString &name : partialIndexes())
                    partial = partial || d.endsWith(QStringLiteral(" INDEX ") + name);
                bool scan = false;
                // The name must end the line or be followed by a space; otherwise the alias b
                // would also match a scan of any table whose name starts with b.
                for (const QString &name : billTableNames(s.sql))
                    scan = scan || d == QStringLiteral("SCAN ") + name || d.startsWith(QStringLiteral("SCAN ") + name + QLatin1Char(' '));
                // An account's statement merges its three lists in time order: none is sorted.
                const bool sorted = s.sql.contains(QLatin1String("UNION ALL")) && d.contains(QLatin1String("TEMP B-TREE"));
                const bool fullScan = (scan && !partial) || sorted || d.startsWith(QLatin1String("cannot"));
                if (fullScan && !excused)
                    failures << s.sql + QStringLiteral("\n    -> ") + d;
            }
        }
        // Failures are gathered and shown together, so one run lists every offending statement
        // with its plan line.
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("\n"))));
    }

    // The plan check itself: a condition on a column without an index is reported.
    void aScanIsSeen()
    {
        const QStringList plan = planOf({QStringLiteral("SELECT * FROM user_bill WHERE remark=?"), {QStringLiteral("x")}});
        QVERIFY(!plan.isEmpty());
        QVERIFY(plan.first().startsWith(QLatin1String("SCAN user_bill")));
        // Ties the partial index lookup to a real index: were it to return nothing, scans of the
        // pending rows would be reported as full ones.
        QVERIFY(partialIndexes().contains(QStringLiteral("idx_user_bill_pending")));
        // Also under an alias.
        QVERIFY(planOf({QStringLiteral("SELECT * FROM user_bill AS s WHERE s.remark=?"), {QStringLiteral("x")}})
                    .contains(QStringLiteral("SCAN s")));
        QCOMPARE(billTableNames(QStringLiteral("SELECT b.* FROM user_bill AS s JOIN user_bill AS b ON b.id=s.id")),
                 (QStringList{"user_bill", "s", "b"}));
    }

    // The statistics of a period walk one index that holds every column they read: no bill
    // row is looked up and nothing is sorted, whatever the period, book or member.
    void statisticsWalkOneIndexAlone()
    {
        DateFilter may;
        may.setMonthFilter(2024, 5, false);
        DateFilter year;
        year.setYearFilter(2024, false);
        DateFilter all;
        BookFilter books;
        books.books = {Book(-1), Book(7)};
        BookMemberFilter members;
        members.members = {BookMember(QStringLiteral("m2"), QStringLiteral("m2"), std::nullopt, 7)};
        QList<Statement> stats;
        // This observer refers to the local list stats, so it must be replaced before the function
        // returns. No check that could return early may stand between here and the restoring call
        // below.
        TableAccess::setStatementObserver([&](const QString &sql, const QVariantList &args) {
            if (sql.contains(QLatin1String("user_bill")))
                stats.append({sql, args});
        });
        for (const DateFilter *d : {&may, &year, &all}) {
            LocalStatHelper().statNow(d, &books, nullptr);
            LocalStatHelper().statNow(d, &books, &members);
        }
        TableAccess::setStatementObserver([this](const QString &sql, const QVariantList &args) {
            if (sql.contains(QLatin1String("user_bill")))
                seen.append({sql, args});
        });
        // Three periods, each with and without members, make six calls, so this expects at least
        // two statements per call on average.
        QVERIFY(stats.size() >= 12);
        for (const Statement &s : stats) {
            const QStringList plan = planOf(s);
            // A sort, a second table or a subquery would add a line of its own to the plan, so a
            // single line rules them out.
            QCOMPARE(plan.size(), 1);
            // SEARCH means the index is entered by a condition rather than read from end to end,
            // and COVERING that the table's rows aren't touched. The space after the name keeps
            // out an index with a longer name.
            QVERIFY2(plan.first().startsWith(QLatin1String("SEARCH user_bill USING COVERING INDEX idx_user_bill_stat ")),
                     qPrintable(s.sql + QStringLiteral(" -> ") + plan.first()));
        }
    }
};

KELORA_TEST_MAIN(TestQueryPlans)
#include "tst_queryplans.moc"
