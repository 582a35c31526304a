// The calendar page (per-day totals, the chosen day's bills, month changes by arrows, chooser,
// drag, sideways scroll and keys, the refresh spinner, the locate action, the slide guide) and the
// desktop calendar dashboard (grid, ratios, selection carried into shorter months).
#include "bean/BookConfig.h"
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "core/sync/DataSyncer.h"
#include "database/BillDao.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/calendarhub/CalendarHubPage.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/home_page/HomeState.h"
#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/RefreshControls.h"

#include <QAbstractButton>
#include <QCoroTimer>
#include <QScopeGuard>
#include <QTimer>

namespace {
// Drives the calendar page with synthetic mouse, wheel and key input, and the desktop dashboard
// through its methods, then checks chosen day, cell texts, bill lists and requests. The database
// holds the bills of homefix::seedMonth and the clock is pinned to 20 May 2024. A fake server,
// installed in init through month_list_api::setFetcherForTest, reads the variables below, so a
// case can hold, delay, fill or interrupt an answer. Most page cases start with open, which shows
// the page in a new window and waits for it; cleanup deletes that window.
int g_fetches = 0;
// While set, an answer takes 100 ms whatever g_delayMs says. init does not reset it, so a case
// that sets it must clear it.
bool g_slow = false;
// Milliseconds before the answer; at 0 the server does not sleep at all.
int g_delayMs = 0;
// The fetch of this number (as g_fetches counts them) waits until g_released; g_answered counts
// the fetches that ended.
int g_heldFetch = -1;
// Starts true, so that nothing is held until a case clears it and names a fetch.
bool g_released = true;
// Runs on across cases, since init leaves it alone; compare it with a value remembered earlier,
// not with a fixed count.
int g_answered = 0;
// When set, the server answers with these bills for the month asked.
std::optional<QList<Bill>> g_serverBills;
// Run while the month is asked for, before the answer comes.
std::function<void()> g_whileAsked;

// Delivers the event synchronously, so its effects can be checked right after the call. The held
// argument is what is down after the event: a release passes NoButton, and so does a hover move.
void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A left-button drag in small steps, as a mouse makes it.
void drag(QWidget *w, QPoint from, QPoint to)
{
    sendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Multiplies before dividing, so rounding does not add up and the last step lands exactly on
    // the end point. A move of (-120, 6) goes through (-20, 1), (-40, 2) and so on.
    for (int i = 1; i <= 6; ++i)
        sendMouse(w, QEvent::MouseMove, from + (to - from) * i / 6, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Press and release at one point with no move between, so it cannot pass for a drag.
void click(QWidget *w, QPoint pos)
{
    sendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, pos, Qt::NoButton);
}

// Fills only the angle delta; the pixel delta stays null. Returns the event's accepted flag, by
// which sidewaysScroll tells a scroll the page took from one it left alone.
bool wheel(QWidget *w, QPoint pos, QPoint angle, Qt::ScrollPhase phase)
{
    QWheelEvent e(QPointF(pos), QPointF(w->mapToGlobal(pos)), QPoint(), angle, Qt::NoButton, Qt::NoModifier, phase,
                  false);
    QCoreApplication::sendEvent(w, &e);
    return e.isAccepted();
}

// The page keeps its chosen date inside the month on display, so the date's month tells which one
// is shown.
int shownMonth(CalendarHubPage *page) { return page->chosenDate().date().month(); }
QStringList ids(const QList<BillPtr> &bills)
{
    // Keeps the order of the list, because the cases check the order of the rows as well; a bill
    // without an id shows up as 0.
    QStringList out;
    for (const BillPtr &b : bills)
        out << QString::number(b->id.value_or(0));
    return out;
}
} // namespace

class TestCalendar : public QObject {
    Q_OBJECT
    HomeWindow *window = nullptr;

    // Overwrites window without deleting the former one, so a case that opens a second page must
    // delete the first window itself, as slideGuide does.
    CalendarHubPage *open(int year, int month)
    {
        window = new HomeWindow;
        // Drops the minimum size first, which could otherwise keep the window wider than 400.
        window->setMinimumSize(0, 0);
        window->resize(400, 800);
        window->show();
        auto *page = new CalendarHubPage(year, month);
        window->pushPage(page);
        // The results of both waits are ignored on purpose: after a timeout the case goes on and
        // its own checks fail.
        [[maybe_unused]] const bool ready = QTest::qWaitFor([page] { return page->isReady(); });
        // Waits for bills in May only. Other months may have none, and waiting for them would use
        // up the whole timeout.
        [[maybe_unused]] const bool loaded = QTest::qWaitFor([page, month] { return !page->dayList().billList.isEmpty() || month != 5; });
        return page;
    }
    // The calendar is a row of the list, so input meant for the grid goes to the list's canvas, in
    // the coordinates that dayCellRect and arrowRect use.
    QWidget *canvas(CalendarHubPage *page) { return page->listView()->canvas(); }

private slots:
    void initTestCase()
    {
        KV::init();
        S::loadName(QStringLiteral("zh"));
        // Without animations a month change is finished when the call returns. Cases about slides
        // switch them on before open, and cleanup switches them off again.
        kit_anim::setEnabledForTest(false);
    }
    void init()
    {
        homefix::pinClock();
        homefix::freshSession(true);
        homefix::seedMonth();
        g_fetches = 0;
        g_delayMs = 0;
        g_heldFetch = -1;
        g_released = true;
        g_serverBills.reset();
        g_whileAsked = {};
        // False means that the guide has not been seen, so a page opened next shows it.
        KV::saveSysBool(QStringLiteral("calendar_slide_guide"), false);
        // The order matters to the cases: count the fetch, run g_whileAsked, wait while held,
        // sleep, and only then read g_serverBills.
        month_list_api::setFetcherForTest([](MonthListRequest req) -> QCoro::Task<APIResult<MonthBillList>> {
            ++g_fetches;
            // Counts when the coroutine ends, whichever co_return it leaves by.
            auto answered = qScopeGuard([] { ++g_answered; });
            if (g_whileAsked)
                g_whileAsked();
            // Copies the number once, because g_fetches may grow while this fetch sleeps.
            // Comparing the live counter would let a later request change which fetch is held.
            for (const int number = g_fetches; number == g_heldFetch && !g_released;)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            const int delay = g_slow ? 100 : g_delayMs;
            if (delay > 0)
                co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
            // With no bills set the request fails with -1 and no data, so what the page shows
            // comes from the local database.
            if (!g_serverBills)
                co_return APIResult<MonthBillList>(std::nullopt, -1);
            QList<BillPtr> bills;
            // Copies the bills into fresh shared pointers, so the page cannot change the case's
            // own list.
            for (const Bill &b : *g_serverBills)
                if (QDateTime::fromSecsSinceEpoch(b.time.value_or(0)).date().month() == req.month)
                    bills << std::make_shared<Bill>(b);
            co_return APIResult<MonthBillList>(MonthBillList(req.year, req.month, bills), 200);
        });
    }
    // Runs after failed cases as well, so hooks and animation settings do not leak into the next
    // one.
    void cleanup()
    {
        // Also fine for cases that open no window: deleting nullptr does nothing.
        delete window;
        window = nullptr;
        month_list_api::setFetcherForTest({});
        // The function may capture the page of the case that just ended.
        g_whileAsked = {};
        // The opener set in chosenTimeAndTheAddButton holds a reference to a local list, which is
        // gone by now.
        home_hooks::setBillEditorOpener({});
        kit_anim::setEnabledForTest(false);
    }

