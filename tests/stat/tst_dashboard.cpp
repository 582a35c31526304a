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
        QWidget *tile = dash->findChild<QWidget *>(QStringLiteral("summaryTile"));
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
        QTRY_VERIFY((daily = dash->findChild<QWidget *>(QStringLiteral("dailyBarChartDashBoard"))));
        QTRY_VERIFY((pie = dash->findChild<QWidget *>(QStringLiteral("categoryPieChartDashBoard"))));
        QVERIFY((tile = dash->findChild<QWidget *>(QStringLiteral("summaryTile"))));
        dash->setPieType(1);
        QTRY_VERIFY(!pie);
        // The new card is shown in a later turn, as a layout shows what comes into it.
        const auto newPieShown = [dash] {
            const QWidget *again = dash->findChild<QWidget *>(QStringLiteral("categoryPieChartDashBoard"));
            return again && again->isVisibleTo(dash);
        };
        QTRY_VERIFY(newPieShown());
        QVERIFY(daily && daily->isVisibleTo(dash));
        QVERIFY(tile && tile->isVisibleTo(dash));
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
