// The desktop home's dashboard column over the fixture month: tiles, the daily spend card with
// the largest and smallest bill, the category pie with its top five; and the home rendered at
// the three widths, light and dark.
#include "book/BookManager.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "core/kv/KV.h"
#include "core/stat/LocalStatHelper.h"
#include "database/CategoryDao.h"
#include "database/TableAccess.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/home_page/HomePage.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/home_page/HomeMonthView.h"
#include "ui/home_page/HomeWidgets.h"
#include "ui/home_page/MainDashBoard.h"
#include "ui/stat/StatModule.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/OptionRows.h"
#include "utils/date_utils.h"

#include <QLabel>
#include <QPointer>

class TestDashboard : public QObject {
    Q_OBJECT
    QString dir;

    // The home at desktop width once its dashboard shows the fixture month: the cards made before
    // the month's bills were read are made again when they come, later on a loaded machine.
    MainDashBoardPage *openDesktop(HomeWindow *w)
    {
        w->pushPage(new HomePage);
        MainDashBoardPage *dash = nullptr;
        [&] {
            QTRY_VERIFY((dash = w->findChild<MainDashBoardPage *>()) != nullptr);
            QTRY_VERIFY(dash->findChild<QWidget *>(QStringLiteral("categoryPie")));
            QTRY_VERIFY(dash->findChild<QWidget *>(QStringLiteral("billRangeLine")));
        }();
        return dash;
    }

    // The card or tile of that name the column shows: a card replaced stays a while, hidden,
    // before it is freed.
    static QWidget *shownChild(QWidget *dash, const QString &name)
    {
        for (QWidget *c : dash->findChildren<QWidget *>(name))
            if (c->isVisibleTo(dash))
                return c;
        return nullptr;
    }

    // The rows of the pie's top five the column shows.
    static QStringList topFive(QWidget *dash)
    {
        QStringList rows;
        for (QLabel *l : dash->findChildren<QLabel *>(QStringLiteral("topFiveRow")))
            if (l->isVisibleTo(dash))
                rows << l->text();
        return rows;
    }
    // The amounts the shown tiles give: spend, income and balance.
    static QStringList tileValues(QWidget *dash)
    {
        QStringList values;
        for (QWidget *t : dash->findChildren<QWidget *>(QStringLiteral("summaryTile")))
            if (t->isVisibleTo(dash))
                values << t->property("value").toString();
        return values;
    }
    static QStringList figuresOf(const MonthBillList &list)
    {
        return {date_utils::formatMoney(list.totalSpend()), date_utils::formatMoney(list.totalIncome()),
                date_utils::formatMoney(list.getYuE())};
    }

    // The top five's rows of a month's spend by category.
    static QStringList topFiveOf(const MonthBillList &list)
    {
        const TimeRangeStatistics s =
            HomeMonthView::categoriesOf(list, BookManager::instance().currentBook, LocalStatHelper::viewerNow());
        QStringList rows;
        for (size_t i = 0; i < std::min<size_t>(5, s.catebills.size()); ++i)
            rows << s.catebills[i]->category->name.value_or(QString()) + QStringLiteral("  ")
                    + date_utils::formatMoney(s.catebills[i]->getValue());
        return rows;
    }

private slots:
    void initTestCase()
    {
        homefix::initProcess();
        kit_anim::setEnabledForTest(false);
        dir = testenv::screenshotDir();
    }
    void init()
    {
        homefix::freshStatSession(true);
        QVERIFY(homefix::seedMonthWithCategories());
    }

