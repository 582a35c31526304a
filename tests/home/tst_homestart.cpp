// What the home shows at start: the navigation list's user header, the switches read from the
// user's configs, the month read once, and the navigation column's colours.
#include "account/AccountManager.h"
#include "bean/BookConfig.h"
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "core/kv/KV.h"
#include "database/TableAccess.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/budget/BudgetManagePage.h"
#include "ui/budget/BudgetModule.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomePage.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/home_page/HomeState.h"
#include "ui/theme/AppTheme.h"
#include "ui/theme/ThemeHelper.h"

#include <QMutex>
#include <QMutexLocker>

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
    void cleanup()
    {
        AccountManager::instance().user.reset();
        homefix::pinClock();
    }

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
        // The month may be read on a worker: the observer is called there too.
        QMutex readsLock;
        int monthReads = 0;
        QStringList reads;
        TableAccess::setStatementObserver([&](const QString &sql, const QVariantList &args) {
            if (sql.startsWith(QLatin1String("SELECT")) && sql.contains(QLatin1String("FROM user_bill"))
                && sql.contains(QLatin1String("time>=?")) && !sql.contains(QLatin1String("time ASC"))) {
                // the weekly card's read of its own days (oldest first) is not a month read
                const QMutexLocker locker(&readsLock);
                ++monthReads;
                QStringList values;
                for (const QVariant &v : args)
                    values << v.toString();
                reads << QStringLiteral("%1 [%2]").arg(sql, values.join(QLatin1Char(',')));
            }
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
        QVERIFY2(monthReads == 1, qPrintable(reads.join(QLatin1Char('\n'))));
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

    // The home opens on the book month that holds today. Start days past the 28th run over into
    // the next month (30 February is 2 March): on 1 March such a book is still in January's.
    void firstMonthHoldsToday_data()
    {
        QTest::addColumn<int>("startDay");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        const auto row = [](int day, const QDate &today, int year, int month) {
            QTest::addRow("day %d on %s%s", day, qPrintable(today.toString(Qt::ISODate)),
                          year > 0 ? qPrintable(QStringLiteral(" is %1-%2").arg(year).arg(month)) : "")
                << day << today << year << month;
        };
        for (int day : {1, 15, 28, 29, 30, 31}) {
            for (const QDate &today :
                 {QDate(2025, 1, 1), QDate(2025, 2, 27), QDate(2025, 2, 28), QDate(2025, 3, 1),
                  QDate(2025, 3, 2), QDate(2025, 3, 3), QDate(2024, 2, 29), QDate(2024, 3, 1),
                  QDate(2024, 3, 2), QDate(2025, 4, 30), QDate(2025, 5, 1), QDate(2025, 3, 31),
                  QDate(2025, 3, 14), QDate(2025, 3, 15)})
                row(day, today, 0, 0); // only the period's hold on today is checked
        }
        // Named months where the run-over decides.
        row(30, QDate(2025, 3, 1), 2025, 1);
        row(30, QDate(2025, 3, 2), 2025, 2);
        row(31, QDate(2025, 3, 2), 2025, 1);
        row(31, QDate(2025, 3, 3), 2025, 2);
        row(31, QDate(2024, 3, 1), 2024, 1);
        row(31, QDate(2024, 3, 2), 2024, 2);
        row(29, QDate(2025, 3, 1), 2025, 2);
        row(31, QDate(2025, 1, 1), 2024, 12);
        // Days the editor offers stay as they were.
        row(10, QDate(2025, 3, 5), 2025, 2);
        row(10, QDate(2025, 3, 10), 2025, 3);
        row(10, QDate(2025, 1, 5), 2024, 12);
        row(28, QDate(2025, 3, 1), 2025, 2);
    }
    void firstMonthHoldsToday()
    {
        QFETCH(int, startDay);
        QFETCH(QDate, today);
        QFETCH(int, year);
        QFETCH(int, month);
        const BookConfig config(BookConfig::buildRangeValue(startDay));
        home_hooks::setCurrentBookSource([config] {
            Book b(12);
            b.config = config;
            return std::optional<Book>(b);
        });
        for (const QTime &at : {QTime(0, 0), QTime(12, 0), QTime(23, 59, 59)}) {
            const qint64 now = QDateTime(today, at, Qt::LocalTime).toMSecsSinceEpoch();
            kclock::setSource([now] { return now; });
            const QList<int> ym = home_page::checkMonth(today.year(), today.month());
            QCOMPARE(ym.size(), 2);
            const QList<qint64> range = BookConfig::getTimeRangeInSec(ym[0], ym[1], config);
            QVERIFY2(range[0] <= now / 1000 && now / 1000 <= range[1],
                     qPrintable(QStringLiteral("%1-%2 at %3").arg(ym[0]).arg(ym[1]).arg(at.toString())));
            if (year > 0)
                QCOMPARE(ym, (QList<int>{year, month}));
        }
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
