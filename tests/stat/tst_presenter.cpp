// The statistics presenter against the fake server: where figures come from, stale answers,
// the logged-out case and the local cache update after a server answer; the category page's
// pull-to-refresh.
#include "account/AccountManager.h"
#include "bean/Book.h"
#include "common/TestMain.h"
#include "common/WidgetFinders.h"
#include "common/bill/EditSyncedDuringList.h"
#include "common/database/DbFixtures.h"
#include "common/database/ServerSession.h"
#include "common/database/TestBills.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/functions.h"
#include "core/stat/LocalStatHelper.h"
#include "core/sync/DataSyncer.h"
#include "database/BillDao.h"
#include "database/TableAccess.h"
#include "fakeserver/NetTestEnv.h"
#include "fakeserver/StatHandlers.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/mainbilllist/list/mvp/RangeBillListPresenter.h"
#include "ui/stat/CategoryStatPage.h"
#include "ui/stat/StatPresenter.h"

#include <QScopeGuard>
#include <QScrollArea>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QThread>

using namespace testbills;
using json = nlohmann::ordered_json;

namespace {

// Read connections of worker threads still open.
int openReadConnections()
{
    int n = 0;
    for (const QString &name : QSqlDatabase::connectionNames())
        if (name.startsWith(QLatin1String("kelora_read_")))
            ++n;
    return n;
}

json billJson(qint64 id, qint64 time, double money, qint64 bookId = -1)
{
    return json{{"id", id},        {"userid", "10001"}, {"bookid", bookId}, {"type", 0},   {"money", money},
                {"status", 1},     {"cateid", 1},       {"time", time},     {"createtime", time},
                {"updatetime", time}, {"assetid", -1}};
}

} // namespace

class TestStatPresenter : public QObject {
    Q_OBJECT
    nettest::Env env;
    StatHandlers *handlers = nullptr;
    QList<std::optional<TimeRangeStatistics>> shown;

    // A presenter whose answers land in `shown`, with the filters of May 2024 in the personal book.
    struct MayRefresh {
        QObject owner;
        StatPresenterImpl p;
        DateFilter may;
        BookFilter books{Book(-1)};
        BookMemberFilter members;
        explicit MayRefresh(QList<std::optional<TimeRangeStatistics>> &shown)
            : p(&owner, [&shown](const std::optional<TimeRangeStatistics> &s) { shown << s; })
        {
            may.setMonthFilter(2024, 5, false);
        }
        // A refresh of those filters, waited for.
        void run(bool force) { nettest::run(p.refresh(may, books, members, force)); }
    };

    // May is shown with its figures (5.0), then refreshed with `data` as the server's answer; the
    // refresh hands over exactly one load, the last one in `shown`.
    void showMayThenRefreshWith(const QString &data)
    {
        MayRefresh r(shown);
        r.run(true);
        QTRY_VERIFY(!shown.isEmpty() && shown.last().has_value() && shown.last()->totalspend.value_or(0) == 5.0);
        const qsizetype before = shown.size();
        env.toasts.clear();
        const json answer = json::parse(data.toStdString());
        handlers->statReply = [answer](const FakeServer::Request &, const json &) { return answer; };
        r.run(true);
        QCOMPARE(shown.size(), before + 1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(env.setUp());
        handlers = new StatHandlers(env.server);
        handlers->attach();
    }
    void init()
    {
        // The answer names the range it was asked for: totalspend = the month asked.
        handlers->statReply = [](const FakeServer::Request &, const json &flts) {
            const std::string month = flts.value("month", std::string("0,0"));
            const double m = std::stod(month.substr(month.find(',') + 1));
            return json{{"totalspend", m}, {"spendcount", 0}, {"incomecount", 0}};
        };
        QVERIFY(dbfixtures::freshSessionAs(env, QString::fromLatin1(FakeServer::kDemoUid), -1));
        env.server.clearRequests();
        shown.clear();
    }

    // A refresh started after another drops the older one's answers, whatever order they arrive in.
    void olderAnswerIsDropped()
    {
        QObject owner;
        StatPresenterImpl p(&owner, [this](const std::optional<TimeRangeStatistics> &s) { shown << s; });
        DateFilter may, june;
        may.setMonthFilter(2024, 5, false);
        june.setMonthFilter(2024, 6, false);
        BookFilter books(Book(-1));
        BookMemberFilter members;
        async::startDetached(p.refresh(may, books, members, true));
        async::startDetached(p.refresh(june, books, members, true));
        QTRY_COMPARE(env.server.requestsTo("stat", "full2").size(), 2);
        QTRY_COMPARE(shown.size(), 1);
        QTest::qWait(100);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.last()->totalspend.value(), 6.0);
    }