    void column()
    {
        HomeWindow *w = shots::window(1280, 820, false);
        MainDashBoardPage *dash = openDesktop(w);
        QVERIFY(dash);
        QTRY_COMPARE(dash->findChildren<QWidget *>(QStringLiteral("summaryTile")).size(), 3);
        // The dashboard is built again a turn after the month's rows: read the line it shows then.
        const auto rangeText = [dash] {
            auto *range = dash->findChild<QLabel *>(QStringLiteral("billRangeLine"));
            return range ? range->text() : QString();
        };
        QTRY_VERIFY2(rangeText().startsWith(S::stat_max_bill_money()), qPrintable(rangeText()));
        QTRY_VERIFY(dash->findChild<QWidget *>(QStringLiteral("dailyBarChart")));
        QTRY_VERIFY(dash->findChild<QWidget *>(QStringLiteral("categoryPie"))
                    || dash->findChild<QWidget *>(QStringLiteral("pieEmptyText")));
        QVERIFY(dash->findChildren<QLabel *>(QStringLiteral("topFiveRow")).size() <= 5);
        dash->setPieType(1);
        QCOMPARE(dash->pieType(), 1);
        // A tile opens the statistics page of the month.
        QWidget *tile = shownChild(dash, QStringLiteral("summaryTile"));
        QVERIFY(tile);
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        QTRY_VERIFY(w->findChild<QWidget *>(QStringLiteral("billStatPage")));
        delete w;
    }

    // The pie's type switch shows the other kind's figures in the pie card standing; the cards
    // beside it stay as they are.
    void pieTypeShowsInThePieCard()
    {
        HomeWindow *w = shots::window(1280, 820, false);
        MainDashBoardPage *dash = openDesktop(w);
        QVERIFY(dash);
        QPointer<QWidget> daily, pie, tile;
        QTRY_VERIFY((daily = shownChild(dash, QStringLiteral("dailyBarChartDashBoard"))));
        QTRY_VERIFY((pie = shownChild(dash, QStringLiteral("categoryPieChartDashBoard"))));
        QVERIFY((tile = shownChild(dash, QStringLiteral("summaryTile"))));
        const QStringList spendRows = topFive(dash);
        QVERIFY(!spendRows.isEmpty());
        dash->setPieType(1);
        QTRY_VERIFY(topFive(dash) != spendRows);
        QVERIFY(pie && pie->isVisibleTo(dash));
        QCOMPARE(pie->findChild<SwitchButton *>(QStringLiteral("pieTypeSwitch"))->selectedIndex(), 1);
        QVERIFY(daily && daily->isVisibleTo(dash));
        QVERIFY(tile && tile->isVisibleTo(dash));
        dash->setPieType(0);
        QTRY_COMPARE(topFive(dash), spendRows);
        QVERIFY(pie && pie->isVisibleTo(dash));
        delete w;
    }

