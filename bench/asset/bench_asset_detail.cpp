// Opens the detail page of a credit card with 20,000 bills (grouped by statement period) and
// reports the time from pushing the page to its first painted rows, the same bills read with a
// bare SQL query, their ratio, and the paint time while scrolling.
//
//   build-bench/bench/asset/bench_asset_detail [bills of the card] [other bills]
#include "BenchSupport.h"
#include "bean/Asset.h"
#include "bean/Bill.h"
#include "utils/Clock.h"
#include "database/DBProvider.h"
#include "core/functions.h"
#include "database/BillDao.h"
#include "bean/billlist/RangeBillListCredit.h"
#include "ui/asset/detail/AssetDetailPage.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/billrow/BillListModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>

namespace {
// The seeded bills, the bare query, the refresh key and the page's account all share this id. The
// other bills use accounts 1 and 2, so it must differ from those.
constexpr qint64 kCard = 4;

// Builds one bill from fixed fields and a few draws: out of ten kinds, one becomes type 2, one
// type 1 and eight type 0. Adding or reordering a draw changes every later bill of the seeded
// ledger.
Bill makeBill(qint64 id, qint64 time, bool onCard, QRandomGenerator &rng)
{
    Json j;
    j["id"] = id;
    j["userid"] = "u1";
    j["bookid"] = -1;
    const int kind = int(rng.bounded(10));
    const qint64 type = kind == 0 ? 2 : (kind == 1 ? 1 : 0);
    j["type"] = type;
    if (rng.bounded(3))
        j["remark"] = QStringLiteral("备注 %1").arg(id % 1000).toStdString();
    // The amount runs from 1.00 to 500.99.
    j["money"] = 1 + rng.bounded(50000) / 100.0;
    j["status"] = 1;
    j["cateid"] = type == 1 ? 2 : 3;
    j["time"] = time;
    j["createtime"] = time;
    j["updatetime"] = time;
    // A type 2 bill leaves assetid at -1 and names two accounts instead: on the card it goes from
    // 1 to 4, otherwise from 1 to 2. The bare query therefore has to look at all three columns.
    j["assetid"] = type == 2 ? -1 : (onCard ? kCard : 1);
    j["fromid"] = type == 2 ? 1 : -1;
    j["targetid"] = type == 2 ? (onCard ? kCard : 2) : -1;
    return *Bill::fromJson(j);
}

// Writes the card's bills first, then the others, with ascending ids. The fixed generator seed
// gives each run the same ledger for the same counts.
void seed(int onCard, int others)
{
    QRandomGenerator rng(11);
    QList<Bill> chunk;
    qint64 id = 100000000000000000LL;
    const qint64 end = QDateTime(QDate(2025, 1, 20), QTime(12, 0)).toSecsSinceEpoch();
    // Saves in batches of 5,000; the call after the loop stores the remainder, which is an empty
    // list for the default 40,000 bills.
    auto flush = [&] {
        BillDao().saveAll(chunk);
        chunk.clear();
    };
    for (int i = 0; i < onCard + others; ++i) {
        // Goes back up to 2,919 whole days plus part of a day from noon on 20 January 2025, so no
        // bill lies after the frozen clock.
        const qint64 t = end - qint64(rng.bounded(8 * 365)) * 86400 - qint64(rng.bounded(86400));
        chunk << makeBill(++id, t, i < onCard, rng);
        if (chunk.size() == 5000)
            flush();
    }
    flush();
}

// The OR counts a bill once whichever column names the card. The row count it hands back later
// tells main when the page holds the full list.
double bareQueryMs(int rounds, int *rows)
{
    return bench_support::readAllRows(
        QStringLiteral("SELECT * FROM user_bill WHERE userid=? AND (assetid=? OR fromid=? OR targetid=?) "
                       "AND status!=? ORDER BY time DESC"),
        {QStringLiteral("u1"), kCard, kCard, kCard, qint64(0)}, rounds, rows);
}
} // namespace