    void perDayTotalsAndDayList()
    {
        CalendarHubPage *page = open(2024, 5);
        // Cell texts drop the decimals of whole amounts and keep two otherwise, hence -130.50 here
        // and +12000 on the 19th.
        QCOMPARE(page->cellTexts(QDate(2024, 5, 20)), QStringList{"-130.50"});
        QCOMPARE(page->cellTexts(QDate(2024, 5, 19)), QStringList{"+12000"});
        QCOMPARE(page->cellTexts(QDate(2024, 5, 14)), (QStringList{"+5.60"}));
        // A day without bills has no text, rather than a zero.
        QVERIFY(page->cellTexts(QDate(2024, 5, 21)).isEmpty());
        // Opened on the home month with today's day chosen.
        QCOMPARE(page->chosenDate().date(), QDate(2024, 5, 20));
        QCOMPARE(ids(page->dayBills()), (QStringList{"1001", "1002"}));
        QVERIFY(page->dayBills().last()->lastInGroup);

        page->clickDay(QDate(2024, 5, 19));
        QCOMPARE(ids(page->dayBills()), (QStringList{"1004", "1003"}));
        // The month's values stay.
        QCOMPARE(page->cellTexts(QDate(2024, 5, 20)), QStringList{"-130.50"});
        // A stale stamp asked the server once a day at most.
        QCOMPARE(g_fetches, 1);
    }

    void monthChangeEmptiesAtOnce()
    {
        CalendarHubPage *page = open(2024, 5);
        // The next two checks do not wait: the new date and the empty day list must be there when
        // changeMonth returns, before April has loaded.
        page->changeMonth(2024, 4);
        QCOMPARE(page->chosenDate().date(), QDate(2024, 4, 1));
        QVERIFY(page->dayBills().isEmpty());
        QTRY_COMPARE(page->dayList().statSet.totalSpend(), 0.0);
        page->locateToday();
        // Going back loads May again, so its bills are waited for.
        QTRY_COMPARE(page->chosenDate().date(), QDate(2024, 5, 20));
        QTRY_VERIFY(!page->dayBills().isEmpty());
    }

    void monthWithoutBills()
    {
        CalendarHubPage *page = open(2024, 4);
        // A page opened on another month takes over today's day number, at midnight. changeMonth
        // differs and chooses the 1st.
        QCOMPARE(page->chosenDate(), QDateTime(QDate(2024, 4, 20), QTime(0, 0)));
        QTRY_COMPARE(g_fetches, 1); // no stamp yet: the server is asked
        QVERIFY(page->dayBills().isEmpty());
        QCOMPARE(page->dayList().statSet.totalIncome(), 0.0);
        QVERIFY(page->cellTexts(QDate(2024, 4, 20)).isEmpty());
        // The calendar and the summary: no day header, no bill rows and no spacer.
        QCOMPARE(page->listView()->model()->size(), 2);
    }

    void bookMonthsStartingOnTheTenthStillShowTheCalendarMonth()
    {
        // A book month from the 10th would run from 10 May to 9 June; the page must go by calendar
        // months all the same.
        home_hooks::setCurrentBookSource([] {
            Book b(-1);
            b.config = BookConfig(QStringLiteral("m10"));
            return std::optional<Book>(b);
        });
        // Both bills lie where the two ways of counting differ. By book months the 9 of 3 May
        // would fall into April's and the 11 of 5 June into May's.
        BillDao().saveAll({homefix::bill(3001, 0, 9, homefix::at(2024, 5, 3)),
                           homefix::bill(3002, 0, 11, homefix::at(2024, 6, 5))});
        CalendarHubPage *page = open(2024, 5);
        QCOMPARE(page->cellTexts(QDate(2024, 5, 3)), QStringList{"-9"});
        QCOMPARE(page->cellTexts(QDate(2024, 5, 20)), QStringList{"-130.50"});
        QCOMPARE(page->dayList().statSet.totalSpend(), 281.8);
        page->stepMonth(1);
        // June is loaded after the step, so the cell is waited for; its total is then the 11
        // alone.
        QTRY_COMPARE(page->cellTexts(QDate(2024, 6, 5)), QStringList{"-11"});
        QCOMPARE(page->dayList().statSet.totalSpend(), 11.0);
    }

