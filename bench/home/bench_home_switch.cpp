// Switches the month of the desktop home (1280 wide) back and forth on a generated ledger
// (bench/common/Ledger) of 100,000 bills, then of the same ledger grown to 1,000,000, with the
// shown month's 1,000 bills waiting for sync and no server. Reports per switch the longest hold
// of the interface thread until the new month's rows are painted, the time to that paint, the
// longest hold from that paint until the switch settles (the rest of the painting turn, the
// dashboard, the pending check and the server attempt), and the bare
// read of the month's rows through the sqlite3 C API.
//
//   build/bench/home/bench_home_switch [ledger sizes...]      (default: 100000 1000000)
#include "BareSql.h"
#include "BenchSupport.h"
#include "Ledger.h"
#include "StallWatch.h"
#include "UiSession.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/home_page/HomePageForPC.h"
#include "utils/logger.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {

struct Switch {
    int year, month;
    qint64 bills = 0;
    double stallToRows = 0;
    double rowsMs = 0;
    double stallSettling = 0;
    double bareMs = 0;
};

double bareMonth(int year, int month, qint64 *rows)
{
    const qint64 start = bench_ledger::at(year, month, 1);
    const qint64 end = QDateTime(QDate(year, month, 1).addMonths(1), QTime(0, 0)).toSecsSinceEpoch() - 1;
    return bare_sql::bestMs(QStringLiteral("SELECT * FROM user_bill WHERE userid=? AND bookid=? AND time>=? AND "
                                           "time<=? AND status!=? ORDER BY time DESC"),
                            {bench_ledger::kUser, qint64(-1), start, end, qint64(0)}, 3, rows);
}

void run(HomePageForPC *page, bool back, Switch *s, StallWatch &watch)
{
    BillListView *view = page->billList()->listView();
    bool painted = false;
    QMetaObject::Connection c = QObject::connect(view, &BillListView::painted, view, [&] {
        const MonthBillList &l = page->data()->list();
        if (!painted && l.year == s->year && l.month == s->month && view->lastPaintedRows() > 0) {
            painted = true;
            s->stallToRows = watch.longestMs();
            // The rest of this turn counts as settling: work the switch does after the paint
            // in the same turn holds the window as much as any later turn.
            watch.restart();
        }
    });
    auto *button = page->findChild<QAbstractButton *>(back ? QStringLiteral("prevMonth") : QStringLiteral("nextMonth"));
    const int loadsBefore = page->presenter()->apiLoads;
    watch.restart();
    QElapsedTimer t;
    t.start();
    button->click();
    if (!bench_support::waitUntil([&] { return painted; })) {
        std::fprintf(stderr, "the rows of %d-%d were never painted\n", s->year, s->month);
        std::exit(3);
    }
    s->rowsMs = t.nsecsElapsed() / 1e6;
    QObject::disconnect(c);
    // Settling: the pending bills make the home ask the server, which does not answer.
    bench_support::waitUntil([&] { return page->presenter()->apiLoads > loadsBefore; }, 5000);
    bench_support::runEventsFor(200);
    s->stallSettling = watch.longestMs();
    s->bills = qint64(page->data()->list().dayList.billList.size());
}

} // namespace

int main(int argc, char **argv)
{
    const auto folders = bench_support::prepareProcess();
    QApplication app(argc, argv);
    const QList<qint64> sizes = bench_ledger::sizesFromArgs(argc, argv, 1);
    logger::setEnabled(qEnvironmentVariableIsSet("KELORA_BENCH_LOG"));
    HomeWindow w;
    bench_support::startShownMonth(w);
    StallWatch watch;
    HomePageForPC *page = nullptr;
    for (const qint64 size : sizes) {
        const double genMs = bench_ledger::growTo(size);
        std::printf("\n== ledger of %lld bills (%d in the shown month, waiting for sync), generated in %.0f ms\n",
                    bench_ledger::size(), bench_ledger::kInMonth, genMs);
        if (!page) {
            page = new HomePageForPC;
            w.pushPage(page);
            bench_support::waitUntil([&] { return page->data()->list().dayList.billList.size() >= bench_ledger::kInMonth; });
            bench_support::waitUntil([&] { return page->presenter()->apiLoads > 0; }, 5000);
            // The rest of the first load (the dashboard's cards, the weekly card, the server
            // attempt) ends before the first switch, as it would before a person's first click.
            bench_support::runEventsFor(1000);
        }
        std::printf("  %-8s %7s %10s %14s %12s %14s\n", "month", "bills", "bare ms", "stall to rows", "rows in ms",
                    "stall settling");
        QList<Switch> switches;
        const QDate shown(bench_ledger::kYear, bench_ledger::kMonth, 1);
        for (int i = 1; i <= 6; ++i) {
            const bool back = i <= 3;
            const QDate target = back ? shown.addMonths(-i) : shown.addMonths(i - 6);
            Switch s{target.year(), target.month()};
            qint64 rows = 0;
            s.bareMs = bareMonth(s.year, s.month, &rows);
            run(page, back, &s, watch);
            std::printf("  %4d-%02d  %7lld %10.2f %14.2f %12.2f %14.2f\n", s.year, s.month, s.bills, s.bareMs,
                        s.stallToRows, s.rowsMs, s.stallSettling);
            switches << s;
        }
        double worstToRows = 0, worstSettling = 0;
        for (const Switch &s : switches) {
            worstToRows = std::max(worstToRows, s.stallToRows);
            worstSettling = std::max(worstSettling, s.stallSettling);
        }
        std::printf("  longest interface-thread stall before the rows are painted: %.2f ms (goal at most 16 ms)\n",
                    worstToRows);
        std::printf("  longest interface-thread stall while the switch settles:    %.2f ms\n", worstSettling);
        std::fflush(stdout);
    }
    return 0;
}
