// The calendar page (per-day totals, the chosen day's bills, month changes, the refresh spinner)
// and the desktop calendar dashboard (grid, ratios, selection carried into shorter months).
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "core/Clock.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/calendarhub/CalendarHubPage.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/home_page/HomeState.h"
#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"

#include <QCoroTimer>

namespace {
int g_fetches = 0;
bool g_slow = false;
QStringList ids(const QList<BillPtr> &bills)
{
    QStringList out;
    for (const BillPtr &b : bills)
        out << QString::number(b->id.value_or(0));
    return out;
}
} // namespace

class TestCalendar : public QObject {
    Q_OBJECT
    HomeWindow *window = nullptr;

    CalendarHubPage *open(int year, int month)
    {
        window = new HomeWindow;
        window->setMinimumSize(0, 0);
        window->resize(400, 800);
        window->show();
        auto *page = new CalendarHubPage(year, month);
        window->pushPage(page);
        [[maybe_unused]] const bool ready = QTest::qWaitFor([page] { return page->isReady(); });
        [[maybe_unused]] const bool loaded = QTest::qWaitFor([page, month] { return !page->dayList().billList.isEmpty() || month != 5; });
        return page;
    }

private slots:
    void initTestCase()
    {
        KV::init();
        S::loadName(QStringLiteral("zh"));
    }
    void init()
    {
        homefix::pinClock();
        homefix::freshSession(true);
        homefix::seedMonth();
        g_fetches = 0;
        month_list_api::setFetcherForTest([](MonthListRequest) -> QCoro::Task<APIResult<MonthBillList>> {
            ++g_fetches;
            if (g_slow)
                co_await QCoro::sleepFor(std::chrono::milliseconds(100));
            co_return APIResult<MonthBillList>(std::nullopt, -1);
        });
    }
    void cleanup()
    {
        delete window;
        window = nullptr;
        month_list_api::setFetcherForTest({});
    }

    void perDayTotalsAndDayList()
    {
        CalendarHubPage *page = open(2024, 5);
        QCOMPARE(page->cellTexts(QDate(2024, 5, 20)), QStringList{"-130.50"});
        QCOMPARE(page->cellTexts(QDate(2024, 5, 19)), QStringList{"+12000"});
        QCOMPARE(page->cellTexts(QDate(2024, 5, 14)), (QStringList{"+5.60"}));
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
        page->changeMonth(2024, 4);
        QCOMPARE(page->chosenDate().date(), QDate(2024, 4, 1));
        QVERIFY(page->dayBills().isEmpty());
        QTRY_COMPARE(page->dayList().statSet.totalSpend(), 0.0);
        page->locateToday();
        QTRY_COMPARE(page->chosenDate().date(), QDate(2024, 5, 20));
        QTRY_VERIFY(!page->dayBills().isEmpty());
    }

    void shorterMonthClampsTheDay()
    {
        kclock::setSource([] { return homefix::at(2024, 5, 31, 9) * 1000; });
        CalendarHubPage *page = open(2024, 2);
        QCOMPARE(page->chosenDate().date(), QDate(2024, 2, 29));
    }

    void failedForcedLoadStopsTheSpinner()
    {
        CalendarHubPage *page = open(2024, 5);
        g_slow = true;
        page->refresh(true);
        QVERIFY(page->isRefreshing());
        QTRY_VERIFY(!page->isRefreshing());
        g_slow = false;
    }

    void dashboardGrid_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("blanks");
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

    void dashboardSelectionAndMonths()
    {
        HomePageData data;
        home_page::homeTimeProvider()->setMonthFilter(2025, 1);
        CalendarDataDashBoard dash(&data);
        QCOMPARE(dash.selectedDay(), 1); // not today's month
        QSignalSpy clicks(&dash, &CalendarDataDashBoard::dayClicked);
        dash.clickDay(31);
        QCOMPARE(dash.selectedDay(), 31);
        dash.clickDay(31);
        QCOMPARE(dash.selectedDay(), -1);
        QCOMPARE(clicks.size(), 2); // the second click still scrolls to the day
        dash.clickDay(31);
        // The previous-month rule of January, and the selection carried into February.
        home_page::homeTimeProvider()->setMonthFilter(2025, 2);
        MainBillListForPC list(&data, {});
        list.dashboard()->clickDay(31);
        QCOMPARE(list.getSelectedDate().value_or(0), 28);
        QCOMPARE(CalendarDataDashBoard::valueText(12, true), QStringLiteral("-12"));
        QCOMPARE(CalendarDataDashBoard::valueText(12.5, false), QStringLiteral("+12.50"));
    }
};

KELORA_WIDGET_TEST_MAIN(TestCalendar)
#include "tst_calendar.moc"
