/*
 * Runs the bill queries and updates against a fresh database and checks the ids, columns and order
 * that come back. Each test seeds rows through store() or direct inserts, calls the DAO, then
 * looks at the table through allIds() and rowOf() or at the returned list through ids(). The
 * status column drives many cases: 1 is a synchronised row, 2 a local change and 0 a local
 * deletion, the last two waiting to be sent. Much of the suite checks that server data, refreshes
 * and sync answers respect those waiting rows. Tests that install a statement observer or a clock
 * source put the default back themselves.
 */
#include "bean/Asset.h"
#include "bean/Book.h"
#include "bean/filter/BookFilter.h"
#include "bean/filter/BookMemberFilter.h"
#include "bean/filter/DateFilter.h"
#include "bean/filter/MoneyFilter.h"
#include "bean/filter/TypesFilter.h"
#include "common/TestMain.h"
#include "common/ZoneScope.h"
#include "common/database/DbFixtures.h"
#include "common/database/TestBills.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "database/DBProvider.h"
#include "database/DbError.h"
#include "database/BillDao.h"
#include "database/CategoryDao.h"
#include "database/TableAccess.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

using namespace testbills;

namespace {

// Builds a category through its JSON reader rather than by setting fields. The defaults give a
// top-level category of the default book (-1) owned by u1; a child needs level 2 and its parent's
// id, and sort decides its place among its siblings in the lists by category.
Category category(qint64 id, const QString &name, qint64 bookId = -1, qint64 level = 1, qint64 parent = -1,
                  qint64 sort = 0, const QString &user = QStringLiteral("u1"))
{
    Json m{{"id", id},       {"name", name.toStdString()}, {"type", 0},      {"sort", sort},
           {"icon", "i"},    {"userid", user.toStdString()}, {"parentid", parent}, {"level", level},
           {"editable", 1},  {"bookid", bookId}};
    return *Category::fromJson(m);
}

// Writes rows exactly as given with insert(), so a test can seed any status, including 0 and 2,
// without the rules saveAll() applies to server lists. A failed QVERIFY marks the test as failed
// but returns from this helper, not from the test that called it.
void store(const QList<B> &rows)
{
    BillDao dao;
    for (const B &b : rows)
        QVERIFY(dao.insert(make(b)));
}

// Reads the table with plain SQL instead of the DAO, so locally deleted rows (status 0) and rows
// of other users and books show up too. The result ascends by id, so expected lists must be
// written in that order.
QList<qint64> allIds()
{
    QList<qint64> out;
    QSqlQuery q(DBProvider::db().database());
    q.exec("SELECT id FROM user_bill ORDER BY id");
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

// A missing bill gives an empty row instead of an access to an empty optional. Tests that care
// whether the row exists check allIds() or findById() as well.
DbRow rowOf(qint64 id) { return BillDao().findItemById(id).value_or(DbRow()); }

// The caller owns the returned filter; the tests hold it in a QScopedPointer. The order of the ids
// is kept in the filter.
BookFilter *booksOf(std::initializer_list<qint64> ids)
{
    auto *f = new BookFilter;
    for (qint64 id : ids)
        f->books << Book(id);
    return f;
}

// kMayLast and kJune1 are one second apart, on either side of the month's end, so a bound that is
// off by one second moves a bill into or out of May.
const qint64 kMay10 = at(2024, 5, 10);
const qint64 kMayLast = at(2024, 5, 31, 23, 59, 59);
const qint64 kJune1 = at(2024, 6, 1, 0, 0, 0);

} // namespace

// Qt Test runs each private slot as a test, and a slot named with the suffix _data fills the table
// of rows its partner then runs through one by one. The helpers for a test therefore live outside
// the slots section or in lambdas.
class TestBillDao : public QObject {
    Q_OBJECT
private:
    // Set once before the first test and shared by all of them, so a test that needs another
    // period makes its own DateFilter instead of changing this one.
    DateFilter may;

private slots:
    void initTestCase() { may.setMonthFilter(2024, 5, false); }
    // Runs before each test function and again before each row of a data table, so no row sees
    // bills left by the one before and ids can be reused freely.
    void init()
    {
        dbfixtures::freshDatabaseAs(QStringLiteral("u1"), -1);
    }