    // The answer may replace the month's synchronised bills, so the request waits for a sync pass
    // under way to end (one ending in between would have its bills removed).
    void serverRequestWaitsForASyncPass()
    {
        std::optional<SyncPass> held;
        auto take = [&held]() -> QCoro::Task<> { held = co_await DataSyncer::instance().acquirePass(); };
        nettest::run(take());
        QVERIFY(held.has_value());
        MayRefresh r(shown);
        async::startDetached(r.p.refresh(r.may, r.books, r.members, true));
        QTest::qWait(150);
        QCOMPARE(env.server.requestsTo("stat", "full2").size(), 0);
        held.reset();
        QTRY_COMPARE(env.server.requestsTo("stat", "full2").size(), 1);
        QTRY_VERIFY(!shown.isEmpty() && shown.last().has_value() &&
                    shown.last()->totalspend.value_or(0) == 5.0);
    }

    // Another user logs in while the request waits for the slot: the old session's figures are
    // not asked for, and the view still stops waiting.
    void sessionChangedWhileWaitingForTheSlot()
    {
        std::optional<SyncPass> held;
        auto take = [&held]() -> QCoro::Task<> { held = co_await DataSyncer::instance().acquirePass(); };
        nettest::run(take());
        MayRefresh r(shown);
        async::startDetached(r.p.refresh(r.may, r.books, r.members, true));
        env.addTestUser(QStringLiteral("u2"));
        QVERIFY(env.sessionLogin(QStringLiteral("u2")));
        held.reset();
        QTRY_COMPARE(shown.size(), 1);
        QTest::qWait(50);
        QCOMPARE(env.server.requestsTo("stat", "full2").size(), 0);
        QVERIFY(!DataSyncer::instance().isRunning());
    }

