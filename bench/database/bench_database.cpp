// Times the database layer on a generated ledger of 100,000 bills over ten years in three
// books (40 categories, 20 accounts) against the bare SQL statements that read or write the
// same rows, in the same run, and the statements a sync answer of deletions runs.
// Usage: bench_database [rounds]
#include "StatementCount.h"
#include "bean/Bill.h"
#include "bean/Book.h"
#include "bean/SyncData.h"
#include "bean/filter/BookFilter.h"
#include "bean/filter/DateFilter.h"
#include "utils/SessionHooks.h"
#include "core/balance/AssetDataHelper.h"
#include "database/DBProvider.h"
#include "database/SqliteAdapter.h"
#include "database/BillDao.h"
#include "database/UserBudgetDao.h"
#include "utils/LocalZone.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kBills = 100000;
constexpr int kCategories = 40;
constexpr int kAccounts = 20;
// Bill i gets the id kIdBase + i, so an id tells its row's book by the remainder of i by 3. The
// write benchmarks below pick their rows by that arithmetic.
constexpr qint64 kIdBase = 160000000000000000LL;
// The order matters: remainder 0 is book -1, 1 is book 101 and 2 is book 102. Reordering the list
// would send the chosen ids of later steps to other books.
const QList<qint64> kBooks = {-1, 101, 102};
const QString kUser = QStringLiteral("u1");
const QStringList kWords = {"午饭", "晚饭", "地铁", "打车", "超市", "房租", "水电", "电影", "咖啡", "书", "工资", "红包"};

qint64 g_sink = 0;  // keeps results alive so nothing is optimised away

// Taken in local time, as are the month and year limits in main, so ledger and queries agree on
// where a day begins.
qint64 firstSecond() { return QDateTime(QDate(2016, 1, 1), QTime(0, 0)).toSecsSinceEpoch(); }
qint64 lastSecond() { return QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)).toSecsSinceEpoch(); }

// Reads every value of every row, the way any consumer of the bare statement would.
qint64 drain(QSqlQuery &q)
{
    qint64 n = 0;
    const int cols = q.record().count();
    while (q.next()) {
        for (int i = 0; i < cols; ++i)
            g_sink += q.value(i).isNull() ? 0 : 1;
        ++n;
    }
    return n;
}

// Ends the whole run with code 2, because a statement that failed early would otherwise be timed
// as a fast one.
void must(bool ok, const QSqlQuery &q)
{
    if (!ok) {
        std::fprintf(stderr, "bench statement failed: %s\n", qPrintable(q.lastError().text()));
        std::exit(2);
    }
}

// Prepares the statement anew at each call, so the bare time holds parsing as well as reading. The
// arguments are bound by position and must stand in the order of the question marks. Returns the
// number of rows.
qint64 bareSelect(const QString &sql, const QVariantList &args)
{
    QSqlQuery q(DBProvider::db().database());
    // Forward-only lets Qt read row by row without keeping the earlier ones for going back.
    q.setForwardOnly(true);
    must(q.prepare(sql), q);
    for (int i = 0; i < args.size(); ++i)
        q.bindValue(i, args[i]);
    must(q.exec(), q);
    return drain(q);
}

