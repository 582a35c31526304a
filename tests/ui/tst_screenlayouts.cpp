// The bill editor, the home, the calendar page and the statistics page at the smallest window the
// program allows (400x500), at a tablet width (800x700) and on a desktop (1280x780): the named
// controls of each are shown whole inside the window and no amount is cut. Beside them the
// faults these sizes showed: the desktop calendar's sixth week, the statistics cards of a period
// without bills, the time chips after a width change, and the refresh of every bills layout.
#include "common/LayoutChecks.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/WidgetFinders.h"
#include "common/bill/EditorFixtures.h"
#include "common/home/HomeFixtures.h"
#include "utils/Clock.h"
#include "database/BillDao.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/bill/CalculatePanel.h"
#include "ui/bill/CalculatePanelState.h"
#include "ui/calendarhub/CalendarHubPage.h"
#include "ui/home_page/HomePage.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"
#include "ui/stat/BillStatPage.h"
#include "ui/stat/FilterPanels.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/dialog/KLTextArea.h"

#include <QAbstractButton>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QPointer>
#include <functional>
#include <memory>

using testui::findShown;

namespace {

// The months the server was asked for; every answer fails.
QList<QPair<int, int>> g_asked;

std::unique_ptr<HomeWindow> shownWindow(int width, int height)
{
    shots::setTheme(false);
    auto w = std::make_unique<HomeWindow>();
    // What the program's window allows, no less.
    w->setMinimumSize(400, 500);
    w->resize(width, height);
    w->show();
    return w;
}

void addSizes()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("minimum 400x500") << 400 << 500;
    QTest::newRow("tablet 800x700") << 800 << 700;
    QTest::newRow("desktop 1280x780") << 1280 << 780;
}

// The texts of the charts under root that Qt Charts had to shorten.
QStringList cutChartTexts(QWidget *root)
{
    QStringList out;
    for (QChartView *view : root->findChildren<QChartView *>()) {
        if (!view->isVisible())
            continue;
        for (QGraphicsItem *item : view->scene()->items()) {
            QString text;
            if (auto *simple = dynamic_cast<QGraphicsSimpleTextItem *>(item))
                text = simple->text();
            else if (auto *rich = dynamic_cast<QGraphicsTextItem *>(item))
                text = rich->toPlainText();
            if (item->isVisible() && (text.contains(QStringLiteral("...")) || text.contains(QChar(0x2026))))
                out << view->objectName() + QStringLiteral(": ") + text;
        }
    }
    return out;
}

// What keeps the widget from being shown whole: hidden, cut by the window or a parent, or (a
// control of a fixed size) squeezed below its size. Empty when nothing does.
QString wholeProblem(const QWidget *w)
{
    if (!w)
        return QStringLiteral("not shown");
    const QString why = layoutcheck::notWhole(w);
    if (!why.isEmpty())
        return why;
    // A fixed-size control squeezed below its size runs its text into its marks.
    if (w->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed && w->width() < w->sizeHint().width())
        return QStringLiteral("squeezed to %1 px of %2").arg(w->width()).arg(w->sizeHint().width());
    return {};
}

// Layouts settle after the events they post: each check waits for them before it fails.
void checkWhole(QWidget *w, const QString &name)
{
    QPointer<QWidget> held(w);
    QTRY_VERIFY2(wholeProblem(held).isEmpty(), qPrintable(name + QStringLiteral(": ") + wholeProblem(held)));
}

void checkWhole(QWidget *root, const QStringList &names)
{
    for (const QString &name : names) {
        // Found again on each try: a bar may be rebuilt meanwhile.
        QTRY_VERIFY2(wholeProblem(findShown(root, name)).isEmpty(),
                     qPrintable(name + QStringLiteral(": ") + wholeProblem(findShown(root, name))));
    }
}

void checkNothingCut(QWidget *root)
{
    QTRY_VERIFY2(layoutcheck::cutMoneyTexts(root).isEmpty(),
                 qPrintable(layoutcheck::cutMoneyTexts(root).join(QLatin1Char('\n'))));
    QTRY_VERIFY2(cutChartTexts(root).isEmpty(), qPrintable(cutChartTexts(root).join(QLatin1Char('\n'))));
}

