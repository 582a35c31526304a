// When the home's month lists go back to the server: an answer for a month the user has left
// meanwhile, pulling the phone list down, and coming back to the program on another day.
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "utils/Clock.h"
#include "database/DBProvider.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "database/BillDao.h"
#include "fakeserver/NetTestEnv.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/home_page/HomeState.h"
#include "ui/home_page/mainbilllist/MainBillListForMobile.h"
#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"
#include "ui/home_page/mainbilllist/list/mvp/RangeBillListPresenter.h"
#include "ui/home_page/weekly/WeeklyEntry.h"
#include "ui/widget/RefreshControls.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QSqlQuery>
#include <memory>

namespace {
QString stampKey(int year, int month)
{
    return RangeBillListPresenterImpl::_getRefreshTimeKey(-1, year, month, std::nullopt);
}

QList<qint64> idsOf(const MonthBillList &list)
{
    QList<qint64> ids;
    for (const BillPtr &b : list.dayList.billList)
        if (b)
            ids << b->id.value_or(0);
    return ids;
}

// The month a home view shows, with its bills: the phone list or the desktop home.
struct HomeView {
    std::unique_ptr<HomeWindow> window;
    QPointer<MainBillListForMobile> phone;
    std::unique_ptr<HomePageForPC> desktop;

    explicit HomeView(bool onDesktop)
    {
        if (onDesktop) {
            desktop = std::make_unique<HomePageForPC>();
            desktop->resize(1280, 800);
            desktop->show();
            return;
        }
        window = std::make_unique<HomeWindow>();
        window->setMinimumSize(0, 0);
        window->resize(400, 800);
        window->show();
        phone = new MainBillListForMobile;
        window->pushPage(phone);
    }
    const MonthBillList &list() const { return phone ? phone->monthList() : desktop->data()->list(); }
    bool loaded() const { return phone ? phone->isLoaded() : desktop->data()->list().size() > 0; }
};

void sendWheelUp(QWidget *viewport)
{
    const QPointF at(viewport->width() / 2.0, 20);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
}
} // namespace

class TestHomeReload : public QObject {
    Q_OBJECT
    nettest::Env env;
    QString token;

    // A bill of user u1 in the local book, as the server holds it.
    // The month requests the server got, and whether the spinner showed while the last was asked.
    struct MonthAsks {
        int count = 0;
        bool spinning = false;
    };
    void watchMonthAsks(MonthAsks &asks, KLRefreshIndicator *indicator)
    {
        env.server.setOnRequest([&asks, indicator](const FakeServer::Request &r) {
            if (r.ctrlAct() != QLatin1String("bill/list"))
                return;
            ++asks.count;
            asks.spinning = indicator->isRefreshing();
        });
    }
    void serverHolds(const Bill &b) { env.server.bills()[std::to_string(b.id.value_or(0))] = b.toJson(); }

private slots:
    void initTestCase()
    {
        homefix::initProcess();
        // The account singleton installs its sources when first made: before the server's.
        homefix::freshSession(true);
        QVERIFY(env.setUp());
        token =
            env.server.addUser(Json{{"id", "u1"}, {"name", "u1"}}, QStringLiteral("a"), QStringLiteral("p"));
    }

    void init()
    {
        env.loginAs(QStringLiteral("u1"), token);
        homefix::freshSession(true);
        homefix::pinClock();
        homefix::noServer(false);
        env.server.clearRequests();
        env.server.setOnRequest({});
        env.server.bills() = Json::object();
        // The fixture month, all of it synchronised: nothing waits to travel with a request.
        homefix::seedMonth();
        QVERIFY(
            QSqlQuery(DBProvider::db().database()).exec(QStringLiteral("UPDATE user_bill SET status = 1")));
        functions::recordExpire(stampKey(2024, 5));
        KV::saveUserInt(stampKey(2024, 4), 0); // long ago
    }

    void cleanup()
    {
        env.server.setOnRequest({});
        QVERIFY(env.waitForOpenRequests());
        homefix::pinClock();
    }