void generateLedger()
{
    QSqlDatabase db = DBProvider::db().database();
    QSqlQuery q(db);
    // One transaction around all inserts: without it SQLite would commit each of the 100,000 bills
    // on its own, and building the ledger would take far longer.
    db.transaction();
    // 40 categories: 14, 13 and 13 per book; the last four of each book are children.
    must(q.prepare("INSERT INTO category (id,name,type,sort,icon,userid,parentid,level,editable,bookid) "
                   "VALUES (?,?,?,?,?,?,?,?,1,?)"),
         q);
    for (int c = 1; c <= kCategories; ++c) {
        const qint64 book = c <= 14 ? -1 : (c <= 27 ? 101 : 102);
        const int firstOfBook = c <= 14 ? 1 : (c <= 27 ? 15 : 28);
        // Offsets from 9 on are children of the book's first category. In book 101, which holds 15
        // to 27, these are 24 to 27 under parent 15; in book -1 they are 10 to 14 under parent 1.
        const bool child = c - firstOfBook >= 9;
        // addBindValue fills the placeholders from left to right and starts again at the first
        // after exec(), so the calls must keep the column order of the statement.
        q.addBindValue(qint64(c));
        q.addBindValue(kWords[c % kWords.size()] + QString::number(c));
        q.addBindValue(qint64(c % 5 == 0 ? 1 : 0));
        q.addBindValue(qint64(c));
        q.addBindValue(QStringLiteral("icon%1").arg(c));
        q.addBindValue(kUser);
        q.addBindValue(child ? qint64(firstOfBook) : qint64(-1));
        q.addBindValue(child ? qint64(2) : qint64(1));
        q.addBindValue(book);
        must(q.exec(), q);
    }
    must(q.prepare("INSERT INTO user_asset (id,userid,name,icon,money,type,stype,status) VALUES (?,?,?,?,?,?,?,0)"), q);
    for (int a = 1; a <= kAccounts; ++a) {
        q.addBindValue(qint64(a));
        q.addBindValue(kUser);
        q.addBindValue(QStringLiteral("账户%1").arg(a));
        q.addBindValue(QStringLiteral("a"));
        q.addBindValue(1000.0 * a);
        q.addBindValue(qint64(a % 3 == 0 ? 2 : 1));
        q.addBindValue(qint64(11));
        must(q.exec(), q);
    }
    must(q.prepare("INSERT INTO user_bill (id,userid,type,remark,money,status,cateid,time,createtime,updatetime,"
                   "assetid,fromid,targetid,descinfo,extra,fromact,targetact,packid,bookid,images,platform,username,"
                   "bookname) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
         q);
    // The fixed seed gives the same ledger in each run, which makes runs comparable. The draws
    // below share this one sequence, so adding, removing or moving one changes the rows after it.
    QRandomGenerator rng(20261214);
    const qint64 t0 = firstSecond();
    const qint64 span = lastSecond() - t0;
    for (int i = 0; i < kBills; ++i) {
        const qint64 book = kBooks[i % 3];
        const int firstCate = book == -1 ? 1 : (book == 101 ? 15 : 28);
        const int cateCount = book == -1 ? 14 : 13;
        // The ten years span about 316 million seconds, which fits quint32. The bound is
        // exclusive, so the very last second is not drawn.
        const qint64 time = t0 + qint64(rng.bounded(quint32(span)));
        const int r = int(rng.bounded(1000));
        // Of the 1,000 values of r, ten give status 2, three give 0 and the rest 1: about 1,000
        // and 300 bills of the 100,000 are not at status 1.
        const qint64 status = r < 10 ? 2 : (r < 13 ? 0 : 1);
        // The first matching test wins: r = 170 divides by 10 and by 17 and becomes type 1, r = 34
        // becomes type 5, r = 46 type 2 and r = 7 type 0.
        const qint64 type = r % 10 == 0 ? 1 : (r % 17 == 0 ? 5 : (r % 23 == 0 ? 2 : 0));
        // A quarter of the bills get whole amounts from 1 to 500, the others amounts in hundredths
        // from 0.01 to 500.00.
        const double money = (r % 4 == 0) ? double(rng.bounded(500) + 1) : (rng.bounded(50000) + 1) / 100.0;
        // Book -1 belongs to u1 alone; the other two mix bills of u1, u2 and u3, so a filter by
        // user and one by book pick different rows.
        const QString user = book == -1 ? kUser : QStringLiteral("u%1").arg(1 + rng.bounded(3));
        q.addBindValue(kIdBase + i);
        q.addBindValue(user);
        q.addBindValue(type);
        q.addBindValue(kWords[int(rng.bounded(qint64(kWords.size())))] + QString::number(i % 97));
        q.addBindValue(money);
        q.addBindValue(status);
        // Keeps the category inside the bill's own book: for book 101 it is 15 plus a draw of 0 to
        // 12, so 15 to 27.
        q.addBindValue(qint64(firstCate + int(rng.bounded(cateCount))));
        q.addBindValue(time);
        q.addBindValue(time);
        q.addBindValue(time);
        q.addBindValue(qint64(1 + rng.bounded(kAccounts)));
        q.addBindValue(QVariant());
        q.addBindValue(QVariant());
        q.addBindValue(QStringLiteral("账户"));
        // The other rows hold the four-letter text null, not an SQL NULL.
        q.addBindValue(r % 7 == 0 ? QStringLiteral("{\"flag\":0,\"transfee\":1.5}") : QStringLiteral("null"));
        q.addBindValue(QVariant());
        q.addBindValue(QVariant());
        q.addBindValue(qint64(-1));
        q.addBindValue(book);
        q.addBindValue(QVariant());
        q.addBindValue(qint64(0));
        q.addBindValue(QStringLiteral("成员"));
        q.addBindValue(QVariant());
        must(q.exec(), q);
    }
    // A year budget of book 101 for 2025 with five category budgets.
    must(q.prepare("INSERT INTO user_budget (budgetid,userid,bookid,type,typeinfo,flag,cateid,money,createtime,sort) "
                   "VALUES (?,?,101,2,'2025',?,?,?,0,0)"),
         q);
    // Row 0 is the total, with flag 1, no category and 50,000. Rows 1 to 5 have flag 2 and 3,000
    // each for categories 16 to 20, which lie in book 101.
    for (int b = 0; b < 6; ++b) {
        q.addBindValue(qint64(900 + b));
        q.addBindValue(kUser);
        q.addBindValue(qint64(b == 0 ? 1 : 2));
        q.addBindValue(b == 0 ? QVariant() : QVariant(qint64(15 + b)));
        q.addBindValue(b == 0 ? 50000.0 : 3000.0);
        must(q.exec(), q);
    }
    db.commit();
}

struct Timing {
    double daoMs;   // median
    double bareMs;  // median
    double daoBest;
    double bareBest;
};

// Takes its list by value because it sorts it. With an even count it gives the upper of the two
// middle values: for 1, 2, 3, 4 the index is 2 and the result 3. The list must not be empty.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double best(const QList<double> &v) { return *std::min_element(v.begin(), v.end()); }

// Alternates the two paths within each round, so a slow phase of the machine weighs on both and
// not on one. The first call of each is left out of the figures. Meant for work that can be
// repeated on the same file; writes go through timedWrites in main, which puts the file back
// between calls.
Timing measure(int rounds, const std::function<void()> &dao, const std::function<void()> &bare)
{
    dao();  // warm both paths (statement cache, pages)
    bare();
    QList<double> d;
    QList<double> b;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        dao();
        d << t.nsecsElapsed() / 1e6;
        t.restart();
        bare();
        b << t.nsecsElapsed() / 1e6;
    }
    return {median(d), median(b), best(d), best(b)};
}

