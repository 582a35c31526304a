// The desktop home's dashboard column over the fixture month: tiles, the daily spend card with
// the largest and smallest bill, the category pie with its top five; and the home rendered at
// the three widths, light and dark.
#include "book/BookManager.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "core/kv/KV.h"
#include "database/CategoryDao.h"
#include "database/TableAccess.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/home_page/HomePage.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/home_page/HomeWidgets.h"
#include "ui/home_page/MainDashBoard.h"
#include "ui/stat/StatModule.h"
#include "ui/widget/KitAnimations.h"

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

    // The pie's type switch makes only the pie card anew; the cards beside it stay.
    void pieTypeRebuildsThePieOnly()
    {
        HomeWindow *w = shots::window(1280, 820, false);
        MainDashBoardPage *dash = openDesktop(w);
        QVERIFY(dash);
        QPointer<QWidget> daily, pie, tile;
        QTRY_VERIFY((daily = shownChild(dash, QStringLiteral("dailyBarChartDashBoard"))));
        QTRY_VERIFY((pie = shownChild(dash, QStringLiteral("categoryPieChartDashBoard"))));
        QVERIFY((tile = shownChild(dash, QStringLiteral("summaryTile"))));
        dash->setPieType(1);
        QTRY_VERIFY(!pie);
        // The new card is shown in a later turn, as a layout shows what comes into it.
        QTRY_VERIFY(shownChild(dash, QStringLiteral("categoryPieChartDashBoard")));
        QVERIFY(daily && daily->isVisibleTo(dash));
        QVERIFY(tile && tile->isVisibleTo(dash));
        delete w;
    }

    // A month that comes again (as the server's answer for the month shown) keeps each card whose
    // figures it does not change: only what changed is made, laid out and painted again.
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
        QTRY_VERIFY(!pie);
        QTRY_VERIFY(shownChild(dash, QStringLiteral("categoryPieChartDashBoard")));
        QVERIFY(tiles && tiles->isVisibleTo(dash));
        QVERIFY(daily && daily->isVisibleTo(dash));

        // A spend of another amount changes every figure.
        comeAgain([](Bill &b) { b.money = b.money.value_or(0) + 1; });
        QTRY_VERIFY(!tiles && !daily);
        QTRY_VERIFY(shownChild(dash, QStringLiteral("dailyBarChartDashBoard")));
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
