// Switches the month of the desktop home (1280 wide) back and forth on a generated ledger
// (bench/common/Ledger) of 100,000 bills, then of the same ledger grown to 1,000,000, with the
// shown month's 1,000 bills waiting for sync and no server. Reports per switch the longest hold
// of the interface thread until the new month's rows are painted, the time to that paint, the
// longest hold from that paint until the switch settles (the rest of the painting turn, the
// dashboard, the pending check and the server attempt), and the bare
// read of the month's rows through the sqlite3 C API; then over all the switches the median and
// the longest hold of the switch (the longer of the two holds) and how many held the window
// longer than a frame (16.7 ms); beside the hold, the processor time the thread itself spent in
// its longest turn (a loaded machine stretches the hold by others' time, not this); and the time
// the list takes to measure and place its rows again.
// Then the same switches with a server that answers: a local one on a thread of its own gives
// each month's bills as the server sends them, and the home reads, stores and shows them.
//
//   build/bench/home/bench_home_switch [--switches=N] [--no-server] [ledger sizes...]
//       (default: 20 switches, half back and half forward again, also with a server; ledgers of
//       100000 and 1000000)
#include "BareSql.h"
#include "BenchSupport.h"
#include "Ledger.h"
#include "StallWatch.h"
#include "UiSession.h"
#include "bean/Book.h"
#include "bean/filter/BookFilter.h"
#include "bean/filter/DateFilter.h"
#include "core/kv/KV.h"
#include "core/network/AbsRequest.h"
#include "core/Configs.h"
#include "core/sync/DataSyncer.h"
#include "database/BillDao.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"
#include "utils/logger.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

struct Switch {
    int year, month;
    qint64 bills = 0;
    double stallToRows = 0;
    double rowsMs = 0;
    double stallSettling = 0;
    double bareMs = 0;
    double answeredMs = 0; // with a server: from the click until its month is shown
    double layoutMs = 0;   // the list's rows measured and placed again at its width (best of 3)
    double busyMs = 0;     // the interface thread's processor time in its longest turn of the switch
};

// A server on a thread of its own that answers every request with the body set last, as the
// server's month list: its sending costs the interface thread nothing, as a remote one's.
class MonthServer : public QObject {
public:
    MonthServer()
    {
        m_thread.start();
        moveToThread(&m_thread);
        QMetaObject::invokeMethod(this, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }
    ~MonthServer() override
    {
        QMetaObject::invokeMethod(this, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port.load()); }
    void setBody(QByteArray body)
    {
        QMutexLocker lock(&m_mutex);
        m_body = std::move(body);
    }
    int served() const { return m_served.load(); }

private:
    void listen()
    {
        m_server = new QTcpServer;
        m_server->listen(QHostAddress::LocalHost);
        m_port = m_server->serverPort();
        QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                serve(socket);
        });
    }
    void serve(QTcpSocket *socket)
    {
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            const qsizetype headEnd = request->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            qint64 length = 0;
            for (const QByteArray &line : request->left(headEnd).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (request->size() < headEnd + 4 + length)
                return;
            QByteArray body;
            {
                QMutexLocker lock(&m_mutex);
                body = m_body;
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                          "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
            socket->write(body);
            socket->disconnectFromHost();
            ++m_served;
        });
    }
    QThread m_thread;
    QTcpServer *m_server = nullptr;
    std::atomic<int> m_port{0};
    std::atomic<int> m_served{0};
    QMutex m_mutex;
    QByteArray m_body;
};

// What the server answers for a month: its bills, synchronised, in the reply's envelope.
QByteArray monthReply(int year, int month)
{
    DateFilter f;
    f.setMonthFilter(year, month, false);
    BookFilter own(Book(-1));
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (Bill b : BillDao().listByTime(bench_ledger::kUser, own, f, std::nullopt)) {
        b.status = 1;
        list.push_back(b.toJson());
    }
    const nlohmann::ordered_json data = {{"year", year}, {"month", month}, {"list", std::move(list)}};
    return QByteArray::fromStdString(nlohmann::ordered_json{{"ec", 200}, {"data", data}}.dump());
}

double bareMonth(int year, int month, qint64 *rows)
{
    const qint64 start = bench_ledger::at(year, month, 1);
    const qint64 end = QDateTime(QDate(year, month, 1).addMonths(1), QTime(0, 0)).toSecsSinceEpoch() - 1;
    return bare_sql::bestMs(QStringLiteral("SELECT * FROM user_bill WHERE userid=? AND bookid=? AND time>=? AND "
                                           "time<=? AND status!=? ORDER BY time DESC"),
                            {bench_ledger::kUser, qint64(-1), start, end, qint64(0)}, 3, rows);
}