    void shorterMonthClampsTheDay()
    {
        // The clock source gives milliseconds, while homefix::at gives seconds.
        kclock::setSource([] { return homefix::at(2024, 5, 31, 9) * 1000; });
        CalendarHubPage *page = open(2024, 2);
        // Day 31 does not exist in February; 2024 is a leap year, so the day becomes the 29th.
        QCOMPARE(page->chosenDate().date(), QDate(2024, 2, 29));
    }

    void failedForcedLoadStopsTheSpinner()
    {
        CalendarHubPage *page = open(2024, 5);
        // Set after open, so only the forced load is slowed. The 100 ms make the running spinner
        // observable before the failure arrives.
        g_slow = true;
        page->refresh(true);
        QVERIFY(page->isRefreshing());
        QTRY_VERIFY(!page->isRefreshing());
        g_slow = false;
    }

    void notReadyShowsOnlyTheTitle()
    {
        // Built by hand because open waits until the page is ready, and this case needs the moment
        // before that.
        window = new HomeWindow;
        window->resize(400, 800);
        window->show();
        auto *page = new CalendarHubPage(2024, 5);
        window->pushPage(page);
        QVERIFY(!page->isReady());
        QVERIFY(!page->listView()->isVisible());
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("addBill"))->isVisible());
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("calendarRefresh"))->isVisible());
        // Events before the presenter exists load nothing.
        EventBus::instance().sendEvent(QStringLiteral("bill.add"));
        // A load started by the event would have been counted by the fake server.
        QCOMPARE(g_fetches, 0);
        QTRY_VERIFY(page->isReady());
        QVERIFY(page->listView()->isVisible());
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("addBill"))->isVisible());
        QTRY_COMPARE(page->cellTexts(QDate(2024, 5, 20)), QStringList{"-130.50"});
    }

    void dragOverTheGrid_data()
    {
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<int>("month");
        // The sign of the horizontal move decides: pulling the grid to the left brings in the next
        // month, as turning a page does.
        QTest::newRow("to the left: next month") << QPoint(-120, 6) << 6;
        QTest::newRow("to the right: previous month") << QPoint(120, -6) << 4;
        QTest::newRow("too short: stays") << QPoint(-30, 0) << 5;
        // Further sideways than the short drag, yet three times as far down, so it does not count
        // as a month change.
        QTest::newRow("mainly down: stays") << QPoint(-40, 120) << 5;
    }
    void dragOverTheGrid()
    {
        QFETCH(QPoint, move);
        QFETCH(int, month);
        CalendarHubPage *page = open(2024, 5);
        // Starting on a day: a drag never counts as a click on it.
        const QPoint from = page->dayCellRect(QDate(2024, 5, 15)).center();
        drag(canvas(page), from, from + move);
        QCOMPARE(shownMonth(page), month);
        // Either way the 15th, where the drag began, must not be chosen: an unchanged month keeps
        // the 20th and a new one starts on its 1st.
        if (month == 5)
            QCOMPARE(page->chosenDate().date(), QDate(2024, 5, 20));
        else
            QCOMPARE(page->chosenDate().date().day(), 1);
    }

    void dragFollowsThePointer_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("offset");
        QTest::newRow("inside the grid's years") << 2024 << -120 << -120;
        // January 2012 is the grid's first month, so there is nothing to bring in: the grid
        // follows by a quarter of the way, 120 / 4 = 30.
        QTest::newRow("at the first month it gives a little") << 2012 << 120 << 30;
    }
    void dragFollowsThePointer()
    {
        QFETCH(int, year);
        QFETCH(int, dx);
        QFETCH(int, offset);
        // Needed for the slide after the release; with animations off isSliding would have nothing
        // to report.
        kit_anim::setEnabledForTest(true);
        CalendarHubPage *page = open(year, 1);
        const QPoint from = page->dayCellRect(QDate(year, 1, 15)).center();
        sendMouse(canvas(page), QEvent::MouseButtonPress, from, Qt::LeftButton);
        // Stops short of the release, so that the offset can be read while the button is still
        // down.
        for (int i = 1; i <= 4; ++i)
            sendMouse(canvas(page), QEvent::MouseMove, from + QPoint(dx * i / 4, 0), Qt::LeftButton);
        QCOMPARE(page->dragOffset(), offset);
        QVERIFY(!page->grab().isNull()); // the month beside is drawn as it comes in
        sendMouse(canvas(page), QEvent::MouseButtonRelease, from + QPoint(dx, 0), Qt::NoButton);
        // The drag offset ends with the release in both rows; what is left of the movement belongs
        // to the slide.
        QCOMPARE(page->dragOffset(), 0);
        const bool moved = year == 2024;
        QCOMPARE(page->isSliding(), moved); // the slide goes on from where the drag let go
        // In 2024 the drag leads from January to February; in 2012 it springs back to January.
        QCOMPARE(shownMonth(page), moved ? 2 : 1);
        QTRY_VERIFY(!page->isSliding());
    }

    void clicksOnDaysArrowsAndNeighbourDays()
    {
        CalendarHubPage *page = open(2024, 5);
        click(canvas(page), page->dayCellRect(QDate(2024, 5, 19)).center());
        QCOMPARE(page->chosenDate().date(), QDate(2024, 5, 19));
        QCOMPARE(ids(page->dayBills()), (QStringList{"1004", "1003"}));
        // A move with no button held is plain hovering, which sets the cursor but starts no drag.
        sendMouse(canvas(page), QEvent::MouseMove, page->arrowRect(1).center(), Qt::NoButton);
        QCOMPARE(canvas(page)->cursor().shape(), Qt::PointingHandCursor);
        // 30 px under the grid is outside the calendar, so the hand must give way to the arrow
        // again.
        sendMouse(canvas(page), QEvent::MouseMove, page->calendarRect().bottomLeft() + QPoint(8, 30), Qt::NoButton);
        QCOMPARE(canvas(page)->cursor().shape(), Qt::ArrowCursor);
        // arrowRect takes the direction: 1 is the next month, -1 the previous one.
        click(canvas(page), page->arrowRect(1).center());
        QCOMPARE(page->chosenDate().date(), QDate(2024, 6, 1));
        QVERIFY(page->dayBills().isEmpty());
        // June's grid starts with the last days of May: a click there goes back with that day chosen.
        click(canvas(page), page->dayCellRect(QDate(2024, 5, 31)).center());
        QCOMPARE(page->chosenDate().date(), QDate(2024, 5, 31));
        // The click on 31 May changed the month, so May's bills are loaded anew.
        QTRY_VERIFY(!page->dayList().billList.isEmpty());
        click(canvas(page), page->arrowRect(-1).center());
        QCOMPARE(page->chosenDate().date(), QDate(2024, 4, 1));
    }

    void sidewaysScroll()
    {
        CalendarHubPage *page = open(2024, 5);
        const QPoint over = page->dayCellRect(QDate(2024, 5, 15)).center();
        // A touchpad gesture: many small steps switch one month only.
        wheel(canvas(page), over, QPoint(0, 0), Qt::ScrollBegin);
        // Twelve steps of -20 add up to -240, two full wheel notches, and still move one month
        // because they belong to one gesture.
        for (int i = 0; i < 12; ++i)
            QVERIFY(wheel(canvas(page), over, QPoint(-20, 2), Qt::ScrollUpdate));
        QCOMPARE(shownMonth(page), 6);
        // Momentum after the fingers have left still belongs to the gesture that already switched.
        for (int i = 0; i < 6; ++i)
            wheel(canvas(page), over, QPoint(-20, 0), Qt::ScrollMomentum);
        QCOMPARE(shownMonth(page), 6);
        wheel(canvas(page), over, QPoint(0, 0), Qt::ScrollEnd);
        // The next gesture, the other way.
        wheel(canvas(page), over, QPoint(0, 0), Qt::ScrollBegin);
        // 4 x 20 = 80 is less than one notch of 120 and already enough to switch.
        for (int i = 0; i < 4; ++i)
            wheel(canvas(page), over, QPoint(20, 0), Qt::ScrollUpdate);
        wheel(canvas(page), over, QPoint(0, 0), Qt::ScrollEnd);
        QCOMPARE(shownMonth(page), 5);
        // A tilt wheel without phases: notches in quick succession are one gesture.
        wheel(canvas(page), over, QPoint(-120, 0), Qt::NoScrollPhase);
        // Comes while the quiet timer still runs, so it joins the first notch and June stays.
        wheel(canvas(page), over, QPoint(-120, 0), Qt::NoScrollPhase);
        QCOMPARE(shownMonth(page), 6);
        // The gesture ends once the wheel is quiet.
        auto *quiet = page->findChild<QTimer *>(QStringLiteral("calendarWheelQuiet"));
        // Without phases nothing marks the end of a gesture; this timer does, and must be running
        // after a notch.
        QVERIFY(quiet && quiet->isActive());
        QTRY_VERIFY(!quiet->isActive());
        wheel(canvas(page), over, QPoint(-120, 0), Qt::NoScrollPhase);
        QCOMPARE(shownMonth(page), 7);
        // Lets the gesture end, so the scrolls below are judged on their own and not as its tail.
        QTRY_VERIFY(!quiet->isActive());
        // A sideways scroll below the grid and an up-and-down one over it are left to the list (the
        // canvas ignores them, so the scroll area takes them).
        const QPoint below(over.x(), page->calendarRect().bottom() + 30);
        // The false return shows that the event was not accepted, so the list can use it.
        QVERIFY(!wheel(canvas(page), below, QPoint(-120, 0), Qt::NoScrollPhase));
        QVERIFY(!wheel(canvas(page), over, QPoint(0, -120), Qt::NoScrollPhase));
        QCOMPARE(shownMonth(page), 7);
    }

    void monthKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("month");
        QTest::newRow("Left") << int(Qt::Key_Left) << 0 << 4;
        QTest::newRow("Right") << int(Qt::Key_Right) << 0 << 6;
        QTest::newRow("PageUp") << int(Qt::Key_PageUp) << 0 << 4;
        QTest::newRow("PageDown") << int(Qt::Key_PageDown) << 0 << 6;
        // The modifiers count: with Ctrl the same key leaves the month alone.
        QTest::newRow("Ctrl+Right is not a month key") << int(Qt::Key_Right) << int(Qt::ControlModifier) << 5;
        QTest::newRow("Up is not a month key") << int(Qt::Key_Up) << 0 << 5;
    }
    void monthKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, month);
        CalendarHubPage *page = open(2024, 5);
        // Sent to the list view, which handles the month keys, and not to the canvas.
        QTest::keyClick(page->listView(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(shownMonth(page), month);
    }

    void clickingTheGridGivesTheKeysToIt()
    {
        CalendarHubPage *page = open(2024, 5);
        // Keyboard focus is given only in an active window, so hasFocus could not be tested before
        // this.
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto *locate = page->findChild<QWidget *>(QStringLiteral("locateToday"));
        // Leaves today first: with today chosen the locate button is disabled and could not take
        // the focus.
        page->clickDay(QDate(2024, 5, 2));
        locate->setFocus();
        QTRY_VERIFY(locate->hasFocus());
        QTest::mouseClick(canvas(page), Qt::LeftButton, {}, page->dayCellRect(QDate(2024, 5, 9)).center());
        QCOMPARE(page->chosenDate().date(), QDate(2024, 5, 9));
        QTRY_VERIFY(page->listView()->hasFocus());
        // Sent to whatever widget has the focus now, so the key reaches the grid only if the click
        // really moved the focus there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(shownMonth(page), 6);
    }

    void monthStepsStopAtTheGridEnds_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("delta");
        QTest::addColumn<bool>("moves");
        // The rows pin the range from January 2012 to January 2036, both included, from either
        // side.
        QTest::newRow("a month after the first") << 2012 << 2 << -1 << true;
        QTest::newRow("the first month") << 2012 << 1 << -1 << false;
        QTest::newRow("forward from the first") << 2012 << 1 << 1 << true;
        QTest::newRow("the last month") << 2036 << 1 << 1 << false;
        QTest::newRow("back from the last") << 2036 << 1 << -1 << true;
    }
    void monthStepsStopAtTheGridEnds()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, delta);
        QFETCH(bool, moves);
        CalendarHubPage *page = open(year, month);
        // stepMonth reports whether it moved; at an end it returns false and leaves the date
        // alone.
        QCOMPARE(page->stepMonth(delta), moves);
        // Starting from the 1st lets addMonths cross a year without clamping: back from January
        // 2036 gives December 2035.
        const QDate expected = QDate(year, month, 1).addMonths(moves ? delta : 0);
        QCOMPARE(page->chosenDate().date().year(), expected.year());
        QCOMPARE(shownMonth(page), expected.month());
    }

    void slideAnimation()
    {
        kit_anim::setEnabledForTest(true);
        CalendarHubPage *page = open(2024, 5);
        QVERIFY(page->stepMonth(1));
        QVERIFY(page->isSliding());
        QCOMPARE(shownMonth(page), 6); // the state changes at once; only the picture moves
        QVERIFY(!page->grab().isNull());
        QTRY_VERIFY(!page->isSliding());
        // Keys held down restart the slide from where it is.
        page->stepMonth(1);
        // The second step arrives while the first slide runs. Neither is lost: June plus two is
        // August.
        page->stepMonth(1);
        QCOMPARE(shownMonth(page), 8);
        QTRY_VERIFY(!page->isSliding());
    }

    void slideGuide()
    {
        CalendarHubPage *page = open(2024, 5);
        // init cleared the stored flag, so this is the first showing.
        QVERIFY(page->isGuideShown());
        // Shown over the grid, it lets clicks through to the days.
        click(canvas(page), page->dayCellRect(QDate(2024, 5, 5)).center());
        QCOMPARE(page->chosenDate().date(), QDate(2024, 5, 5));
        QVERIFY(!page->isGuideShown());
        // The second page needs a window of its own, and open would lose the pointer to this one.
        delete window;
        window = nullptr;
        // Dismissing the guide was stored, so a new page leaves it out.
        QVERIFY(!open(2024, 5)->isGuideShown());
        KV::saveSysBool(QStringLiteral("calendar_slide_guide"), false);
        delete window;
        window = nullptr;
        page = open(2024, 5);
        // Changing the month dismisses the guide just as a click does.
        page->stepMonth(1);
        QVERIFY(!page->isGuideShown());
    }

    void locateAction()
    {
        CalendarHubPage *page = open(2024, 5);
        // Today is chosen on opening, so there is nothing to go back to.
        QVERIFY(!page->isLocateShown());
        page->clickDay(QDate(2024, 5, 19));
        QVERIFY(page->isLocateShown());
        page->locateToday();
        QVERIFY(!page->isLocateShown());
        QCOMPARE(ids(page->dayBills()), (QStringList{"1001", "1002"}));
        // From another month the grid moves back and the month loads with today's bills.
        page->changeMonth(2023, 11);
        QVERIFY(page->isLocateShown());
        // November 2023 has no seeded bills, so the day list stays empty.
        QTRY_VERIFY(page->dayBills().isEmpty());
        auto *locate = page->findChild<QAbstractButton *>(QStringLiteral("locateToday"));
        QVERIFY(locate->isEnabled());
        // Goes through the button this time; the call further up used locateToday directly.
        locate->click();
        QCOMPARE(page->chosenDate().date(), QDate(2024, 5, 20));
        QTRY_COMPARE(ids(page->dayBills()), (QStringList{"1001", "1002"}));
        QCOMPARE(page->cellTexts(QDate(2024, 5, 19)), QStringList{"+12000"});
        QVERIFY(!locate->isEnabled());
    }

    void chosenTimeAndTheAddButton()
    {
        // Collects the time handed to the editor at each click, so the cases below look at the
        // last entry.
        QList<QDateTime> opened;
        home_hooks::setBillEditorOpener([&opened](QWidget *, const home_hooks::EditorArgs &a) {
            QCOMPARE(a.initType, 0);
            // A missing time becomes an invalid QDateTime, which fails the comparison instead of
            // passing unnoticed.
            opened << a.billTime.value_or(QDateTime());
        });
        CalendarHubPage *page = open(2024, 4);
        auto *add = page->findChild<QAbstractButton *>(QStringLiteral("addBill"));
        add->click();
        // No day has been clicked yet, so the time is midnight.
        QCOMPARE(opened.last(), QDateTime(QDate(2024, 4, 20), QTime(0, 0)));
        page->clickDay(QDate(2024, 4, 3));
        add->click();
        // Clicking a day sets noon.
        QCOMPARE(opened.last(), QDateTime(QDate(2024, 4, 3), QTime(12, 0)));
        page->stepMonth(1);
        // Stepping keeps the time of day and moves to the 1st, so noon carries over from April.
        QCOMPARE(page->chosenDate(), QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
        page->chooseMonth(2024, 3);
        add->click();
        // The chooser, unlike a step, sets the time back to midnight.
        QCOMPARE(opened.last(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
        // Choosing the shown month again changes nothing.
        page->clickDay(QDate(2024, 3, 9));
        page->chooseMonth(2024, 3);
        QCOMPARE(page->chosenDate().date(), QDate(2024, 3, 9));
        // The button stays in the bottom right corner when the window grows.
        window->resize(900, 700);
        // QRect::right is x + width - 1, so 25 here means a margin of 24 px; the same goes for the
        // bottom.
        QTRY_COMPARE(add->geometry().right(), page->width() - 25);
        QCOMPARE(add->geometry().bottom(), page->height() - 25);
    }

    void spinnerRunsUntilTheLastLoadEnds()
    {
        CalendarHubPage *page = open(2024, 5);
        QTRY_VERIFY(!page->isRefreshing());
        // The second load is held at the server after the first one ended.
        const int answered = g_answered;
        // Names the second of the two refreshes below: after one fetch so far, the third is held.
        g_heldFetch = g_fetches + 2;
        g_released = false;
        page->refresh(true);
        page->refresh(true);
        // The first load has ended and the second has reached the server. Only in this state does
        // the spinner check show that one finished load does not stop it.
        QTRY_COMPARE(g_answered, answered + 1);
        QTRY_COMPARE(g_fetches, g_heldFetch);
        QVERIFY(page->isRefreshing());
        g_released = true;
        QTRY_VERIFY(!page->isRefreshing());
        QCOMPARE(g_answered, answered + 2);
    }

    void serverMonthKeepsBillsWaitingForSync()
    {
        // The server knows lunch at 40 now, and nothing of the taxi ride not yet synchronised.
        Bill lunch = homefix::bill(1001, 0, 40, homefix::at(2024, 5, 20, 11, 30));
        // The answer lacks the taxi ride 1002 and the bills of the 19th, which tells waiting rows
        // from synchronised ones.
        g_serverBills = QList<Bill>{lunch};
        // Opens on April, so that May is first loaded by the change below.
        CalendarHubPage *page = open(2024, 4);
        page->changeMonth(2024, 5);
        // The new lunch of 40 plus the waiting taxi ride of 98 make 138. The seeded day was
        // 130.50, with lunch at 32.50.
        QTRY_COMPARE(page->cellTexts(QDate(2024, 5, 20)), QStringList{"-138"});
        page->clickDay(QDate(2024, 5, 20));
        QCOMPARE(ids(page->dayBills()), (QStringList{"1001", "1002"}));
        QCOMPARE(page->dayList().statSet.totalSpend(), 138.0);
        QVERIFY(page->cellTexts(QDate(2024, 5, 19)).isEmpty()); // synchronised rows follow the server
        // The answer renews the stamp: the next ordinary load stays local.
        QVERIFY(!functions::isExpired(
            CalendarHubPresenterImpl::_getRefreshTimeKey(home_hooks::currentBookId(), 2024, 5), 86400000));
    }

    // A sync pass that ends while the month is asked for (the taxi ride is taken and marked
    // synchronised) cannot let the older answer, which lacks the ride, remove it.
    void syncEndingDuringTheRequestKeepsTheBill()
    {
        CalendarHubPage *page = open(2024, 5);
        QTRY_VERIFY(!page->isRefreshing());
        g_serverBills = QList<Bill>{homefix::bill(1001, 0, 40, homefix::at(2024, 5, 20, 11, 30))};
        // Keeps the answer back long enough for the pass below to start while the request is under
        // way.
        g_delayMs = 200;
        const int before = g_fetches;
        page->refresh(true);
        // Waits until the server has the request, so its answer already lacks whatever the pass
        // changes.
        QTRY_COMPARE(g_fetches, before + 1);
        bool synced = false;
        // The coroutine reads its capture through the lambda object, so both pass and synced must
        // live until it ends; the wait on synced sees to that.
        auto pass = [&synced]() -> QCoro::Task<> {
            DataSyncer &syncer = DataSyncer::instance();
            // Kept in a local, so the slot stays taken until the coroutine ends.
            const SyncPass slot = co_await syncer.acquirePass();
            const SyncSet<Bill> sent = co_await syncer.loadUnSyncData(home_hooks::userId());
            SyncDataSet result;
            // Reports the taxi ride as accepted, which turns it from a waiting bill into a
            // synchronised one.
            result.newIds = QList<qint64>{1002};
            syncer.applySyncResult(result, sent);
            synced = true;
        };
        async::startDetached(pass(), "test sync pass");
        QTRY_VERIFY(synced);
        QTRY_VERIFY(!page->isRefreshing());
        const std::optional<Bill> taxi = BillDao().findById(1002);
        QVERIFY(taxi.has_value());
        // Status 1 proves that the pass did mark the ride, so it was not kept merely for still
        // waiting.
        QCOMPARE(taxi->status.value_or(0), qint64(1));
    }

    // The month waits for the slot while a sync pass holds it; meanwhile another user logs in or
    // the book changes. Once the slot is free the month of the old session or book is not asked.
    void sessionOrBookChangedWhileWaitingForTheSlot_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("another user") << true;
        QTest::newRow("another book") << false;
    }
    void sessionOrBookChangedWhileWaitingForTheSlot()
    {
        QFETCH(bool, otherUser);
        CalendarHubPage *page = open(2024, 5);
        QTRY_VERIFY(!page->isRefreshing());
        g_serverBills = QList<Bill>{homefix::bill(1001, 0, 40, homefix::at(2024, 5, 20, 11, 30))};
        // Owns the slot for as long as it has a value; resetting it below sets the slot free.
        std::optional<SyncPass> held;
        auto take = [&held]() -> QCoro::Task<> { held = co_await DataSyncer::instance().acquirePass(); };
        // Blocks until the slot is taken, so the refresh below is certain to find it occupied.
        QCoro::waitFor(take());
        const int before = g_fetches;
        page->refresh(true);
        // Gives the load time to arrive at the slot; the spinner then shows that it is waiting and
        // has not given up.
        QTest::qWait(50);
        QVERIFY(page->isRefreshing());
        if (otherUser) {
            session_hooks::setUserIdSource([] { return std::optional<QString>(QStringLiteral("u2")); });
        } else {
            // The book id and the book come from separate sources, so both are switched to stay in
            // step.
            session_hooks::setCurrentBookIdSource([] { return std::optional<qint64>(4242); });
            home_hooks::setCurrentBookSource([] { return std::optional<Book>(Book(4242)); });
        }
        held.reset();
        QTRY_VERIFY(!page->isRefreshing());
        // The load ended without asking: the change was noticed after the wait and before the
        // request.
        QCOMPARE(g_fetches, before);
        // The load that gave up must not keep the slot, or later passes would wait for it.
        QVERIFY(!DataSyncer::instance().isRunning());
    }

    // Another user logs in while the month is being asked for: the default book has the same id
    // in every session, so the answer would replace the new user's bills of the month. It is
    // neither stored nor stamped.
    void answerForASessionLeftIsDropped()
    {
        CalendarHubPage *page = open(2024, 5);
        QTRY_VERIFY(!page->isRefreshing());
        Bill theirs = homefix::bill(2001, 0, 12, homefix::at(2024, 5, 18, 9, 0));
        // Belongs to the user who logs in during the request, in the same month the answer covers.
        theirs.userid = QStringLiteral("u2");
        BillDao().saveAll(QList<Bill>{theirs});
        g_serverBills = QList<Bill>{homefix::bill(3001, 0, 40, homefix::at(2024, 5, 20, 11, 30))};
        // Runs inside the fetch, so the request was made for the first user and its answer arrives
        // under u2.
        g_whileAsked = [] {
            session_hooks::setUserIdSource([] { return std::optional<QString>(QStringLiteral("u2")); });
        };
        const int before = g_fetches;
        page->refresh(true);
        QTRY_COMPARE(g_fetches, before + 1);
        QTRY_VERIFY(!page->isRefreshing());
        // The other user's bill survives and the answer's bill 3001 is absent, so the month was
        // neither replaced nor added to.
        QVERIFY(BillDao().findById(qint64(2001)));
        QVERIFY(!BillDao().findById(qint64(3001)));
        // -1 is the default book's id. A fresh stamp here would keep the new user's month from
        // being asked for.
        QVERIFY(functions::isExpired(CalendarHubPresenterImpl::_getRefreshTimeKey(-1, 2024, 5), 86400000));
    }

    // Pulling the list down at its top asks the server for the month, with the spinner.
    void pullAsksTheServer()
    {
        CalendarHubPage *page = open(2024, 5);
        QTRY_VERIFY(!page->isRefreshing());
        g_serverBills = QList<Bill>{homefix::bill(1001, 0, 40, homefix::at(2024, 5, 20, 11, 30))};
        // Leaves time to see the indicator running before the answer ends it.
        g_delayMs = 100;
        const int before = g_fetches;
        QWidget *viewport = page->listView()->viewport();
        // Three notches upwards with the list at its top, 360 in all, sent to the viewport and not
        // the canvas.
        for (int i = 0; i < 3; ++i)
            wheel(viewport, QPoint(viewport->width() / 2, 20), QPoint(0, 120), Qt::NoScrollPhase);
        QVERIFY(page->refreshIndicator()->isRefreshing());
        QTRY_COMPARE(g_fetches, before + 1);
        QTRY_VERIFY(!page->refreshIndicator()->isRefreshing());
        QCOMPARE(page->cellTexts(QDate(2024, 5, 20)), QStringList{"-138"});
        // The three notches made one pull, so there is a single request.
        QCOMPARE(g_fetches, before + 1);
    }

    // A day clicked while the month is being asked for stays the day whose bills are listed when
    // the answer comes.
    void answerKeepsTheDayChosenMeanwhile()
    {
        CalendarHubPage *page = open(2024, 5);
        QTRY_VERIFY(!page->isRefreshing());
        QCOMPARE(page->chosenDate().date(), QDate(2024, 5, 20));
        // Answers with the very bills that are stored, so the totals stay the same and only the
        // chosen day could change.
        g_serverBills = homefix::seedMonth();
        // Clicks the 19th from inside the fetch, which puts the choice between the request and its
        // answer.
        g_whileAsked = [this, page] { click(canvas(page), page->dayCellRect(QDate(2024, 5, 19)).center()); };
        g_delayMs = 100;
        const int before = g_fetches;
        page->refresh(true);
        QTRY_COMPARE(g_fetches, before + 1);
        // Checked during the 100 ms delay, and again below once the answer has been taken in.
        QCOMPARE(page->chosenDate().date(), QDate(2024, 5, 19));
        QCOMPARE(ids(page->dayBills()), (QStringList{"1004", "1003"}));
        QTRY_VERIFY(!page->isRefreshing());
        QCOMPARE(page->chosenDate().date(), QDate(2024, 5, 19));
        QCOMPARE(ids(page->dayBills()), (QStringList{"1004", "1003"}));
        QVERIFY(page->dayBills().last()->lastInGroup);
        // The list under the calendar is the 19th's, headed by its date.
        BillListModel *m = page->listView()->model();
        QStringList listed;
        // Reads the model itself, because dayBills could be right while the rows still show the
        // 20th. Headers and other kinds of row are skipped.
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->index(i).data(BillListModel::KindRole).toInt() == BillListRow::BillRow)
                listed << m->index(i).data(BillListModel::BillIdRole).toString();
        QCOMPARE(listed, (QStringList{"1004", "1003"}));
        QCOMPARE(page->cellTexts(QDate(2024, 5, 20)), QStringList{"-130.50"});
    }

    void answersForAMonthLeftAreDropped()
    {
        g_serverBills = QList<Bill>{homefix::bill(1001, 0, 40, homefix::at(2024, 5, 20, 11, 30))};
        // Long enough for the page to leave May while its request is still open.
        g_delayMs = 150;
        CalendarHubPage *page = open(2024, 5);
        page->changeMonth(2024, 4);
        // Outlasts both answers, even one after the other: 2 x 150 = 300 ms.
        QTest::qWait(400);
        QCOMPARE(shownMonth(page), 4);
        // The server's bill lies in May, so anything listed here would have come from the dropped
        // answer.
        QVERIFY(page->dayList().billList.isEmpty());
        QVERIFY(page->cellTexts(QDate(2024, 4, 20)).isEmpty());
    }

    void billEventsReloadTheMonth()
    {
        CalendarHubPage *page = open(2024, 5);
        // Stored before the event is sent: the event carries no bill, so the page has to find it
        // in the database.
        BillDao().saveAll({homefix::bill(2001, 0, 7, homefix::at(2024, 5, 21, 8))});
        EventBus::instance().sendEvent(QStringLiteral("bill.add"));
        QTRY_COMPARE(page->cellTexts(QDate(2024, 5, 21)), QStringList{"-7"});
    }

    void dashboardGrid_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("blanks");
        // Weeks start on Monday, so the blanks equal the days since Monday: 1 April 2024 is a
        // Monday (0), 1 September a Sunday (6) and 1 February a Thursday (3).
        QTest::newRow("starts on Monday") << 2024 << 4 << 0;
        QTest::newRow("starts on Sunday") << 2024 << 9 << 6;
        QTest::newRow("leap February") << 2024 << 2 << 3;
    }
    void dashboardGrid()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, blanks);
        QCOMPARE(CalendarDataDashBoard::leadingBlanks(year, month), blanks);
    }

    void dashboardRatio_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("ratio");
        // The ratio grows with the width, from 0.7 at 900 to 1.35 at 1600.
        QTest::newRow("900") << 900 << 0.7;
        QTest::newRow("940") << 940 << 0.75;
        QTest::newRow("1000") << 1000 << 0.85;
        QTest::newRow("1200") << 1200 << 1.0;
        QTest::newRow("1400") << 1400 << 1.1;
        QTest::newRow("1600") << 1600 << 1.35;
    }
    void dashboardRatio()
    {
        QFETCH(int, width);
        QFETCH(double, ratio);
        QCOMPARE(CalendarDataDashBoard::cellRatio(width), ratio);
    }

    // A book month from the 15th holds 15 May to 14 June: June's days have no cell in the May
    // grid, and their money is not put on May's days of the same number.
    void dashboardDaysStayInTheirCalendarMonth()
    {
        // Builds a bill at noon, well away from midnight, so it falls clearly on the day given.
        auto bill = [](qint64 id, QDate day, double money) {
            Json j;
            j["id"] = id;
            j["type"] = 0;
            j["money"] = money;
            j["status"] = 1;
            j["time"] = QDateTime(day, QTime(12, 0)).toSecsSinceEpoch();
            return std::make_shared<Bill>(*Bill::fromJson(j));
        };
        const MonthBillList list(2024, 5, {bill(2, QDate(2024, 6, 10), 44), bill(1, QDate(2024, 5, 20), 33)});
        // The keys are days of the month, which is why 10 June could be mistaken for 10 May if the
        // month were not compared.
        const QHash<int, AbsBillGroup *> days = CalendarDataDashBoard::dayGroups(list, 2024, 5);
        QCOMPARE(days.size(), 1);
        QVERIFY(days.contains(20));
        QCOMPARE(days.value(20)->getTotalSpend(), 33.0);
        QVERIFY(!days.contains(10));
        // The same list asked for June gives just the 10th, so the bill is left out of May's grid
        // and not lost.
        QCOMPARE(CalendarDataDashBoard::dayGroups(list, 2024, 6).keys(), QList<int>{10});
    }

    void dashboardSelectionAndMonths()
    {
        HomePageData data;
        // Set before the dashboard is built, which takes its month and first selection from this
        // provider.
        home_page::homeTimeProvider()->setMonthFilter(2025, 1);
        CalendarDataDashBoard dash(&data);
        QCOMPARE(dash.selectedDay(), 1); // not today's month
        QSignalSpy clicks(&dash, &CalendarDataDashBoard::dayClicked);
        dash.clickDay(31);
        QCOMPARE(dash.selectedDay(), 31);
        dash.clickDay(31);
        // A second click on the chosen day clears the selection, and -1 stands for none.
        QCOMPARE(dash.selectedDay(), -1);
        QCOMPARE(clicks.size(), 2); // the second click still scrolls to the day
        dash.clickDay(31);
        // The previous-month rule of January, and the selection carried into February.
        home_page::homeTimeProvider()->setMonthFilter(2025, 2);
        MainBillListForPC list(&data, {});
        list.dashboard()->clickDay(31);
        // The 31st is brought down to the last day of February 2025, the 28th.
        QCOMPARE(list.getSelectedDate().value_or(0), 28);
        // The flag selects the sign, true for minus. Whole amounts lose their decimals, as in the
        // page's cells.
        QCOMPARE(CalendarDataDashBoard::valueText(12, true), QStringLiteral("-12"));
        QCOMPARE(CalendarDataDashBoard::valueText(12.5, false), QStringLiteral("+12.50"));
    }
};

KELORA_WIDGET_TEST_MAIN(TestCalendar)
#include "tst_calendar.moc"
