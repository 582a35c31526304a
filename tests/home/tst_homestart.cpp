// What the home shows at start: the navigation list's user header, the switches read from the
// user's configs, the month read once, and the navigation column's colours.
#include "account/AccountManager.h"
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "core/Clock.h"
#include "core/SessionHooks.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "core/kv/KV.h"
#include "database/TableAccess.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/budget/BudgetManagePage.h"
#include "ui/budget/BudgetModule.h"
#include "ui/home_page/HomePage.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/home_page/HomeState.h"
#include "ui/theme/AppTheme.h"
#include "ui/theme/ThemeHelper.h"

class TestHomeStart : public QObject {
    Q_OBJECT

    static HomePage *openHome(HomeWindow &w)
    {
        w.setMinimumSize(0, 0);
        w.resize(1280, 800);
        w.show();
        auto *home = new HomePage;
        w.pushPage(home);
        return home;
    }

private slots:
    void initTestCase() { homefix::initProcess(); }
    void init() { homefix::freshSession(true); }
    void cleanup() { AccountManager::instance().user.reset(); }

    void headerShowsNameAndDaysSinceRegistration()
    {
        User u;
        u.id = QStringLiteral("u1");
        u.name = QStringLiteral("  小明 ");
        u.avatar = QStringLiteral("https://img.kelora.invalid/avatar/u1.png");
        u.time = kclock::nowSec() - 37 * 86400 - 600;
        AccountManager::instance().user = u;
        HomeWindow w;
        HomePage *home = openHome(w);
        auto *header = home->navigation()->findChild<QWidget *>(QStringLiteral("userHeader"));
        QVERIFY(header);
        QCOMPARE(header->accessibleName(), QStringLiteral("小明"));
        QCOMPARE(header->accessibleDescription(), QStringLiteral("已使用 37 天"));
    }

    void headerLoggedOut()
    {
        homefix::freshSession(false);
        HomeWindow w;
        HomePage *home = openHome(w);
        auto *header = home->navigation()->findChild<QWidget *>(QStringLiteral("userHeader"));
        QVERIFY(header);
        QCOMPARE(header->accessibleName(), S::account_login_not());
        QCOMPARE(header->accessibleDescription(), QString());
    }

    // A login or a logout while the budgets show beside the column: they were the previous
    // session's, so the column goes back to the bills and the bills page shows again.
    void sessionChangeBringsBackTheBills_data()
    {
        QTest::addColumn<bool>("loggedInBefore");
        QTest::newRow("login") << false;
        QTest::newRow("logout") << true;
    }
    void sessionChangeBringsBackTheBills()
    {
        QFETCH(bool, loggedInBefore);
        homefix::freshSession(loggedInBefore);
        homefix::noServer();
        budget_module::install();
        HomeWindow w;
        HomePage *home = openHome(w);
        QWidget *entry = home->navigation()->findChild<QWidget *>(QStringLiteral("nav_budgets"));
        QVERIFY(entry);
        QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(10, entry->height() / 2));
        QTRY_VERIFY(qobject_cast<BudgetManagePage *>(home->rightPage()));
        QCOMPARE(home->navigation()->currentKey(), QStringLiteral("budgets"));

