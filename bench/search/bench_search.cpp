// Types keywords one character at a time into the bill search over a generated ledger of
// 100,000 bills in one book (ten years, 14 categories) and reports, per keystroke, the longest
// time the GUI thread was held (the keystroke itself, then each pass of the event loop until
// the results are in the list view), the time until the results show, and the time until every
// match is read.
// Usage: QT_QPA_PLATFORM=offscreen bench_search
#include "UiSession.h"
#include "bean/Book.h"
#include "core/search/SearchPresenter.h"
#include "database/DBProvider.h"
#include "database/SqliteAdapter.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/search/SearchPage.h"
#include "utils/LocalZone.h"
#include "utils/SessionHooks.h"
#include "utils/WorkerPool.h"
#include "utils/logger.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

constexpr int kBills = 100000;
const QString kUser = QStringLiteral("u1");
const QStringList kWords = {"午饭", "晚饭", "地铁", "打车", "超市", "房租", "水电", "电影", "咖啡", "书", "工资", "红包"};

void must(bool ok, const QSqlQuery &q)
{
    if (!ok) {
        std::fprintf(stderr, "bench statement failed: %s\n", qPrintable(q.lastError().text()));
        std::exit(2);
    }
}

void fillLedger()
{
    QSqlDatabase db = DBProvider::db().database();
    QSqlQuery q(db);
    db.transaction();
    must(q.prepare("INSERT INTO category (id,name,type,sort,icon,userid,parentid,level,editable,bookid) "
                   "VALUES (?,?,0,?,'i',?,-1,1,1,-1)"),
         q);
    for (int c = 1; c <= 14; ++c) {
        q.addBindValue(qint64(c));
        q.addBindValue(kWords[c % kWords.size()] + QStringLiteral("类"));
        q.addBindValue(qint64(c));
        q.addBindValue(kUser);
        must(q.exec(), q);
    }
    must(q.prepare("INSERT INTO user_bill (id,userid,type,remark,money,status,cateid,time,createtime,updatetime,"
                   "assetid,bookid,extra) VALUES (?,?,?,?,?,1,?,?,?,?,1,-1,'null')"),
         q);
    QRandomGenerator rng(20261215);
    const qint64 t0 = QDateTime(QDate(2016, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    const qint64 span = QDateTime::currentSecsSinceEpoch() - t0;
    for (int i = 0; i < kBills; ++i) {
        const qint64 time = t0 + qint64(rng.bounded(quint32(span)));
        q.addBindValue(160000000000000000LL + i);
        q.addBindValue(kUser);
        q.addBindValue(qint64(i % 10 == 0 ? 1 : 0));
        q.addBindValue(kWords[int(rng.bounded(qint64(kWords.size())))] + QString::number(i % 997));
        q.addBindValue((rng.bounded(50000) + 1) / 100.0);
        q.addBindValue(qint64(1 + rng.bounded(14)));
        q.addBindValue(time);
        q.addBindValue(time);
        q.addBindValue(time);
        must(q.exec(), q);
    }
    db.commit();
}

struct Keystroke {
    QString text;
    double blockMs = 0;     // longest single hold of the GUI thread
    double resultMs = 0;    // until the list view holds the first results
    double completeMs = 0;  // until every match is read (the summary's totals)
    int rows = 0;
};

// Types the keyword one character at a time, waiting for each result.
QList<Keystroke> typeKeyword(SearchPresenterImpl &p, BillListView &view, const QString &keyword)
{
    QList<Keystroke> out;
    int shown = 0;
    double applyMs = 0;
    // As the search page does: the summary and the first page of rows.
    QObject::connect(&p, &SearchPresenterImpl::changed, &view, [&] {
        QElapsedTimer t;
        t.start();
        view.model()->setRows(SearchPage::rowsFor(p, SearchPage::kRowPage, false));
        ++shown;
        applyMs = t.nsecsElapsed() / 1e6;
    });
    for (int i = 1; i <= keyword.size(); ++i) {
        Keystroke k;
        k.text = keyword.left(i);
        const int before = shown;
        QElapsedTimer total;
        total.start();
        QElapsedTimer hold;
        hold.start();
        p.setKeyword(k.text);
        k.blockMs = hold.nsecsElapsed() / 1e6;
        while (shown == before) {
            hold.restart();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            k.blockMs = std::max(k.blockMs, hold.nsecsElapsed() / 1e6);
            if (shown == before)
                QThread::usleep(200);
        }
        k.resultMs = total.nsecsElapsed() / 1e6;
        while (p.searching()) {
            hold.restart();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            k.blockMs = std::max(k.blockMs, hold.nsecsElapsed() / 1e6);
            if (p.searching())
                QThread::usleep(200);
        }
        k.completeMs = total.nsecsElapsed() / 1e6;
        k.rows = int(p.billList().billList.size());
        out << k;
    }
    QObject::disconnect(&p, &SearchPresenterImpl::changed, &view, nullptr);
    Q_UNUSED(applyMs)
    return out;
}

void run(const char *label, SearchPresenterImpl &p, BillListView &view, const QStringList &keywords)
{
    std::printf("%s\n", label);
    std::printf("  %-10s %8s %12s %12s %12s\n", "typed", "results", "GUI hold ms", "shown in ms", "all read ms");
    double worstHold = 0;
    double worstShow = 0;
    for (const QString &kw : keywords) {
        for (const Keystroke &k : typeKeyword(p, view, kw)) {
            std::printf("  %-10s %8d %12.2f %12.2f %12.2f\n", qPrintable(k.text), k.rows, k.blockMs, k.resultMs,
                        k.completeMs);
            worstHold = std::max(worstHold, k.blockMs);
            worstShow = std::max(worstShow, k.resultMs);
        }
    }
    std::printf("  worst: GUI hold %.2f ms, results shown after %.2f ms\n\n", worstHold, worstShow);
}

} // namespace

int main(int argc, char **argv)
{
    local_zone::pinZoneFile();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelora"));
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    logger::setEnabled(false);
    async::keepWorkersAlive();
    bench_support::warmUpAsAtStartUp();
    SqliteAdapter::initDB();
    session_hooks::setUserIdSource([] { return std::optional<QString>(kUser); });
    session_hooks::setCurrentBookIdSource([] { return std::optional<qint64>(-1); });
    QElapsedTimer gen;
    gen.start();
    fillLedger();
    std::printf("ledger: %d bills in one book, generated in %.0f ms\n\n", kBills, gen.nsecsElapsed() / 1e6);

    HomeWindow window;
    BillListView &view = *bench_support::listInWindow(window, 400, 800);
    {
        // The program paints bill rows on its home before the search page can be opened; the
        // first paint of a row in a process loads fonts and glyphs once, and is timed here apart.
        SearchPresenterImpl warm;
        warm.setDateFilter(DateFilter());
        warm.setKeyword(QStringLiteral("午饭1"));
        while (warm.searching())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QElapsedTimer t;
        t.start();
        view.model()->setRows(SearchPage::rowsFor(warm, SearchPage::kRowPage, false));
        view.repaint();
        QCoreApplication::processEvents();
        std::printf("first paint of bill rows in the process (once, as on the home): %.2f ms\n\n", t.nsecsElapsed() / 1e6);
        view.model()->setRows({});
    }
    const QStringList keywords = {QStringLiteral("午饭12"), QStringLiteral("35.5"), QStringLiteral("超市类"),
                                  QStringLiteral("a%_b")};
    {
        SearchPresenterImpl p;
        p.setDateFilter(DateFilter());  // all dates: the whole ledger
        run("all dates (100,000 bills searched)", p, view, keywords);
    }
    {
        SearchPresenterImpl p;  // the page's start: this year
        run("this year", p, view, keywords);
    }
    return 0;
}