    // A month that comes again (as the server's answer for the month shown) keeps every card and
    // gives new figures only to the cards whose figures it changes.
    void sameFiguresKeepTheirCards()
    {
        HomeWindow *w = shots::window(1280, 820, false);
        MainDashBoardPage *dash = openDesktop(w);
        QVERIFY(dash);
        auto *home = w->findChild<HomePageForPC *>();
        QVERIFY(home);
        QTRY_VERIFY(shownChild(dash, QStringLiteral("categoryPieChartDashBoard")));
        // The month again, its bills copied, edited by `edit`.
        const auto comeAgain = [home](const std::function<void(Bill &)> &edit) {
            const MonthBillList &shown = home->data()->list();
            QList<BillPtr> bills;
            for (const BillPtr &b : shown.dayList.billList) {
                auto copy = std::make_shared<Bill>(*b);
                if (bills.isEmpty() && copy->type == 0)
                    edit(*copy);
                bills.append(copy);
            }
            auto again = std::make_shared<MonthBillList>(shown.year, shown.month, bills);
            again->budgets = shown.budgets;
            home->data()->updateBillList(again, nullptr);
        };
        QPointer<QWidget> tiles = shownChild(dash, QStringLiteral("summaryTile"))->parentWidget();
        QPointer<QWidget> daily = shownChild(dash, QStringLiteral("dailyBarChartDashBoard"));
        QPointer<QWidget> pie = shownChild(dash, QStringLiteral("categoryPieChartDashBoard"));
        QVERIFY(tiles && daily && pie);

        comeAgain([](Bill &) {});
        QTest::qWait(300);
        QVERIFY(tiles && tiles->isVisibleTo(dash));
        QVERIFY(daily && daily->isVisibleTo(dash));
        QVERIFY(pie && pie->isVisibleTo(dash));

        // A category renamed: its name is in the pie's top five only.
        comeAgain([](Bill &b) {
            QVERIFY(b.category);
            b.category->name = QStringLiteral("改名的分类");
        });
        QTRY_VERIFY(topFive(dash).join(QLatin1Char('|')).contains(QStringLiteral("改名的分类")));
        QVERIFY(pie && pie->isVisibleTo(dash));
        QVERIFY(tiles && tiles->isVisibleTo(dash));
        QVERIFY(daily && daily->isVisibleTo(dash));

        // A spend of another amount changes every figure, shown in the same cards.
        const QString spendBefore = tileValues(dash).value(0);
        comeAgain([](Bill &b) { b.money = b.money.value_or(0) + 1; });
        QTRY_VERIFY(tileValues(dash).value(0) != spendBefore);
        QCOMPARE(tileValues(dash), figuresOf(home->data()->list()));
        QVERIFY(tiles && tiles->isVisibleTo(dash));
        QVERIFY(daily && daily->isVisibleTo(dash));
        QVERIFY(pie && pie->isVisibleTo(dash));
        QCOMPARE(dash->findChildren<QWidget *>(QStringLiteral("summaryTile")).size(), 3);
        // The new cards stand in the column's order, one under the other.
        const auto stacked = [dash] {
            QWidget *t = shownChild(dash, QStringLiteral("summaryTile"));
            QWidget *d = shownChild(dash, QStringLiteral("dailyBarChartDashBoard"));
            QWidget *p = shownChild(dash, QStringLiteral("categoryPieChartDashBoard"));
            if (!t || !d || !p)
                return false;
            const QWidget *row = t->parentWidget();
            return row->geometry().bottom() < d->geometry().top() && d->geometry().bottom() < p->geometry().top()
                && d->width() == row->width() && p->width() == row->width();
        };
        QTRY_VERIFY(stacked());
        delete w;
    }

