// Opening an account's detail page and typing in the search without a period, on one generated
// ledger of 100,000 bills and then of 1,000,000 (the same ledger grown once in the run): ten
// years, one account with 45% of the bills, 1,000 bills in the current month.
//
// Each figure is printed with its bare counterpart: the statements the program sent for it,
// captured as they ran and replayed through the sqlite3 C API (every column of every row read),
// and the ratio. The longest hold of the interface thread is the longest single pass of the
// event loop (or the call that started the action).
//
//   build/bench/ledger/bench_account_search [first size] [second size]
#include "BenchSupport.h"
#include "UiSession.h"
#include "bean/Asset.h"
#include "utils/Clock.h"
#include "database/BillDao.h"
#include "database/DBProvider.h"
#include "core/functions.h"
#include "core/search/SearchPresenter.h"
#include "database/TableAccess.h"
#include "ui/asset/detail/AssetDetailPage.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/search/SearchPage.h"
#include "utils/logger.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <time.h>

namespace {

// The other bills draw their account from 1 to 3, so 4 is reached only by the bills growLedger
// means for it.
constexpr qint64 kAccount = 4;
// growLedger binds the literal "u1" for the bills, so the two have to change together or the
// queries find nothing.
const QString kUser = QStringLiteral("u1");
const QStringList kWords = {"午饭", "晚饭", "地铁", "打车", "超市", "房租", "水电", "电影", "咖啡", "书", "工资", "红包"};
// Serves as the program's clock and as the newest possible bill time, so the current month is 1 to
// 20 June 2025 on whatever day the benchmark runs.
const QDateTime kNow(QDate(2025, 6, 20), QTime(12, 0));

sqlite3 *handle()
{
    // The driver's handle is a QVariant that holds a sqlite3 pointer, so constData() points at
    // that pointer. The connection still belongs to Qt and must not be closed here.
    const QSqlDatabase db = DBProvider::db().database();
    return *static_cast<sqlite3 *const *>(db.driver()->handle().constData());
}

void check(int rc, sqlite3 *db, const char *what)
{
    // One test serves prepare, exec and step alike, which is why DONE and ROW pass as well as OK.
    // Anything else ends the process with code 2, as figures from a half-built ledger would mean
    // nothing.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(2);
    }
}

void bindAll(sqlite3_stmt *st, const QVariantList &args)
{
    // SQLite numbers its parameters from 1 and the list starts at 0, hence i + 1 throughout.
    for (int i = 0; i < args.size(); ++i) {
        const QVariant &v = args.at(i);
        switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Bool:
            sqlite3_bind_int64(st, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(st, i + 1, v.toDouble());
            break;
        default:
            if (v.isNull()) {
                sqlite3_bind_null(st, i + 1);
            } else {
                const QByteArray text = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes; text is gone at the end of this
                // block, long before the statement is stepped.
                sqlite3_bind_text(st, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
    }
}

// The statement through the C API on the program's own connection, every cell of every row read.
double bareMs(const QString &sql, const QVariantList &args, int *rows = nullptr)
{
    sqlite3 *db = handle();
    // The clock starts after the handle is fetched and covers preparing, binding, stepping and
    // finalizing, so each replay also pays for compiling its statement.
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    check(sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr), db, "prepare");
    bindAll(st, args);
    int n = 0;
    qint64 sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0, cols = sqlite3_column_count(st); c < cols; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                sink += sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                sink += qint64(sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT:
                sink += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0);
                break;
            default:
                break;
            }
        }
        ++n;
    }
    sqlite3_finalize(st);
    if (rows)
        *rows = n;
    // Adding the sum to a volatile keeps the compiler from dropping the column reads as unused
    // work.
    static volatile qint64 keep = 0;
    keep = keep + sink;
    return t.nsecsElapsed() / 1e6;
}