int main(int argc, char **argv)
{
    // Must stay in scope until main ends, because the database lives in this temporary folder.
    const auto folders = bench_support::prepareProcess();
    QApplication app(argc, argv);
    const int onCard = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    const int others = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 20000;

    bench_support::startLocalSession();
    // Freezes the clock at the moment seed() counts back from, so the result does not depend on
    // the day of the run.
    kclock::setSource([] { return QDateTime(QDate(2025, 1, 20), QTime(12, 0)).toMSecsSinceEpoch(); });

    QElapsedTimer seedTimer;
    seedTimer.start();
    DBProvider::db().database();
    seed(onCard, others);
    std::printf("seeded %d bills of the card and %d others in %.0f ms\n", onCard, others, seedTimer.elapsed() * 1.0);
    // The server was asked a moment ago: the page reads the local bills only.
    functions::recordExpire(QStringLiteral("time_last_refresh_asset_detail_") + QString::number(kCard));

    int rows = 0;
    const double bare = bareQueryMs(5, &rows);


    Asset card;
    card.assetId = kCard;
    card.userId = QStringLiteral("u1");
    card.name = QStringLiteral("信用卡");
    card.type = 2;
    card.stype = 21;
    card.money = -1000;
    CreditInfo credit;
    credit.statedate = 5;
    credit.paydate = 22;
    credit.limit = 50000;
    card.creditInfo = credit;

    // Where the time goes: the stored read, the grouping, the painted list's row layout.
    {
        // Each phase feeds the next: the bills read here are grouped, and the grouped list fills
        // the view. The block's objects are gone before the window opens.
        QElapsedTimer t;
        t.start();
        const QList<BillPtr> ptrs = BillDao().listByAsset(QStringLiteral("u1"), kCard);
        const double readMs = t.nsecsElapsed() / 1e6;
        t.restart();
        RangeBillListCredit list(card);
        list.refresh(ptrs);
        const double groupMs = t.nsecsElapsed() / 1e6;
        t.restart();
        BillListView view;
        view.resize(400, 800);
        view.model()->setRows(BillListModel::rowsOf(list));
        const double layoutMs = t.nsecsElapsed() / 1e6;
        std::printf("phases: stored read %.1f ms, grouping %.1f ms, rows and layout %.1f ms\n", readMs, groupMs, layoutMs);
    }

    // Clears the minimum first, since Qt would otherwise hold the window at a larger size than the
    // one asked for.
    HomeWindow w;
    w.setMinimumSize(0, 0);
    w.resize(400, 800);
    // An empty page at the bottom gives popPage something to return to between runs.
    w.pushPage(new QWidget);
    w.show();
    QCoreApplication::processEvents();

    const int runs = 5;
    double firstPaintMs = 0;
    int groups = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        auto *page = new CreditAssetDetailPage(card);
        base::gotoPage(&w, page);
        QEventLoop loop;
        bool done = false;
        // An early paint may come before the bills are loaded, so only a paint with the full list
        // and more than one row counts. Using the loop as context ends the connection with this
        // round; the lambda holds references to its locals, and the last page goes on painting
        // later.
        QObject::connect(page->listView(), &BillListView::painted, &loop, [&] {
            if (page->billList() && page->billList()->billList.size() >= rows && page->listView()->lastPaintedRows() > 1) {
                done = true;
                loop.quit();
            }
        });
        // Stops the wait after 30 seconds so that a page which never fills cannot hang the run.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        if (!done)
            loop.exec();
        firstPaintMs += t.nsecsElapsed() / 1e6;
        // itemList holds a header for each group beside the bills: 20,097 items with 20,000 bills
        // mean 97 groups.
        groups = int(page->billList()->itemList.size() - page->billList()->billList.size());
        // The last run's page stays on the window for the scrolling test below.
        if (r + 1 < runs)
            w.popPage();
    }
    firstPaintMs /= runs;

    auto *page = qobject_cast<AbsAssetDetailPage *>(w.topPage());
    BillListView *view = page->listView();
    QScrollBar *bar = view->verticalScrollBar();
    QElapsedTimer st;
    st.start();
    int frames = 0;
    int maxRows = 0;
    // Jumps eight viewport heights at a time, so no rows carry over from the frame before.
    // repaint() draws at once instead of queueing an update, which keeps the painting inside the
    // measured time.
    for (int v = 0; v <= bar->maximum(); v += view->viewport()->height() * 8) {
        bar->setValue(v);
        view->canvas()->repaint();
        maxRows = qMax(maxRows, view->lastPaintedRows());
        ++frames;
    }
    const double frameMs = st.nsecsElapsed() / 1e6 / qMax(1, frames);

    std::printf("bills of the card: %d in %d statement groups\n", rows, groups);
    std::printf("bare SQL read of the card's bills:        %8.2f ms\n", bare);
    std::printf("page pushed to first painted rows:        %8.2f ms (mean of %d)\n", firstPaintMs, runs);
    std::printf("ratio (detail page / bare SQL):           %8.2f\n", firstPaintMs / bare);
    std::printf("scrolling: %d frames, %.2f ms per frame, at most %d rows painted per frame\n", frames, frameMs, maxRows);
    return 0;
}
