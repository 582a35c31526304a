// Times a year's statistics and those of all dates on a generated ledger (bench/common/Ledger)
// of 100,000 bills, then of the same ledger grown to 1,000,000:
//  - the engine's figures (LocalStatHelper::statNow) of the user's own book;
//  - on the statistics page at desktop width, from choosing the period to the end of the page's
//    own paint pass that first paints the period's spend total in the summary. The period is
//    chosen on the page showing the month, once the month's cards are all made and painted (as
//    a person chooses it), and again right after the month's summary was painted, while its
//    cards are still being made. (It once waited for the figures to be set, then for the rest
//    of that turn of the event loop, which also builds the card that follows the summary, and
//    then repainted the whole window itself: its own work, a second paint of what the page had
//    painted already, was counted as the page's.)
//  - the longest hold of the interface thread from choosing the period until the page is idle
//    again, its cards made and painted.
// each against its bare counterpart, the per-category-and-month aggregate of the same bills
// through the sqlite3 C API, with the ratio.
//
//   build/bench/stat/bench_stat [rounds] [ledger sizes...]      (default: 5 100000 1000000)
#include "BareSql.h"
#include "BenchSupport.h"
#include "Ledger.h"
#include "StallWatch.h"
#include "UiSession.h"
#include "bean/BookConfig.h"
#include "bean/filter/BookFilter.h"
#include "bean/filter/BookMemberFilter.h"
#include "bean/filter/DateFilter.h"
#include "utils/SessionHooks.h"
#include "database/DBProvider.h"
#include "database/ReadWorker.h"
#include "database/SqliteAdapter.h"
#include "utils/Clock.h"
#include "core/functions.h"
#include "core/stat/LocalStatHelper.h"
#include "ui/base/HomeWindow.h"
#include "ui/stat/BillStatPage.h"
#include "ui/stat/StatPresenter.h"
#include "ui/stat/StatTopItemsWidget.h"
#include "utils/logger.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace {

struct Period {
    const char *name = "";
    DateFilter date;
    qint64 spendCount = 0;
    QString spendText; // as the summary writes the period's spend
};

// Notes the end of the event (outermost, as a paint pass of the window) during which a summary
// cell first painted the awaited text, and when the interface thread last had work other than
// timers (the page's next card comes by a timer, and with it other events).
class BenchApp : public QApplication {
public:
    using QApplication::QApplication;
    // Runs events until the interface thread had nothing but timers to do for 50 ms.
    void settle()
    {
        m_idleClock.start();
        m_lastWorkNs = 0;
        bench_support::waitUntil([&] { return m_idleClock.nsecsElapsed() - m_lastWorkNs > 50'000'000; }, 10000);
    }
    void expect(const QString &text, const QElapsedTimer *clock)
    {
        m_text = text;
        m_clock = clock;
        m_seen = false;
        m_paintedMs = -1;
    }
    double paintedMs() const { return m_paintedMs; }
    bool notify(QObject *receiver, QEvent *e) override
    {
        // Only the interface thread's events: the reading thread's go through here as well.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, e);
        if (m_clock && m_paintedMs < 0 && e->type() == QEvent::Paint
            && receiver->objectName() == QLatin1String("summaryCell")
            && receiver->property("value").toString() == m_text)
            m_seen = true;
        const qint64 startNs = m_trace.isValid() ? m_trace.nsecsElapsed() : 0;
        const int type = e->type(); // e may be gone after the call
        const QByteArray receiverClass = m_trace.isValid() ? QByteArray(receiver->metaObject()->className()) : QByteArray();
        ++m_depth;
        const bool done = QApplication::notify(receiver, e);
        if (--m_depth > 0)
            return done;
        if (m_clock && m_paintedMs < 0 && m_seen)
            m_paintedMs = m_clock->nsecsElapsed() / 1e6;
        if (type != QEvent::Timer && m_idleClock.isValid())
            m_lastWorkNs = m_idleClock.nsecsElapsed();
        if (m_trace.isValid() && m_trace.nsecsElapsed() - startNs > 500'000)
            std::fprintf(stderr, "    event %d to %s: %.2f ms\n", type, receiverClass.constData(),
                         (m_trace.nsecsElapsed() - startNs) / 1e6);
        return done;
    }
    // With KELORA_BENCH_TRACE set, every event of the interface thread over 0.5 ms is written
    // out: where a figure's time goes.
    void traceFrom(const char *what)
    {
        if (!qEnvironmentVariableIsSet("KELORA_BENCH_TRACE"))
            return;
        std::fprintf(stderr, "  %s\n", what);
        m_trace.start();
    }

private:
    QElapsedTimer m_trace;
    QElapsedTimer m_idleClock;
    qint64 m_lastWorkNs = 0;
    QString m_text;
    const QElapsedTimer *m_clock = nullptr;
    bool m_seen = false;
    double m_paintedMs = -1;
    int m_depth = 0;
};

// Best wall time; the best processor time of this thread in *cpuMs.
double bestOf(int rounds, const std::function<void()> &f, double *cpuMs)
{
    double best = 1e18;
    *cpuMs = 1e18;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        const double cpu0 = bare_sql::threadCpuMs();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
        *cpuMs = std::min(*cpuMs, bare_sql::threadCpuMs() - cpu0);
    }
    return best;
}