    // Nobody logged in: the local figures, and no request (the user id would be empty).
    void loggedOutSkipsTheServer()
    {
        env.logout();
        AccountManager::instance().user.reset();
        QVERIFY(!session_hooks::loggedInUserId());
        MayRefresh r(shown);
        r.run(true);
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].has_value());
        QCOMPARE(env.server.requestsTo("stat", "full2").size(), 0);
    }

    // The page is closed while its local figures are still read: nothing reaches it, nothing
    // is asked of the server, and no connection is left open beyond the one the reading thread
    // keeps from one read to the next.
    void closedWhileReadingLocally_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("logged in") << true;
        QTest::newRow("logged out") << false;
    }
    void closedWhileReadingLocally()
    {
        QFETCH(bool, loggedIn);
        if (!loggedIn) {
            env.logout();
            AccountManager::instance().user.reset();
        }
        B mine{1};
        mine.userid = QString::fromLatin1(FakeServer::kDemoUid);
        mine.time = at(2024, 5, 10);
        QVERIFY(BillDao().insert(make(mine)));
        {
            // An ordinary read first, so that the reading thread's own connection is counted.
            DateFilter may;
            may.setMonthFilter(2024, 5, false);
            const BookFilter books{Book(-1)};
            nettest::run(LocalStatHelper().stat({&may, &books}));
        }
        const int connectionsBefore = openReadConnections();
        QVERIFY(connectionsBefore <= 1);
        // The worker waits in its reading until the page is gone (at most 5 s, so a reading on
        // this thread cannot hang the test).
        auto entered = std::make_shared<QSemaphore>();
        auto go = std::make_shared<QSemaphore>();
        LocalStatHelper::setBeforeReadForTest([entered, go] {
            entered->release();
            go->tryAcquire(1, 5000);
        });
        auto restore = qScopeGuard([] { LocalStatHelper::setBeforeReadForTest({}); });
        auto page = std::make_unique<MayRefresh>(shown);
        async::startDetached(page->p.refresh(page->may, page->books, page->members, false));
        const bool reading = entered->tryAcquire(1, 5000);
        page.reset(); // the presenter and the filters it was asked with
        go->release();
        QVERIFY(reading);
        QTRY_COMPARE(openReadConnections(), connectionsBefore);
        QTest::qWait(100);
        QVERIFY(shown.isEmpty());
        QCOMPARE(env.server.requestsTo("stat", "full2").size(), 0);
    }

    void stampDecidesTheServer_data()
    {
        QTest::addColumn<qint64>("ageHours");
        QTest::addColumn<int>("answers");
        QTest::newRow("23 hours old") << qint64(23) << 1;
        QTest::newRow("25 hours old") << qint64(25) << 2;
    }
    void stampDecidesTheServer()
    {
        QFETCH(qint64, ageHours);
        QFETCH(int, answers);
        MayRefresh r(shown);
        const qint64 now = kclock::nowMs();
        kclock::setSource([now, ageHours] { return now - ageHours * 3600 * 1000; });
        functions::recordExpire(*StatPresenterImpl::_refreshKey(r.may, r.books, r.members));
        kclock::setSource([now] { return now; });
        r.run(false);
        QTRY_COMPARE(shown.size(), answers);
        kclock::setSource({});
    }

    // A book month starting on the 5th: the answer replaces exactly that book month's synchronised
    // rows, never a row waiting for sync, and only when its list is the whole of the range.
    void cacheUpdateClearsTheBookMonth_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::newRow("whole list") << true;
        QTest::newRow("partial list") << false;
    }
    void cacheUpdateClearsTheBookMonth()
    {
        QFETCH(bool, whole);
        BillDao dao;
        auto store = [&](qint64 id, int day, qint64 status) {
            B b{id};
            b.userid = QString::fromLatin1(FakeServer::kDemoUid);
            b.time = at(2024, 5, day);
            b.status = status;
            QVERIFY(dao.insert(make(b)));
        };
        store(1, 3, 1);   // April's book month
        store(2, 10, 1);  // May's book month, synchronised
        store(3, 12, 2);  // May's book month, waiting for sync
        handlers->statReply = [whole](const FakeServer::Request &, const json &) {
            json list = json::array({billJson(9, at(2024, 5, 20), 30)});
            return json{{"totalspend", 30.0}, {"spendcount", whole ? 1 : 2}, {"incomecount", 0}, {"billlist", list}};
        };
        QObject owner;
        StatPresenterImpl p(&owner, [this](const std::optional<TimeRangeStatistics> &s) { shown << s; });
        DateFilter may;
        may.setMonthFilter(2024, 5, false);
        Book book(-1);
        book.config = BookConfig(QStringLiteral("m5"));
        BookFilter books(book);
        BookMemberFilter members;
        // The answer is stored by a worker with a connection of its own, not on this thread.
        QSet<QThread *> writers;
        TableAccess::setStatementObserver([&writers](const QString &sql, const QVariantList &) {
            const QString verb = sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
            if (sql.contains(QLatin1String("user_bill")) && (verb == QLatin1String("DELETE") || verb == QLatin1String("INSERT")))
                writers.insert(QThread::currentThread());
        });
        auto observer = qScopeGuard([] { TableAccess::setStatementObserver({}); });
        nettest::run(p.refresh(may, books, members, true));
        QCOMPARE(shown.size(), 1);
        QVERIFY(dao.findById(1));
        QCOMPARE(bool(dao.findById(2)), !whole);
        QVERIFY(dao.findById(3));
        QVERIFY(dao.findById(9));
        QVERIFY(!writers.isEmpty());
        QVERIFY(!writers.contains(QThread::currentThread()));
        QCOMPARE(openReadConnections(), 0);
    }

    // The statistics page goes while its figures are asked for: the answer's bills are stored all
    // the same, for the page opened again; nothing is handed to the gone page.
    void closedWhileAskedStoresTheAnswer()
    {
        handlers->statReply = [](const FakeServer::Request &, const json &) {
            return json{{"totalspend", 30.0}, {"spendcount", 1}, {"incomecount", 0},
                        {"billlist", json::array({billJson(9, at(2024, 5, 20), 30)})}};
        };
        QObject owner;
        QPointer<StatPresenterImpl> p(
            new StatPresenterImpl(&owner, [this](const std::optional<TimeRangeStatistics> &s) { shown << s; }));
        env.server.setOnRequest([p](const FakeServer::Request &r) {
            if (r.ctrlAct() == QLatin1String("stat/full2") && p)
                delete p.data();
        });
        const auto noHook = qScopeGuard([this] { env.server.setOnRequest({}); });
        DateFilter may;
        may.setMonthFilter(2024, 5, false);
        const BookFilter books(Book(-1));
        const BookMemberFilter members;
        async::startDetached(p->refresh(may, books, members, true));
        QTRY_VERIFY(!p);
        QVERIFY(env.waitForOpenRequests());
        QTRY_VERIFY(BillDao().findById(qint64(9)).has_value());
        QCOMPARE(BillDao().findById(qint64(9))->money.value_or(0), 30.0);
        QVERIFY(shown.isEmpty());
    }

    // A forced request that fails: figures of the same filters stay as they are (none handed
    // over); figures of other filters, or none yet, give way to the local ones of these filters.
    void failedForcedAnswer_data()
    {
        QTest::addColumn<int>("shownMonth");
        QTest::addColumn<bool>("local");
        QTest::newRow("same month shown") << 5 << false;
        QTest::newRow("another month shown") << 6 << true;
        QTest::newRow("nothing shown yet") << 0 << true;
    }
    void failedForcedAnswer()
    {
        QFETCH(int, shownMonth);
        QFETCH(bool, local);
        B mine{1};
        mine.userid = QString::fromLatin1(FakeServer::kDemoUid);
        mine.time = at(2024, 5, 10);
        mine.money = 12;
        QVERIFY(BillDao().insert(make(mine)));
        MayRefresh r(shown);
        if (shownMonth > 0) {
            DateFilter month;
            month.setMonthFilter(2024, shownMonth, false);
            nettest::run(r.p.refresh(month, r.books, r.members, true));
            QTRY_VERIFY(!shown.isEmpty() && shown.last().has_value() &&
                        shown.last()->totalspend.value_or(0) == double(shownMonth)); // the server's
        }
        const qsizetype before = shown.size();
        handlers->failNextStat = 500;
        r.run(true);
        QCOMPARE(shown.size(), before + 1);
        QCOMPARE(shown.last().has_value(), local);
        if (local)
            QCOMPARE(shown.last()->totalspend.value_or(-1), 12.0);
    }

    // An answer with code 200 that gives no figures (no data, or data without any figure) is a
    // failed load: the figures shown stay, and the person is told.
    void answerWithoutFiguresKeepsTheFigures_data()
    {
        QTest::addColumn<QString>("data");
        QTest::newRow("null") << "null";
        QTest::newRow("empty map") << "{}";
        QTest::newRow("unknown keys") << R"({"foo":1,"bar":[1,2]})";
        QTest::newRow("figures null") << R"({"totalspend":null,"totalincome":null,"spendcount":null})";
        QTest::newRow("a string") << R"("junk")";
        QTest::newRow("a list") << R"([1,2,3])";
    }
    void answerWithoutFiguresKeepsTheFigures()
    {
        QFETCH(QString, data);
        showMayThenRefreshWith(data);
        if (QTest::currentTestFailed())
            return;
        // Handed over as a failed load (none): the view keeps the figures of this month.
        QVERIFY(!shown.last().has_value());
        QCOMPARE(env.toasts, QStringList{QStringLiteral("请求失败，请稍后重试")});
    }

    // A figure beyond the money range (a total, an average, a row of a list, a bill of the list)
    // is no figure: the answer is a failed load and the figures shown stay, as for an answer
    // without figures. One at the edge of the range is taken.
    void answerWithFiguresOutOfRangeKeepsTheFigures_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("taken");
        const std::string bill = billJson(101, at(2024, 5, 10), 1e14).dump();
        QTest::newRow("spend 1e22") << R"({"totalspend":1e22,"spendcount":0,"incomecount":0})" << false;
        QTest::newRow("income -1e300") << R"({"totalspend":1,"totalincome":-1e300})" << false;
        QTest::newRow("average 1.5e13") << R"({"totalspend":1,"dayaveragespend":1.5e13})" << false;
        QTest::newRow("fee 2^64") << R"({"totalspend":1,"totaltransfee":18446744073709551616})" << false;
        QTest::newRow("category row") << R"({"totalspend":1,"catebills":[{"spend":1e300}]})" << false;
        QTest::newRow("sub-category row")
            << R"({"totalspend":1,"catebills":[{"spend":1,"sublist":[{"spend":1,"selfvalue":1e20}]}]})" << false;
        QTest::newRow("month row") << R"({"totalspend":1,"monthbills":[{"income":1e300}]})" << false;
        QTest::newRow("day row") << R"({"totalspend":1,"daybills":[{"spend":-1e14}]})" << false;
        QTest::newRow("member row") << R"({"totalspend":1,"memberdata":[{"transfee":1e14}]})" << false;
        QTest::newRow("bill of the list")
            << QString::fromStdString(R"({"totalspend":1,"spendcount":1,"incomecount":0,"billlist":[)" + bill + "]}")
            << false;
        QTest::newRow("spend 1e13, the edge") << R"({"totalspend":1e13,"totalincome":-1e13})" << true;
    }
    void answerWithFiguresOutOfRangeKeepsTheFigures()
    {
        QFETCH(QString, data);
        QFETCH(bool, taken);
        showMayThenRefreshWith(data);
        if (QTest::currentTestFailed())
            return;
        if (taken) {
            QVERIFY(shown.last().has_value());
            QCOMPARE(shown.last()->totalspend.value_or(0), 1e13);
            QVERIFY(env.toasts.isEmpty());
            return;
        }
        QVERIFY(!shown.last().has_value());
        QCOMPARE(env.toasts, QStringList{QStringLiteral("请求失败，请稍后重试")});
        QVERIFY(!BillDao().findById(qint64(101)).has_value());
    }

    // The category page opened with a fresh stamp shows its local bills without asking; pulling
    // its list down asks the server all the same and shows the answer.
    void categoryPullAsksTheServer_data()
    {
        QTest::addColumn<bool>("parent");
        QTest::addColumn<QString>("action");
        QTest::newRow("sub-category") << false << QStringLiteral("listbycate");
        QTest::newRow("parent") << true << QStringLiteral("listbyparentcate");
    }
    // Category 7 of May 2024 (a parent or a sub-category) opened in host with a fresh stamp:
    // its local bills are shown, the server is not asked.
    static CategoryStatPage *openCategoryPage(QWidget &host, bool parent)
    {
        kclock::setSource([] { return at(2024, 5, 20) * 1000; });
        Category c;
        c.id = 7;
        c.bookId = -1;
        c.type = 0;
        c.name = QStringLiteral("餐饮");
        c.level = parent ? 1 : 2;
        c.parentid = parent ? Category::NON_PARENT_ID : 3;
        host.resize(400, 800);
        auto *page = new CategoryStatPage(c, &host);
        page->resize(host.size());
        functions::recordExpire(CategoryStatPage::refreshKey(7, page->dateFilter()));
        host.show();
        page->start();
        if (!QTest::qWaitFor([page] { return page->isReady(); }, 5000))
            return nullptr;
        QTest::qWait(100);
        return page;
    }

    void categoryPullAsksTheServer()
    {
        QFETCH(bool, parent);
        QFETCH(QString, action);
        B local{1};
        local.userid = QString::fromLatin1(FakeServer::kDemoUid);
        local.time = at(2024, 5, 10);
        local.cateid = 7;
        QVERIFY(BillDao().insert(make(local)));
        QWidget host;
        auto *page = openCategoryPage(host, parent);
        QVERIFY(page);
        QCOMPARE(page->billList()->billList.size(), 1);
        QCOMPARE(env.server.requestsTo("bill", action).size(), 0);

        handlers->bills = json::array({billJson(1, at(2024, 5, 10), 10), billJson(2, at(2024, 5, 12), 20)});
        handlers->bills[1]["cateid"] = 7;
        handlers->bills[0]["cateid"] = 7;
        testui::pullDown(page->findChild<QScrollArea *>(QStringLiteral("categoryStatList")));
        QTRY_COMPARE(env.server.requestsTo("bill", action).size(), 1);
        QTRY_COMPARE(page->billList()->billList.size(), 2);
        handlers->bills = json::array();
        kclock::setSource({});
    }

    // The category page closed while its bills are asked for: the server's answer is stored all
    // the same, for the page opened again.
    void categoryPageClosedWhileAskedStoresTheAnswer()
    {
        QWidget host;
        QPointer<CategoryStatPage> page = openCategoryPage(host, false);
        QVERIFY(page);
        handlers->bills = json::array({billJson(3, at(2024, 5, 10), 10)});
        handlers->bills[0]["cateid"] = 7;
        env.server.setOnRequest([page](const FakeServer::Request &r) {
            if (r.ctrlAct() == QLatin1String("bill/listbycate") && page)
                delete page.data();
        });
        const auto noHook = qScopeGuard([this] {
            env.server.setOnRequest({});
            handlers->bills = json::array();
            kclock::setSource({});
        });
        testui::pullDown(page->findChild<QScrollArea *>(QStringLiteral("categoryStatList")));
        QTRY_VERIFY(!page);
        QVERIFY(env.waitForOpenRequests());
        QTRY_VERIFY(BillDao().findById(qint64(3)).has_value());
        QCOMPARE(BillDao().findById(qint64(3))->money.value_or(0), 10.0);
    }

    // While the category's bills are asked for, the user edits one of them (100 to 50) and the
    // home's month list, which carries the edit, confirms it. The list's answer still holds 100:
    // it does not replace the confirmed edit. (A sync pass's own event makes the page ask again,
    // which drops the older answer; the month list confirms without one.)
    void categoryListAskedBeforeASyncKeepsTheEdit_data() { categoryPullAsksTheServer_data(); }
    void categoryListAskedBeforeASyncKeepsTheEdit()
    {
        QFETCH(bool, parent);
        QFETCH(QString, action);
        auto restore = qScopeGuard([this] {
            handlers->bills = json::array();
            kclock::setSource({});
            home_hooks::setCurrentBookSource({});
        });
        json server = billJson(1, at(2024, 5, 10), 100);
        server["cateid"] = 7;
        handlers->bills = json::array({server});
        BillDao().saveAll(QList<Bill>{*Bill::fromJson(server)});
        QWidget host;
        auto *page = openCategoryPage(host, parent);
        QVERIFY(page);
        Bill edited = *Bill::fromJson(server);
        edited.money = 50;
        home_hooks::setCurrentBookSource([] { return std::optional<Book>(Book(-1)); });
        auto home = std::make_shared<RangeBillListPresenterImpl>();
        EditSyncedDuringList race(env.server, QStringLiteral("bill/") + action, edited,
                                  [home]() -> QCoro::Task<bool> {
                                      co_await home->startRefresh(2024, 5, true, false);
                                      co_return true;
                                  });
        testui::pullDown(page->findChild<QScrollArea *>(QStringLiteral("categoryStatList")));
        QTRY_VERIFY(race.edited());
        QVERIFY(race.finishPass());
        QVERIFY(race.storedIsTheEdit());
    }
};

KELORA_WIDGET_TEST_MAIN(TestStatPresenter)
#include "tst_presenter.moc"