void saveShot(QWidget *w, const QString &name)
{
    if (!testenv::screenshotDir().isEmpty())
        QVERIFY(shots::save(w, testenv::screenshotDir(), name));
}

// Whether a card shows the empty-state text somewhere inside it.
bool showsEmptyText(QWidget *card)
{
    for (QLabel *l : card->findChildren<QLabel *>())
        if (l->isVisibleTo(card) && l->text() == S::common_no_data())
            return true;
    return false;
}

FilterDatePeriodButton *timeChip(QWidget *page, int i)
{
    return findShown<FilterDatePeriodButton>(page, QStringLiteral("timeChip%1").arg(i));
}

// A logged-in home session; pinClock (when given) sets the clock before the home month is chosen.
void homeSession(const std::function<void()> &pinClock = {})
{
    homefix::initProcess();
    if (pinClock)
        pinClock();
    homefix::freshSession(true);
    month_list_api::setFetcherForTest([](MonthListRequest req) -> QCoro::Task<APIResult<MonthBillList>> {
        g_asked << qMakePair(req.year, req.month);
        co_return APIResult<MonthBillList>(std::nullopt, -1);
    });
    g_asked.clear();
}

} // namespace

class TestScreenLayouts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { kit_anim::setEnabledForTest(false); }
    void cleanup()
    {
        month_list_api::setFetcherForTest({});
        homefix::pinClock();
    }
    void cleanupTestCase()
    {
        editor_fixtures::popToRoot();
        if (HomeWindow *w = editor_fixtures::window())
            w->hide();
    }

    // ---- the bill editor ----

    void editor_data() { addSizes(); }
    void editor()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        using namespace editor_fixtures;
        pinNoon(2026, 3, 14);
        setUp();
        seedData();
        shots::setTheme(false);
        window()->setMinimumSize(400, 500);
        resizeWindow(width, height);
        QCOMPARE(window()->size(), QSize(width, height));
        SubmitBillPage *page = openEditor();
        QVERIFY(page);
        pressKeys(page, "1234567.89");
        QTRY_COMPARE(page->moneyLabel()->text(), QStringLiteral("1234567.89"));
        for (int code = 0; code < 16; ++code) {
            InputCell *cell = page->keypad()->cell(code);
            QVERIFY(cell);
            checkWhole(cell, cell->label());
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(cell->height() >= CalculatePanel::kLeastCellHeight, qPrintable(cell->label()));
        }
        checkWhole(page->tabs(), QStringLiteral("tabs"));
        checkWhole(page->remarkField(), QStringLiteral("remark"));
        checkWhole(page->moneyLabel(), QStringLiteral("amount"));
        checkNothingCut(window());
        saveShot(window(), QStringLiteral("layout_editor_%1x%2").arg(width).arg(height));
    }

    // At the smallest window the save key takes a click: the bill is stored.
    void editorSavesAtMinimumWindow()
    {
        using namespace editor_fixtures;
        pinNoon(2026, 3, 14);
        setUp();
        seedData();
        window()->setMinimumSize(400, 500);
        resizeWindow(400, 500);
        const int before = billCount();
        SubmitBillPage *page = openEditor();
        pressKeys(page, "12");
        InputCell *save = page->keypad()->cell(CalculatePanelState::kSave);
        checkWhole(save, QStringLiteral("save"));
        QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
        QTRY_COMPARE(billCount(), before + 1);
    }

    // ---- the home ----

    void home_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("minimum 400x500") << 400 << 500 << QStringList{"drawerButton", "monthTitle", "homeRefresh", "homeTabBar"};
        QTest::newRow("tablet 800x700") << 800 << 700 << QStringList{"monthTitle", "homeRefresh", "addBill"};
        QTest::newRow("desktop 1280x780") << 1280 << 780
                                          << QStringList{"searchBox", "monthTitle", "prevMonth", "nextMonth", "refreshFab",
                                                         "addBill"};
        // The narrowest windows that still show the desktop bills.
        QTest::newRow("landscape tablet 1000x700") << 1000 << 700
                                                   << QStringList{"searchBox", "monthTitle", "prevMonth", "nextMonth",
                                                                  "refreshFab", "addBill"};
        QTest::newRow("desktop 1100x700") << 1100 << 700
                                          << QStringList{"searchBox", "monthTitle", "prevMonth", "nextMonth", "refreshFab",
                                                         "addBill"};
    }
    void home()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QStringList, controls);
        homeSession();
        homefix::seedMonth();
        const auto w = shownWindow(width, height);
        QCOMPARE(w->size(), QSize(width, height));
        w->pushPage(new HomePage);
        checkWhole(w.get(), controls);
        checkNothingCut(w.get());
        saveShot(w.get(), QStringLiteral("layout_home_%1x%2").arg(width).arg(height));
    }

    // Every bills layout of the home refreshes the month from the server on request.
    void homeRefreshes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("refresh");
        QTest::newRow("phone") << 400 << 800 << "homeRefresh";
        QTest::newRow("portrait tablet") << 800 << 1000 << "homeRefresh";
        QTest::newRow("landscape tablet") << 800 << 700 << "homeRefresh";
        QTest::newRow("desktop") << 1280 << 800 << "refreshFab";
    }
    void homeRefreshes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, refresh);
        homeSession();
        const auto w = shownWindow(width, height);
        w->pushPage(new HomePage);
        KLRefreshButton *button = nullptr;
        QTRY_VERIFY((button = findShown<KLRefreshButton>(w.get(), refresh)));
        checkWhole(button, refresh);
        QTRY_VERIFY(!button->isRefreshing());
        g_asked.clear();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QTRY_VERIFY(g_asked.contains(qMakePair(homefix::kYear, homefix::kMonth)));
        QTRY_VERIFY(!button->isRefreshing());
    }

    // A month of six weeks on the desktop home, today its last day: the last week lies inside
    // the calendar card, the chosen day's mark included.
    void homeCalendarShowsSixWeeks_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("bills");
        QTest::newRow("1280x780") << 780 << true;
        QTest::newRow("1280x900") << 900 << true;
        QTest::newRow("1280x780, no bills") << 780 << false;
    }
    void homeCalendarShowsSixWeeks()
    {
        QFETCH(int, height);
        QFETCH(bool, bills);
        // March 2026 starts on a Sunday: 6 blanks and 31 days fill six rows.
        homeSession([] { kclock::setSource([] { return homefix::at(2026, 3, 31, 12, 0) * 1000; }); });
        if (bills)
            BillDao().saveAll(homefix::generate(40, 2026, 3));
        const auto w = shownWindow(1280, height);
        w->pushPage(new HomePage);
        CalendarDataDashBoard *dash = nullptr;
        QTRY_VERIFY((dash = findShown<CalendarDataDashBoard>(w.get(), QStringLiteral("calendarDashboard"))));
        QCOMPARE(dash->selectedDay(), 31);
        checkWhole(dash, QStringLiteral("calendarDashboard"));
        QPointer<CalendarDataDashBoard> held(dash);
        QTRY_VERIFY2(held && held->rect().contains(held->dayRect(31)),
                     qPrintable(QStringLiteral("day 31 at y %1..%2 in a card %3 high")
                                    .arg(held->dayRect(31).top()).arg(held->dayRect(31).bottom()).arg(held->height())));
        saveShot(w.get(), QStringLiteral("layout_home_sixweeks_1280x%1").arg(height));
    }

    // ---- the calendar page ----

    void calendar_data() { addSizes(); }
    void calendar()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        homeSession();
        homefix::seedMonth();
        const auto w = shownWindow(width, height);
        QCOMPARE(w->size(), QSize(width, height));
        auto *page = new CalendarHubPage(homefix::kYear, homefix::kMonth);
        w->pushPage(page);
        checkWhole(w.get(), {QStringLiteral("calendarRefresh"), QStringLiteral("addBill"), QStringLiteral("calendarList")});
        checkNothingCut(w.get());
        saveShot(w.get(), QStringLiteral("layout_calendar_%1x%2").arg(width).arg(height));
    }

    // ---- the statistics page ----

    void statistics_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("minimum 400x500") << 400 << 500 << QStringList{"statTitle", "statRefresh", "statFilterButton"};
        QTest::newRow("tablet 800x700") << 800 << 700 << QStringList{"statTitle", "statRefresh", "timeChip0", "timeChip5"};
        QTest::newRow("desktop 1280x780") << 1280 << 780
                                          << QStringList{"statTitle", "statRefresh", "timeChip0", "timeChip5"};
    }
    void statistics()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QStringList, controls);
        homefix::initProcess();
        homefix::freshStatSession(false);
        QVERIFY(homefix::seedMonthWithCategories());
        const auto w = shownWindow(width, height);
        QCOMPARE(w->size(), QSize(width, height));
        homefix::openStatPage(w.get());
        checkWhole(w.get(), controls);
        checkNothingCut(w.get());
        saveShot(w.get(), QStringLiteral("layout_stat_%1x%2").arg(width).arg(height));
    }

    // No bills in the period: beside the summary, the chart, the category card and the table
    // stand with their empty state, for a month (days) as for a year (months).
    void statisticsWithoutBills_data()
    {
        QTest::addColumn<bool>("year");
        QTest::addColumn<QString>("chart");
        QTest::newRow("month") << false << "dailyChartCard";
        QTest::newRow("year") << true << "monthChartCard";
    }
    void statisticsWithoutBills()
    {
        QFETCH(bool, year);
        QFETCH(QString, chart);
        homefix::initProcess();
        homefix::freshStatSession(false);
        const auto w = shownWindow(1280, 780);
        BillStatPage *page = homefix::openStatPage(w.get());
        if (year) {
            testui::tap(timeChip(page, 2));  // this year
            QTRY_VERIFY(page->filters()->date.isYearFilter());
        }
        QTRY_VERIFY(findShown(page, chart));
        QVERIFY(findShown(page, chart)->findChild<QWidget *>(QStringLiteral("emptyChart")));
        // The category card and the table follow the chart a turn later.
        QTRY_VERIFY(findShown(page, QStringLiteral("statTable")));
        QWidget *pie = findShown(page, QStringLiteral("categoryPieCard"));
        QVERIFY(pie);
        QVERIFY(showsEmptyText(pie));
        QWidget *table = findShown(page, QStringLiteral("statTable"));
        QVERIFY(table);
        QVERIFY(showsEmptyText(table));
        saveShot(w.get(), QStringLiteral("layout_stat_empty_%1").arg(year ? "year" : "month"));
    }

    // A width change rebuilds the page; the chips beside it still mark the period it shows.
    void statisticsChipsThroughWidthChange()
    {
        homefix::initProcess();
        homefix::freshStatSession(false);
        QVERIFY(homefix::seedMonthWithCategories());
        const auto w = shownWindow(1280, 780);
        BillStatPage *page = homefix::openStatPage(w.get());
        QVERIFY(timeChip(page, 0)->isSelected());  // this month
        testui::tap(timeChip(page, 2));            // this year
        QTRY_VERIFY(timeChip(page, 2) && timeChip(page, 2)->isSelected());
        QVERIFY(!timeChip(page, 0)->isSelected());
        QPointer<QWidget> before = findShown(page, QStringLiteral("statFilterListWide"));
        w->resize(900, 780);
        QTRY_VERIFY(!before);
        QTRY_VERIFY(timeChip(page, 2));
        QVERIFY(page->filters()->date.isYearFilter());
        QVERIFY(timeChip(page, 2)->isSelected());
        QVERIFY(!timeChip(page, 0)->isSelected());
    }
};

KELORA_WIDGET_TEST_MAIN(TestScreenLayouts)
#include "tst_screenlayouts.moc"
