/*
 * Fills the program's database with a reproducible ledger through a separate sqlite3 connection.
 * growTo lets the program open the database first, then creates a Writer, whose constructor begins
 * a transaction and whose destructor commits it. The first call adds the categories and the shown
 * month, and later calls only append older bills. The running size and the random generator are
 * shared across calls, so growing in steps yields the same bills as growing at once.
 */
#include "Ledger.h"

#include "database/DBProvider.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace bench_ledger {
namespace {

constexpr qint64 kIdBase = 180000000000000000LL;
// Counts what this process has written, not what the file holds, and also supplies the next id.
// The run must therefore start on a database without these ids.
qint64 g_size = 0;
QRandomGenerator g_rng(20261216);

// Accepts the success codes of exec, prepare and step alike, so one check serves them all.
void check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "ledger generation failed at %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(2);
    }
}

// One in ten bills carries extras: fees, coupons, flags, reimbursements, refunds, a second
// currency, or extras that change nothing.
const char *extraFor(quint32 r)
{
    // The texts are literals that live for the whole run, which lets add() bind them without a
    // copy.
    switch (r % 8) {
    case 0: return "{\"transfee\":2.5}";
    case 1: return "{\"transfee\":-3.0}";
    case 2: return "{\"flag\":1}";
    case 3: return "{\"baoxiaoed\":1,\"baoxiaov\":50.0}";
    case 4: return "{\"rfds\":{\"1\":20.0}}";
    case 5: return "{\"curr\":{\"ss\":\"USD\",\"sv\":10.0,\"ts\":\"USD\",\"tv\":10.0,\"bs\":\"CNY\",\"bv\":71.0}}";
    case 6: return "{\"baoxiaoed\":null,\"baoxiaotime\":0,\"baoxiaov\":-1.0,\"transfee\":null}";
    default: return "{\"flag\":2}";
    }
}

// One object is one transaction: the rows become visible to other connections only once it is
// destroyed.
struct Writer {
    sqlite3 *db = nullptr;
    sqlite3_stmt *bill = nullptr;

