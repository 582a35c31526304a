// Opens the phone home list on a generated ledger of 100,000 bills (1,000 in the shown month)
// and reports the time from the month list request to the first painted rows, the same rows
// read with a bare SQL query, their ratio, and the paint time while scrolling the month.
//
//   build-bench/bench/home/bench_home [total bills] [bills in the month]
#include "BenchSupport.h"
#include "UiSession.h"
#include "bean/Bill.h"
#include "utils/Clock.h"
#include "database/DBProvider.h"
#include "database/BillDao.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomeState.h"
#include "ui/home_page/mainbilllist/MainBillListForMobile.h"
#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"
#include "ui/theme/FrameWarmup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>

namespace {
qint64 at(int y, int m, int d, int hh, int mm) { return QDateTime(QDate(y, m, d), QTime(hh, mm)).toSecsSinceEpoch(); }

Bill makeBill(qint64 id, int y, int m, int d, QRandomGenerator &rng)
{
    Json j;
    j["id"] = id;
    j["userid"] = "u1";
    j["bookid"] = -1;
    const qint64 type = rng.bounded(8) == 0 ? 1 : 0;
    j["type"] = type;
    if (rng.bounded(3))
        j["remark"] = QStringLiteral("备注 %1").arg(id % 1000).toStdString();
    j["money"] = 1 + rng.bounded(50000) / 100.0;
    j["status"] = 1;
    j["cateid"] = type ? 2 : 3;
    const qint64 t = at(y, m, d, 7 + int(rng.bounded(14)), int(rng.bounded(60)));
    j["time"] = t;
    j["createtime"] = t;
    j["updatetime"] = t;
    j["assetid"] = -1;
    Bill b = *Bill::fromJson(j);
    Category c;
    c.id = type ? 2 : 3;
    c.bookId = -1;
    c.name = type ? QStringLiteral("工资") : QStringLiteral("餐饮");
    b.category = c;
    return b;
}

void seed(int total, int inMonth)
{
    QRandomGenerator rng(7);
    QList<Bill> chunk;
    qint64 id = 100000000000000000LL;
    auto flush = [&] {
        BillDao().saveAll(chunk);
        chunk.clear();
    };
    for (int i = 0; i < inMonth; ++i) {
        chunk << makeBill(++id, 2024, 5, 1 + i % 31, rng);
        if (chunk.size() == 5000)
            flush();
    }
    // The rest over eight years of other months.
    for (int i = 0; i < total - inMonth; ++i) {
        int y = 2017 + int(rng.bounded(8));
        int m = 1 + int(rng.bounded(12));
        if (y == 2024 && m == 5)
            m = 6;
        chunk << makeBill(++id, y, m, 1 + int(rng.bounded(28)), rng);
        if (chunk.size() == 5000)
            flush();
    }
    flush();
}

double bareQueryMs(int rounds)
{
    return bench_support::readAllRows(
        QStringLiteral("SELECT * FROM user_bill WHERE userid=? AND bookid=? AND time>=? AND time<=? AND status!=? ORDER BY time DESC"),
        {QStringLiteral("u1"), qint64(-1), at(2024, 5, 1, 0, 0), at(2024, 6, 1, 0, 0) - 1, qint64(0)}, rounds);
}
} // namespace