// The per-category-and-month aggregate of the period's bills, as one would write it by hand.
double bareAggregate(const DateFilter &date, int rounds, qint64 *groups, double *cpuMs)
{
    const QList<qint64> range = BookConfig::getTimeRangeByDateFilter(date, std::nullopt);
    return bare_sql::bestMs(
        QStringLiteral("SELECT cateid, strftime('%Y-%m', time, 'unixepoch', 'localtime') AS m, SUM(money), COUNT(*) "
                       "FROM user_bill WHERE userid=? AND bookid=? AND time>=? AND time<=? AND status!=? "
                       "GROUP BY cateid, m"),
        {bench_ledger::kUser, qint64(-1), range.value(0), range.value(1), qint64(0)}, rounds, groups, cpuMs);
}

// The same aggregate on the thread the page reads on: a year on the reading thread, all dates
// aside on a pool thread. That thread runs on another processor than the interface thread, and
// the processors of a shared host differ in speed (here by up to a half, for minutes at a time).
double bareAggregateWhereThePageReads(const DateFilter &date, bool aside, int rounds)
{
    const DateFilter *period = &date; // outlives the wait below
    auto measure = [period, rounds] {
        qint64 groups = 0;
        double cpu = 0;
        return bareAggregate(*period, rounds, &groups, &cpu);
    };
    QFuture<double> f = aside ? read_worker::runAside(measure) : read_worker::run(measure);
    bench_support::waitUntil([&] { return f.isFinished(); });
    return f.result();
}

struct PageFigures {
    double shownMs = 1e18;  // best
    double stallMs = 0;     // worst
};

// Chooses the period on the page as its filter list does and waits for its figures, painted;
// settled: then until the page is idle again.
void choose(BenchApp &app, BillStatPage *page, const Period &p, StallWatch &watch, bool settle, PageFigures *out)
{
    watch.restart();
    QElapsedTimer t;
    t.start();
    app.traceFrom(p.name);
    app.expect(p.spendText, &t);
    page->onGetFilter(&p.date, nullptr, nullptr);
    if (qEnvironmentVariableIsSet("KELORA_BENCH_TRACE"))
        std::fprintf(stderr, "    the choice itself: %.2f ms\n", t.nsecsElapsed() / 1e6);
    const bool painted = bench_support::waitUntil([&] { return app.paintedMs() >= 0; });
    const double paintedMs = app.paintedMs();
    app.expect(QString(), nullptr);
    if (!painted || page->statistics().spendcount.value_or(-1) != p.spendCount) {
        std::fprintf(stderr, "the page never painted the figures of %s (%lld spend bills shown, %lld expected)\n",
                     p.name, page->statistics().spendcount.value_or(-1), p.spendCount);
        std::exit(3);
    }
    if (settle)
        app.settle();
    if (out) {
        out->shownMs = std::min(out->shownMs, paintedMs);
        out->stallMs = std::max(out->stallMs, watch.longestMs());
    }
}

} // namespace

