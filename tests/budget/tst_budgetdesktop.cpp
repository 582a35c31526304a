// The desktop home's budget cards against the fake server: the month's whole and category
// budgets with the usage the server counts (bills flagged out of budgets left out), the rings
// with today's spend and the amount per remaining day, the category bars and the table, the
// gear that switches the right-hand page to the budgets, the cards' absence without budgets, and
// the home rendered at desktop width, light and dark.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/database/DbFixtures.h"
#include "common/database/ServerSession.h"
#include "common/database/TestBills.h"
#include "utils/Clock.h"
#include "core/budget/BudgetFigures.h"
#include "core/kv/KV.h"
#include "fakeserver/BudgetSearchHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "database/CategoryDao.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/budget/BudgetManagePage.h"
#include "ui/budget/BudgetWidgets.h"
#include "ui/home_page/BudgetDashBoards.h"
#include "ui/home_page/HomePage.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/home_page/MainDashBoard.h"
#include "ui/home_page/mainbilllist/list/mvp/RangeBillListPresenter.h"
#include "ui/startup/Modules.h"
#include "ui/theme/ThemeHelper.h"
#include "ui/widget/KitAnimations.h"
#include "utils/date_utils.h"

#include <QAbstractButton>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using namespace testbills;
using json = nlohmann::ordered_json;

namespace {
const QString kUid = QString::fromLatin1(FakeServer::kDemoUid);

// Times are seconds at noon by default, so a bill falls well inside its day; the clock in
// initTestCase multiplies the same value by 1000.
qint64 dec(int day, int hour = 12) { return at(2026, 12, day, hour); }

// The category is top level and lives in book -1, the same book init opens the session on. Type 0
// matches the type of the spending bills that putBill writes.
Category spendCategory(qint64 id, const QString &name)
{
    Category c(name);
    c.id = id;
    c.type = 0;
    c.level = 1;
    c.parentid = -1;
    c.bookId = -1;
    c.userid = kUid;
    return c;
}

// Without a category the entry gets cateid 0 and no "category" key. The cases pair that with flag
// 1 for the whole budget and use flag 2 with a category. The period is fixed to December 2026, the
// month of the pinned clock.
json budgetJson(qint64 id, qint64 flag, std::optional<Category> cate, double money)
{
    json b{{"budgetid", id}, {"userid", kUid.toStdString()}, {"bookid", -1}, {"type", 1}, {"typeinfo", "2026,12"},
           {"flag", flag}, {"cateid", cate ? *cate->id : 0}, {"money", money}, {"createtime", 1700000000}};
    if (cate)
        b["category"] = cate->toJson();
    return b;
}

// Writes straight into the server's bill map under the id as text, so a second bill with the same
// id replaces the first. A home opened earlier does not learn of it from here.
void putBill(FakeServer &server, qint64 id, qint64 type, double money, qint64 cate, int day, Json extra = nullptr)
{
    const Bill b = make({.id = id, .userid = kUid, .time = dec(day), .type = type, .money = money, .cateid = cate,
                         .remark = QStringLiteral("r"), .extra = extra});
    server.bills()[std::to_string(id)] = b.toJson();
}

// Returns an empty list while the card has no captions yet, which lets a caller poll it with
// QTRY_COMPARE.
QStringList ringCaptions(QWidget *card)
{
    QStringList out;
    for (auto *l : card->findChildren<QLabel *>(QStringLiteral("budgetRingCaption")))
        out << l->text();
    return out;
}
} // namespace

// Each case sets up the server's data, then opens a home that fetches it, then polls until the
// widgets show the expected figures. The server and the pinned clock are shared by all cases, and
// init puts session, bills and budgets back before each one, so a case may overwrite them freely
// as long as it does so before openHome.
class TestBudgetDesktop : public QObject {
    Q_OBJECT
    nettest::Env env;
    BudgetSearchHandlers *handlers = nullptr;
    QString dir;