    // Lists read stored rows column by column; a single bill is read through its row map. Both
    // must give the same bill, and reject the same rows.
    void listReadingMatchesRowReading_data()
    {
        // Each row names one column to overwrite and the cell to put there; an empty column name
        // leaves the inserted bill as it is. The table doesn't say whether a cell is acceptable:
        // the test takes the row reader's answer as the measure for the list reader.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("cell");
        QTest::newRow("plain") << QString() << QVariant();
        QTest::newRow("pictures") << QStringLiteral("images") << QVariant(QStringLiteral("[\"a.jpg\",\"b.jpg\"]"));
        QTest::newRow("pictures not a list") << QStringLiteral("images") << QVariant(QStringLiteral("{}"));
        QTest::newRow("pictures not JSON") << QStringLiteral("images") << QVariant(QStringLiteral("[a"));
        QTest::newRow("extra") << QStringLiteral("extra") << QVariant(QStringLiteral("{\"fee\":2.5,\"flag\":1}"));
        QTest::newRow("extra not JSON") << QStringLiteral("extra") << QVariant(QStringLiteral("{"));
        QTest::newRow("whole money") << QStringLiteral("money") << QVariant(qint64(12));
        // A QVariant made from a type alone is a null of that type and binds as SQL NULL, which is
        // different from 0 or an empty text.
        QTest::newRow("no creation time") << QStringLiteral("createtime") << QVariant(QMetaType(QMetaType::LongLong));
        QTest::newRow("category not a number") << QStringLiteral("cateid") << QVariant(QStringLiteral("abc"));
        QTest::newRow("no remark") << QStringLiteral("remark") << QVariant(QMetaType(QMetaType::QString));
        QTest::newRow("no pack") << QStringLiteral("packid") << QVariant(QMetaType(QMetaType::LongLong));
        // Cells whose stored type is not the column's: the list reader takes them from SQLite
        // as stored, the row reader through Qt's values.
        QTest::newRow("type with a fraction") << QStringLiteral("type") << QVariant(2.5);
        QTest::newRow("money not a number") << QStringLiteral("money") << QVariant(QStringLiteral("abc"));
        QTest::newRow("remark as bytes") << QStringLiteral("remark") << QVariant(QByteArray("abc"));
        QTest::newRow("remark beyond the basic plane")
            << QStringLiteral("remark") << QVariant(QStringLiteral("早餐🍜"));
        QTest::newRow("pack as text") << QStringLiteral("packid") << QVariant(QStringLiteral("p9"));
    }
    void listReadingMatchesRowReading()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, cell);
        QSqlQuery q(DBProvider::db().database());
        // The row differs from column to column where a mix-up would otherwise go unseen: the
        // three times are a minute apart, and the two transfer sides have different ids and names.
        // The id lies far above 2^53, so a reader that went through a double would change it.
        QVERIFY(q.prepare(QStringLiteral(
            "INSERT INTO user_bill (id, userid, type, remark, money, status, cateid, time, createtime, updatetime, "
            "assetid, fromid, targetid, descinfo, extra, fromact, targetact, packid, bookid, images, platform, "
            "username, bookname) VALUES (900000000000000001, 'u1', 2, '午饭', 32.5, 1, 7, ?, ?, ?, 3, 3, 4, 'd', "
            "NULL, '现金', '银行卡', 5, -1, NULL, 1, '甲', '日常')")));
        q.addBindValue(kMay10);
        q.addBindValue(kMay10 - 60);
        q.addBindValue(kMay10 + 60);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        if (!column.isEmpty()) {
            QSqlQuery u(DBProvider::db().database());
            // A column name can't be bound as a value, so it is put into the statement text. No
            // WHERE is needed because the fresh database holds just this one bill.
            QVERIFY(u.prepare(QStringLiteral("UPDATE user_bill SET %1=?").arg(column)));
            u.addBindValue(cell);
            QVERIFY2(u.exec(), qPrintable(u.lastError().text()));
        }
        const std::optional<Bill> byRow = BillDao().findById(qint64(900000000000000001));
        BookFilter books;
        books.books << Book(-1);
        const QList<Bill> listed = BillDao().listByDay(QStringLiteral("u1"), may, books, false);
        // A bill the row reader accepts must be listed once, and one it rejects must be absent
        // from the list rather than appear half filled.
        QCOMPARE(listed.size(), byRow ? 1 : 0);
        // Comparing the JSON dumps covers every field the bill writes out in one step, and a
        // mismatch prints both bills in full.
        if (byRow)
            QCOMPARE(QString::fromStdString(listed.first().toJson().dump()), QString::fromStdString(byRow->toJson().dump()));
    }

    // Lists read straight from SQLite: values bind as they do elsewhere (ids beyond 2^53, texts
    // beyond the basic plane), and a statement that fails is an error, not an empty list.
    void listBindingAndErrors()
    {
        // The two ids differ by 1, while doubles of this size are 128 apart: both would round to
        // 900000000000000000, so an id bound as a double would match neither row.
        store({{900000000000000001, "u1", -1, 1, kMay10, 0, 10, 1, QStringLiteral("早餐🍜")},
               {900000000000000002, "u1", -1, 1, kMay10, 0, 10, 1, QStringLiteral("r")}});
        const BillDao dao;
        // Gathers what forEachWhere() hands to its callback. The conditions start with a space
        // because they are passed on as a piece of a longer statement.
        const auto listWhere = [&dao](const QString &where, const QVariantList &args) {
            QList<Bill> out;
            dao.forEachWhere(where, args, [&out](const Bill &b) { out << b; });
            return out;
        };
        const QList<Bill> byId = listWhere(QStringLiteral(" id=?"), {qint64(900000000000000001)});
        QCOMPARE(byId.size(), 1);
        QCOMPARE(byId.first().remark, std::optional<QString>(QStringLiteral("早餐🍜")));
        const QList<Bill> byText = listWhere(QStringLiteral(" remark=?"), {QStringLiteral("早餐🍜")});
        QCOMPARE(byText.size(), 1);
        QCOMPARE(byText.first().id, std::optional<qint64>(900000000000000001));
        // Covers two more kinds of value: 10.0 must match the stored money, and true must bind as
        // 1 to match the status of both bills.
        QCOMPARE(listWhere(QStringLiteral(" money=? AND status=?"), {10.0, true}).size(), 2);
        // A null text binds as NULL, not as an empty text.
        QSqlQuery clear(DBProvider::db().database());
        QVERIFY(clear.exec(QStringLiteral("UPDATE user_bill SET remark=NULL WHERE remark='r'")));
        // IS compares NULL with NULL as equal, where = would not. Had the null QString been bound
        // as '', the condition would miss bill 2, whose remark has just been set to NULL.
        const QList<Bill> noRemark = listWhere(QStringLiteral(" remark IS ?"), {QString()});
        QCOMPARE(noRemark.size(), 1);
        QCOMPARE(noRemark.first().id, std::optional<qint64>(900000000000000002));
        // The column doesn't exist, so SQLite refuses the statement. Its own message has to reach
        // the caller inside the exception, and QFAIL catches the case where no exception comes.
        try {
            listWhere(QStringLiteral(" nosuch=?"), {1});
            QFAIL("a failing statement gave a list");
        } catch (const DbError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("no such column")), e.what());
        }
        // Two placeholders but one value. SQLite treats an unbound placeholder as NULL and would
        // simply return no rows, so the reader has to notice the wrong count itself.
        QVERIFY_THROWS_EXCEPTION(DbError, listWhere(QStringLiteral(" id=? AND userid=?"), {1}));
    }

    // Lists the ids expected to stay. In the default book the clear takes u1's synchronised May
    // rows 1 and 5 and leaves u2's row 4; in shared book 101 it takes the synchronised May rows of
    // every member, here 7, 8 and 9. Pending rows 2, 3 and 12 and the June row 6 stay in both
    // cases.
    void monthClear_data()
    {
        QTest::addColumn<qint64>("book");
        QTest::addColumn<QList<qint64>>("left");
        QTest::newRow("default book") << qint64(-1) << QList<qint64>{2, 3, 4, 6, 7, 12};
        QTest::newRow("shared book") << qint64(101) << QList<qint64>{1, 2, 3, 4, 5, 6, 12};
    }
    void monthClear()
    {
        QFETCH(qint64, book);
        QFETCH(QList<qint64>, left);
        store({{1, "u1", -1, 1, kMay10},
               {2, "u1", -1, 2, kMay10},
               {3, "u1", -1, 0, kMay10},
               {4, "u2", -1, 1, kMay10},
               {5, "u1", -1, 1, kMayLast},
               {6, "u1", -1, 1, kJune1},
               {7, "u1", 101, 1, kMay10},
               {8, "u2", 101, 1, kMay10},
               {9, "u3", 101, 1, kMayLast},
               {12, "u2", 101, 2, kMay10}});
        BillDao().clearMonthBillList("u1", book, may, std::nullopt);
        // Rows 8 and 9 belong to book 101, so clearing the default book must leave them; they are
        // added here because the data row doesn't name them. The sort that follows restores the
        // ascending order allIds() gives.
        if (book == -1)
            left << 8 << 9;
        std::sort(left.begin(), left.end());
        QCOMPARE(allIds(), left);
    }

    // Row 1 is synchronised and takes the server's copy, row 4 is new and is added, while 2 and 3
    // keep both their text and their waiting status. The server amounts 11, 22, 33 and 44 differ,
    // so a copy stored under the wrong id would show.
    void monthListKeepsPendingRows()
    {
        store({{1, "u1", -1, 1, kMay10, 0, 10, 1, "old"},
               {2, "u1", -1, 2, kMay10, 0, 10, 1, "edited offline"},
               {3, "u1", -1, 0, kMay10, 0, 10, 1, "deleted offline"}});
        const QList<Bill> server{make({1, "u1", -1, 1, kMay10, 0, 11, 1, "server 1"}),
                                 make({2, "u1", -1, 1, kMay10, 0, 22, 1, "server 2"}),
                                 make({3, "u1", -1, 1, kMay10, 0, 33, 1, "server 3"}),
                                 make({4, "u1", -1, 1, kMay10, 0, 44, 1, "server 4"})};
        BillDao().saveMonthBillList(server, may, std::nullopt);
        QCOMPARE(allIds(), (QList<qint64>{1, 2, 3, 4}));
        QCOMPARE(rowOf(1)["remark"], Json("server 1"));
        QCOMPARE(rowOf(2)["remark"], Json("edited offline"));
        QCOMPARE(rowOf(2)["status"], Json(2));
        QCOMPARE(rowOf(3)["remark"], Json("deleted offline"));
        QCOMPARE(rowOf(3)["status"], Json(0));
        QCOMPARE(rowOf(4)["money"], Json(44.0));
    }

    // The counterpart of the previous test: once the answer names bill 2 in update_ids, its status
    // goes from 2 to 1, and the next server list may overwrite it. Without that step the remark
    // would stay "sent".
    void acknowledgedRowsAreReplaced()
    {
        store({{2, "u1", -1, 2, kMay10, 0, 10, 1, "sent"}});
        BillDao dao;
        dao.saveSyncResult(SyncDataSet::fromJson(Json{{"update_ids", {2}}}));
        dao.saveMonthBillList({make({2, "u1", -1, 1, kMay10, 0, 10, 1, "server"})}, may, std::nullopt);
        QCOMPARE(rowOf(2)["remark"], Json("server"));
    }

    // Protection of a waiting row depends on what comes in as well as on what is stored. An
    // incoming bill with status 2 is itself a local edit, so it replaces the earlier edit; only a
    // synchronised copy is held off.
    void localChangesStillReplaceRows()
    {
        store({{2, "u1", -1, 2, kMay10, 0, 10, 1, "first edit"}});
        BillDao().saveAll(QList<Bill>{make({2, "u1", -1, 2, kMay10, 0, 10, 1, "second edit"})});
        QCOMPARE(rowOf(2)["remark"], Json("second edit"));
    }

    // One row for each operation that removes or overwrites stored bills. The name is matched in
    // the test body, whose last branch takes whatever the earlier ones don't, so a name added here
    // needs its own branch there.
    void pendingRowsSurviveEveryRefresh_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char *op : {"saveAll", "saveMonthBillList", "clearMonthBillList", "clear", "clearMembers",
                               "refreshBxList-false", "refreshBxList-true", "saveMonthBillList-shared"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }
    void pendingRowsSurviveEveryRefresh()
    {
        QFETCH(QString, operation);
        // Marks bills 2 and 3 as already reimbursed, while bill 1 is of the same type 5 but not
        // yet. With both states present, each of the two refreshBxList() variants meets a pending
        // row it could wrongly remove.
        const Json reimbursed{{"baoxiaoed", 1}, {"baoxiaov", 5}};
        const QList<B> pending{{1, "u1", -1, 2, kMay10, 5, 10, 1, "p1"},
                               {2, "u1", -1, 0, kMayLast, 5, 10, 1, "p2", reimbursed},
                               {3, "u2", 101, 2, kMay10, 5, 10, 1, "p3", reimbursed},
                               {4, "u1", 101, 0, kMayLast, 0, 10, 1, "p4"}};
        store(pending);
        // Snapshots of the whole rows taken before the operation, so the final comparison covers
        // every column and not just the remark or the status.
        QList<DbRow> before;
        for (const B &b : pending)
            before << rowOf(b.id);
        QList<Bill> server;
        // The server copies keep the ids, users, books and times of the pending rows but change
        // status, remark and money. Any copy that gets through therefore shows up as a changed
        // row.
        for (const B &b : pending) {
            B s = b;
            s.status = 1;
            s.remark = "server";
            s.money = 99;
            server << make(s);
        }
        BillDao dao;
        QScopedPointer<BookFilter> books(booksOf({-1, 101}));
        BookMemberFilter members;
        members.members << BookMember(QStringLiteral("u1"), {}, {}, 101) << BookMember(QStringLiteral("u2"), {}, {}, 101);
        if (operation == "saveAll") {
            dao.saveAll(server);
        } else if (operation == "saveMonthBillList") {
            dao.saveMonthBillList(server, may, std::nullopt);
        } else if (operation == "saveMonthBillList-shared") {
            // Makes the same call as the plain variant, but with 101 as the current book, because
            // a month list may be stored differently when the current book is a shared one. The
            // pending rows of both books must survive here too.
            session_hooks::setCurrentBookIdSource([] { return std::optional<qint64>(101); });
            dao.saveMonthBillList(server, may, std::nullopt);
        } else if (operation == "clearMonthBillList") {
            dao.clearMonthBillList("u1", -1, may, std::nullopt);
            dao.clearMonthBillList("u1", 101, may, std::nullopt);
        } else if (operation == "clear") {
            dao.clear("u1", may, *books, nullptr);
        } else if (operation == "clearMembers") {
            dao.clear("u1", may, *books, &members);
        } else if (operation == "refreshBxList-false") {
            // Two calls are needed because each one covers one user and one book: u1 in the
            // default book, then u2 in book 101.
            dao.refreshBxList("u1", -1, server, false);
            dao.refreshBxList("u2", 101, server, false);
        } else {
            dao.refreshBxList("u1", -1, server, true);
            dao.refreshBxList("u2", 101, server, true);
        }
        for (qsizetype i = 0; i < pending.size(); ++i)
            QCOMPARE(rowOf(pending[i].id), before[i]);
    }

    // The first call replaces u1's bills of the default book that are not yet reimbursed: 1 goes
    // and 5 comes, while 2 (reimbursed), 3 (type 0) and 4 (another book) stay. The second call has
    // an empty list and still clears its state, which removes 2.
    void refreshBxListReplacesOneStateOnly()
    {
        const Json done{{"baoxiaoed", 1}, {"baoxiaov", 5}};
        store({{1, "u1", -1, 1, kMay10, 5}, {2, "u1", -1, 1, kMay10, 5, 10, 1, "r", done}, {3, "u1", -1, 1, kMay10, 0},
               {4, "u1", 101, 1, kMay10, 5}});
        BillDao().refreshBxList("u1", -1, {make({5, "u1", -1, 1, kMay10, 5})}, false);
        QCOMPARE(allIds(), (QList<qint64>{2, 3, 4, 5}));
        BillDao().refreshBxList("u1", -1, {}, true);
        QCOMPARE(allIds(), (QList<qint64>{3, 4, 5}));
    }

    void markReimbursement()
    {
        store({{1, "u1", -1, 1, kMay10, 5, 300}, {2, "u1", -1, 1, kMay10, 5, 80}});
        BillDao dao;
        const QList<Bill> bills{*dao.findById(1), *dao.findById(2)};
        const Asset received = *Asset::fromJson(Json{{"id", 9}, {"userid", "u1"}, {"name", "工资卡"}, {"icon", "i"},
                                                     {"money", 0.0}, {"incount", 1}, {"type", 1}, {"stype", 11}});
        // Amounts are looked up by the bill id as text. Bill 1 gets 100 of its 300, and bill 2 has
        // no entry in the map.
        QVERIFY(dao.markBaoxiao(true, &received, bills, {{"1", 100.0}}, at(2024, 5, 20)));
        const Bill first = *dao.findById(1);
        QVERIFY(first.hasBaoxiaoed());
        QCOMPARE(first.getBaoXiaoedMoney(), 100.0);
        // The receiving account's id lands in the bill's targetid, and the given time in the extra
        // data.
        QCOMPARE(first.targetid, std::optional<qint64>(9));
        QCOMPARE(first.extra->baoxiaotime, std::optional<qint64>(at(2024, 5, 20)));
        const Bill second = *dao.findById(2);  // no amount given: the whole money
        QVERIFY(second.hasBaoxiaoed());
        QCOMPARE(second.getBaoXiaoedMoney(), 80.0);
        // Undoing needs neither an account nor amounts. It is given bill 1 as read back after
        // marking, not the copy from before.
        QVERIFY(dao.markBaoxiao(false, nullptr, {first}, {}));
        QVERIFY(!dao.findById(1)->hasBaoxiaoed());
    }

    // The answer names ids of three kinds: 1 and 2 become synchronised and keep their text, 3 is
    // removed, and 98 and 99 have no row here and must create none. Bill 4 isn't named, so it
    // stays pending.
    void syncResult()
    {
        store({{1, "u1", -1, 2, kMay10, 0, 10, 1, "new"},
               {2, "u1", -1, 2, kMay10, 0, 10, 1, "changed"},
               {3, "u1", -1, 0, kMay10},
               {4, "u1", -1, 2, kMay10}});
        BillDao().saveSyncResult(
            SyncDataSet::fromJson(Json{{"new_ids", {1, 99}}, {"update_ids", {2}}, {"del_ids", {3, 98}}}));
        QCOMPARE(allIds(), (QList<qint64>{1, 2, 4}));
        QCOMPARE(rowOf(1)["status"], Json(1));
        QCOMPARE(rowOf(2)["status"], Json(1));
        QCOMPARE(rowOf(2)["remark"], Json("changed"));
        QCOMPARE(rowOf(4)["status"], Json(2));
        // An absent answer must change nothing, which is why the ids are the same as before.
        BillDao().saveSyncResult(std::nullopt);
        QCOMPARE(allIds(), (QList<qint64>{1, 2, 4}));
    }

    // The server's deletions remove the rows they name, whether or not this pass sent them; only
    // a bill with a change waiting to be sent is kept.
    void syncDeletionKeepsOnlyPendingChanges_data()
    {
        // The columns are the stored status of bill 1, whether it is in the list of sent bills,
        // and whether it must survive. Having been sent is not enough to lose a change: with
        // status 2 the row stays, since the answer names it neither in new_ids nor in update_ids.
        QTest::addColumn<qint64>("status");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("kept");
        QTest::newRow("synchronised") << qint64(1) << false << false;
        QTest::newRow("changed, not sent") << qint64(2) << false << true;
        QTest::newRow("changed, sent") << qint64(2) << true << true;
        QTest::newRow("deleted, sent") << qint64(0) << true << false;
        QTest::newRow("deleted, not sent") << qint64(0) << false << false;
    }
    void syncDeletionKeepsOnlyPendingChanges()
    {
        QFETCH(qint64, status);
        QFETCH(bool, sent);
        QFETCH(bool, kept);
        store({{1, "u1", -1, status, kMay10}, {2, "u1", -1, 2, kMay10}});
        BillDao dao;
        // Bill 2 is in the sent list in every row and is acknowledged through new_ids. Its status
        // turning to 1 proves that the answer was applied, so a surviving bill 1 can't be
        // explained by an answer that was ignored.
        QList<Bill> sentBills{*dao.findById(2)};
        if (sent)
            sentBills << *dao.findById(1);
        dao.saveSyncResult(SyncDataSet::fromJson(Json{{"new_ids", {2}}, {"del_ids", {1, 98}}}), &sentBills);
        QCOMPARE(dao.findById(1).has_value(), kept);
        if (kept)
            QCOMPARE(rowOf(1)["status"], Json(status));
        QCOMPARE(rowOf(2)["status"], Json(1));
    }

    // A server list answered before a deletion the server has confirmed since must not bring the
    // bill (or the refunds of a deleted spend) back, whichever operation stores the list.
    void confirmedDeletionsStayDeleted_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char *op : {"saveAll", "saveMonthBillList", "refreshBxList"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }
    void confirmedDeletionsStayDeleted()
    {
        QFETCH(QString, operation);
        // The deleted spend names refund 11 in its own extra data, and the refund made below
        // points back with refundsid. Both sides carry the link here; a later test takes the two
        // directions apart.
        store({{1, "u1", -1, 0, kMay10, 5, 100, 1, "deleted", Json{{"rfds", {{"11", 30}}}}},
               {2, "u1", -1, 1, kMay10, 5}});
        BillDao dao;
        // Must be read before the answer is stored, because the row is gone afterwards. It holds
        // the deletion alone, since bill 2 is synchronised.
        const QList<Bill> sent = dao.listUnSync("u1");
        dao.saveSyncResult(SyncDataSet::fromJson(Json{{"del_ids", {1}}}), &sent);
        QCOMPARE(allIds(), (QList<qint64>{2}));
        B refund{11, "u1", -1, 1, kMay10, 20, 30};
        refund.extra = Json{{"refundsid", 1}};
        // A list as the server would have given it before the deletion: the deleted bill, one
        // already stored, one new, and the refund of the deleted bill. Only 2 and 3 may be in the
        // table afterwards.
        const QList<Bill> stale{make({1, "u1", -1, 1, kMay10, 5, 100, 1, "server's old copy"}),
                                make({2, "u1", -1, 1, kMay10, 5}), make({3, "u1", -1, 1, kMay10, 5}),
                                make(refund)};
        if (operation == "saveAll")
            dao.saveAll(stale);
        else if (operation == "saveMonthBillList")
            dao.saveMonthBillList(stale, may, std::nullopt);
        else
            dao.refreshBxList("u1", -1, stale, false);
        QCOMPARE(allIds(), (QList<qint64>{2, 3}));
        // Pages that show a server list without storing it leave them out as well.
        QCOMPARE(ids(dao.withoutDeletedHere("u1", stale)), (QList<qint64>{2, 3}));
        // A local change is stored as it is, and another user's lists know nothing of it.
        dao.saveAll(QList<Bill>{make({1, "u1", -1, 2, kMay10, 5, 100, 1, "added here"})});
        QCOMPARE(allIds(), (QList<qint64>{1, 2, 3}));
        QCOMPARE(ids(dao.withoutDeletedHere("u2", stale)), (QList<qint64>{1, 2, 3, 11}));
    }

    // What is remembered goes with the database file it was about.
    void confirmedDeletionsGoWithTheFile()
    {
        // The deletion is confirmed in one database, then a second fresh one takes its place
        // within the same test. Storing the synchronised bill 1 there must work; were the
        // confirmed id kept for the life of the process, the list would come out empty.
        store({{1, "u1", -1, 0, kMay10}});
        BillDao().saveSyncResult(SyncDataSet::fromJson(Json{{"del_ids", {1}}}));
        dbfixtures::freshDatabaseAs(QStringLiteral("u1"), -1);
        BillDao().saveAll(QList<Bill>{make({1, "u1", -1, 1, kMay10})});
        QCOMPARE(allIds(), (QList<qint64>{1}));
    }

    void changeDuringSyncStaysPending()
    {
        store({{1, "u1", -1, 2, kMay10, 0, 10, 1, "as sent"}, {2, "u1", -1, 2, kMay10, 0, 10, 1, "as sent"}});
        BillDao dao;
        // Has to be taken before the edit below: this copy holds bill 2 as it was sent, and the
        // difference from the stored row is what lets the answer be refused for it.
        const QList<Bill> sent = dao.listUnSync("u1");
        QCOMPARE(sent.size(), 2);
        // while the request is under way the user edits bill 2 again
        QVERIFY(dao.updateFields(2, Json{{"remark", "edited again"}}));
        // The answer acknowledges both bills, yet only bill 1 still matches what was sent. Marking
        // bill 2 as synchronised would drop the second edit from the next pass.
        dao.saveSyncResult(SyncDataSet::fromJson(Json{{"update_ids", {1, 2}}}), &sent);
        QCOMPARE(rowOf(1)["status"], Json(1));
        QCOMPARE(rowOf(2)["status"], Json(2));
        QCOMPARE(ids(dao.listUnSync("u1")), QList<qint64>{2});
    }

    // An answer naming more bills than one statement binds, with every rule at once: sent
    // changes become synchronised, one edited again since sending stays pending, the server's
    // deletions remove the rows except a change not sent yet, and ids unknown here change nothing.
    void syncAnswerOfManyBills()
    {
        const int n = 1200;
        // The kind follows from id % 6 in the order of the enumerators, giving 200 bills of each:
        // 1 is a SentChange, 3 an AddedThenDeleted, 6 a SentDeletion. Reordering the names changes
        // the meaning of every id written out further down.
        enum Kind { SentDeletion, SentChange, EditedSinceSent, AddedThenDeleted, NotSent, Synchronised };
        auto kindOf = [](qint64 id) { return Kind(id % 6); };
        BillDao dao;
        {
            QList<Bill> bills;
            for (qint64 id = 1; id <= n; ++id) {
                const Kind k = kindOf(id);
                // Only a sent deletion starts with 0 and only a synchronised bill with 1; the four
                // other kinds all start as local changes with 2 and differ in how they are sent
                // and answered.
                const qint64 status = k == SentDeletion ? 0 : k == Synchronised ? 1 : 2;
                bills << make({id, "u1", -1, status, kMay10 + id, 0, 10, 1, "as sent"});
            }
            // Groups the 1200 inserts so that they are kept together by release() rather than
            // committed one at a time.
            Savepoint scope;
            for (const Bill &b : bills)
                QVERIFY(dao.insert(b));
            scope.release();
        }
        // listUnSync() already leaves out the synchronised bills. Those of kind NotSent are
        // dropped by hand, as if they had been changed after the request was put together.
        QList<Bill> sent;
        for (const Bill &b : dao.listUnSync("u1"))
            if (kindOf(*b.id) != NotSent)
                sent << b;
        Json newIds = Json::array(), updateIds = Json::array(), delIds = Json::array();
        // The edit at the end of the loop comes after the sent list was read, so bills of kind
        // EditedSinceSent differ from their sent copies although the answer names them.
        // AddedThenDeleted ids go into two lists: first acknowledged as new, then deleted, and the
        // deletion must win.
        for (qint64 id = 1; id <= n; ++id) {
            switch (kindOf(id)) {
            case SentDeletion:
            case NotSent:
            case Synchronised:
                delIds.push_back(id);
                break;
            case SentChange:
            case EditedSinceSent:
                updateIds.push_back(id);
                break;
            case AddedThenDeleted:
                newIds.push_back(id);
                delIds.push_back(id);
                break;
            }
            if (kindOf(id) == EditedSinceSent)
                QVERIFY(dao.updateFields(id, Json{{"remark", "edited again"}}));
        }
        // Ids without a row here: 5000 to 5099 as new and 5100 to 5199 as deleted. Together with
        // the loop above this makes 900 deletions, 400 updates and 300 new ids in one answer.
        for (qint64 id = 5000; id < 5100; ++id) {
            newIds.push_back(id);
            delIds.push_back(id + 100);
        }
        dao.saveSyncResult(
            SyncDataSet::fromJson(Json{{"new_ids", newIds}, {"update_ids", updateIds}, {"del_ids", delIds}}),
            &sent);

        // Three of the six kinds survive, which makes 600 rows. NotSent bills are among them even
        // though the answer asks for their deletion.
        QList<qint64> left;
        for (qint64 id = 1; id <= n; ++id) {
            const Kind k = kindOf(id);
            if (k == SentChange || k == EditedSinceSent || k == NotSent)
                left << id;
        }
        QCOMPARE(allIds(), left);
        for (qint64 id : left) {
            const DbRow row = rowOf(id);
            const Kind k = kindOf(id);
            QCOMPARE(row["status"], Json(k == SentChange ? 1 : 2));
            QCOMPARE(row["remark"], Json(k == EditedSinceSent ? "edited again" : "as sent"));
        }
        // Every deletion the server made is remembered, asked for here or not (its money went
        // with its row): a server list that still holds such a bill does not bring it back.
        QList<Bill> stale;
        // One or two ids for each way a deletion can arrive: 6 and 12 were deleted here and sent,
        // 3 was added and then deleted, 5 was synchronised, and 5100 had no row at all. A NotSent
        // id would prove nothing, because its row is still there.
        for (qint64 id : {qint64(6), qint64(12), qint64(3), qint64(5), qint64(5100)})
            stale << make({id, "u1", -1, 1, kMay10 + id});
        dao.saveAll(stale);
        QCOMPARE(allIds(), left);
    }

    // A sync answer is stored all or nothing: a failure on its way leaves every row as it was,
    // and no deletion is remembered as confirmed.
    void syncAnswerIsAllOrNothing()
    {
        store({{1, "u1", -1, 2, kMay10}, {2, "u1", -1, 0, kMay10}, {3, "u1", -1, 0, kMay10}});
        QSqlQuery q(DBProvider::db().database());
        // The trigger refuses to delete bill 3, the last id in the list, so the failure comes
        // after other parts of the answer may already have been written. ABORT takes back just the
        // failing statement; the rest has to be undone by the DAO's own transaction.
        QVERIFY(q.exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE DELETE ON user_bill WHEN old.id = 3 "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        BillDao dao;
        QVERIFY_THROWS_EXCEPTION(DbError, dao.saveSyncResult(SyncDataSet::fromJson(
                                              Json{{"new_ids", {1}}, {"del_ids", {98, 2, 3}}})));
        // Removed before the checks that follow, so that they and any later work meet an ordinary
        // table.
        QVERIFY(q.exec(QStringLiteral("DROP TRIGGER refuse")));
        QCOMPARE(allIds(), (QList<qint64>{1, 2, 3}));
        QCOMPARE(rowOf(1)["status"], Json(2));
        // Id 98 was in the failed answer but has no row here. Had its deletion been remembered
        // despite the failure, this synchronised copy would be kept out.
        dao.saveAll(QList<Bill>{make({98, "u1", -1, 1, kMay10})});
        QCOMPARE(allIds(), (QList<qint64>{1, 2, 3, 98}));
    }

    void unsynchronisedBills()
    {
        // Bills come from all books, newest first: March, February, January. Bill 2 has an empty
        // user id and still counts as u1's, bill 4 belongs to another user, and bill 5 is
        // synchronised.
        store({{1, "u1", -1, 2, at(2024, 1, 1)},
               {2, "", 101, 0, at(2024, 3, 1)},
               {3, "u1", 102, 2, at(2024, 2, 1)},
               {4, "u2", -1, 2, at(2024, 4, 1)},
               {5, "u1", -1, 1, at(2024, 5, 1)}});
        const QList<Bill> list = BillDao().listUnSync("u1");
        QCOMPARE(ids(list), (QList<qint64>{2, 3, 1}));
        // These bills are read to be sent, so no category is attached to them.
        QVERIFY(!list.first().category);
    }

    // Whether any bill waits for sync is asked of one row, not read as the list of them.
    void anyUnsynchronisedBill_data()
    {
        QTest::addColumn<qint64>("status");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("any");
        QTest::newRow("changed here") << qint64(2) << QStringLiteral("u1") << true;
        QTest::newRow("deleted here") << qint64(0) << QStringLiteral("u1") << true;
        // A null user in the table stands for a bill stored with an empty user id, which the test
        // turns into an empty text before inserting.
        QTest::newRow("without a user") << qint64(2) << QString() << true;
        QTest::newRow("synchronised") << qint64(1) << QStringLiteral("u1") << false;
        QTest::newRow("another user's") << qint64(2) << QStringLiteral("u2") << false;
    }
    void anyUnsynchronisedBill()
    {
        QFETCH(qint64, status);
        QFETCH(QString, user);
        QFETCH(bool, any);
        // The second bill is u1's and synchronised, so the table is never without a row of that
        // user, and a check that merely looked for any bill of u1 would fail the false cases.
        store({{1, user.isNull() ? QStringLiteral("") : user, -1, status, at(2024, 1, 1)},
               {2, "u1", -1, 1, at(2024, 2, 1)}});
        QStringList statements;
        // Records the text of each statement the DAO runs. It is taken off again before the first
        // check, because a failing check returns at once and would leave an observer that refers
        // to a local list.
        TableAccess::setStatementObserver([&](const QString &sql, const QVariantList &) { statements << sql; });
        const bool found = BillDao().hasUnSync("u1");
        TableAccess::setStatementObserver({});
        QCOMPARE(found, any);
        QCOMPARE(statements.size(), 1);
        QVERIFY2(statements.first().endsWith(QLatin1String(" LIMIT 1")), qPrintable(statements.first()));
    }

    // A server answer that was not given this device's pending deletions: the bills deleted here
    // and the refunds of a spend deleted here stay out, whichever side links the refund.
    void answersLeaveOutWhatWasDeletedHere()
    {
        store({{1, "u1", -1, 0, kMay10, 0, 100, 1, "r", Json{{"rfds", {{"11", 30}}}}},
               {2, "u1", -1, 2, kMay10},
               {4, "u1", -1, 0, kMay10}});
        // Makes a refund with or without the link back to its spend. Without one, the only link
        // left is the entry in the spend's own extra data.
        auto refund = [](qint64 id, std::optional<qint64> source) {
            B b{id, "u1", -1, 1, kMay10, 20, 30};
            if (source)
                b.extra = Json{{"refundsid", *source}};
            return make(b);
        };
        // Refund 11 is tied to the deleted spend 1 by that spend's entry alone, 12 by its own
        // refundsid, and 13 belongs to bill 2, which is changed but not deleted. So 1, 4, 11 and
        // 12 drop out, and 2, 3 and 13 stay.
        const QList<Bill> answer{make({1, "u1", -1, 1, kMay10}),
                                 make({2, "u1", -1, 1, kMay10}),
                                 make({3, "u1", -1, 1, kMay10}),
                                 make({4, "u1", -1, 1, kMay10}),
                                 refund(11, std::nullopt),
                                 refund(12, 1),
                                 refund(13, 2)};
        QCOMPARE(ids(BillDao().withoutDeletedHere("u1", answer)), (QList<qint64>{2, 3, 13}));
        // Another user deleted nothing here.
        QCOMPARE(ids(BillDao().withoutDeletedHere("u2", answer)), (QList<qint64>{1, 2, 3, 4, 11, 12, 13}));
        // Whatever stores an answer leaves those refunds out too; the rows deleted here keep
        // waiting for sync, and a refund changed here is a local change, stored as it is.
        B local{14, "u1", -1, 2, kMay10, 20, 30};
        // Points at the deleted spend just as refund 12 does; the difference is status 2, which
        // makes it a local change instead of part of an answer.
        local.extra = Json{{"refundsid", 1}};
        QList<Bill> stored = answer;
        stored << make(local);
        BillDao().saveAll(stored);
        // Type 20 is what all refunds of this test carry, so the list shows which of them were
        // stored: 13 from the answer and 14 from this device.
        QCOMPARE(ids(BillDao().listAll(QStringList{QStringLiteral("type")}, {qint64(20)})),
                 (QList<qint64>{13, 14}));
        QCOMPARE(BillDao().findById(1)->status.value_or(-1), qint64(0));
        QCOMPARE(BillDao().findById(4)->status.value_or(-1), qint64(0));
        QCOMPARE(BillDao().findById(3)->status.value_or(-1), qint64(1));
    }

    // Bills a and b bring two versions of category 7, and the first one met is the one stored. The
    // empty entry between them is skipped without stopping the list, and bill c has no category to
    // store.
    void saveAllStoresEachCategoryOnce()
    {
        Bill a = make({1});
        a.category = category(7, "first");
        Bill b = make({2});
        b.category = category(7, "second");
        Bill c = make({3});
        BillDao().saveAll(QList<std::optional<Bill>>{a, std::nullopt, b, c});
        QCOMPARE(allIds(), (QList<qint64>{1, 2, 3}));
        const QList<Category> cats = CategoryDao().listAll();
        QCOMPARE(cats.size(), 1);
        QCOMPARE(cats.first().name, std::optional<QString>("first"));
    }

    void findersWithCategoryAndLastBills()
    {
        CategoryDao().saveAll(QList<Category>{category(1, "餐饮")});
        // The last value of each row is the account id, and the finder by category below returns
        // that, not a bill id. Bill 3 is the latest of its day but only a local change, bill 2 has
        // category 0, and bill 4 falls exactly on the next midnight.
        store({{1, "u1", -1, 1, at(2024, 5, 10, 9), 0, 10, 1, "r", nullptr, 3},
               {2, "u1", -1, 1, at(2024, 5, 10, 18), 0, 10, 0, "r", nullptr, 4},
               {3, "u1", -1, 2, at(2024, 5, 10, 20), 0, 10, 1, "r", nullptr, 5},
               {4, "", -1, 1, at(2024, 5, 11, 0, 0, 0), 0, 10, 1, "r", nullptr, 6}});
        BillDao dao;
        QCOMPARE(dao.findById(1, true)->category->name, std::optional<QString>("餐饮"));
        QVERIFY(!dao.findById(1)->category);
        QVERIFY(!dao.findById(2, true)->category);  // cateid 0
        QVERIFY(!dao.findById(42));
        // Any moment of the day selects it, here its start. Bill 3 at 20:00 is passed over because
        // its status is 2, so bill 2 at 18:00 is the last one.
        QCOMPARE(dao.findLastBillOfDay("u1", at(2024, 5, 10, 0))->id, std::optional<qint64>(2));
        QVERIFY(!dao.findLastBillOfDay("u1", at(2024, 5, 12, 0)));
        // The clock counts in milliseconds while at() gives seconds, hence the factor. At 23:00
        // bill 4 still lies in the future, so the answer is account 3 of bill 1; two hours later
        // it is account 6 of bill 4.
        kclock::setSource([] { return at(2024, 5, 10, 23) * 1000; });
        QCOMPARE(dao.findLastBillByCategory("u1", category(1, "餐饮")), 3);  // the synced one, not status 2
        kclock::setSource([] { return at(2024, 5, 11, 1) * 1000; });
        QCOMPARE(dao.findLastBillByCategory("u1", category(1, "餐饮")), 6);  // empty user id counts
        // A category without a matching bill gives -1. The clock source set above is process-wide
        // and has to be put back afterwards, or later tests would run in May 2024.
        QCOMPARE(dao.findLastBillByCategory("u1", category(9, "x")), -1);
        kclock::setSource({});
    }

    // Statistics pass a category id per group, thousands of them: each distinct id is asked for
    // once, in one statement.
    void categoriesByIdsAskEachOnce()
    {
        CategoryDao().saveAll(QList<Category>{category(1, "餐饮"), category(2, "交通")});
        // 3600 entries with just three distinct ids, one of which (9) has no category.
        QList<qint64> ids;
        for (int i = 0; i < 1200; ++i)
            ids << 1 << 2 << 9;
        QList<int> bound;
        TableAccess::setStatementObserver(
            [&](const QString &, const QVariantList &args) { bound << int(args.size()); });
        const QHash<qint64, Category> found = CategoryDao().findByIds(ids);
        TableAccess::setStatementObserver({});
        // The observer notes how many values each statement binds, so a single entry of 3 proves
        // two things at once: one statement was run, and the repeated ids were dropped before
        // binding.
        QCOMPARE(bound, QList<int>{3});
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.value(2).name, std::optional<QString>("交通"));
    }

    void clearStatisticsCache()
    {
        store({{1, "u1", -1, 1, kMayLast}, {2, "u2", -1, 1, kMay10}, {3, "u1", 101, 1, kMay10},
               {4, "u2", 101, 1, kMay10}, {5, "u3", 101, 1, kMay10}, {6, "u3", 102, 1, kMay10},
               {7, "u1", -1, 1, kJune1}});
        QScopedPointer<BookFilter> books(booksOf({-1, 101}));
        BookMemberFilter members;
        members.members << BookMember(QStringLiteral("u2"), {}, {}, 101) << BookMember(QStringLiteral("u3"), {}, {}, 101);
        // With members chosen, only bills 4 and 5 go: they are May bills of u2 and u3 in book 101.
        // The June row 7 and the row of book 102 are outside the filters, and u2's row 2 is in the
        // default book.
        BillDao().clear("u1", may, *books, &members);
        QCOMPARE(allIds(), (QList<qint64>{1, 2, 3, 6, 7}));  // the default book's u1 row is no chosen member
        BookMemberFilter none;
        // A member filter with nobody in it falls back to u1's own bills, so rows 1 and 3 go as
        // well. Row 2 still stays, because it is another user's in the default book.
        BillDao().clear("u1", may, *books, &none);
        QCOMPARE(allIds(), (QList<qint64>{2, 6, 7}));
    }

    void clearBookAndImport()
    {
        store({{1, "u1", 101, 2, kMayLast}, {2, "u1", 101, 0, kMay10}, {3, "u2", 101, 1, kMay10},
               {4, "u1", 101, 1, kJune1}, {5, "u1", -1, 1, kMay10, 0, 1, 1, "p", nullptr, -1, 77},
               {6, "u1", 102, 2, kMay10, 0, 1, 1, "p", nullptr, -1, 77}, {7, "u2", 102, 2, kMay10, 0, 1, 1, "p", nullptr, -1, 77}});
        // Unlike the month clear, this one takes waiting rows too: bill 1 has status 2 and bill 2
        // status 0. The end is inclusive, since bill 1 lies on it, and the result is the number of
        // rows removed.
        QCOMPARE(BillDao().clearBook("u1", 101, at(2024, 5, 1, 0, 0, 0), kMayLast), 2);
        QCOMPARE(allIds(), (QList<qint64>{3, 4, 5, 6, 7}));
        // Pack id 0 names no import and must leave all five rows. Id 77 then removes u1's bills 5
        // and 6 in both books whatever their status, but not u2's bill 7.
        BillDao().deleteImportList("u1", 0);
        QCOMPARE(allIds().size(), 5);
        BillDao().deleteImportList("u1", 77);
        QCOMPARE(allIds(), (QList<qint64>{3, 4, 7}));
    }

    void listByTimeRules()
    {
        store({{1, "u1", -1, 1, kMay10}, {2, "u2", -1, 1, kMay10}, {3, "u1", -1, 0, kMay10},
               {4, "u1", -1, 2, kMayLast}, {5, "u1", -1, 1, kJune1}, {6, "u2", 101, 1, at(2024, 5, 20)},
               {7, "u3", 101, 2, at(2024, 5, 2)}, {8, "u1", 101, 0, at(2024, 5, 3)}});
        BillDao dao;
        QScopedPointer<BookFilter> both(booksOf({101, -1}));
        // The order goes by book first and by time within each book: 6 and 7 of book 101, then 4
        // and 1 of the default book. Book 101 shows the bills of all members, while the default
        // book shows u1's alone, so u2's bill 2 is missing.
        QCOMPARE(ids(dao.listByTime("u1", *both, may, std::nullopt)), (QList<qint64>{6, 7, 4, 1}));
        BillDao::ListOptions oldest;
        // A different order turns the bills round inside each book but leaves the books in their
        // places, which gives 7, 6 and then 1, 4.
        oldest.order = QStringLiteral("time");
        QCOMPARE(ids(dao.listByTime("u1", *both, may, std::nullopt, oldest)), (QList<qint64>{7, 6, 1, 4}));
        // The member choice narrows the shared book to u3's bill 7; the default book still gives
        // u1's own bills.
        QCOMPARE(ids(dao.listByMember("u1", "u3", may, *both, std::nullopt)), (QList<qint64>{7, 4, 1}));
        QCOMPARE(ids(dao.listByMonth("u2", Book(-1), may)), QList<qint64>{2});
        // No book chosen means no bills, not the bills of every book.
        BookFilter none;
        QVERIFY(dao.listByDay("u1", may, none).isEmpty());
    }

    // A day ends one second before the next day starts, also when the clocks change that day
    // (23 or 25 hours long, or a skipped midnight): a bill at its last second is in the day list,
    // the search, a custom range and the day's last bill; one at the next day's start is not.
    void dayEndsWhereTheNextDayStarts_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        // The Berlin days have 25, 23 and 24 hours. Adding 86400 seconds to the start would end
        // the autumn day an hour early and run an hour into the day after the spring change.
        QTest::newRow("autumn change") << QByteArray("Europe/Berlin") << QDate(2024, 10, 27);
        QTest::newRow("spring change") << QByteArray("Europe/Berlin") << QDate(2024, 3, 31);
        QTest::newRow("ordinary day") << QByteArray("Europe/Berlin") << QDate(2024, 5, 10);
        // In São Paulo the clocks changed at midnight itself: on 17 February 2018 the hour from
        // 23:00 ran twice, and 4 November 2018 began at 01:00.
        QTest::newRow("midnight repeated") << QByteArray("America/Sao_Paulo") << QDate(2018, 2, 17);
        QTest::newRow("midnight skipped") << QByteArray("America/Sao_Paulo") << QDate(2018, 11, 4);
    }
    void dayEndsWhereTheNextDayStarts()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        // Must come before any date is turned into seconds, since startOfDay() uses the zone in
        // force, and it lasts to the end of the test.
        ZoneScope scope(zone.constData());
        const qint64 start = day.startOfDay().toSecsSinceEpoch();
        const qint64 next = day.addDays(1).startOfDay().toSecsSinceEpoch();
        CategoryDao().saveAll(QList<Category>{category(1, "餐饮")});
        // Two bills on the first and last second of the day and two just outside it, all with the
        // same remark and category, so time alone decides what each query returns.
        store({{1, "u1", -1, 1, start, 0, 1, 1, "咖啡"},
               {2, "u1", -1, 1, next - 1, 0, 1, 1, "咖啡"},
               {3, "u1", -1, 1, next, 0, 1, 1, "咖啡"},
               {4, "u1", -1, 1, start - 1, 0, 1, 1, "咖啡"}});
        const QList<qint64> theDay{2, 1};
        DateFilter oneDay;
        // Half a day after the start is a moment well inside each of these days, so the filter has
        // to find the start and end by itself.
        oneDay.setSingleDayFilter(start + 12 * 3600);
        QCOMPARE(oneDay.getStartDayInSec(), start);
        QCOMPARE(oneDay.getEndDayInSec(), next - 1);
        QScopedPointer<BookFilter> books(booksOf({-1}));
        BillDao dao;
        QCOMPARE(ids(dao.listByDay("u1", oneDay, *books)), theDay);
        QCOMPARE(ids(dao.search("u1", "咖啡", &oneDay, nullptr, nullptr, *books)), theDay);
        DateFilter range;
        // Both ends name the same day, and the range must still cover it through its last second,
        // not shrink to a single moment.
        range.setTimeRangeFilter(day.startOfDay(), day.startOfDay());
        QCOMPARE(ids(dao.listByTime("u1", *books, range, std::nullopt)), theDay);
        QCOMPARE(ids(dao.listByCategory("u1", -1, 1, range, std::nullopt, true)), theDay);
        QCOMPARE(dao.findLastBillOfDay("u1", start)->id, std::optional<qint64>(2));
    }

    void listByCategoryWithChildren()
    {
        CategoryDao().saveAll(QList<Category>{category(10, "p"), category(11, "c1", -1, 2, 10, 2),
                                              category(12, "c2", -1, 2, 10, 1)});
        store({{1, "u1", -1, 1, at(2024, 5, 1), 0, 1, 11}, {2, "u1", -1, 1, at(2024, 5, 2), 0, 1, 12},
               {3, "u1", -1, 1, at(2024, 5, 3), 0, 1, 10}, {4, "u1", -1, 1, at(2024, 5, 4), 0, 1, 10},
               {5, "u1", -1, 0, at(2024, 5, 5), 0, 1, 10}, {6, "u1", -1, 1, at(2024, 5, 6), 0, 1, 12}});
        // The parent's own bills come first (4, 3), then those of each child by the child's sort
        // value and not its id: c2 with sort 1 gives 6 and 2, then c1 with sort 2 gives bill 1.
        // Bill 5 is deleted.
        const QList<Bill> list = BillDao().listByCategory("u1", -1, 10, may, std::nullopt, true);
        QCOMPARE(ids(list), (QList<qint64>{4, 3, 6, 2, 1}));
        QCOMPARE(list.last().category->name, std::optional<QString>("c1"));
        QCOMPARE(ids(BillDao().listByCategory("u1", -1, 10, may, std::nullopt, false)), (QList<qint64>{4, 3}));
    }

    // In a shared book a child another member made counts with its parent too.
    void listByCategoryWithChildrenOfOtherMembers()
    {
        // Category 22 belongs to u2 but hangs under parent 20 of the same book. Looking for
        // children among u1's categories alone would lose bill 2.
        CategoryDao().saveAll(QList<Category>{category(20, "p", 7), category(21, "mine", 7, 2, 20, 1),
                                              category(22, "theirs", 7, 2, 20, 2, QStringLiteral("u2"))});
        store({{1, "u1", 7, 1, at(2024, 5, 1), 0, 1, 21},
               {2, "u2", 7, 1, at(2024, 5, 2), 0, 1, 22},
               {3, "u2", 7, 1, at(2024, 5, 3), 0, 1, 20}});
        QCOMPARE(ids(BillDao().listByCategory("u1", 7, 20, may, std::nullopt, true)),
                 (QList<qint64>{3, 1, 2}));
    }

    void fixedConditionLists()
    {
        const Json done{{"baoxiaoed", 1}, {"baoxiaov", 5}};
        // Bills 1 to 4 share pack 55, but 3 is deleted here and 4 is u2's. Bills 5 to 7 are of
        // type 5 in book 101: 5 is reimbursed, 6 has an empty user id, and 7 is a change not yet
        // sent.
        store({{1, "u1", -1, 1, kMay10, 0, 1, 1, "r", nullptr, 3, 55}, {2, "u1", 101, 2, kJune1, 0, 1, 1, "r", nullptr, 4, 55},
               {3, "u1", 101, 0, kMay10, 0, 1, 1, "r", nullptr, 3, 55}, {4, "u2", -1, 1, kMay10, 0, 1, 1, "r", nullptr, 3, 55},
               {5, "u1", 101, 1, kMay10, 5, 1, 1, "r", done}, {6, "", 101, 1, kJune1, 5}, {7, "u1", 101, 2, kMay10, 5}});
        BillDao dao;
        QCOMPARE(ids(dao.listByPackId("u1", 55)), (QList<qint64>{2, 1}));
        QVERIFY(dao.listByPackId("u1", -1).isEmpty()); // bills without a pack make none
        QCOMPARE(ids(dao.listByAsset("u1", 3)), QList<qint64>{1});
        // Only synchronised bills are loaded, so bill 7 is in neither list although it isn't
        // reimbursed; the empty user id of bill 6 counts as u1's.
        QCOMPARE(ids(dao.loadBaoxiao("u1", 101, false)), QList<qint64>{6});
        QCOMPARE(ids(dao.loadBaoxiao("u1", 101, true)), QList<qint64>{5});
    }

    void search_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QList<qint64>>("found");
        QTest::newRow("remark") << "咖啡" << QList<qint64>{2, 1};
        // The signs % and _ are wildcards in an SQL LIKE pattern and must be matched as plain
        // characters. Otherwise "50%" would also find bill 4 with 500 in its remark, and "a_b"
        // would find bill 12 with "a-b".
        QTest::newRow("percent literal") << "50%" << QList<qint64>{3};
        QTest::newRow("underscore literal") << "a_b" << QList<qint64>{5};
        QTest::newRow("quote and bracket") << "it's [x]" << QList<qint64>{6};
        // A keyword that is a number is compared with the money as well: bill 7 holds 12.5 while
        // its remark is just "x". Likewise the next row finds bill 8 through the name of its
        // category.
        QTest::newRow("amount") << "12.5" << QList<qint64>{7};
        QTest::newRow("category name") << "交通" << QList<qint64>{8};
        // An empty keyword finds nothing, rather than matching every remark.
        QTest::newRow("empty") << "" << QList<qint64>{};
        QTest::newRow("deleted offline is not found") << "已删除" << QList<qint64>{};
    }
    void search()
    {
        QFETCH(QString, keyword);
        QFETCH(QList<qint64>, found);
        CategoryDao().saveAll(QList<Category>{category(20, "交通"), category(21, "交通", 101)});
        // Bill 11 is in book 101 and would match both by its remark and by its category's name.
        // The filter lists book -1 before 101, and the expected lists hold bills of book -1 only.
        store({{1, "u1", -1, 1, at(2024, 5, 1), 0, 1, 1, "买咖啡"}, {2, "u1", -1, 2, at(2024, 5, 2), 0, 1, 1, "咖啡豆"},
               {3, "u1", -1, 1, at(2024, 5, 3), 0, 1, 1, "打折50%"}, {4, "u1", -1, 1, at(2024, 5, 4), 0, 1, 1, "打折500"},
               {5, "u1", -1, 1, at(2024, 5, 5), 0, 1, 1, "a_b"}, {6, "u1", -1, 1, at(2024, 5, 6), 0, 1, 1, "it's [x]"},
               {7, "u1", -1, 1, at(2024, 5, 7), 0, 12.5, 1, "x"}, {8, "u1", -1, 1, at(2024, 5, 8), 0, 1, 20, "y"},
               {9, "u1", -1, 0, at(2024, 5, 9), 0, 1, 1, "已删除"}, {10, "u2", -1, 1, at(2024, 5, 9), 0, 1, 1, "咖啡"},
               {11, "u1", 101, 1, at(2024, 5, 9), 0, 1, 21, "咖啡"}, {12, "u1", -1, 1, at(2024, 5, 9), 0, 1, 1, "a-b"}});
        QScopedPointer<BookFilter> books(booksOf({-1, 101}));
        QCOMPARE(ids(BillDao().search("u1", keyword, nullptr, nullptr, nullptr, *books)), found);
    }

    // An account's statement: its bills as the account and as either side of a transfer, newest
    // first and each once; its newest page is the head of the whole statement.
    void accountStatement()
    {
        // The two transfer sides are set on the finished bill, after make() has built it from the
        // row. Transfers pass -1 as the account, so they can be found through their sides alone.
        auto add = [](qint64 id, qint64 time, qint64 asset, std::optional<qint64> from, std::optional<qint64> target,
                      qint64 status = 1, const QString &user = QStringLiteral("u1")) {
            B row{id, user, -1, status, time};
            row.assetid = asset;
            Bill b = make(row);
            b.fromid = from;
            b.targetid = target;
            QVERIFY(BillDao().insert(b));
        };
        add(1, at(2024, 5, 1), 3, {}, {});
        add(2, at(2024, 5, 3), -1, 3, 4);
        add(3, at(2024, 5, 2), -1, 4, 3);
        add(4, at(2024, 5, 4), 3, 3, {});   // the account and the source: once
        add(5, at(2024, 5, 5), 5, {}, {});  // another account
        add(6, at(2024, 5, 6), 3, {}, {}, 0);  // deleted here
        add(7, at(2024, 5, 7), 3, {}, {}, 1, QStringLiteral("u2"));
        add(8, at(2024, 5, 8), -1, 3, 3);  // both sides: once
        add(9, at(2024, 5, 9), 3, {}, 3);
        BillDao dao;
        QCOMPARE(ids(dao.listByAsset("u1", 3)), (QList<qint64>{9, 8, 4, 2, 3, 1}));
        QCOMPARE(ids(dao.listByAsset("u1", 3, 3)), (QList<qint64>{9, 8, 4}));
        // A limit of 0 gives an empty page and is not read as "no limit"; the next test passes -1
        // to get the whole statement.
        QCOMPARE(ids(dao.listByAsset("u1", 3, 0)), QList<qint64>{});
    }

    // A long statement asks whether it is still wanted between slices of rows, and ends at the
    // first slice after the answer turns: a closed page or a closing file holds no thread.
    void accountStatementStops_data()
    {
        QTest::addColumn<int>("stopAtAsk"); // 0: never
        QTest::addColumn<int>("asks");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("wanted to the end") << 0 << 2 << false;
        QTest::newRow("stopped at the first slice") << 1 << 1 << true;
        QTest::newRow("stopped at the second slice") << 2 << 2 << true;
    }
    void accountStatementStops()
    {
        QFETCH(int, stopAtAsk);
        QFETCH(int, asks);
        QFETCH(bool, stopped);
        // Two full slices and five rows more: the question is put twice, once between each pair of
        // slices, and not again after the short last one.
        const int total = 2 * BillDao::kStopSlice + 5;
        QList<Bill> bills;
        for (int i = 1; i <= total; ++i) {
            // Each time is one second later than the one before, so the newest bill is the one
            // whose id equals the total.
            B row{i, "u1", -1, 1, at(2024, 5, 1) + i};
            row.assetid = 3;
            bills << make(row);
        }
        BillDao dao;
        dao.saveAll(bills);
        int asked = 0;
        bool threw = false;
        QList<BillPtr> read;
        try {
            // The count starts at 1 on the first question, so a stop value of 0 is never reached.
            // When the read is stopped, the exception comes before the assignment and the list
            // stays empty.
            read = dao.listByAsset("u1", 3, -1, [&] { return ++asked == stopAtAsk; });
        } catch (const BillDao::ReadStopped &) {
            threw = true;
        }
        QCOMPARE(asked, asks);
        QCOMPARE(threw, stopped);
        QCOMPARE(int(read.size()), stopped ? 0 : total);
        if (!stopped)
            QCOMPARE(read.first()->id, std::optional<qint64>(total));
        // The newest page is never cut short.
        QCOMPARE(int(dao.listByAsset("u1", 3, 10, [] { return true; }).size()), 10);
    }

    // Read slice by slice along the book's time, a search finds what it finds at once and in the
    // same order (newest first, and the later stored of one second first), also where a slice ends
    // inside a second that several bills share.
    void searchInSlices_data()
    {
        QTest::addColumn<int>("budget");
        QTest::addColumn<bool>("period");
        // The small budgets cut the walk into many slices, and 100 is more than all the stored
        // bills, so the same expected list is checked both for many slices and for a budget that
        // no slice can use up.
        for (int budget : {1, 2, 3, 100}) {
            QTest::addRow("budget %d, all dates", budget) << budget << false;
            QTest::addRow("budget %d, May", budget) << budget << true;
        }
    }
    void searchInSlices()
    {
        QFETCH(int, budget);
        QFETCH(bool, period);
        // Bills 2, 3 and 4 share one second in May, and 6 and 7 one in June; bill 3 has another
        // remark and lies between two hits. Bills 8 to 10 match by text but are deleted, another
        // user's or in another book, and 11 falls before May.
        store({{1, "u1", -1, 1, at(2024, 5, 1), 0, 1, 1, "咖啡"}, {2, "u1", -1, 1, at(2024, 5, 2), 0, 1, 1, "咖啡"},
               {3, "u1", -1, 1, at(2024, 5, 2), 0, 1, 1, "茶"}, {4, "u1", -1, 1, at(2024, 5, 2), 0, 1, 1, "咖啡"},
               {5, "u1", -1, 1, at(2024, 5, 3), 0, 1, 1, "咖啡"}, {6, "u1", -1, 1, at(2024, 6, 3), 0, 1, 1, "咖啡"},
               {7, "u1", -1, 1, at(2024, 6, 3), 0, 1, 1, "咖啡"}, {8, "u1", -1, 0, at(2024, 5, 4), 0, 1, 1, "咖啡"},
               {9, "u2", -1, 1, at(2024, 5, 4), 0, 1, 1, "咖啡"}, {10, "u1", 101, 1, at(2024, 5, 4), 0, 1, 1, "咖啡"},
               {11, "u1", -1, 1, at(2024, 4, 30), 0, 1, 1, "咖啡"}});
        QScopedPointer<BookFilter> books(booksOf({-1}));
        const DateFilter *date = period ? &may : nullptr;
        const QList<qint64> expected =
            period ? QList<qint64>{5, 4, 2, 1} : QList<qint64>{7, 6, 5, 4, 2, 1, 11};
        BillDao dao;
        BillDao::SearchWalk walk = dao.searchWalk("u1", "咖啡", date, nullptr, nullptr, *books);
        QList<qint64> sliced;
        // The guard ends the loop after 20 calls, so a walk that makes no progress fails the check
        // below instead of hanging the test.
        for (int guard = 0; !walk.done() && guard < 20; ++guard)
            sliced << ids(walk.next(budget));
        QVERIFY(walk.done());
        QCOMPARE(sliced, expected);
        QCOMPARE(ids(dao.search("u1", "咖啡", date, nullptr, nullptr, *books)), expected);
        // The last argument limits the number of hits, and the two newest must be the same ones
        // the full search starts with.
        QCOMPARE(ids(dao.search("u1", "咖啡", date, nullptr, nullptr, *books, 2)), expected.mid(0, 2));
    }

    void searchFilters()
    {
        store({{1, "u1", 101, 1, kMayLast, 0, 5, 1, "咖啡"}, {2, "u2", 101, 1, kJune1, 1, 50, 1, "咖啡"},
               {3, "u1", 101, 1, kMay10, 1, 500, 1, "咖啡"}});
        QScopedPointer<BookFilter> books(booksOf({101}));
        BillDao dao;
        // Bill 1 lies on the last second of May and is found; bill 2 is one second later and is
        // not.
        QCOMPARE(ids(dao.search("u1", "咖啡", &may, nullptr, nullptr, *books)), (QList<qint64>{1, 3}));
        MoneyFilter money;
        money.min = 10;
        money.max = 100;
        // Of the amounts 5, 50 and 500 only 50 lies between 10 and 100. The bill belongs to u2, so
        // a search in a shared book covers the other members too.
        QCOMPARE(ids(dao.search("u1", "咖啡", nullptr, &money, nullptr, *books)), QList<qint64>{2});
        money.max = 5;  // below the minimum: no money condition
        QCOMPARE(dao.search("u1", "咖啡", nullptr, &money, nullptr, *books).size(), 3);
        // Built with true, the filter keeps bills of type 1, so bill 1 of type 0 drops out. The
        // same set in a filter built with false narrows nothing, and all three bills come back.
        TypesFilter single(true);
        single.types = {1};
        QCOMPARE(ids(dao.search("u1", "咖啡", nullptr, nullptr, &single, *books)), (QList<qint64>{2, 3}));
        TypesFilter multi(false);
        multi.types = {1};
        QCOMPARE(dao.search("u1", "咖啡", nullptr, nullptr, &multi, *books).size(), 3);
    }
};

// The include after this line is needed because a class with Q_OBJECT is defined in a source file:
// its generated code has to be compiled where the class is visible.
KELORA_TEST_MAIN(TestBillDao)
#include "tst_billdao.moc"