// The ratio is the layer's time over the bare one: 3 ms against 2 ms prints 1.50, so 1.00 means
// the layer adds nothing measurable.
void report(const char *name, const Timing &t)
{
    std::printf("%-40s dao %8.3f ms  bare %8.3f ms  ratio %4.2f   (best: %8.3f / %8.3f ms, ratio %4.2f)\n", name,
                t.daoMs, t.bareMs, t.daoMs / t.bareMs, t.daoBest, t.bareBest, t.daoBest / t.bareBest);
    std::fflush(stdout);
}

// Only id and time vary. Because the same fields are set for each bill, their database rows can
// share one column list in the saveAll benchmark. Category 16 is one of book 101's.
Bill serverBill(qint64 id, qint64 time)
{
    Json m;
    m["id"] = id;
    m["userid"] = "u2";
    m["bookid"] = 101;
    m["type"] = 0;
    m["remark"] = "server";
    m["money"] = 18.5;
    m["status"] = 1;
    m["cateid"] = 16;
    m["time"] = time;
    m["createtime"] = time;
    m["updatetime"] = time;
    m["assetid"] = 3;
    m["descinfo"] = "账户";
    m["packid"] = -1;
    m["platform"] = 0;
    m["username"] = "成员";
    m["bookname"] = "旅行";
    return *Bill::fromJson(m);
}

} // namespace