    HomeWindow *openHome(int width, bool dark)
    {
        HomeWindow *w = shots::window(width, 900, dark);
        w->pushPage(new HomePage);
        return w;
    }
    // Returns null when the card does not appear in time, so the caller has to check the result
    // before using it.
    static QWidget *waitForRings(HomeWindow *w)
    {
        QWidget *card = nullptr;
        // QTRY_VERIFY leaves the enclosing function with a plain return, which a function
        // returning a pointer can't contain. The lambda takes that return, and the failure shows
        // as a null card.
        [&] { QTRY_VERIFY((card = w->findChild<QWidget *>(QStringLiteral("BudgetEntryForPC"))) != nullptr); }();
        return card;
    }

private slots:
    void initTestCase()
    {
        S::loadName(QStringLiteral("zh"));
        kit_anim::setEnabledForTest(false);
        // Pins today to 14 December 2026. The amount per day depends on it: 14 to 31 December,
        // today included, makes 18 days.
        kclock::setSource([] { return dec(14) * 1000; });
        QVERIFY(env.setUp());
        handlers = new BudgetSearchHandlers(env.server);
        handlers->attach();
        startup::installModules();
        dir = testenv::screenshotDir();
    }
    void init()
    {
        QVERIFY(dbfixtures::freshSessionAs(env, kUid, -1));
        // Each case's home asks the server for the month again.
        KV::saveUserInt(RangeBillListPresenterImpl::_getRefreshTimeKey(-1, 2026, 12, std::nullopt), 0);
        const Category meals = spendCategory(1, QStringLiteral("三餐"));
        const Category shopping = spendCategory(2, QStringLiteral("购物"));
        // Categories 3 and 4, used by two of the bills below, are not stored here.
        CategoryDao().saveAll(QList<Category>{meals, shopping});
        // Starts from an empty map so that no bill from an earlier case adds to the sums.
        env.server.bills() = json::object();
        putBill(env.server, 11, 0, 32, 1, 3);
        putBill(env.server, 12, 0, 45, 1, 14);   // today
        putBill(env.server, 13, 0, 699, 2, 10);
        putBill(env.server, 14, 0, 268, 1, 12, Json{{"flag", 2}});  // out of budgets
        // Income: it must stay out of all the spending figures, 796 in total.
        putBill(env.server, 15, 1, 12000, 3, 10);
        putBill(env.server, 16, 0, 20, 4, 5);    // a category without a budget
        // The whole budget has to stay first: usedFollowsTheCategorySum copies the category
        // budgets from index 1 on.
        env.server.budgets() = json::array({budgetJson(71, 1, std::nullopt, 3000), budgetJson(72, 2, meals, 800),
                                            budgetJson(73, 2, shopping, 500)});
    }

