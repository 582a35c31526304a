// The bill editor, the home, the calendar page and the statistics page at the smallest window the
// program allows (400x500), at a tablet width (800x700) and on a desktop (1280x780): the named
// controls of each are shown whole inside the window and no amount is cut. Beside them the
// faults these sizes showed: the desktop calendar's sixth week, the statistics cards of a period
// without bills, the time chips after a width change, the refresh of every bills layout, the
// floating buttons over the lists, the day header with every total, the editor's chips with a
// long account name and the installment plan sheet.
#include "common/LayoutChecks.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/WidgetFinders.h"
#include "common/bill/EditorFixtures.h"
#include "common/home/HomeFixtures.h"
#include "utils/Clock.h"
#include "bean/Installment.h"
#include "database/BillDao.h"
#include "database/TableAccess.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/bill/CalculatePanel.h"
#include "ui/bill/BillChips.h"
#include "ui/bill/CalculatePanelState.h"
#include "ui/bill/SubmitBillPage.h"
#include "ui/base/Overlay.h"
#include "ui/common/FloatingButtons.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/common/billrow/BillRowPainter.h"
#include "ui/cycle/InstallmentPlanBillsSheet.h"
#include "ui/theme/Theme.h"
#include "ui/widget/sheet/ListSheet.h"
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
#include <QApplication>
#include <QScopeGuard>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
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

void addSizes(const QList<QSize> &desktops = {QSize(1280, 780)})
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("minimum 400x500") << 400 << 500;
    QTest::newRow("tablet 800x700") << 800 << 700;
    for (const QSize &d : desktops)
        QTest::newRow(qPrintable(QStringLiteral("desktop %1x%2").arg(d.width()).arg(d.height()))) << d.width() << d.height();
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

void checkNothingUnderButtons(QWidget *root, const QString &when)
{
    QTRY_VERIFY2(layoutcheck::underFloatingButtons(root).isEmpty(),
                 qPrintable(when + QStringLiteral(": ") + layoutcheck::underFloatingButtons(root).join(QLatin1Char('\n'))));
}

// The home (or the calendar page) in a window of that size, with a month of more bills than its
// list shows at once; list: the shown list holding them. Fails the test when they never come.
void openLongMonth(int width, int height, bool calendar, std::unique_ptr<HomeWindow> &w, QPointer<BillListView> &list)
{
    homeSession();
    homefix::seedMonth();
    BillDao().saveAll(homefix::generate(30, homefix::kYear, homefix::kMonth));
    w = shownWindow(width, height);
    if (calendar)
        w->pushPage(new CalendarHubPage(homefix::kYear, homefix::kMonth));
    else
        w->pushPage(new HomePage);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (BillListView *l : w->findChildren<BillListView *>()) {
                if (!l->isVisible() || l->verticalScrollBar()->maximum() <= 0)
                    continue;
                for (int i = 0; i < l->model()->size(); ++i)
                    if (l->model()->row(i).kind == BillListRow::BillRow) {
                        list = l;
                        return true;
                    }
            }
            return false;
        }(),
        15000);
}

// Every shown bill list under root scrolled to its end (the rows it adds as it nears its end
// included).
void scrollListsToEnd(QWidget *root)
{
    for (int round = 0; round < 10; ++round) {
        bool moved = false;
        for (BillListView *list : root->findChildren<BillListView *>()) {
            if (!list->isVisible())
                continue;
            QScrollBar *bar = list->verticalScrollBar();
            if (bar->value() != bar->maximum()) {
                bar->setValue(bar->maximum());
                moved = true;
            }
        }
        QCoreApplication::processEvents();
        if (!moved)
            return;
    }
}