int main(int argc, char **argv)
{
    local_zone::pinZoneFile();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelora"));
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 15;
    QTemporaryDir home;
    // Set before initDB(), so that a data directory looked up through this variable from then on
    // lies in the temporary one, which is removed when main returns.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    logger::setEnabled(qEnvironmentVariableIsSet("KELORA_BENCH_LOG"));
    SqliteAdapter::initDB();
    // The session the layer sees is u1 in book 101, the same user and book that most reads below
    // name.
    session_hooks::setUserIdSource([] { return std::optional<QString>(kUser); });
    session_hooks::setCurrentBookIdSource([] { return std::optional<qint64>(101); });

    QElapsedTimer gen;
    gen.start();
    generateLedger();
    std::printf("ledger: %d bills, %d categories, %d accounts, 3 books, generated in %.0f ms\n", kBills, kCategories,
                kAccounts, gen.nsecsElapsed() / 1e6);
    const QString path = DBProvider::databasePath();
    std::printf("file: %.1f MB\n\n", QFileInfo(path).size() / 1e6);

    report("open the file",
           measure(
               rounds,
               [] {
                   DBProvider::db().closeForTest();
                   DBProvider::db().database();
               },
               [&path] {
                   DBProvider::db().closeForTest();
                   {
                       QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
                       d.setDatabaseName(path);
                       d.open();
                       QSqlQuery q(d);
                       // SQLite opens a file lazily, so a first statement is needed to make it
                       // read the file at all; open() alone would time almost nothing.
                       q.exec(QStringLiteral("PRAGMA user_version"));
                       g_sink += drain(q);
                   }
                   // Qt wants no query or database object left on a connection when it is removed,
                   // hence the block above that ends both first.
                   QSqlDatabase::removeDatabase(QStringLiteral("bare"));
               }));
    // The last bare round left the layer's connection closed; opening it here keeps that cost out
    // of the next figure.
    DBProvider::db().database();

    Book book(101);
    DateFilter month;
    month.setMonthFilter(2025, 6, false);
    const qint64 mStart = QDateTime(QDate(2025, 6, 1), QTime(0, 0)).toSecsSinceEpoch();
    // The last second of the month, as the bare statement compares with <= and takes both ends.
    const qint64 mEnd = QDateTime(QDate(2025, 6, 30), QTime(23, 59, 59)).toSecsSinceEpoch();
    report("one month of one book, with categories",
           measure(
               rounds, [&] { g_sink += BillDao().listByMonth(kUser, book, month).size(); },
               [&] {
                   g_sink += bareSelect("SELECT * FROM user_bill WHERE bookid=? AND time>=? AND time<=? AND status!=? "
                                        "ORDER BY time DESC",
                                        {qint64(101), mStart, mEnd, qint64(0)});
                   // The layer returns bills with their categories, so the bare side reads the
                   // book's categories too.
                   g_sink += bareSelect("SELECT * FROM category WHERE bookid=?", {qint64(101)});
               }));

    // Setting the variable to any value, even an empty one, turns this on. Its 200 rounds do not
    // depend on the rounds argument, and no result of it enters the report lines.
    if (qEnvironmentVariableIsSet("KELORA_BENCH_DETAIL")) {
        // Where the month load spends its time beyond the bare statement: the rows read into
        // bills without their categories.
        const QString where = QStringLiteral(" bookid=? AND time>=? AND time<=? AND status!=?");
        // One argument list serves both sides, in the order of the question marks in the
        // condition.
        const QVariantList a{qint64(101), mStart, mEnd, qint64(0)};
        QList<double> readT, bareT;
        for (int i = 0; i < 200; ++i) {
            QElapsedTimer t;
            t.start();
            BillDao().forEachWhere(where, a, [](const Bill &) { ++g_sink; });
            readT << t.nsecsElapsed() / 1e6;
            t.restart();
            g_sink += bareSelect(QStringLiteral("SELECT * FROM user_bill WHERE") + where, a);
            bareT << t.nsecsElapsed() / 1e6;
        }
        std::printf("  month detail: rows into bills %.3f ms, bare statement %.3f ms\n", median(readT), median(bareT));
    }
    // Matches status 0 and 2 alike. About five ninths of the bills are u1's (all of book -1, a
    // third of the others) and 1.3 percent of those are not at status 1, which makes roughly 720
    // rows.
    report("unsynchronised bills",
           measure(
               rounds, [&] { g_sink += BillDao().listUnSync(kUser).size(); },
               [&] {
                   g_sink += bareSelect("SELECT * FROM user_bill WHERE (userid=? or userid='') AND status != 1 ORDER BY "
                                        "time DESC",
                                        {kUser});
               }));

    BookFilter books;
    books.books = {Book(-1)};
    // The keyword hits in two ways: through the remark, and through category 8, whose name is the
    // word at index 8 followed by "8". The bare statement needs its subselect on category for the
    // second.
    report("search a keyword",
           measure(
               rounds,
               [&] { g_sink += BillDao().search(kUser, QStringLiteral("咖啡"), nullptr, nullptr, nullptr, books).size(); },
               [&] {
                   // The unary plus before bookid keeps SQLite from using an index on that column,
                   // so the search goes by the other conditions.
                   g_sink += bareSelect("SELECT * FROM user_bill WHERE userid=? AND +bookid=? AND status!=? AND "
                                        "(remark LIKE ? ESCAPE '/' OR cateid IN (SELECT id FROM category WHERE name "
                                        "LIKE ? ESCAPE '/' AND bookid=? AND userid=?)) ORDER BY time DESC",
                                        {kUser, qint64(-1), qint64(0), "%咖啡%", "%咖啡%", qint64(-1), kUser});
                   g_sink += bareSelect("SELECT * FROM category WHERE bookid=? AND userid=?", {qint64(-1), kUser});
               }));

    DateFilter year;
    year.setYearFilter(2025, false);
    const qint64 yStart = QDateTime(QDate(2025, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    const qint64 yEnd = QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)).toSecsSinceEpoch();
    // Splits the budget figure: the year's bills with categories, the same without, and the whole
    // budget call. The first less the second is the cost of attaching categories; the third less
    // the first is what the budgets add.
    if (qEnvironmentVariableIsSet("KELORA_BENCH_DETAIL")) {
        QList<double> listT, allT;
        BookFilter one;
        one.books = {book};
        for (int i = 0; i < 30; ++i) {
            QElapsedTimer t;
            t.start();
            g_sink += BillDao().listByTimeShared(kUser, one, year, std::nullopt).size();
            listT << t.nsecsElapsed() / 1e6;
            t.restart();
            g_sink += UserBudgetDao().listByDateFilter(kUser, book, year).cateBudgets.size();
            allT << t.nsecsElapsed() / 1e6;
        }
        QList<double> plainT;
        BillDao::ListOptions plain;
        // The only option changed, so the difference from the loop above comes from the categories
        // alone.
        plain.loadCategory = false;
        for (int i = 0; i < 30; ++i) {
            QElapsedTimer t;
            t.start();
            g_sink += BillDao().listByTimeShared(kUser, one, year, std::nullopt, plain).size();
            plainT << t.nsecsElapsed() / 1e6;
        }
        std::printf("  budget detail: the year's bills %.3f ms (%.3f ms without categories) of %.3f ms\n",
                    median(listT), median(plainT), median(allT));
    }
    report("budget usage of one year",
           measure(
               rounds, [&] { g_sink += UserBudgetDao().listByDateFilter(kUser, book, year).cateBudgets.size(); },
               [&] {
                   g_sink += bareSelect("SELECT * FROM user_bill WHERE bookid=? AND time>=? AND time<=? AND status!=? "
                                        "ORDER BY time DESC",
                                        {qint64(101), yStart, yEnd, qint64(0)});
                   // Finds the six budget rows of the generator. Ordering by flag puts the total,
                   // flag 1, before the five category budgets.
                   g_sink += bareSelect("SELECT * FROM user_budget WHERE bookid=? AND type=? AND typeinfo=? ORDER BY "
                                        "flag ASC, sort ASC, createtime ASC",
                                        {qint64(101), qint64(2), "2025"});
                   g_sink += bareSelect("SELECT * FROM category WHERE bookid=?", {qint64(101)});
               }));

    // 10,000 server bills: half replace stored rows of book 101 (some of them pending), half are new.
    QList<Bill> incoming;
    QList<QVariantList> incomingRows;
    for (int i = 0; i < 10000; ++i) {
        // Even i hits stored rows of book 101: offsets 1, 4, 7 up to 14,998, all with remainder 1
        // by 3. Odd i gives offsets 100,001 to 109,999, above the last stored one, 99,999.
        const qint64 id = i % 2 == 0 ? kIdBase + 1 + 3 * (i / 2) : kIdBase + kBills + i;
        incoming << serverBill(id, firstSecond() + 3600 * i);
        QVariantList values;
        // Values are converted outside the timed part, so the bare side pays only for binding and
        // writing them.
        const Json row = incoming.last().toDbJson();
        for (auto it = row.begin(); it != row.end(); ++it)
            values << TableAccess::toVariant(it.value());
        incomingRows << values;
    }
    // Names come from the first bill and values from each bill in its own key order. They line up
    // because all the bills carry the same fields.
    QStringList columns;
    const Json sample = incoming.first().toDbJson();
    for (auto it = sample.begin(); it != sample.end(); ++it)
        columns << QString::fromStdString(it.key());
    const QString backup = path + QStringLiteral(".orig");
    // The connection is closed before the copy, so the backup is taken from a file nobody here is
    // writing to.
    DBProvider::db().closeForTest();
    QFile::copy(path, backup);
    // Puts the generated ledger back and opens it again. The old file has to be removed first,
    // because QFile::copy refuses to overwrite. Replacing the file means a new connection, so
    // anything tied to the old one, such as a statement counter, must be made after this call.
    auto restore = [&] {
        DBProvider::db().closeForTest();
        QFile::remove(path);
        QFile::copy(backup, path);
        DBProvider::db().database();
    };
    QList<double> daoTimes;
    QList<double> bareTimes;
    // Writes need the file copied twice a round, so they run a third of the rounds but at least
    // three: 15 gives 5, and 6 gives 3.
    const int writeRounds = std::max(3, rounds / 3);
    for (int i = 0; i < writeRounds; ++i) {
        restore();
        QElapsedTimer t;
        t.start();
        BillDao().saveAll(incoming);
        daoTimes << t.nsecsElapsed() / 1e6;
        restore();
        // Restarted after restore(), so the file copy stays out of the bare time.
        t.restart();
        QSqlDatabase db = DBProvider::db().database();
        db.transaction();
        {
            // The query lives in its own block and is finished before the commit.
            QSqlQuery q(db);
            QStringList marks;
            for (int c = 0; c < columns.size(); ++c)
                marks << QStringLiteral("?");
            must(q.prepare(QStringLiteral("INSERT OR REPLACE INTO user_bill (") + columns.join(',') +
                           QStringLiteral(") VALUES (") + marks.join(',') + QStringLiteral(")")),
                 q);
            for (const QVariantList &values : incomingRows) {
                for (int c = 0; c < values.size(); ++c)
                    q.bindValue(c, values[c]);
                must(q.exec(), q);
            }
        }
        db.commit();
        bareTimes << t.nsecsElapsed() / 1e6;
    }
    report("saveAll of 10,000 server bills",
           {median(daoTimes), median(bareTimes), best(daoTimes), best(bareTimes)});

    // A sync answer naming 1,000 bills as they were sent: 800 confirmed changes, 200 deletions.
    // Bare: the same rows changed one statement each, in one transaction.
    QList<Bill> sentBills;
    SyncDataSet answer;
    QList<qint64> updated, removed;
    restore();
    // Offsets run from 0 to 36,963 in steps of 37, so all the ids exist, and as 37 leaves 1 by 3
    // they go through the three books in turn.
    for (int i = 0; i < 1000; ++i) {
        const qint64 id = kIdBase + 37 * i;
        if (std::optional<Bill> b = BillDao().findById(id)) {
            // Changes only the copy in memory; markSent writes the status to the file within each
            // round.
            b->status = i < 800 ? 2 : 0;
            sentBills << *b;
        }
        (i < 800 ? updated : removed) << id;
    }
    answer.updateIds = updated;
    answer.delIds = removed;
    // The counterpart of measure() for work that changes the file: each call starts from the
    // restored ledger, with the copying outside the clock. There is no warm-up call, because the
    // reopened connection would lose its effect anyway.
    auto timedWrites = [&](const char *name, const std::function<void()> &dao,
                           const std::function<void()> &bare) {
        QList<double> d, b;
        for (int i = 0; i < writeRounds; ++i) {
            restore();
            QElapsedTimer t;
            t.start();
            dao();
            d << t.nsecsElapsed() / 1e6;
            restore();
            t.restart();
            bare();
            b << t.nsecsElapsed() / 1e6;
        }
        report(name, {median(d), median(b), best(d), best(b)});
    };
    // The stored rows hold what was "sent" once they carry its status.
    auto markSent = [&] {
        QSqlDatabase db = DBProvider::db().database();
        db.transaction();
        QSqlQuery q(db);
        must(q.prepare(QStringLiteral("UPDATE user_bill SET status=? WHERE id=?")), q);
        for (const Bill &b : sentBills) {
            q.bindValue(0, b.status.value_or(1));
            q.bindValue(1, *b.id);
            must(q.exec(), q);
        }
        db.commit();
    };
    timedWrites(
        "sync answer of 1,000 bills",
        [&] {
            markSent();
            BillDao().saveSyncResult(answer, &sentBills);
        },
        [&] {
            markSent();
            QSqlDatabase db = DBProvider::db().database();
            db.transaction();
            // Each statement is prepared once and run again with a new id, so the bare side parses
            // two statements and not a thousand.
            QSqlQuery up(db), del(db);
            must(up.prepare(QStringLiteral("UPDATE user_bill SET status=1 WHERE id=?")), up);
            must(del.prepare(QStringLiteral("DELETE FROM user_bill WHERE id=?")), del);
            for (qint64 id : updated) {
                up.bindValue(0, id);
                must(up.exec(), up);
            }
            for (qint64 id : removed) {
                del.bindValue(0, id);
                must(del.exec(), del);
            }
            db.commit();
        });
    // A sync answer of deletions only, stored as the synchroniser stores it (through the balance
    // rules): half of them bills deleted here and sent, half bills of this user deleted on another
    // device, whose money leaves the accounts here. Bare: each row deleted and, for those deleted
    // elsewhere, its account's balance moved, one statement each, in one transaction.
    struct Deletions {
        // Holds the bills of here only; those of elsewhere appear in the answer but were not sent.
        QList<Bill> sent;
        SyncDataSet answer;
        QList<qint64> here, elsewhere, all;
    };
    // Builds an answer of count deletions, alternating between the two kinds, without writing to
    // the file. markDeletions must run on a restored ledger before the answer is applied.
    auto deletions = [&](int count) {
        Deletions d;
        // The offsets are 6, 27, 48 and so on, up to 4,185 for 200 deletions. The last round above
        // left its deletions in the file, but those start at offset 29,600, so the rows read here
        // are still present.
        for (int i = 0; i < count; ++i) {
            // Bills of book -1 are the user's own (every third id).
            const qint64 id = kIdBase + 3 * (7 * i + 2);
            (i % 2 == 0 ? d.here : d.elsewhere) << id;
            if (i % 2 == 0) {
                std::optional<Bill> b = BillDao().findById(id);
                b->status = 0;
                d.sent << *b;
            }
        }
        d.all = d.here + d.elsewhere;
        d.answer.delIds = d.all;
        return d;
    };
    // The rows as they stand when the answer comes: deleted here and sent, or synchronised.
    auto markDeletions = [&](const Deletions &d) {
        QSqlDatabase db = DBProvider::db().database();
        db.transaction();
        QSqlQuery q(db);
        must(q.prepare(QStringLiteral("UPDATE user_bill SET status=? WHERE id=?")), q);
        for (qint64 id : d.all) {
            // Status 0 for those deleted here, 1 for those deleted on the other device.
            q.bindValue(0, qint64(d.here.contains(id) ? 0 : 1));
            q.bindValue(1, id);
            must(q.exec(), q);
        }
        db.commit();
    };
    const Deletions twoHundred = deletions(200);
    // Its ids are the first twenty of the larger set, so the two counts differ in size and not in
    // the kind of bill.
    const Deletions twenty = deletions(20);
    timedWrites(
        "sync answer of 200 deletions",
        [&] {
            markDeletions(twoHundred);
            balance::AssetDataHelper::applySyncResult(twoHundred.answer, &twoHundred.sent);
        },
        [&] {
            markDeletions(twoHundred);
            QSqlDatabase db = DBProvider::db().database();
            db.transaction();
            QSqlQuery read(db), move(db), del(db);
            must(read.prepare(QStringLiteral("SELECT assetid, money FROM user_bill WHERE id=?")), read);
            must(move.prepare(QStringLiteral("UPDATE user_asset SET money=money+? WHERE id=?")), move);
            must(del.prepare(QStringLiteral("DELETE FROM user_bill WHERE id=?")), del);
            // Amounts and accounts must be read before the rows go. With 100 bills from elsewhere
            // this makes 100 reads, 100 balance updates and then 200 deletes, 400 statements in
            // all.
            for (qint64 id : twoHundred.elsewhere) {
                read.bindValue(0, id);
                // A missing row ends the run too, as next() is then false.
                must(read.exec() && read.next(), read);
                // The amount is added whatever the bill's type; the file is restored after the
                // round, so only the time of the write counts.
                move.bindValue(0, read.value(1));
                move.bindValue(1, read.value(0));
                must(move.exec(), move);
            }
            for (qint64 id : twoHundred.all) {
                del.bindValue(0, id);
                must(del.exec(), del);
            }
            db.commit();
        });
    // How many statements each answer runs, at a tenth of the deletions and at all of them.
    auto countStatements = [&](const Deletions &d, bool throughBalances) {
        // Restoring and marking come before the Counter is made: the first replaces the connection
        // it attaches to, and the statements of the second must not be counted.
        restore();
        markDeletions(d);
        statement_count::Counter count;
        if (throughBalances)
            balance::AssetDataHelper::applySyncResult(d.answer, &d.sent);
        else
            BillDao().saveSyncResult(d.answer, &d.sent);
        // The lambda returns the map by value, so the result outlives the counter, which detaches
        // from the connection here.
        return count.byText();
    };
    // C++ leaves open which of the two counts is evaluated first. That does not matter, as each
    // starts from a restored file.
    statement_count::print("sync answer of deletions, stored by BillDao::saveSyncResult", "20 deletions",
                           countStatements(twenty, false), "200 deletions", countStatements(twoHundred, false));
    statement_count::print("sync answer of deletions, through the balance rules", "20 deletions",
                           countStatements(twenty, true), "200 deletions", countStatements(twoHundred, true));
    restore();
    // Deleting account 5 with its bills. Bare: the account row and one update of its bills.
    timedWrites(
        "delete an account with its bills", [&] { balance::AssetDataHelper().deleteAsset(kUser, 5); },
        [&] {
            // Both changes share a transaction, so the bare side pays for one commit.
            QSqlDatabase db = DBProvider::db().database();
            db.transaction();
            QSqlQuery q(db);
            must(q.prepare(QStringLiteral("DELETE FROM user_asset WHERE id=?")), q);
            q.bindValue(0, qint64(5));
            must(q.exec(), q);
            // Moves the bills to account -1 and keeps them. Rows at status 0 are left alone. With
            // u1's bills spread evenly over 20 accounts this is about 2,700 rows.
            must(q.prepare(QStringLiteral(
                     "UPDATE user_bill SET assetid=-1 WHERE userid=? AND status!=0 AND assetid=?")),
                 q);
            q.bindValue(0, kUser);
            q.bindValue(1, qint64(5));
            must(q.exec(), q);
            db.commit();
        });
    // Closed before main returns and the temporary directory with the database is removed.
    DBProvider::db().closeForTest();
    std::printf("\n(medians and best of %d interleaved rounds; %d for the writes)\n", rounds, writeRounds);
    // g_sink only grows from 0, so the result is 0; testing it makes the sums count as used.
    return g_sink == -1 ? 1 : 0;
}