int main(int argc, char **argv)
{
    const auto folders = bench_support::prepareProcess();
    BenchApp app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QList<qint64> sizes = bench_ledger::sizesFromArgs(argc, argv, 2);
    logger::setEnabled(qEnvironmentVariableIsSet("KELORA_BENCH_LOG"));
    bench_support::startUiSession();
    kclock::setSource([] { return bench_ledger::nowMs(); });

    BookFilter own;
    own.books = {Book(-1)};
    Period month;
    month.name = "month";
    month.date.setMonthFilter(bench_ledger::kYear, bench_ledger::kMonth, false);
    Period year;
    year.name = "year";
    year.date.setYearFilter(bench_ledger::kYear - 1, false);
    Period all;
    all.name = "all dates";
    // The page asks the server only when its figures are a day old: not in this run.
    for (Period *p : {&month, &year, &all})
        if (const auto key = StatPresenterImpl::_refreshKey(p->date, own, BookMemberFilter()))
            functions::recordExpire(*key);

    HomeWindow w;
    w.setMinimumSize(0, 0);
    w.resize(1280, 800);
    w.show();
    StallWatch watch;
    BillStatPage *page = nullptr;

    for (const qint64 size : sizes) {
        const double genMs = bench_ledger::growTo(size);
        std::printf("\n== ledger of %lld bills (%d in the shown month), generated in %.0f ms\n", bench_ledger::size(),
                    bench_ledger::kInMonth, genMs);
        for (Period *p : {&month, &year, &all}) {
            const TimeRangeStatistics s = LocalStatHelper().statNow(&p->date, &own, nullptr);
            p->spendCount = s.spendcount.value_or(0);
            p->spendText = StatTopItemsWidget::getValue(s.totalspend.value_or(0) + s.totaltransfee.value_or(0));
        }
        if (!page) {
            page = new BillStatPage(bench_ledger::kYear, bench_ledger::kMonth);
            w.pushPage(page);
            bench_support::waitUntil([&] { return page->hasData(); });
        }
        for (Period *p : {&year, &all}) {
            qint64 groups = 0;
            double bareCpu = 0, engineCpu = 0;
            const double bare = bareAggregate(p->date, rounds, &groups, &bareCpu);
            TimeRangeStatistics s;
            const double engine =
                bestOf(rounds, [&] { s = LocalStatHelper().statNow(&p->date, &own, nullptr); }, &engineCpu);
            PageFigures shown, hurried;
            for (int r = 0; r < rounds; ++r) {
                choose(app, page, month, watch, true, nullptr);
                choose(app, page, *p, watch, true, &shown);
                choose(app, page, month, watch, false, nullptr);
                choose(app, page, *p, watch, true, &hurried);
            }
            const double bareThere = bareAggregateWhereThePageReads(p->date, p == &all, rounds);
            std::printf("%s: %lld spend bills\n", p->name, p->spendCount);
            std::printf("  bare per-category-and-month aggregate  %9.2f ms (%lld groups)\n", bare, groups);
            std::printf("  engine figures                          %9.2f ms  ratio %5.2fx\n", engine, engine / bare);
            std::printf("  processor time: bare %.2f ms, engine %.2f ms, ratio %.2fx\n", bareCpu, engineCpu,
                        engineCpu / bareCpu);
            std::printf("  page: choosing it to figures painted    %9.2f ms  ratio %5.2fx  (goal within 2x)\n",
                        shown.shownMs, shown.shownMs / bare);
            std::printf("  page: the same, the month's cards still being made %6.2f ms  ratio %5.2fx\n",
                        hurried.shownMs, hurried.shownMs / bare);
            std::printf(
                "  bare aggregate on the thread the page reads on %6.2f ms; page to figures painted %5.2fx\n",
                bareThere, shown.shownMs / bareThere);
            std::printf("  page: longest interface-thread stall    %9.2f ms  (goal at most 16 ms)\n",
                        std::max(shown.stallMs, hurried.stallMs));
            std::fflush(stdout);
        }
    }
    std::printf("\n(best of %d rounds; the stall is the worst of them)\n", rounds);
    return 0;
}