    // Whole budget 3000 above the categories' 1300: the month ring counts all spending (796;
    // the flagged 268 left out); today 45 against (3000 - 796) / 18 days left.
    void ringsChartAndTable()
    {
        HomeWindow *w = openHome(1280, false);
        QWidget *card = waitForRings(w);
        QVERIFY(card);
        // 2204 left over 18 days gives 122.44 a day. The captions are polled because the card may
        // be found before they are filled in.
        QTRY_COMPARE(ringCaptions(card),
                     (QStringList{S::budget_left_average() + QStringLiteral(" 122.44"), S::budget_total() + QStringLiteral(" 3000.00")}));
        const auto rings = card->findChildren<BudgetCircleProgressWidget *>();
        QCOMPARE(rings.size(), 2);
        QCOMPARE(rings[0]->label(), S::budget_today_left());
        // The day's share less today's bill: 122.44 - 45 = 77.44.
        QCOMPARE(rings[0]->amount(), QStringLiteral("77.44"));
        QCOMPARE(rings[1]->label(), S::budget_month_left());
        QCOMPARE(rings[1]->amount(), QStringLiteral("2204"));

        auto *chart = w->findChild<QWidget *>(QStringLiteral("BudgetCategoryCompareChartBarWidget"));
        QVERIFY(chart);
        // -1 stands for no group touched; otherwise the property holds the group's index, counted
        // from 0.
        QCOMPARE(chart->property("touchedGroup").toInt(), -1);
        QCOMPARE(chart->maximumHeight(), 200);
        // Pointing at the second group's spend bar touches that group; leaving the bars untouches it.
        auto *view = qobject_cast<QChartView *>(chart);
        QVERIFY(view);
        auto *bars = qobject_cast<QBarSeries *>(view->chart()->series().value(0));
        QVERIFY(bars);
        // Set 0 holds the spending and set 1 the budgets; index 1 in both is the shopping
        // category.
        QCOMPARE(bars->barSets().size(), 2);
        QCOMPARE(bars->barSets()[0]->at(1), 699.0);
        QCOMPARE(bars->barSets()[1]->at(1), 500.0);
        auto *column = w->findChild<MainDashBoardPage *>()->findChild<QScrollArea *>();
        // The chart has to be scrolled into view and laid out before its positions are mapped, or
        // the coordinates below would be out of date.
        column->ensureWidgetVisible(chart);
        QTest::qWait(50);
        // The group is centred on x = 1, where its two bars meet, so 4 pixels to the left lies on
        // the spend bar. The height 300 is below the tops of both bars, 699 and 500.
        const QPointF inChart = view->chart()->mapToPosition(QPointF(1, 300), bars) - QPointF(4, 0);
        const QPoint at = view->mapFromScene(view->chart()->mapToScene(inChart));
        // Events go directly to the viewport, which receives a graphics view's mouse input, so the
        // test does not depend on the real cursor.
        auto move = [&](QPoint pos) {
            QMouseEvent e(QEvent::MouseMove, pos, view->viewport()->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &e);
        };
        move(at - QPoint(0, 40));
        move(at);
        QTRY_COMPARE(chart->property("touchedGroup").toInt(), 1);
        // Touching one bar selects its whole group, in both sets, and leaves the other group
        // alone.
        QVERIFY(bars->barSets()[0]->isBarSelected(1) && bars->barSets()[1]->isBarSelected(1));
        QVERIFY(!bars->barSets()[0]->isBarSelected(0));
        move(QPoint(2, 2));
        QTRY_COMPARE(chart->property("touchedGroup").toInt(), -1);
        // The text is checked through its function rather than a shown tooltip: 699 - 500 gives
        // 199 over budget.
        QCOMPARE(budget_figures::chartTooltip(699, 500), QStringLiteral("支出 699.00\n预算 500.00\n超额 199.00"));

        auto *table = w->findChild<BudgetCategoryListTableWidget *>();
        QVERIFY(table);
        const QList<QStringList> rows = table->texts();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], (QStringList{"分类", "账单数", "预算", "实际支出", "差额"}));
        QCOMPARE(rows[1], (QStringList{"三餐", "2", "800.00", "77.00", "723.00"}));
        QCOMPARE(rows[2], (QStringList{"购物", "1", "500.00", "699.00", "-199.00"}));
        // The total row counts bills 11, 12, 13 and 16. It includes the 20 spent in a category
        // without a budget, so it is more than the two rows above add up to (776).
        QCOMPARE(rows[3], (QStringList{"总预算", "4", "3000.00", "796.00", "2204.00"}));
        // Rows are counted here without the header, unlike in texts(): 0 is meals, 1 shopping, 2
        // the total. Only shopping has a negative difference in column 4.
        QVERIFY(!table->isSpendColored(0, 4));
        QVERIFY(table->isSpendColored(1, 4));
        QVERIFY(!table->isSpendColored(2, 4));

        // The gear switches the home's right-hand page to the budgets.
        auto *gear = card->findChild<QAbstractButton *>(QStringLiteral("budgetSettingsButton"));
        QVERIFY(gear);
        QTest::mouseClick(gear, Qt::LeftButton);
        QTRY_VERIFY(w->findChild<BudgetManagePage *>() && w->findChild<BudgetManagePage *>()->isVisible());
        delete w;
    }

    // The whole budget not above the categories' sum: the month ring counts the budgeted
    // categories' spending only; without category budgets the chart takes no space.
    void usedFollowsTheCategorySum_data()
    {
        QTest::addColumn<double>("whole");
        QTest::addColumn<bool>("withCategories");
        QTest::addColumn<QString>("monthAmount");
        QTest::addColumn<int>("tableRows");
        // 800 + 500 equals the whole budget, so only the 77 and 699 count: 1300 - 776 = 524.
        // Counting the unbudgeted 20 as well would give 504.
        QTest::newRow("whole at the categories' sum") << 1300.0 << true << QStringLiteral("524") << 4;
        // With no category budgets all spending counts: 1000 - 796 = 204. The table keeps its
        // header and the total row.
        QTest::newRow("whole only") << 1000.0 << false << QStringLiteral("204") << 2;
    }
    void usedFollowsTheCategorySum()
    {
        QFETCH(double, whole);
        QFETCH(bool, withCategories);
        QFETCH(QString, monthAmount);
        QFETCH(int, tableRows);
        json budgets = json::array({budgetJson(71, 1, std::nullopt, whole)});
        if (withCategories)
            for (size_t i = 1; i < env.server.budgets().size(); ++i)
                budgets.push_back(env.server.budgets()[i]);
        // Replaced only after the loop, which still reads the category budgets from the server,
        // and before the home opens and asks for them.
        env.server.budgets() = budgets;
        HomeWindow *w = openHome(1280, false);
        QWidget *card = waitForRings(w);
        QVERIFY(card);
        // The month ring comes second, after today's. value(1) gives null while there are fewer
        // than two rings, so the poll can run before they exist.
        auto monthRing = [&] { return card->findChildren<BudgetCircleProgressWidget *>().value(1); };
        QTRY_VERIFY(monthRing() && monthRing()->amount() == monthAmount);
        QCOMPARE(bool(w->findChild<QWidget *>(QStringLiteral("BudgetCategoryCompareChart"))), withCategories);
        QCOMPARE(w->findChild<BudgetCategoryListTableWidget *>()->texts().size(), tableRows);
        delete w;
    }

    // No budget for the month: none of the three cards.
    void noBudgetNoCards()
    {
        env.server.budgets() = json::array();
        HomeWindow *w = openHome(1280, false);
        // Absence can't be polled, since it holds from the start. The pie chart shows that the
        // home has loaded its month, and the extra wait gives budget cards time to appear if they
        // were going to.
        QTRY_VERIFY(w->findChild<QWidget *>(QStringLiteral("categoryPieChartDashBoard")));
        QTest::qWait(300);
        QVERIFY(!w->findChild<QWidget *>(QStringLiteral("budgetDashBoards")));
        delete w;
    }

    // Another month than the present one shows the month ring alone.
    void pastMonthHasNoTodayRing()
    {
        // The list is built by hand and passed to the builders directly, with no server or home
        // window involved.
        MonthBillList list(2026, 11);
        BudgetSet set;
        set.fullBudget = std::make_shared<UserBudget>();
        set.fullBudget->flag = 1;
        set.fullBudget->money = 300;
        set.fullBudget->used = 400;
        list.budgets = set;
        QWidget parent;
        QWidget *card = budget_dashboards::buildEntry(list, dec(14), &parent);
        QVERIFY(card);
        const auto rings = card->findChildren<BudgetCircleProgressWidget *>();
        QCOMPARE(rings.size(), 1);
        // 400 used of 300 puts the ring over its limit and switches its label to the overflow
        // text.
        QVERIFY(rings[0]->isOver());
        QCOMPARE(rings[0]->label(), S::budget_month_overflow());
        // The set has a whole budget but no category budgets, so there is nothing to compare and
        // the builder returns null.
        QVERIFY(!budget_dashboards::buildCompareChart(list, &parent));
        // Overspent on the last day of December: nothing per day.
        list = MonthBillList(2026, 12);
        list.budgets = set;
        // 300 - 400 is negative, and the share per day stops at 0 instead of going below it.
        QCOMPARE(budget_figures::pcRings(list, dec(31)).perDay, 0.0);
        set.fullBudget->used = 0;
        list.budgets = set;
        // On the 31st one day is left, today itself, so the whole 300 falls to it and nothing is
        // divided by zero.
        QCOMPARE(budget_figures::pcRings(list, dec(31)).perDay, 300.0);
    }

    void render_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void render()
    {
        QFETCH(bool, dark);
        if (dir.isEmpty())
            QSKIP("no screenshot folder");
        HomeWindow *w = openHome(1280, dark);
        QVERIFY(waitForRings(w));
        auto *dash = w->findChild<MainDashBoardPage *>();
        QVERIFY(dash);
        // The budget cards sit below the fold: scroll the column to its end.
        for (auto *bar : dash->findChildren<QScrollBar *>())
            bar->setValue(bar->maximum());
        // Lets the scrolled column settle and repaint before the picture is taken.
        QTest::qWait(200);
        QVERIFY(shots::save(w, dir, QStringLiteral("home_budget_dashboards") + shots::suffix(1280, dark)));
        delete w;
        // The theme is shared by the whole process, so the dark row would otherwise leave later
        // windows dark.
        ThemeProvider::instance()->setThemeId(ThemeHelper::WHITE);
    }
};

KELORA_WIDGET_TEST_MAIN(TestBudgetDesktop)
#include "tst_budgetdesktop.moc"