// Every statement the program sends, from any thread, while recording.
struct Recorder {
    // Statements can arrive from a reading thread while the interface thread takes the list. The
    // observer set in main locks this same mutex before it appends.
    QMutex mutex;
    QList<QPair<QString, QVariantList>> statements;
    void start()
    {
        QMutexLocker lock(&mutex);
        statements.clear();
    }
    // The list is moved out and left empty, so two calls in a row split the record: the first gets
    // what ran up to that moment, the second only what ran since.
    QList<QPair<QString, QVariantList>> take()
    {
        QMutexLocker lock(&mutex);
        return std::exchange(statements, {});
    }
    // The bare time of the statements on user_bill and category (the best of three replays).
    // The statements of the newest page: those before the first read of the account without a
    // limit (the whole read may start before the first rows are painted).
    static QList<QPair<QString, QVariantList>> newestPage(const QList<QPair<QString, QVariantList>> &list)
    {
        QList<QPair<QString, QVariantList>> out;
        for (const auto &s : list) {
            // For a list of a bill read with LIMIT, a category read, and a bill read without
            // LIMIT, the first two are returned. The test is on the literal text, so it depends on
            // how the statements are spelled.
            if (s.first.contains(QLatin1String("FROM user_bill")) && !s.first.contains(QLatin1String(" LIMIT ")))
                break;
            out << s;
        }
        return out;
    }
    static double replay(const QList<QPair<QString, QVariantList>> &list)
    {
        // Each round adds up all the SELECT statements and the smallest round wins; other
        // statements are skipped, so a replay does not change the ledger. A list without a SELECT
        // gives 0. bareMs goes round TableAccess, so replays are not recorded themselves.
        double best = 1e18;
        for (int round = 0; round < 3; ++round) {
            double sum = 0;
            for (const auto &s : list)
                if (s.first.startsWith(QLatin1String("SELECT")))
                    sum += bareMs(s.first, s.second);
            best = std::min(best, sum);
        }
        return best;
    }
};
// Global because the observer in main has to reach it from any thread. Recording goes on for the
// whole run; start() only drops what came before.
Recorder g_recorder;