    // The user leaves May for April (not loaded for a while: asked from the server) and comes
    // back to May (fresh: read from the database only) before April's answer arrives. April's
    // answer is stored, but the view keeps showing May, and a new May bill goes into May.
    void lateAnswerOfALeftMonthIsNotShown_data()
    {
        QTest::addColumn<bool>("onDesktop");
        QTest::newRow("phone list") << false;
        QTest::newRow("desktop home") << true;
    }
    void lateAnswerOfALeftMonthIsNotShown()
    {
        QFETCH(bool, onDesktop);
        const Bill april = homefix::bill(4001, 0, 3, homefix::at(2024, 4, 12));
        serverHolds(april);
        HomeView view(onDesktop);
        QTRY_VERIFY(view.loaded());
        const QList<qint64> may = idsOf(view.list());
        QCOMPARE(may.size(), 14);
        QVERIFY(env.server.requestsTo(QStringLiteral("bill"), QStringLiteral("list")).isEmpty());

        bool backInMay = false;
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.ctrlAct() == QLatin1String("bill/list") &&
                r.field(QStringLiteral("month")) == QLatin1String("4")) {
                home_page::homeTimeProvider()->setMonthFilter(2024, 5);
                backInMay = true;
            }
        });
        home_page::homeTimeProvider()->setMonthFilter(2024, 4);
        QTRY_VERIFY(BillDao().findById(4001).has_value()); // April's answer arrived and was stored
        QVERIFY(backInMay);
        // Stamped in the turn after the store ends.
        QTRY_VERIFY(!functions::isExpired(stampKey(2024, 4), 21600000));
        QTest::qWait(50);
        QCOMPARE(view.list().month, qint64(5));
        QCOMPARE(idsOf(view.list()), may);
        // Only April was asked: May came from the database.
        QCOMPARE(env.server.requestsTo(QStringLiteral("bill"), QStringLiteral("list")).size(), 1);

        const Bill added = homefix::bill(5001, 0, 9, homefix::at(2024, 5, 21, 9));
        EventBus::instance().sendEvent(QStringLiteral("bill.add"), QVariant::fromValue(added));
        QCOMPARE(view.list().month, qint64(5));
        QVERIFY(idsOf(view.list()).contains(5001));
        QVERIFY(!idsOf(view.list()).contains(4001));
        QCOMPARE(idsOf(view.list()).size(), 15);
    }

    // Pulling the phone list down (the wheel or a drag at its top), or a forced refresh, asks the
    // server for the month; the spinner shows until the answer is in, and the answer is shown.
    void pullAsksTheServerWithTheSpinner_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("wheel") << QStringLiteral("wheel");
        QTest::newRow("drag") << QStringLiteral("drag");
        QTest::newRow("forced refresh") << QStringLiteral("forced");
    }
    void pullAsksTheServerWithTheSpinner()
    {
        QFETCH(QString, how);
        serverHolds(homefix::bill(5101, 0, 4, homefix::at(2024, 5, 19, 8)));
        HomeView view(false);
        QTRY_VERIFY(view.phone->isLoaded());
        QVERIFY(!idsOf(view.list()).contains(5101));
        KLRefreshIndicator *indicator = view.phone->refreshIndicator();
        QVERIFY(indicator);
        QVERIFY(!indicator->isRefreshing());
        MonthAsks asks;
        watchMonthAsks(asks, indicator);
        BillListView *listView = view.phone->listView();
        QSignalSpy taps(listView, &BillListView::rowClicked);
        if (how == QLatin1String("wheel")) {
            for (int i = 0; i < 3; ++i)
                sendWheelUp(listView->viewport());
        } else if (how == QLatin1String("drag")) {
            QWidget *canvas = listView->canvas();
            QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(200, 40));
            QTest::mouseMove(canvas, QPoint(200, 90));
            QTest::mouseMove(canvas, QPoint(200, 140));
            QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(200, 140));
        } else {
            EventBus::instance().sendEvent(QStringLiteral("bill.main_refresh_force"));
        }
        QVERIFY(indicator->isRefreshing());
        QTRY_VERIFY(!indicator->isRefreshing());
        QCOMPARE(asks.count, 1);
        QVERIFY(asks.spinning);
        const auto reqs = env.server.requestsTo(QStringLiteral("bill"), QStringLiteral("list"));
        QCOMPARE(reqs.size(), 1);
        QCOMPARE(reqs[0].field(QStringLiteral("year")), QStringLiteral("2024"));
        QCOMPARE(reqs[0].field(QStringLiteral("month")), QStringLiteral("5"));
        QVERIFY(idsOf(view.list()).contains(5101));
        // A drag that pulls is not a tap on the row under it.
        QCOMPARE(taps.count(), 0);
    }

    // A second pull while the first is still asking does not ask again.
    void pullWhileRefreshingAsksOnce()
    {
        HomeView view(false);
        QTRY_VERIFY(view.phone->isLoaded());
        int asked = 0;
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.ctrlAct() != QLatin1String("bill/list"))
                return;
            ++asked;
            for (int i = 0; i < 3; ++i)
                sendWheelUp(view.phone->listView()->viewport());
        });
        for (int i = 0; i < 3; ++i)
            sendWheelUp(view.phone->listView()->viewport());
        QTRY_VERIFY(!view.phone->refreshIndicator()->isRefreshing());
        QTest::qWait(50);
        QCOMPARE(asked, 1);
    }

    // Pulling the desktop month list down asks the server with the spinner; another pull within
    // 2 seconds only says not to refresh so often.
    void desktopPullAsksTheServerAtMostEveryTwoSeconds()
    {
        serverHolds(homefix::bill(5101, 0, 4, homefix::at(2024, 5, 19, 8)));
        HomeView view(true);
        QTRY_VERIFY(view.loaded());
        QVERIFY(!idsOf(view.list()).contains(5101));
        MainBillListForPC *list = view.desktop->billList();
        KLRefreshIndicator *indicator = list->refreshIndicator();
        QVERIFY(indicator);
        MonthAsks asks;
        watchMonthAsks(asks, indicator);
        const auto pull = [list] {
            for (int i = 0; i < 3; ++i)
                sendWheelUp(list->listView()->viewport());
        };
        pull();
        QVERIFY(indicator->isRefreshing());
        QTRY_VERIFY(!indicator->isRefreshing());
        QCOMPARE(asks.count, 1);
        QVERIFY(asks.spinning);
        QVERIFY(idsOf(view.list()).contains(5101));

        env.toasts.clear();
        kclock::setSource([] { return homefix::at(2024, 5, 20, 12, 0) * 1000 + 1500; });
        pull();
        QTRY_VERIFY(!indicator->isRefreshing());
        QTest::qWait(50);
        QCOMPARE(asks.count, 1);
        QCOMPARE(env.toasts, QStringList{QStringLiteral("请勿频繁刷新")});

        kclock::setSource([] { return homefix::at(2024, 5, 20, 12, 0) * 1000 + 2100; });
        pull();
        QTRY_VERIFY(!indicator->isRefreshing());
        QCOMPARE(asks.count, 2);
        QCOMPARE(env.toasts.size(), 1);
    }

    // The program goes away (on Linux it only turns inactive; a phone goes on to the background
    // and comes back through inactive) and comes back: on another day the month is read again
    // half a second later, on the same day it is not.
    void comingBackOnAnotherDayReloads_data()
    {
        QTest::addColumn<QList<int>>("leaving");
        QTest::addColumn<QList<int>>("returning");
        QTest::addColumn<qint64>("leftAt");
        QTest::addColumn<qint64>("backAt");
        QTest::addColumn<bool>("reload");
        const QList<int> desktopOut{Qt::ApplicationInactive};
        const QList<int> phoneOut{Qt::ApplicationInactive, Qt::ApplicationHidden, Qt::ApplicationSuspended};
        const QList<int> desktopIn{Qt::ApplicationActive};
        const QList<int> phoneIn{Qt::ApplicationInactive, Qt::ApplicationActive};
        const qint64 late = homefix::at(2024, 5, 20, 23, 59) * 1000;
        const qint64 early = homefix::at(2024, 5, 21, 0, 1) * 1000;
        const qint64 morning = homefix::at(2024, 5, 20, 8, 0) * 1000;
        QTest::newRow("inactive over midnight") << desktopOut << desktopIn << late << early << true;
        QTest::newRow("inactive the same day") << desktopOut << desktopIn << morning << late << false;
        QTest::newRow("background over midnight") << phoneOut << phoneIn << late << early << true;
        QTest::newRow("background the same day") << phoneOut << phoneIn << morning << late << false;
    }
    void comingBackOnAnotherDayReloads()
    {
        QFETCH(QList<int>, leaving);
        QFETCH(QList<int>, returning);
        QFETCH(qint64, leftAt);
        QFETCH(qint64, backAt);
        QFETCH(bool, reload);
        homefix::noServer();
        HomeView view(false);
        QTRY_VERIFY(view.phone->isLoaded());
        // The window's own activation is over before the test plays the program's states.
        QVERIFY(QTest::qWaitForWindowActive(view.window.get()));
        QCOMPARE(qGuiApp->applicationState(), Qt::ApplicationActive);
        const auto presenter = view.phone->presenter();
        const int loads = presenter->dbLoads;
        // The weekly card's week follows the day too.
        QSignalSpy weekly(weeklyEntryParamProvider(), &WeeklyEntryStatNotifier::changed);

        kclock::setSource([leftAt] { return leftAt; });
        for (int s : leaving)
            emit qGuiApp->applicationStateChanged(Qt::ApplicationState(s));
        kclock::setSource([backAt] { return backAt; });
        for (int s : returning)
            emit qGuiApp->applicationStateChanged(Qt::ApplicationState(s));
        // Not at once: what the return has posted is handled first. (A fixed wait here could
        // outlast the reload's own delay on a busy machine.)
        QCoreApplication::processEvents();
        QCOMPARE(presenter->dbLoads, loads);
        if (reload) {
            // Not forced: the database is read first.
            QTRY_COMPARE_WITH_TIMEOUT(presenter->dbLoads, loads + 1, 2000);
            QTRY_VERIFY(weekly.count() > 0);
        } else {
            QTest::qWait(900);
            QCOMPARE(presenter->dbLoads, loads);
            QCOMPARE(weekly.count(), 0);
        }
    }
};

KELORA_WIDGET_TEST_MAIN(TestHomeReload)
#include "tst_homereload.moc"