int main(int argc, char **argv)
{
    const auto folders = bench_support::prepareProcess();
    QApplication app(argc, argv);
    const int total = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int inMonth = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000;

    bench_support::startLocalSession();
    kclock::setSource([] { return at(2024, 5, 31, 12, 0) * 1000; });
    // No server: the month is answered from the local ledger only.
    month_list_api::setFetcherForTest([](MonthListRequest) -> QCoro::Task<APIResult<MonthBillList>> {
        co_return APIResult<MonthBillList>(std::nullopt, -1);
    });

    QElapsedTimer seedTimer;
    seedTimer.start();
    DBProvider::db().database();
    seed(total, inMonth);
    std::printf("seeded %d bills (%d in May 2024) in %.0f ms\n", total, inMonth, seedTimer.elapsed() * 1.0);

    const double bare = bareQueryMs(5);

    // Start-up loads the fonts of the first frame and starts the painting threads on another
    // thread before the home exists, and the interface thread opens its own font engines while
    // the session waits for the keyring; so does the benchmark (waiting for both here), unless
    // KELORA_BENCH_NO_WARMUP is set.
    QElapsedTimer warmTimer;
    warmTimer.start();
    double ownThreadMs = 0;
    if (!qEnvironmentVariableIsSet("KELORA_BENCH_NO_WARMUP")) {
        {
            const frame_warmup::Background warmup; // waited for at the end of this block
        }
        QElapsedTimer own;
        own.start();
        frame_warmup::run();
        ownThreadMs = own.nsecsElapsed() / 1e6;
    }
    const double warmMs = warmTimer.nsecsElapsed() / 1e6 - ownThreadMs;

    HomeWindow w;
    w.setMinimumSize(0, 0);
    w.resize(400, 800);
    w.show();
    QCoreApplication::processEvents();

    const int runs = qEnvironmentVariableIsSet("KELORA_BENCH_RUNS") ? qEnvironmentVariableIntValue("KELORA_BENCH_RUNS") : 5;
    double firstPaintMs = 0;
    double firstOpenMs = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        auto *list = new MainBillListForMobile;
        w.pushPage(list);
        QEventLoop loop;
        bool done = false;
        QObject::connect(list->listView(), &BillListView::painted, &loop, [&] {
            if (list->monthList().dayList.billList.size() >= inMonth && list->listView()->lastPaintedRows() > 0) {
                done = true;
                loop.quit();
            }
        });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        if (!done)
            loop.exec();
        if (qEnvironmentVariableIsSet("KELORA_BENCH_VERBOSE"))
            std::printf("run %d: %.2f ms\n", r + 1, t.nsecsElapsed() / 1e6);
        if (r == 0)
            firstOpenMs = t.nsecsElapsed() / 1e6;
        firstPaintMs += t.nsecsElapsed() / 1e6;
        if (r + 1 < runs) {
            // The popped list is freed now, not inside the next open's timing.
            bench_support::closeTopPage(w);
        }
    }
    firstPaintMs /= runs;

    // Scrolling the whole month, one screen at a time.
    auto *list = qobject_cast<MainBillListForMobile *>(w.topPage());
    BillListView *view = list->listView();
    QScrollBar *bar = view->verticalScrollBar();
    QElapsedTimer st;
    st.start();
    int frames = 0;
    int maxRows = 0;
    for (int v = 0; v <= bar->maximum(); v += view->viewport()->height() / 2) {
        bar->setValue(v);
        view->canvas()->repaint();
        maxRows = qMax(maxRows, view->lastPaintedRows());
        ++frames;
    }
    const double frameMs = st.nsecsElapsed() / 1e6 / qMax(1, frames);

    std::printf("start-up warm-up (other thread):           %8.2f ms\n", warmMs);
    std::printf("start-up warm-up (interface thread, idle): %8.2f ms\n", ownThreadMs);
    std::printf("bare SQL read of the month's rows:        %8.2f ms\n", bare);
    std::printf("month list request to first painted rows: %8.2f ms (mean of %d)\n", firstPaintMs, runs);
    std::printf("ratio (home / bare SQL):                  %8.2f\n", firstPaintMs / bare);
    // The first open also pays the process's one-time costs the start-up does not take (glyph
    // images, the first statements, fresh memory).
    if (runs > 1) {
        const double laterMs = (firstPaintMs * runs - firstOpenMs) / (runs - 1);
        std::printf("first open: %.2f ms (ratio %.2f); later opens: %.2f ms (ratio %.2f)\n", firstOpenMs,
                    firstOpenMs / bare, laterMs, laterMs / bare);
    }
    std::printf("scrolling: %d frames, %.2f ms per frame, at most %d rows painted per frame\n", frames, frameMs, maxRows);
    return 0;
}