// A plan of twelve periods with interest, so each row carries its breakdown.
Installment twelvePeriods()
{
    Installment p = Installment::newInstance();
    p.dataId = 77;
    p.packId = 77;
    p.userid = QStringLiteral("u1");
    p.name = QStringLiteral("手机分期");
    p.assetid = 4;
    p.totalMoney = 1200;
    p.totalFee = 120;
    p.money = 1200;
    p.totalCount = 12;
    p.count = 0;
    p.startInSec = homefix::at(homefix::kYear, homefix::kMonth, 1);
    p.createInSec = p.startInSec;
    return p;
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
        // Run alone, a test without the editor leaves no editor window to close.
        if (HomeWindow *w = editor_fixtures::window()) {
            editor_fixtures::popToRoot();
            w->hide();
        }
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

    // ---- what floats over the lists ----

    // The add button (and the desktop refresh) lie over no row, figure or label of the home or
    // the calendar page: at the top of the lists and scrolled to their ends.
    void floatingButtonsCoverNothing_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("calendar");
        for (const bool calendar : {false, true}) {
            const char *page = calendar ? "calendar" : "home";
            QTest::newRow(qPrintable(QStringLiteral("%1 400x500").arg(page))) << 400 << 500 << calendar;
            QTest::newRow(qPrintable(QStringLiteral("%1 800x700").arg(page))) << 800 << 700 << calendar;
            QTest::newRow(qPrintable(QStringLiteral("%1 1200x700").arg(page))) << 1200 << 700 << calendar;
            QTest::newRow(qPrintable(QStringLiteral("%1 1200x860").arg(page))) << 1200 << 860 << calendar;
            QTest::newRow(qPrintable(QStringLiteral("%1 1280x860").arg(page))) << 1280 << 860 << calendar;
        }
    }
    void floatingButtonsCoverNothing()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, calendar);
        std::unique_ptr<HomeWindow> w;
        QPointer<BillListView> list;
        openLongMonth(width, height, calendar, w, list);
        if (QTest::currentTestFailed())
            return;
        const QString name = QStringLiteral("layout_%1_buttons_%2x%3").arg(calendar ? "calendar" : "home").arg(width).arg(height);
        checkNothingUnderButtons(w.get(), QStringLiteral("at the top"));
        checkNothingCut(w.get());
        saveShot(w.get(), name);
        scrollListsToEnd(w.get());
        checkNothingUnderButtons(w.get(), QStringLiteral("at the end"));
        saveShot(w.get(), name + QStringLiteral("_end"));
        // At the end the last bill sits right above the room kept for the buttons, and that room
        // is only what they (with their gap) cover of the list: a short desktop list under the
        // calendar is not left showing empty room.
        QVERIFY(list);
        auto lastBill = [&list] {
            for (int i = list ? list->model()->size() - 1 : -1; i >= 0; --i)
                if (list->model()->row(i).kind == BillListRow::BillRow)
                    return i;
            return -1;
        };
        // What the shown buttons cover of the list, with the gap kept above them.
        auto covered = [&] {
            const QRect r(list->mapTo(w.get(), QPoint(0, 0)), list->size());
            int top = r.bottom() + 1;
            for (QWidget *b : w->findChildren<QWidget *>())
                if (b->isVisible() && b->property("floatingButton").toBool()) {
                    const QRect br(b->mapTo(w.get(), QPoint(0, 0)), b->size());
                    if (br.left() <= r.right() && r.left() <= br.right() && br.top() <= r.bottom())
                        top = qMin(top, br.top() - FloatingButtons::kGap);
                }
            return qBound(0, r.bottom() + 1 - top, r.height());
        };
        QTRY_COMPARE(list->bottomInset(), covered());
        QVERIFY2(list->viewport()->height() > 0, "the list shows nothing");
        // The last bill's row ends where the view ends: nothing empty below it.
        QTRY_VERIFY(list->verticalScrollBar()->value() == list->verticalScrollBar()->maximum());
        const int last = lastBill();
        const int lastBottom = list->rowTop(last + 1) >= 0 ? list->rowTop(last + 1) : list->contentHeight();
        const int shownBottom = list->verticalScrollBar()->value() + list->viewport()->height();
        QCOMPARE(lastBottom, shownBottom);
    }

    // A day header keeps every total: a text too long for the title's line breaks between its
    // figures onto lines of its own, and the header grows to hold them.
    // A row's second line: a short remark leaves a long detail ("本金 100.00 + 利息 10.00") whole
    // where the two fit; only where they do not, a long detail and the remark share by halves.
    void secondLineKeepsTheDetailWhole_data()
    {
        QTest::addColumn<int>("remarkWidth");
        QTest::addColumn<int>("detailWidth");
        QTest::addColumn<bool>("longDetail");
        QTest::addColumn<int>("expected");
        // The line runs from 100 to 400.
        QTest::newRow("short remark, long detail: both whole") << 40 << 160 << true << 230;
        QTest::newRow("both too long: halves") << 200 << 160 << true << 250;
        QTest::newRow("short detail stays whole") << 260 << 60 << false << 330;
    }
    void secondLineKeepsTheDetailWhole()
    {
        QFETCH(int, remarkWidth);
        QFETCH(int, detailWidth);
        QFETCH(bool, longDetail);
        QFETCH(int, expected);
        QCOMPARE(bill_item::remarkEnd(100, 400, remarkWidth, detailWidth, longDetail), expected);
    }

    void dayHeaderKeepsEveryTotal_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("family"); // the application's font family; empty: as it is
        QTest::newRow("phone list") << 376 << QString();
        QTest::newRow("desktop list at 1200") << 300 << QString();
        QTest::newRow("desktop list at 1280") << 330 << QString();
        QTest::newRow("narrow") << 200 << QString();
        QTest::newRow("wide") << 700 << QString();
        // The headers are measured with the font the application has now, not the one it had
        // when they were first measured: a header just wide enough for one line with the font
        // as it was needs two with wider figures.
        QTest::newRow("one line before, wider figures") << 0 << QStringLiteral("DejaVu Sans Mono");
    }
    void dayHeaderKeepsEveryTotal()
    {
        QFETCH(int, width);
        QFETCH(QString, family);
        const QString title = QStringLiteral("12.18 今天");
        const QString right = QStringLiteral("支:¥467.00 收:¥10.00 报销:¥200.00");
        const QFont appFont = QApplication::font();
        const auto restore = qScopeGuard([appFont] { QApplication::setFont(appFont); });
        if (!family.isEmpty()) {
            const QFontMetrics before(pixelFont(14, 600));
            width = 32 + before.horizontalAdvance(title) + 8 + before.horizontalAdvance(right);
            QCOMPARE(bill_item::groupRightLines(width, title, right).size(), qsizetype(1));
            QFont f = appFont;
            f.setFamily(family);
            QApplication::setFont(f);
            const QFontMetrics after(pixelFont(14, 600));
            QVERIFY(after.horizontalAdvance(title) + after.horizontalAdvance(right) >
                    before.horizontalAdvance(title) + before.horizontalAdvance(right));
        }
        const QStringList lines = bill_item::groupRightLines(width, title, right);
        QCOMPARE(lines.join(QLatin1Char(' ')).simplified(), right);
        const QFontMetrics fm(pixelFont(14, 600));
        const int room = width - 32;
        QVERIFY2(fm.horizontalAdvance(title) + 8 + fm.horizontalAdvance(lines.first()) <= room || lines.first().isEmpty(),
                 qPrintable(lines.first()));
        for (int i = 1; i < lines.size(); ++i)
            QVERIFY2(fm.horizontalAdvance(lines[i]) <= room, qPrintable(lines[i]));
        QCOMPARE(bill_item::groupHeaderHeight(width, title, right, 12),
                 12 + bill_item::kGroupHeaderHeight + int(lines.size() - 1) * fm.height());
        if (width >= 700)
            QCOMPARE(lines.size(), qsizetype(1));
    }

    // A long account name in the editor: where the editor has the height, the chips wrap onto
    // a second line, each one whole and inside the window; on a phone the row scrolls and the
    // keypad keeps its save key whole.
    void editorChipsWithALongAccountName_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("minimum 400x500") << 400 << 500;
        QTest::newRow("tablet 800x700") << 800 << 700;
        QTest::newRow("desktop 1280x860") << 1280 << 860;
    }
    void editorChipsWithALongAccountName()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        using namespace editor_fixtures;
        pinNoon(2026, 3, 14);
        setUp();
        seedData();
        const QString name = QStringLiteral("USD Card");
        TableAccess::rawExec(QStringLiteral("UPDATE user_asset SET name = ? WHERE id = 3"), {name});
        shots::setTheme(false);
        window()->setMinimumSize(400, 500);
        resizeWindow(width, height);
        SubmitBillArgs args;
        args.initAssetId = 3;
        SubmitBillPage *page = openEditor(args);
        QVERIFY(page);
        QTRY_COMPARE(page->assetChip()->label(), name + QStringLiteral(" USD"));
        QTRY_VERIFY(page->flagChip()->isVisible());
        if (width < 500) {
            // One scrolling line: the keypad keeps its height.
            QCOMPARE(page->chipsRow()->height(), 44);
            checkWhole(page->keypad()->cell(CalculatePanelState::kSave), QStringLiteral("save"));
        } else {
            for (BillChip *chip : page->chipsRow()->findChildren<BillChip *>()) {
                if (chip->isHidden())
                    continue;
                checkWhole(chip, chip->label());
                QCOMPARE(chip->shownLabel(), chip->label());
            }
            // The entry column of a wide window is too narrow for one line: the flag chip wraps.
            if (width >= 1100)
                QVERIFY(page->flagChip()->y() > page->assetChip()->y());
        }
        saveShot(window(), QStringLiteral("layout_editor_longaccount_%1x%2").arg(width).arg(height));
    }

    // The plan sheet: tall enough for its rows, each row two lines with its figures whole.
    void installmentPlanSheet_data() { addSizes({QSize(1200, 860), QSize(1280, 860)}); }
    void installmentPlanSheet()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        homeSession();
        const auto w = shownWindow(width, height);
        w->pushPage(new QWidget);
        auto *sheet = new InstallmentPlanBillsSheet(twelvePeriods());
        QPointer<Overlay> o = base::showSheet(w.get(), sheet, true);
        QVERIFY(o);
        QTRY_COMPARE(sheet->rowCountShown(), 12);
        QWidget *first = sheet->rowAt(0);
        QVERIFY(first);
        checkWhole(first, QStringLiteral("first row"));
        // The sheet holds its head and several rows, and its panel lies inside the window.
        QTRY_VERIFY2(o->panel()->height() >= sheet->findChild<QWidget *>(QStringLiteral("totalPay"))->height() + 3 * first->height(),
                     qPrintable(QStringLiteral("panel %1 px high").arg(o->panel()->height())));
        QVERIFY(w->rect().contains(o->panel()->geometry()));
        for (int i = 0; i < 12; ++i) {
            QWidget *row = sheet->rowAt(i);
            QVERIFY(row);
            QTRY_COMPARE(row->height(), row->sizeHint().height());
            auto *money = row->findChild<QLabel *>(QStringLiteral("money"));
            auto *breakdown = row->findChild<QLabel *>(QStringLiteral("breakdown"));
            QVERIFY(money && breakdown);
            QVERIFY2(breakdown->text().contains(QStringLiteral("利息")), qPrintable(breakdown->text()));
            // One line each, and the row two lines high.
            for (QLabel *l : {money, breakdown})
                QVERIFY2(l->height() < 2 * l->fontMetrics().height(), qPrintable(l->text()));
            QVERIFY2(row->height() <= 16 + 2 * money->fontMetrics().height() + 12, qPrintable(QString::number(row->height())));
        }
        QTRY_VERIFY2(layoutcheck::cutMoneyTexts(o).isEmpty(), qPrintable(layoutcheck::cutMoneyTexts(o).join(QLatin1Char('\n'))));
        saveShot(w.get(), QStringLiteral("layout_installment_plan_%1x%2").arg(width).arg(height));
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