// Fills the ledger up to `total` bills (categories on the first call).
void growLedger(int from, int total)
{
    sqlite3 *db = handle();
    // One transaction holds all the inserts; without it SQLite would commit each row on its own,
    // which is far slower.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt *st = nullptr;
    // The second call adds to the same ledger, where the categories with ids 1 to 14 already
    // exist.
    if (from == 0) {
        const char *cate = "INSERT INTO category (id,name,type,sort,icon,userid,parentid,level,editable,bookid) "
                           "VALUES (?,?,0,?,'i',?,-1,1,1,-1)";
        check(sqlite3_prepare_v2(db, cate, -1, &st, nullptr), db, "prepare category");
        for (int c = 1; c <= 14; ++c) {
            // The index wraps after the 12 words: c = 4 gives 超市类, which the search looks for, c =
            // 12 gives 午饭类, and 13 and 14 repeat the names of 1 and 2.
            bindAll(st, {qint64(c), kWords[c % kWords.size()] + QStringLiteral("类"), qint64(c), kUser});
            check(sqlite3_step(st), db, "category");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    const char *bill = "INSERT INTO user_bill (id,userid,type,remark,money,status,cateid,time,createtime,updatetime,"
                       "assetid,fromid,targetid,packid,bookid,extra) VALUES (?,?,?,?,?,1,?,?,?,?,?,?,?,-1,-1,'null')";
    check(sqlite3_prepare_v2(db, bill, -1, &st, nullptr), db, "prepare bill");
    // The seed includes from, so the grown part does not repeat the first part's draws, yet the
    // same sizes give the same ledger again.
    QRandomGenerator rng(quint32(20250620 + from));
    const qint64 end = kNow.toSecsSinceEpoch();
    const qint64 monthStart = QDateTime(QDate(kNow.date().year(), kNow.date().month(), 1), QTime(0, 0)).toSecsSinceEpoch();
    // This is the start of the ten years, not their length. The length, 315,360,000 seconds, fits
    // the quint32 that bounded() takes below.
    const qint64 span = end - 10 * 365 * 86400LL;
    // The step total / 1000 puts every 100th bill of 100,000 in the current month. Growing from
    // 100,000 to 1,000,000 makes it every 1,000th, which adds 900 such bills. The step is a
    // divisor, so total must be at least 1,000.
    for (int i = from; i < total; ++i) {
        // 1,000 bills in the current month, the others over ten years.
        const bool thisMonth = i % (total / 1000) == 0;
        const qint64 time = thisMonth ? monthStart + qint64(rng.bounded(quint32(end - monthStart)))
                                      : span + qint64(rng.bounded(quint32(end - span)));
        // One draw from 0 to 99 decides both type and account. Picks 0 to 4 are transfers, which
        // have the account on one side, and 5 to 44 are bills on it, together the 45%. Picks
        // ending in 9 are of type 1, a tenth of all bills.
        const int pick = int(rng.bounded(100));
        const bool transfer = pick < 5;
        const bool onAccount = pick < 45;
        const qint64 type = transfer ? 2 : (pick % 10 == 9 ? 1 : 0);
        const QByteArray remark =
            (kWords[int(rng.bounded(qint64(kWords.size())))] + QString::number(i % 997)).toUtf8();
        // The id follows i, and a later call starts at the count the earlier one reached, so ids
        // stay distinct as the ledger grows.
        sqlite3_bind_int64(st, 1, 160000000000000000LL + i);
        sqlite3_bind_text(st, 2, "u1", 2, SQLITE_STATIC);
        sqlite3_bind_int64(st, 3, type);
        sqlite3_bind_text(st, 4, remark.constData(), int(remark.size()), SQLITE_TRANSIENT);
        // Amounts run from 0.01 to 500.00 in steps of 0.01, so the keyword 35.5 has an amount it
        // can meet.
        sqlite3_bind_double(st, 5, (rng.bounded(50000) + 1) / 100.0);
        sqlite3_bind_int64(st, 6, transfer ? -1 : 1 + rng.bounded(14));
        sqlite3_bind_int64(st, 7, time);
        sqlite3_bind_int64(st, 8, time);
        sqlite3_bind_int64(st, 9, time);
        if (transfer) {
            // Half of the transfers leave the account, half come in.
            sqlite3_bind_int64(st, 10, -1);
            // Picks 1 and 3 go from the account to account 2; picks 0, 2 and 4 come to it from
            // account 1.
            sqlite3_bind_int64(st, 11, pick % 2 ? kAccount : 1);
            sqlite3_bind_int64(st, 12, pick % 2 ? 2 : kAccount);
        } else {
            sqlite3_bind_int64(st, 10, onAccount ? kAccount : 1 + rng.bounded(3));
            // sqlite3_reset keeps the bound values, so the nulls have to be set each time. Without
            // them a plain bill after a transfer would inherit its two accounts and be counted
            // among the account's bills.
            sqlite3_bind_null(st, 11);
            sqlite3_bind_null(st, 12);
        }
        check(sqlite3_step(st), db, "bill");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    // Refreshes the statistics SQLite's planner chooses indexes by, so the plans fit the ledger's
    // new size rather than the one before it.
    check(sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr), db, "analyze");
}

// The interface thread's own processor time: on a loaded machine the wall time of a pass also
// counts the time the thread waited for a processor.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
// pumpUntil only ever raises this, so a caller sets it to 0 before the stretch it wants to
// measure.
double g_cpuHold = 0;

// Runs the event loop until done() holds; the longest single pass in *hold (wall time), and in
// g_cpuHold by the thread's processor time.
template<typename Done>
void pumpUntil(Done done, double *hold, int timeoutMs = 120000)
{
    QElapsedTimer total;
    total.start();
    // A condition that already holds costs no pass. On timeout the function just returns, so a
    // caller whose event never came goes on with the values it has.
    while (!done() && total.elapsed() < timeoutMs) {
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        *hold = std::max(*hold, t.nsecsElapsed() / 1e6);
        // Both holds are only raised, so a value the caller put in first, such as the time of the
        // call that started the action, survives if no pass was longer.
        g_cpuHold = std::max(g_cpuHold, threadCpuMs() - cpu);
        // The short sleep keeps the wait from spinning on a processor the reading threads could
        // use. It lies outside the measured pass and does not count as a hold.
        if (!done())
            QThread::usleep(100);
    }
}

int accountBills()
{
    // Only the number of rows matters here. accountPage waits for this many bills, so the
    // condition has to select the same bills as the page shows.
    int rows = 0;
    bareMs(QStringLiteral("SELECT id FROM user_bill WHERE userid=? AND (assetid=? OR fromid=? OR targetid=?) AND status!=?"),
           {kUser, kAccount, kAccount, kAccount, qint64(0)}, &rows);
    return rows;
}

// From making the page to its first paint with more than its header: the page itself, without
// the bills (an account with none), is the floor under the first rows.
double pageWithoutBills(HomeWindow &w)
{
    // This account exists only in memory, and no generated bill refers to 999, so the page has
    // nothing to list.
    Asset empty;
    empty.assetId = 999;
    empty.userId = kUser;
    empty.name = QStringLiteral("空账户");
    empty.type = 1;
    functions::recordExpire(QStringLiteral("time_last_refresh_asset_detail_999"));
    double best = 1e18;
    for (int r = 0; r < 4; ++r) {
        QElapsedTimer t;
        t.start();
        auto *page = new CommonAssetDetailPage(empty);
        double painted = -1;
        QObject::connect(page->listView(), &BillListView::painted, page, [&] {
            if (painted < 0)
                painted = t.nsecsElapsed() / 1e6;
        });
        base::gotoPage(&w, page);
        double hold = 0;
        pumpUntil([&] { return painted >= 0; }, &hold);
        // Round 0 is left out because it pays one-time costs; the best of the other three is the
        // floor.
        if (r > 0)
            best = std::min(best, painted);
        bench_support::closeTopPage(w);
        QCoreApplication::processEvents();
    }
    return best;
}

// Each run opens the page, waits for the first bill rows and then for the full list, and splits
// the recorded statements at that first paint. The replays come after both times are taken, so
// they do not add to them.
void accountPage(HomeWindow &w)
{
    const double floorMs = pageWithoutBills(w);
    Asset account;
    account.assetId = kAccount;
    account.userId = kUser;
    account.name = QStringLiteral("储蓄卡");
    account.type = 1;
    account.money = 1000;
    const int expected = accountBills();
    functions::recordExpire(QStringLiteral("time_last_refresh_asset_detail_") + QString::number(kAccount));

    const int runs = 3;
    double firstMs = 0, allMs = 0, worstHold = 0, bareFirst = 0, bareAll = 0, worstCpu = 0;
    // Run 0 warms up (the first paint of bill rows in a process loads fonts and glyphs once) and is
    // left out of the figures.
    for (int r = 0; r <= runs; ++r) {
        g_cpuHold = 0;
        // Recording starts before the page is made, so statements sent from its constructor are
        // caught too.
        g_recorder.start();
        QElapsedTimer t;
        t.start();
        double hold = 0;
        QElapsedTimer call;
        call.start();
        // Making and showing the page happens outside the event loop, where pumpUntil cannot see
        // it. Its time is therefore measured here and becomes the starting value of both holds.
        const double cpu = threadCpuMs();
        auto *page = new CommonAssetDetailPage(account);
        QPointer<CommonAssetDetailPage> alive(page);
        base::gotoPage(&w, page);
        hold = call.nsecsElapsed() / 1e6;
        g_cpuHold = std::max(g_cpuHold, threadCpuMs() - cpu);
        double first = -1;
        QList<QPair<QString, QVariantList>> beforeFirst;
        QObject::connect(page->listView(), &BillListView::painted, page, [&] {
            // The list must hold bills and more than one row must be painted, so a paint of the
            // page before its bills arrive does not stop the clock. The test on first keeps later
            // paints from overwriting the time.
            if (first < 0 && page->billList() && !page->billList()->billList.isEmpty() &&
                page->listView()->lastPaintedRows() > 1) {
                first = t.nsecsElapsed() / 1e6;
                beforeFirst = g_recorder.take();
            }
        });
        // alive turns null if the page is deleted while events run, and is tested first so that
        // the list is not read through a dangling pointer.
        pumpUntil([&] { return alive && first >= 0 && alive->billList()->billList.size() >= expected; }, &hold);
        const double all = t.nsecsElapsed() / 1e6;
        QList<QPair<QString, QVariantList>> rest = g_recorder.take();
        // The full read may already have begun when the first rows appear, so it is cut off here.
        // The bare time for all the bills below replays both parts whole.
        const double bf = Recorder::replay(Recorder::newestPage(beforeFirst));
        rest = beforeFirst + rest;
        const double ba = Recorder::replay(rest);
        std::printf("    run %d: first rows %.1f ms (bare %.1f), all %d bills %.1f ms (bare %.1f), longest hold %.1f ms "
                    "(processor %.1f ms), %lld statements\n",
                    r, first, bf, expected, all, ba, hold, g_cpuHold, (long long)rest.size());
        bench_support::closeTopPage(w);
        QCoreApplication::processEvents();
        // The warm-up run is still printed above, but adds to neither the means nor the worst
        // holds.
        if (r == 0)
            continue;
        worstCpu = std::max(worstCpu, g_cpuHold);
        firstMs += first;
        allMs += all;
        bareFirst += bf;
        bareAll += ba;
        worstHold = std::max(worstHold, hold);
    }
    firstMs /= runs;
    allMs /= runs;
    bareFirst /= runs;
    bareAll /= runs;
    // These two give the cost of asking for the three account columns in one OR condition,
    // whatever statements the program itself sends.
    double plainFirst = 1e18, plainAll = 1e18;
    for (int i = 0; i < 3; ++i) {
        plainFirst = std::min(plainFirst, bareMs(QStringLiteral("SELECT * FROM user_bill WHERE userid=? AND (assetid=? OR fromid=? OR targetid=?) AND status!=? ORDER BY time DESC LIMIT 200"),
                                                 {kUser, kAccount, kAccount, kAccount, qint64(0)}));
        plainAll = std::min(plainAll, bareMs(QStringLiteral("SELECT * FROM user_bill WHERE userid=? AND (assetid=? OR fromid=? OR targetid=?) AND status!=? ORDER BY time DESC"),
                                             {kUser, kAccount, kAccount, kAccount, qint64(0)}));
    }
    // The program's own read of the newest page (the statement and the bills made of its rows),
    // apart from the page that shows it.
    double daoFirst = 1e18, daoBare = 0;
    for (int i = 0; i < 5; ++i) {
        g_recorder.start();
        QElapsedTimer t;
        t.start();
        const QList<BillPtr> page =
            BillDao().listByAsset(kUser, kAccount, AbsAssetDetailPage::paging.firstRead);
        const double ms = t.nsecsElapsed() / 1e6;
        const auto statements = g_recorder.take();
        // The bare time belongs to the fastest read, so the ratio compares the same statements.
        // The replay runs after ms was taken.
        if (ms < daoFirst) {
            daoFirst = ms;
            daoBare = Recorder::replay(statements);
        }
    }
    std::printf("  account page (%d bills of the account)\n", expected);
    std::printf("    read of the newest page    %9.1f ms   bare (same statements) %9.1f ms   ratio %6.2f\n",
                daoFirst, daoBare, daoFirst / daoBare);
    std::printf("    first rows painted         %9.1f ms   bare (newest page)     %9.1f ms   ratio %6.2f\n", firstMs, bareFirst, firstMs / bareFirst);
    std::printf("    every bill in the list     %9.1f ms   bare (same statements) %9.1f ms   ratio %6.2f\n", allMs, bareAll, allMs / bareAll);
    std::printf("    reference: plain OR statement, newest 200 %.1f ms, all %.1f ms\n", plainFirst, plainAll);
    // The floor is taken off to show what the bills add. With first rows at 30 ms, a floor of 20
    // ms and a bare time of 5 ms, 10 ms lie beyond the floor and the ratio is 2.00.
    std::printf("    the page of an account without bills, made to painted: %.1f ms; first rows beyond it %.1f ms, "
                "ratio to bare %.2f\n",
                floorMs, firstMs - floorMs, (firstMs - floorMs) / bareFirst);
    std::printf("    longest interface-thread hold: %.1f ms (its processor time: %.1f ms)\n", worstHold, worstCpu);
}

// One of these is filled per keystroke, and another sums them over all keys. shownMs and allMs
// count from the same start, so allMs includes shownMs, and bareAll likewise includes bareShown.
struct KeyFigures {
    double hold = 0, shownMs = 0, allMs = 0, bareShown = 0, bareAll = 0;
    int rows = 0;
    int statements = 0;
};

void searchAllDates(BillListView &view)
{
    // The first takes the form of a generated remark, the second is an amount and the third a
    // category name. The last contains the LIKE wildcards % and _ and occurs in no generated
    // remark or category name.
    const QStringList keywords = {QStringLiteral("午饭12"), QStringLiteral("35.5"), QStringLiteral("超市类"),
                                  QStringLiteral("a%_b")};
    SearchPresenterImpl p;
    p.setDateFilter(DateFilter());
    int shown = 0;
    // The rows are built and set inside this handler, so their cost falls in the measured hold.
    // shown rises only afterwards: a wait on it ends when the model has its rows, not when they
    // are painted.
    QObject::connect(&p, &SearchPresenterImpl::changed, &view, [&] {
        view.model()->setRows(SearchPage::rowsFor(p, SearchPage::kRowPage, false));
        ++shown;
    });
    // A warm-up keyword, left out of the figures as the account page's first run is: the view's
    // first paint of bill rows in a process loads fonts and glyphs once (8-18 ms).
    {
        double idle = 0;
        p.setKeyword(keywords.first());
        pumpUntil([&] { return !p.searching(); }, &idle);
        QCoreApplication::processEvents();
    }
    // Waiting for each keystroke's answers.
    std::printf("  search, period 全部, one key at a time (waiting for all matches)\n");
    std::printf("    %-8s %8s %10s %10s %10s %7s %10s %10s %7s %6s\n", "typed", "matches", "hold ms", "shown ms",
                "bare ms", "ratio", "all ms", "bare ms", "ratio", "stmts");
    double worstHold = 0;
    KeyFigures sum;
    g_cpuHold = 0;
    int keys = 0;
    for (const QString &kw : keywords) {
        // Clearing the keyword and letting that search end means each word's first key starts from
        // the same state. The wall time of these passes goes to sum.hold, which is not printed.
        p.setKeyword(QString());
        pumpUntil([&] { return !p.searching(); }, &sum.hold);
        for (int i = 1; i <= kw.size(); ++i) {
            KeyFigures k;
            g_recorder.start();
            // Read before the keyword is set, because changed may fire within setKeyword; read
            // afterwards, the count would already include that change and the wait would miss it.
            const int before = shown;
            QElapsedTimer total;
            total.start();
            const double cpu = threadCpuMs();
            p.setKeyword(kw.left(i));
            k.hold = total.nsecsElapsed() / 1e6;
            g_cpuHold = std::max(g_cpuHold, threadCpuMs() - cpu);
            pumpUntil([&] { return shown != before; }, &k.hold);
            k.shownMs = total.nsecsElapsed() / 1e6;
            // Splits the record where the first answer showed: bareShown replays this part alone,
            // bareAll this part and the rest.
            const auto firstStatements = g_recorder.take();
            pumpUntil([&] { return !p.searching(); }, &k.hold);
            k.allMs = total.nsecsElapsed() / 1e6;
            const auto rest = g_recorder.take();
            k.bareShown = Recorder::replay(firstStatements);
            k.bareAll = Recorder::replay(firstStatements + rest);
            k.statements = int(firstStatements.size() + rest.size());
            k.rows = int(p.billList().billList.size());
            // The lower bound of 0.01 ms keeps the ratios finite when a key sent no SELECT and its
            // bare time is 0.
            std::printf("    %-8s %8d %10.1f %10.1f %10.1f %7.2f %10.1f %10.1f %7.2f %6d\n", qPrintable(kw.left(i)),
                        k.rows, k.hold, k.shownMs, k.bareShown, k.shownMs / std::max(0.01, k.bareShown), k.allMs,
                        k.bareAll, k.allMs / std::max(0.01, k.bareAll), k.statements);
            worstHold = std::max(worstHold, k.hold);
            sum.shownMs += k.shownMs;
            sum.allMs += k.allMs;
            sum.bareShown += k.bareShown;
            sum.bareAll += k.bareAll;
            ++keys;
        }
    }
    std::printf("    all keys: shown %.1f ms vs bare %.1f ms (ratio %.2f); all read %.1f ms vs bare %.1f ms (ratio %.2f)\n",
                sum.shownMs, sum.bareShown, sum.shownMs / sum.bareShown, sum.allMs, sum.bareAll, sum.allMs / sum.bareAll);
    std::printf("    longest interface-thread hold while typing: %.1f ms (its processor time: %.1f ms)\n", worstHold,
                g_cpuHold);

    // Typing on as soon as the newest matches show: the passes of overtaken keystrokes.
    std::printf("  search, period 全部, typing on as soon as the newest matches show\n");
    for (const QString &kw : keywords) {
        p.setKeyword(QString());
        double idle = 0;
        pumpUntil([&] { return !p.searching(); }, &idle);
        g_recorder.start();
        double hold = 0;
        QElapsedTimer total;
        total.start();
        double lastKey = 0;
        for (int i = 1; i <= kw.size(); ++i) {
            const int before = shown;
            lastKey = total.nsecsElapsed() / 1e6;
            // The next key comes as soon as the rows changed, even if the search for the last one
            // is still reading. The statements of overtaken searches stay in the record, so they
            // count in the printed number and in the bare time.
            p.setKeyword(kw.left(i));
            pumpUntil([&] { return shown != before; }, &hold);
        }
        pumpUntil([&] { return !p.searching(); }, &hold);
        const double done = total.nsecsElapsed() / 1e6;
        const auto statements = g_recorder.take();
        std::printf("    %-8s %d keys: all matches %.1f ms after the last key, %lld statements, bare %.1f ms, longest hold %.1f ms\n",
                    qPrintable(kw), int(kw.size()), done - lastKey, (long long)statements.size(),
                    Recorder::replay(statements), hold);
    }
}

void runAt(int bills, HomeWindow &w, BillListView &view)
{
    std::printf("\n== ledger of %d bills ==\n", bills);
    accountPage(w);
    searchAllDates(view);
}

} // namespace

int main(int argc, char **argv)
{
    // Line buffering lets each figure appear as it is ready, also when the output goes to a pipe
    // or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const auto folders = bench_support::prepareProcess();
    QApplication app(argc, argv);
    const int first = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int second = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000000;
    bench_support::startLocalSession();
    bench_support::warmUpAsAtStartUp();
    logger::setEnabled(false);
    // Ties the program's idea of now to the date the ledger is generated around.
    kclock::setSource([] { return kNow.toMSecsSinceEpoch(); });
    DBProvider::db().database();
    TableAccess::setStatementObserver([](const QString &sql, const QVariantList &args) {
        QMutexLocker lock(&g_recorder.mutex);
        g_recorder.statements.append({sql, args});
    });

    HomeWindow w;
    w.setMinimumSize(0, 0);
    w.resize(400, 800);
    // An empty page stays beneath the detail pages that accountPage opens and closes.
    w.pushPage(new QWidget);
    w.show();
    HomeWindow searchWindow;
    BillListView *view = bench_support::listInWindow(searchWindow, 400, 800);

    QElapsedTimer gen;
    gen.start();
    growLedger(0, first);
    std::printf("generated %d bills in %.0f ms\n", first, gen.nsecsElapsed() / 1e6);
    runAt(first, w, *view);
    // The ledger can only grow, so a second size that is not larger than the first is skipped.
    // Otherwise the bills of the first run stay and only the difference is added.
    if (second > first) {
        gen.restart();
        growLedger(first, second);
        std::printf("\ngrew the ledger to %d bills in %.0f ms\n", second, gen.nsecsElapsed() / 1e6);
        runAt(second, w, *view);
    }
    return 0;
}