        session_hooks::setUserIdSource([loggedInBefore] {
            return loggedInBefore ? std::optional<QString>() : std::optional<QString>(QStringLiteral("u2"));
        });
        EventBus::instance().sendEvent(events::kAccountChange, !loggedInBefore);
        QTRY_COMPARE(home->pageKey(), QStringLiteral("bills"));
        QCOMPARE(home->navigation()->currentKey(), QStringLiteral("bills"));
        QTRY_VERIFY(qobject_cast<HomePageForPC *>(home->rightPage()));
        homefix::noServer(false);
    }

    // The asset and reimbursement switches come from the user's pushed configs, as the editor
    // reads them; stale bare keys of the same names do not count.
    // The home reads its month once per start, whatever layout it was first built for.
    void monthReadOncePerStart_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 400;
        QTest::newRow("tablet") << 800;
        QTest::newRow("desktop") << 1280;
    }
    void monthReadOncePerStart()
    {
        QFETCH(int, width);
        homefix::noServer();
        int monthReads = 0;
        TableAccess::setStatementObserver([&](const QString &sql, const QVariantList &) {
            if (sql.startsWith(QLatin1String("SELECT")) && sql.contains(QLatin1String("FROM user_bill"))
                && sql.contains(QLatin1String("time>=?")) && !sql.contains(QLatin1String("time ASC")))
                ++monthReads; // the weekly card's read of its own days (oldest first) is not a month read
        });
        HomeWindow w;
        w.setMinimumSize(0, 0);
        w.resize(width, 800);
        w.show();
        auto *home = new HomePage;
        w.pushPage(home);
        QTest::qWait(300);
        TableAccess::setStatementObserver({});
        homefix::noServer(false);
        QCOMPARE(monthReads, 1);
    }

    void switchesFollowTheUserConfigs_data()
    {
        QTest::addColumn<int>("assets");
        QTest::addColumn<int>("baoxiao");
        QTest::newRow("assets off, reimbursement on") << 0 << 1;
        QTest::newRow("assets on, reimbursement off") << 1 << 0;
    }
    void switchesFollowTheUserConfigs()
    {
        QFETCH(int, assets);
        QFETCH(int, baoxiao);
        nlohmann::ordered_json cfg;
        cfg["asseton2"] = assets;
        cfg["baoxiaoon"] = baoxiao;
        QVERIFY(UserApiConfigs::saveConfigs(cfg));
        KV::saveUserBool(QStringLiteral("asseton2"), !assets);
        KV::saveUserBool(QStringLiteral("baoxiaoon"), !baoxiao);
        home_page::resetForTest();
        QCOMPARE(home_page::assetSwitchProvider()->value(), assets == 1);
        QCOMPARE(home_page::baoxiaoSwitchProvider()->value(), baoxiao == 1);
        QCOMPARE(home_page::assetSwitchProvider()->value(), UserApiConfigs::isAssetOpen());
        HomeWindow w;
        HomePage *home = openHome(w);
        const QStringList keys = home->navigation()->entryKeys();
        QCOMPARE(keys.contains(QStringLiteral("assets")), assets == 1);
        QCOMPARE(keys.contains(QStringLiteral("baoxiao")), baoxiao == 1);
    }

    // The settings page turns the assets on and off while the phone home stays: the tab bar with
    // its add button comes and goes at once, and the floating add button takes its place.
    void phoneHomeFollowsTheAssetSwitch()
    {
        homefix::noServer();
        home_page::assetSwitchProvider()->setValue(false);
        HomeWindow w;
        w.setMinimumSize(0, 0);
        w.resize(400, 800);
        w.show();
        auto *home = new HomePage;
        w.pushPage(home);
        QTRY_VERIFY(home->phoneHome());
        QPointer<HomePageForMobile> phone = home->phoneHome();
        auto tabBar = [&]() -> QWidget * {
            auto *bar = phone->findChild<QWidget *>(QStringLiteral("homeTabBar"));
            return bar && bar->isVisible() ? bar : nullptr;
        };
        QTRY_VERIFY(phone->hasFab());
        QVERIFY(!tabBar());

        home_page::assetSwitchProvider()->setValue(true);
        QTRY_VERIFY(tabBar());
        QVERIFY(!phone->hasFab());
        QWidget *bar = tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() * 5 / 6, bar->height() / 2));
        QCOMPARE(phone->tabIndex(), 2);

        // Off while the assets tab shows: back on the bills, with the floating add button.
        home_page::assetSwitchProvider()->setValue(false);
        QTRY_VERIFY(!tabBar());
        QCOMPARE(phone->tabIndex(), 0);
        QVERIFY(phone->hasFab());
        QCOMPARE(home->phoneHome(), phone.data());
        homefix::noServer(false);
    }

    // The desktop navigation column stands on the card colour of the theme in force, also after
    // the user switches the theme while the home is up.
    void navigationColumnFollowsTheTheme()
    {
        homefix::noServer();
        ThemeHelper::applyChoice(ThemeHelper::WHITE);
        HomeWindow w;
        AppTheme::instance()->attach(&w);
        HomePage *home = openHome(w);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QPointer<MainLeftSide> nav = home->navigation();
        QVERIFY(nav);
        // Below the last entry.
        auto foot = [&] { return nav->grab().toImage().pixelColor(nav->width() / 2, nav->height() - 3); };
        const QColor lightCard = AppTheme::current().cardColor;
        QCOMPARE(foot(), lightCard);
        ThemeHelper::applyChoice(ThemeHelper::DARK_BLACK);
        QVERIFY(AppTheme::isDark());
        QVERIFY(AppTheme::current().cardColor != lightCard);
        QCOMPARE(home->navigation(), nav.data()); // the same column, not a new one
        QCOMPARE(foot(), AppTheme::current().cardColor);
        ThemeHelper::applyChoice(std::nullopt);
        homefix::noServer(false);
    }
};

KELORA_WIDGET_TEST_MAIN(TestHomeStart)
#include "tst_homestart.moc"