void run(HomePageForPC *page, bool back, Switch *s, StallWatch &watch, MonthServer *server)
{
    BillListView *view = page->billList()->listView();
    bool painted = false;
    QMetaObject::Connection c = QObject::connect(view, &BillListView::painted, view, [&] {
        const MonthBillList &l = page->data()->list();
        if (!painted && l.year == s->year && l.month == s->month && view->lastPaintedRows() > 0) {
            painted = true;
            s->stallToRows = watch.longestMs();
            s->busyMs = watch.longestBusyMs();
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
    // Settling: the pending bills make the home ask the server. Without one nothing answers;
    // with one, its month is read, stored and shown.
    bench_support::waitUntil([&] { return page->presenter()->apiLoads > loadsBefore; }, 5000);
    if (server) {
        const int servedBefore = server->served();
        bench_support::waitUntil([&] { return server->served() > servedBefore; });
        bench_support::waitUntil([&] { return !DataSyncer::instance().isRunning(); });
        s->answeredMs = t.nsecsElapsed() / 1e6;
    }
    bench_support::runEventsFor(200);
    s->stallSettling = watch.longestMs();
    s->busyMs = std::max(s->busyMs, watch.longestBusyMs());
    s->bills = qint64(page->data()->list().dayList.billList.size());
    s->layoutMs = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer l;
        l.start();
        view->relayout();
        s->layoutMs = std::min(s->layoutMs, l.nsecsElapsed() / 1e6);
    }
}

// A frame at 60 Hz.
constexpr double kFrameMs = 1000.0 / 60;

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

void switchMonths(HomePageForPC *page, StallWatch &watch, MonthServer *server, int count)
{
    std::printf("  %-8s %7s %10s %14s %12s %14s %10s %8s%s\n", "month", "bills", "bare ms", "stall to rows",
                "rows in ms", "stall settling", "layout ms", "busy ms", server ? "    answer shown in ms" : "");
    QList<Switch> switches;
    const QDate shown(bench_ledger::kYear, bench_ledger::kMonth, 1);
    // Back month by month, then forward again to the shown month.
    const int half = count / 2;
    for (int i = 1; i <= 2 * half; ++i) {
        const bool back = i <= half;
        const QDate target = back ? shown.addMonths(-i) : shown.addMonths(i - 2 * half);
        Switch s{target.year(), target.month()};
        qint64 rows = 0;
        s.bareMs = bareMonth(s.year, s.month, &rows);
        if (server) {
            server->setBody(monthReply(s.year, s.month));
            // Every switch asks the server: the month's last answer counts as long ago.
            KV::saveUserInt(QStringLiteral("main_bill_refresh_-1_%1_%2").arg(s.year).arg(s.month), 0);
        }
        run(page, back, &s, watch, server);
        std::printf("  %4d-%02d  %7lld %10.2f %14.2f %12.2f %14.2f %10.2f %8.2f", s.year, s.month, s.bills, s.bareMs,
                    s.stallToRows, s.rowsMs, s.stallSettling, s.layoutMs, s.busyMs);
        if (server)
            std::printf(" %21.2f", s.answeredMs);
        std::printf("\n");
        switches << s;
    }
    double worstToRows = 0, worstSettling = 0;
    QList<double> holds, layouts, busy;
    for (const Switch &s : switches) {
        layouts << s.layoutMs;
        busy << s.busyMs;
        worstToRows = std::max(worstToRows, s.stallToRows);
        worstSettling = std::max(worstSettling, s.stallSettling);
        holds << std::max(s.stallToRows, s.stallSettling);
    }
    const auto overFrame = std::count_if(holds.begin(), holds.end(), [](double h) { return h > kFrameMs; });
    std::printf("  hold of the window per switch over %lld switches: median %.2f ms, longest %.2f ms, "
                "%lld over a frame (%.1f ms)\n",
                qlonglong(holds.size()), median(holds), *std::max_element(holds.begin(), holds.end()),
                qlonglong(overFrame), kFrameMs);
    const auto busyOverFrame = std::count_if(busy.begin(), busy.end(), [](double b) { return b > kFrameMs; });
    std::printf("  the thread's own work in that hold (processor time): median %.2f ms, longest %.2f ms, "
                "%lld over a frame\n",
                median(busy), *std::max_element(busy.begin(), busy.end()), qlonglong(busyOverFrame));
    std::printf("  layout of the list's rows: median %.2f ms, longest %.2f ms\n", median(layouts),
                *std::max_element(layouts.begin(), layouts.end()));
    std::printf(
        "  longest interface-thread stall before the rows are painted: %.2f ms (goal at most 16 ms)\n",
        worstToRows);
    std::printf("  longest interface-thread stall while the switch settles:    %.2f ms%s\n", worstSettling,
                server ? " (goal at most 16 ms)" : "");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const auto folders = bench_support::prepareProcess();
    QApplication app(argc, argv);
    int count = 20;
    int first = 1;
    bool withServer = true;
    for (; first < argc && QByteArray(argv[first]).startsWith("--"); ++first) {
        const QByteArray arg(argv[first]);
        if (arg.startsWith("--switches="))
            count = std::max(2, arg.mid(11).toInt());
        else if (arg == "--no-server")
            withServer = false;
    }
    const QList<qint64> sizes = bench_ledger::sizesFromArgs(argc, argv, first);
    logger::setEnabled(qEnvironmentVariableIsSet("KELORA_BENCH_LOG"));
    HomeWindow w;
    bench_support::startShownMonth(w);
    const month_list_api::Fetcher noServer = [](MonthListRequest) -> QCoro::Task<APIResult<MonthBillList>> {
        co_return APIResult<MonthBillList>(std::nullopt, -1);
    };
    MonthServer server;
    KV::saveSysString(QStringLiteral("record_api_host"), server.baseUrl());
    Configs::resetForTest();
    AbsRequest::resetSharedClientForTest();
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
        std::printf("  no server\n");
        switchMonths(page, watch, nullptr, count);
        if (!withServer)
            continue;
        std::printf("  a server that answers with the month's bills\n");
        month_list_api::setFetcherForTest({});
        switchMonths(page, watch, &server, count);
        month_list_api::setFetcherForTest(noServer);
    }
    return 0;
}