    Writer()
    {
        const QByteArray path = DBProvider::databasePath().toUtf8();
        // Without the create flag this fails on a missing file, so the program must have made the
        // database before.
        check(db, sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), "open");
        sqlite3_busy_timeout(db, 10000);
        // A generated file needs no crash safety; a large page cache keeps the indexes' pages
        // in memory while a million random times go into them.
        sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode = MEMORY", nullptr, nullptr, nullptr);
        // A negative size counts KiB, so this is 512 MiB.
        sqlite3_exec(db, "PRAGMA cache_size = -524288", nullptr, nullptr, nullptr);
        check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "begin");
        check(db,
              sqlite3_prepare_v2(db,
                                 "INSERT INTO user_bill (id,userid,type,remark,money,status,cateid,time,createtime,"
                                 "updatetime,assetid,extra,packid,bookid,username,descinfo) "
                                 "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,-1,?,?,?)",
                                 -1, &bill, nullptr),
              "prepare");
    }
    ~Writer()
    {
        // The statement has to go first, since sqlite3_close refuses a connection with unfinalized
        // statements.
        sqlite3_finalize(bill);
        check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
        sqlite3_close(db);
    }

    void categories()
    {
        sqlite3_stmt *q = nullptr;
        check(db,
              sqlite3_prepare_v2(db,
                                 "INSERT INTO category (id,name,type,sort,icon,userid,parentid,level,editable,bookid) "
                                 "VALUES (?,?,?,?,'i',?,?,?,1,?)",
                                 -1, &q, nullptr),
              "prepare categories");
        // The own book: 1..30, 21..30 children of 1..10; the shared book: 31..40, 37..40 children.
        for (int c = 1; c <= 40; ++c) {
            const bool shared = c > 30;
            const bool child = shared ? c > 36 : c > 20;
            // Category 21 belongs under 1 and 30 under 10; in the shared book 37 belongs under 31
            // and 40 under 34. Top categories get -1.
            const qint64 parent = child ? (shared ? c - 6 : c - 20) : -1;
            const QByteArray name = QStringLiteral("分类%1").arg(c).toUtf8();
            sqlite3_bind_int64(q, 1, c);
            sqlite3_bind_text(q, 2, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(q, 3, c % 5 == 0 ? 1 : 0);
            sqlite3_bind_int64(q, 4, c);
            sqlite3_bind_text(q, 5, "u1", -1, SQLITE_STATIC);
            sqlite3_bind_int64(q, 6, parent);
            sqlite3_bind_int64(q, 7, child ? 2 : 1);
            sqlite3_bind_int64(q, 8, shared ? kSharedBook : -1);
            check(db, sqlite3_step(q), "category");
            sqlite3_reset(q);
        }
        sqlite3_finalize(q);
    }

    // Appends one bill with the next id. Bills of the shown month are always the user's own, with
    // status 2; of the others about 15 in 100 go to the shared book.
    void add(qint64 time, bool shownMonth)
    {
        const qint64 id = kIdBase + g_size++;
        const bool shared = !shownMonth && g_rng.bounded(100) < 15;
        const quint32 r = g_rng.bounded(1000);
        // The first matching divisor wins: 170 gives type 1 although 17 divides it too, 34 gives
        // 5, 46 gives 2, 58 gives 3, 62 gives 20 and 7 gives 0.
        const qint64 type = r % 10 == 0 ? 1 : (r % 17 == 0 ? 5 : (r % 23 == 0 ? 2 : (r % 29 == 0 ? 3 : (r % 31 == 0 ? 20 : 0))));
        const QByteArray user = shared ? QByteArray("u") + QByteArray::number(1 + g_rng.bounded(3)) : QByteArray("u1");
        // These ranges must match the ids that categories() writes for each book.
        const qint64 cate = shared ? 31 + g_rng.bounded(10) : 1 + g_rng.bounded(30);
        const QByteArray remark = QByteArrayLiteral("备注 ") + QByteArray::number(id % 997);
        sqlite3_bind_int64(bill, 1, id);
        sqlite3_bind_text(bill, 2, user.constData(), int(user.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(bill, 3, type);
        sqlite3_bind_text(bill, 4, remark.constData(), int(remark.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(bill, 5, (g_rng.bounded(50000) + 1) / 100.0);
        sqlite3_bind_int64(bill, 6, shownMonth ? 2 : 1);
        sqlite3_bind_int64(bill, 7, cate);
        sqlite3_bind_int64(bill, 8, time);
        sqlite3_bind_int64(bill, 9, time);
        sqlite3_bind_int64(bill, 10, time);
        sqlite3_bind_int64(bill, 11, 1 + g_rng.bounded(20));
        // The id base is a multiple of ten, so this picks every tenth bill, starting with the
        // first.
        if (id % 10 == 0)
            sqlite3_bind_text(bill, 12, extraFor(g_rng.bounded(8)), -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(bill, 12);
        // packid is a literal in the statement, so from here on the placeholder number is one
        // below the column's position.
        sqlite3_bind_int64(bill, 13, shared ? kSharedBook : -1);
        if (shared) {
            const QByteArray name = QStringLiteral("成员%1").arg(QString::fromLatin1(user)).toUtf8();
            sqlite3_bind_text(bill, 14, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        } else {
            // A reset keeps the old bindings, so without this an own bill would inherit the member
            // name of the shared bill before it.
            sqlite3_bind_null(bill, 14);
        }
        sqlite3_bind_text(bill, 15, "账户", -1, SQLITE_STATIC);
        check(db, sqlite3_step(bill), "bill");
        sqlite3_reset(bill);
    }
};

} // namespace

// Reads the date in the process's local time zone.
qint64 at(int y, int m, int d, int hh, int mm) { return QDateTime(QDate(y, m, d), QTime(hh, mm)).toSecsSinceEpoch(); }

qint64 nowMs() { return at(kYear, kMonth, 20, 12) * 1000; }

qint64 size() { return g_size; }

// Only ever adds: a total at or below the present size writes no older bills, and a first call
// with total 500 still writes the 1,000 of the shown month.
double growTo(qint64 total)
{
    QElapsedTimer t;
    t.start();
    DBProvider::db().database();
    Writer w;
    if (g_size == 0) {
        w.categories();
        const qint64 monthStart = at(kYear, kMonth, 1);
        // Ends at the frozen noon of the 20th, so no bill of the month lies in the future.
        const qint64 monthSpan = at(kYear, kMonth, 20, 12) - monthStart;
        for (int i = 0; i < kInMonth; ++i)
            w.add(monthStart + qint64(g_rng.bounded(quint32(monthSpan))), true);
    }
    // Ten years before the shown month.
    const qint64 first = at(kYear - 10, kMonth, 1);
    // Ten years are 315,619,200 seconds, which fits the 32-bit bound below. The bound is
    // exclusive, so no older bill slips into the shown month.
    const qint64 span = at(kYear, kMonth, 1) - first;
    while (g_size < total)
        w.add(first + qint64(g_rng.bounded(quint32(span))), false);
    return t.nsecsElapsed() / 1e6;
}

// Keeps the order typed, so sizes should ascend: a smaller one after a larger adds nothing. Text
// that is not a number becomes 0.
QList<qint64> sizesFromArgs(int argc, char **argv, int first)
{
    QList<qint64> sizes;
    for (int i = first; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toLongLong();
    if (sizes.isEmpty())
        sizes = {100000, 1000000};
    return sizes;
}

} // namespace bench_ledger