    // Another month puts its figures into the cards standing: the tiles, the daily bars with the
    // largest and smallest bill and the pie keep their widgets and charts. Where the month needs
    // another set of cards (budget cards, the empty pie), the column shows that set.
    void monthSwitchKeepsTheCards()
    {
        HomeWindow *w = shots::window(1280, 820, false);
        MainDashBoardPage *dash = openDesktop(w);
        QVERIFY(dash);
        auto *home = w->findChild<HomePageForPC *>();
        QVERIFY(home);
        QTRY_VERIFY(shownChild(dash, QStringLiteral("categoryPieChartDashBoard")));
        QTRY_VERIFY(!topFive(dash).isEmpty());
        // The shown month's bills a month earlier, each amount doubled.
        const MonthBillList &first = home->data()->list();
        const int year = int(first.year), month = int(first.month);
        QList<BillPtr> earlier;
        for (const BillPtr &b : first.dayList.billList) {
            auto copy = std::make_shared<Bill>(*b);
            copy->time = date_utils::toSec(date_utils::fromSec(b->time.value_or(0)).addMonths(-1));
            copy->money = b->money.value_or(0) * 2;
            earlier.append(copy);
        }
        const QStringList firstRows = topFive(dash);
        const QDate before = QDate(year, month, 1).addMonths(-1);
        const auto show = [home](QDate m, const QList<BillPtr> &bills, std::optional<BudgetSet> budgets) {
            auto list = std::make_shared<MonthBillList>(m.year(), m.month(), bills);
            list->budgets = budgets;
            home->data()->updateBillList(list, nullptr);
        };
        const auto card = [dash](const char *name) { return QPointer<QWidget>(shownChild(dash, QLatin1String(name))); };
        QPointer<QWidget> tiles = shownChild(dash, QStringLiteral("summaryTile"))->parentWidget();
        const QPointer<QWidget> daily = card("dailyBarChartDashBoard"), pie = card("categoryPieChartDashBoard");
        const QPointer<QWidget> bars = card("dailyBarChart"), pieChart = card("categoryPie");
        QVERIFY(tiles && daily && pie && bars && pieChart);
        QVERIFY(!card("budgetDashBoards"));
        const auto kept = [&] {
            for (const QPointer<QWidget> &c : {tiles, daily, pie})
                if (!c || !c->isVisibleTo(dash))
                    return false;
            // Nothing replaced waits beside them.
            return dash->findChildren<QWidget *>(QStringLiteral("dailyBarChartDashBoard")).size() == 1
                && dash->findChildren<QWidget *>(QStringLiteral("categoryPieChartDashBoard")).size() == 1;
        };
        const auto rangeLine = [dash] { return dash->findChild<QLabel *>(QStringLiteral("billRangeLine"))->text(); };
        const QString firstRange = rangeLine();

        show(before, earlier, std::nullopt);
        QTRY_COMPARE(tileValues(dash), figuresOf(home->data()->list()));
        QTRY_COMPARE(topFive(dash), topFiveOf(home->data()->list()));
        QVERIFY(topFive(dash) != firstRows);
        const auto [largest, smallest] = MainDashBoardPage::billRange(*home->data());
        QVERIFY(rangeLine() != firstRange);
        QVERIFY2(rangeLine().contains(date_utils::formatMoney(largest)), qPrintable(rangeLine()));
        QVERIFY(kept());
        QVERIFY(bars && pieChart && bars->isVisibleTo(dash) && pieChart->isVisibleTo(dash));
        QVERIFY(!card("budgetDashBoards"));

        // A month with a budget: the budget cards join the column, the others stay.
        BudgetSet budget;
        budget.fullBudget = std::make_shared<UserBudget>();
        budget.fullBudget->flag = 1;
        budget.fullBudget->money = 3000;
        show(before.addMonths(-1), earlier, budget);
        QTRY_VERIFY(card("budgetDashBoards"));
        QTRY_COMPARE(tileValues(dash), figuresOf(home->data()->list()));
        QVERIFY(kept());

        // A month without bills: no budget cards, zero tiles and the pie card says it has no data.
        show(before.addMonths(-2), {}, std::nullopt);
        QTRY_VERIFY(!card("budgetDashBoards"));
        QTRY_VERIFY(card("pieEmptyText"));
        QCOMPARE(tileValues(dash), figuresOf(home->data()->list()));
        QVERIFY(topFive(dash).isEmpty());
        QVERIFY(kept());

        // And the pie again for a month with bills.
        show(before, earlier, std::nullopt);
        QTRY_COMPARE(topFive(dash), topFiveOf(home->data()->list()));
        QVERIFY(!topFive(dash).isEmpty());
        QVERIFY(!card("pieEmptyText"));
        QVERIFY(kept());
        delete w;
    }

    // The column opens on the summary tiles: the month's figures have no header card above them.
    void columnStartsWithTheTiles()
    {
        HomeWindow *w = shots::window(1280, 820, false);
        MainDashBoardPage *dash = openDesktop(w);
        QVERIFY(dash);
        auto *home = w->findChild<HomePageForPC *>();
        QVERIFY(home);
        QVERIFY(!home->findChild<MainHeaderWidget *>());
        QTRY_VERIFY(dash->findChild<QWidget *>(QStringLiteral("summaryTile")));
        delete w;
    }

    void screenshots_data() { shots::addWidthThemeRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        HomeWindow *w = shots::window(width, 820, dark);
        w->pushPage(new HomePage);
        QTest::qWait(600);
        QVERIFY(shots::save(w, dir, QStringLiteral("stat_home") + shots::suffix(width, dark)));
        delete w;
    }
};

KELORA_WIDGET_TEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
