// The settings page against the fake server: every switch stored under its key and sent where it
// belongs, the login-only rows, the theme and money-colour dialogs, the version row and the
// device line.
#include "account/AccountManager.h"
#include "common/TestMain.h"
#include "common/TestWindow.h"
#include "common/WidgetFinders.h"
#include "core/UiSeams.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "core/kv/KV.h"
#include "core/network/ClientConfigRefresher.h"
#include "fakeserver/AccountSettingsHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "platform/SecretStore.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/category/CategoryManagePage.h"
#include "ui/currency/CurrencyViews.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomeState.h"
#include "ui/settings/SecurityProtectOptionSheet.h"
#include "ui/settings/SettingsHolders.h"
#include "ui/settings/SettingsModule.h"
#include "ui/settings/SettingsPage.h"
#include "ui/theme/AppTheme.h"
#include "ui/theme/ThemeHelper.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLDialogReact.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using json = nlohmann::ordered_json;

// Drives the real settings page in a window against a fake server and follows a tap along its
// path: the row changes, the value is stored under the user's key, and the change is posted to the
// server, where the handlers collect it. The server, its handlers and the sinks are made once for
// the run, while each case gets a new window and empty records. Stored settings are not wiped in
// between, so a case that depends on one sets it, removes it or reads its present state first. A
// case must also let its requests finish, or they would be counted in the next one.
class TestSettings : public QObject {
    Q_OBJECT
private:
    // Made once in initTestCase() and kept for the whole run; win below is replaced for each case.
    nettest::Env *env = nullptr;
    // Its configs list holds the bodies of the configuration updates that reached the server, in
    // order of arrival.
    AccountSettingsHandlers *handlers = nullptr;
    HomeWindow *win = nullptr;
    QStringList copied;
    // Name and value of the two events listened to in initTestCase(), oldest first.
    QList<QPair<QString, QVariant>> events;

    static AccountManager &am() { return AccountManager::instance(); }

    // Logs in the demo user, or another user of the server (registered in 2020, as the demo).
    void login(const QString &uid = QString::fromLatin1(FakeServer::kDemoUid))
    {
        // The store and the sources are in place before onPreLogin(), which hands over the token.
        SecretStore::install(std::make_unique<MemorySecretStore>());
        am().installSources();
        // A user without a token is not yet known to the server. Adding it just once lets a second
        // login of the same user keep its token.
        if (env->server.tokenOf(uid).isEmpty())
            env->addTestUser(uid);
        json u = json::object();
        u["id"] = uid.toStdString();
        u["name"] = "演示用户";
        u["time"] = qint64(1600000000);
        u["platform"] = 2;
        QVERIFY(am().onPreLogin(User::fromJson(u), env->server.tokenOf(uid)));
        // Values cached for the previous session would otherwise be read as this user's.
        UserApiConfigs::resetCache();
    }

    // The session ends as the account page ends it.
    void logout()
    {
        am().onLogout();
        // The logout may finish later than the call, and a login started before that would meet a
        // session that is still ending.
        QTRY_VERIFY(!am().isLoggedIn());
    }

    // A missing row reads as off, so where it matters that the row exists, a case has to look for
    // it separately.
    static bool switchOn(SettingsPage *page, const QString &rowName)
    {
        auto *sw = page->findChild<QAbstractButton *>(rowName + QStringLiteral("Switch"));
        return sw && sw->isChecked();
    }

    // Gets the page by its name, as the app does, and hands it to the window. On a timeout it
    // warns and still returns the page, so it is the case's own checks that fail.
    SettingsPage *open()
    {
        auto *page = qobject_cast<SettingsPage *>(home_hooks::makePage(QStringLiteral("settings"), QString()));
        win->pushPage(page);
        if (!QTest::qWaitFor([page] { return page->isLoaded(); }, 3000))
            qWarning("settings page did not finish loading");
        return page;
    }

    // Looks the row up afresh on each call. Rows come and go with the switches and the login, so a
    // pointer kept across a change may be dead.
    QWidget *row(SettingsPage *page, const QString &name) const { return page->findChild<QWidget *>(name); }

    static void tap(QWidget *w)
    {
        QVERIFY(w);
        // Clicks near the left edge at half height, so the tap lands on the row and not on a
        // control at its right end. A null widget fails the case but returns from this helper
        // alone.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(10, w->height() / 2));
    }

private slots:
    void initTestCase()
    {
        S::loadName(QStringLiteral("zh"));
        kit_anim::setEnabledForTest(false);
        env = new nettest::Env;
        QVERIFY(env->setUp());
        handlers = new AccountSettingsHandlers(env->server);
        handlers->attach();
        // Must come before the first open(), which asks home_hooks for the settings page by name.
        settings_module::install();
        seams::setClipboardSink([this](const QString &t) { copied << t; });
        // The name is captured by value, because the loop variable is gone by the time an event
        // arrives.
        for (const QString &e : {QStringLiteral("money_color_switch"), QStringLiteral("bill.main_refresh_local")})
            EventBus::instance().addListener(e, [this, e](const QVariant &v) { events << qMakePair(e, v); });
    }

    void init()
    {
        am().resetForTest();
        // The reset comes first, so that the sources belong to the fresh account manager state.
        am().installSources();
        UserApiConfigs::resetCache();
        home_page::resetForTest();
        settings_page::resetForTest();
        env->server.clearRequests();
        env->toasts.clear();
        // These are the collected updates, kept apart from the server's request list cleared
        // above, so both have to be emptied.
        handlers->configs.clear();
        copied.clear();
        events.clear();
        win = testui::mainWindow(800, 900);
    }

    void cleanup()
    {
        // The window goes first, so no open page reacts to the resets that follow.
        testui::closeWindow(win);
        // Drops the theme choice made by themeDialogRestyles(), so the next case starts on the
        // automatic theme.
        ThemeHelper::applyChoice(std::nullopt);
        home_hooks::setCurrentBookSource(nullptr);
        // An update still on its way would otherwise arrive after init() has cleared the records
        // and be counted in the next case.
        QVERIFY(env->waitForOpenRequests());
    }

    // "key" is both the end of the stored entry's name and the name posted to the server. "sent"
    // says whether the change is posted at all, and "before" is the state expected ahead of the
    // tap.
    void switches_data()
    {
        QTest::addColumn<QString>("rowName");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("before");
        QTest::newRow("bill time") << "billTimeRow" << "billtimeon" << true << false;
        QTest::newRow("bill pictures") << "billImageRow" << "billimageon" << true << true;
        QTest::newRow("bill flags") << "billFlagRow" << "billflag" << true << true;
        QTest::newRow("coupon (registered 2020)") << "couponRow" << "couponon" << true << true;
        QTest::newRow("assets") << "assetRow" << "asseton2" << true << true;
        QTest::newRow("reimbursement") << "baoxiaoRow" << "baoxiaoon" << true << false;
        QTest::newRow("thousands") << "thousandsRow" << "thousands" << true << false;
        QTest::newRow("multi-currency") << "multiCurrencyRow" << "mcurrency" << true << false;
        QTest::newRow("expand second level") << "expandSubListRow" << "expandsublist" << false << true;
    }
    void switches()
    {
        QFETCH(QString, rowName);
        QFETCH(QString, key);
        QFETCH(bool, sent);
        QFETCH(bool, before);
        login();
        SettingsPage *page = open();
        auto *sw = page->findChild<QAbstractButton *>(rowName + QStringLiteral("Switch"));
        QVERIFY(sw);
        QCOMPARE(sw->isChecked(), before);
        tap(row(page, rowName));
        // The entry belongs to the user: for "billtimeon" its name is the user id followed by
        // "_confu_billtimeon".
        const QString stored = QStringLiteral("%1_confu_%2").arg(QString::fromLatin1(FakeServer::kDemoUid), key);
        // This one switch is stored as a bool, the others as 0 or 1. Comparing with an optional
        // makes a missing entry fail instead of passing as 0.
        if (key == QLatin1String("expandsublist"))
            QCOMPARE(KV::getSysBool(stored), !before);
        else
            QCOMPARE(KV::getSysInt(stored), std::optional<qint64>(before ? 0 : 1));
        // The switch is looked up again, as the tap may have rebuilt its row.
        QCOMPARE(page->findChild<QAbstractButton *>(rowName + QStringLiteral("Switch"))->isChecked(), !before);
        if (sent) {
            QTRY_COMPARE(handlers->configs.size(), 1);
            // The whole body is compared, so the update must carry this one key and nothing else:
            // turning on bill time posts {"billtimeon":1}.
            json expected = json::object();
            expected[key.toStdString()] = before ? 0 : 1;
            QCOMPARE(handlers->configs.first(), expected);
        } else {
            // There is no event to wait for when nothing should be sent, so a stray update gets
            // some time to show up.
            QTest::qWait(200);
            QVERIFY(handlers->configs.isEmpty());
        }
        // Turning on multiple currencies also swaps the base currency tile for the list row and
        // tells the bill page to refresh.
        if (key == QLatin1String("mcurrency")) {
            QVERIFY(row(page, QStringLiteral("currencyManageRow")));
            QVERIFY(!page->findChild<BaseCurrencyWidget *>());
            QCOMPARE(testui::rowValue(page, QStringLiteral("currencyManageRow")), QStringLiteral("CNY"));
            QCOMPARE(events.last().first, QStringLiteral("bill.main_refresh_local"));
        }
    }

    // The list never scrolls sideways: a long subtitle wraps inside its row.
    void listFitsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 400;
        QTest::newRow("tablet") << 800;
        QTest::newRow("desktop") << 1280;
    }
    void listFitsTheWidth()
    {
        QFETCH(int, width);
        // Resized before the page is opened, so the first layout already has the width under test.
        win->resize(width, 900);
        login();
        SettingsPage *page = open();
        QWidget *list = nullptr;
        // The lookup is part of the condition and is repeated until the list exists and is
        // visible.
        QTRY_VERIFY((list = page->findChild<QWidget *>(QStringLiteral("settingsList"))) && list->isVisible());
        // A scroll area holds its content inside a viewport, so it is two parents up from the
        // list.
        auto *scroll = qobject_cast<QScrollArea *>(list->parentWidget()->parentWidget());
        QVERIFY(scroll);
        QLabel *hint = nullptr;
        // The label is found by its text; this subtitle stands for the long ones that have to
        // wrap.
        for (QLabel *l : list->findChildren<QLabel *>())
            if (l->text() == S::settings_expand_sub_list_hint())
                hint = l;
        QVERIFY(hint);
        QTRY_VERIFY(list->width() > 0 && hint->width() > 0);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        // A hidden bar could still have a range to scroll through, so its maximum must be 0 as
        // well.
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        QVERIFY(list->width() <= scroll->viewport()->width());
        // Moves the label's rectangle into the list's coordinates. right() is the last pixel
        // inside it: a label at 16 that is 100 wide ends at 115, which must be less than the
        // list's width.
        const QRect shown = QRect(hint->mapTo(list, QPoint(0, 0)), hint->size());
        QVERIFY2(shown.right() < list->width(),
                 qPrintable(QStringLiteral("%1 of %2").arg(shown.right()).arg(list->width())));
        // Every character of the hint is inside the label: it wraps where the line is too short.
        QVERIFY(hint->height() >= hint->heightForWidth(hint->width()));
    }

    void sectionsCloseOnTheirLastRow()
    {
        login();
        SettingsPage *page = open();
        // Gives false for a missing row too, so the positive checks prove more than the negated
        // ones.
        auto last = [&](const char *name) {
            auto *r = qobject_cast<OptionItem *>(row(page, QString::fromLatin1(name)));
            return r && r->isLastInGroup();
        };
        QVERIFY(last("couponRow"));      // the functions card ends here
        QVERIFY(!last("billTimeRow"));
        QVERIFY(!last("multiCurrencyRow"));
        // Switching multiple currencies swaps the section's last row; either one closes the card.
        const bool multi = row(page, QStringLiteral("currencyManageRow")) != nullptr;
        QVERIFY(last(multi ? "currencyManageRow" : "baseCurrencyTile"));
        // Works from either starting state: the row that was not there has to appear and take over
        // the end of the card.
        tap(row(page, QStringLiteral("multiCurrencyRow")));
        const char *swapped = multi ? "baseCurrencyTile" : "currencyManageRow";
        QTRY_VERIFY(row(page, QString::fromLatin1(swapped)));
        QVERIFY(last(swapped));
        QVERIFY(!last("multiCurrencyRow"));
        // The second tap puts the switch back as it was found, since the stored value outlives
        // this case.
        tap(row(page, QStringLiteral("multiCurrencyRow")));
        // Both switches reach the server before the next case looks at its requests.
        QTRY_COMPARE(env->server.requestsTo(QStringLiteral("user"), QStringLiteral("updateconfig")).size(), 2);
        env->server.clearRequests();
    }

    void baseCurrencyRows()
    {
        login();
        SettingsPage *page = open();
        // Earlier cases may have left multiple currencies on.
        if (row(page, QStringLiteral("currencyManageRow"))) {
            tap(row(page, QStringLiteral("multiCurrencyRow")));
            // The update is waited for and then cleared, so that the count of 2 at the end covers
            // just the two taps made there.
            QTRY_COMPARE(
                env->server.requestsTo(QStringLiteral("user"), QStringLiteral("updateconfig")).size(), 1);
            env->server.clearRequests();
        }
        // Multiple currencies off: the base currency view itself, whose tap picks a new base.
        BaseCurrencyWidget *base = nullptr;
        // Assigning inside the condition repeats the lookup until the tile has been built.
        QTRY_VERIFY((base = page->findChild<BaseCurrencyWidget *>()) != nullptr);
        QCOMPARE(base->shownCode(), QStringLiteral("CNY"));
        // Its guide link shows the tips on a tap, and when held, before the release.
        QWidget *guide = page->findChild<QWidget *>(QStringLiteral("baseCurrencyGuide"));
        QVERIFY(guide);
        // A point near the left end, as the text may be shorter than the label and a click in the
        // empty part could miss the link.
        const QPoint onText(guide->contentsRect().left() + 10, guide->height() / 2);
        QTest::mouseClick(guide, Qt::LeftButton, {}, onText);
        QPointer<QWidget> tips;
        QTRY_VERIFY((tips = win->findChild<QWidget *>(QStringLiteral("baseCurrencyTips"))) != nullptr);
        // The first tips must be gone before the next step, or they would be taken for the ones
        // that holding brings up.
        closeOverlayOf(tips);
        QTRY_VERIFY(!tips);
        QTest::mousePress(guide, Qt::LeftButton, {}, onText);
        // The tips have to appear while the button is still down; the release that follows must
        // not open a second copy.
        QTRY_VERIFY(win->findChild<QWidget *>(QStringLiteral("baseCurrencyTips")));
        QTest::mouseRelease(guide, Qt::LeftButton, {}, onText);
        QCOMPARE(win->findChildren<QWidget *>(QStringLiteral("baseCurrencyTips")).size(), 1);
        closeOverlayOf(win->findChild<QWidget *>(QStringLiteral("baseCurrencyTips")));
        QTRY_VERIFY(!win->topOverlay());
        tap(row(page, QStringLiteral("baseCurrencyTile")));
        QTRY_VERIFY(win->topOverlay() &&
                    qobject_cast<ChooseCurrencyListSheet *>(win->topOverlay()->content()));
        closeOverlayOf(win->topOverlay()->content());
        QTRY_VERIFY(!win->topOverlay());
        // Multiple currencies on: the currency list row shows the base code and follows a change made
        // on the currency list page, which holds the same code.
        tap(row(page, QStringLiteral("multiCurrencyRow")));
        QTRY_VERIFY(row(page, QStringLiteral("currencyManageRow")));
        // Sets the value that the settings page and the currency list page share for this user, so
        // the row must follow without being opened again.
        settings_page::baseCurrencyProvider(am().userId())->setValue(QStringLiteral("USD"));
        QTRY_COMPARE(testui::rowValue(page, QStringLiteral("currencyManageRow")), QStringLiteral("USD"));
        tap(row(page, QStringLiteral("multiCurrencyRow")));
        QTRY_VERIFY(page->findChild<BaseCurrencyWidget *>());
        // The tile is built anew when the switch goes off, and it has to take the shared value
        // rather than the CNY it showed before.
        QCOMPARE(page->findChild<BaseCurrencyWidget *>()->shownCode(), QStringLiteral("USD"));
        // Two taps on the switch make two updates; setting the shared value has added none.
        QTRY_COMPARE(env->server.requestsTo(QStringLiteral("user"), QStringLiteral("updateconfig")).size(),
                     2);
        env->server.clearRequests();
    }

    // Tapped first without a login, the row shows the toast and leaves the page count as it was.
    // With a login it opens the categories of the book that the current book source returns.
    void categoryRowOpensTheCurrentBooksCategories()
    {
        SettingsPage *page = open();
        const int pages = win->pageCount();
        tap(row(page, QStringLiteral("categoryRow")));
        QCOMPARE(env->toasts.last(), QStringLiteral("请先登录"));
        QCOMPARE(win->pageCount(), pages);

        login();
        Book book(42);
        book.name = QStringLiteral("旅行");
        // The book is captured by value, since the source stays installed until cleanup() and so
        // outlives this local.
        home_hooks::setCurrentBookSource([book] { return std::optional<Book>(book); });
        tap(row(page, QStringLiteral("categoryRow")));
        auto *categories = qobject_cast<CategoryManagePage *>(win->topPage());
        QVERIFY(categories);
        QCOMPARE(categories->book().bookid, std::optional<qint64>(42));
        QCOMPARE(categories->currentIndex(), 0);
    }

    // Without a user the login-only rows are missing, while some others stay but answer a tap with
    // a request to log in. Purely local switches keep working and post nothing.
    void loggedOut()
    {
        SettingsPage *page = open();
        for (const char *absent : {"multiCurrencyRow", "assetRow", "baoxiaoRow", "thousandsRow", "expandSubListRow", "clearBookRow"})
            QVERIFY2(!row(page, QString::fromLatin1(absent)), absent);
        tap(row(page, QStringLiteral("couponRow")));
        QCOMPARE(env->toasts.last(), QStringLiteral("请先登录"));
        QCOMPARE(page->findChild<QAbstractButton *>(QStringLiteral("couponRowSwitch"))->isChecked(), false); // off while nobody is logged in
        tap(row(page, QStringLiteral("importRow")));
        QCOMPARE(env->toasts.last(), S::import_not_login_tips());
        tap(row(page, QStringLiteral("exportRow")));
        QCOMPARE(env->toasts.last(), S::export_not_login_tips());
        // Local settings work and send nothing.
        tap(row(page, QStringLiteral("quickOpenRow")));
        QVERIFY(KV::getUserBool(QStringLiteral("isQuickOpen")));
        tap(row(page, QStringLiteral("weeklyRow")));
        // With nobody logged in the entry's name ends in -1, and the tap stores -1, which the
        // switch shows as off.
        QCOMPARE(KV::getUserInt(QStringLiteral("main_week_entry_-1")), std::optional<qint64>(-1));
        QVERIFY(!page->findChild<QAbstractButton *>(QStringLiteral("weeklyRowSwitch"))->isChecked());
        QVERIFY(!row(page, QStringLiteral("vibrateRow"))); // no vibration on desktop systems
        // Gives a wrongly sent update time to arrive before the list is found empty.
        QTest::qWait(100);
        QVERIFY(env->server.requestsTo(QStringLiteral("user"), QStringLiteral("updateconfig")).isEmpty());
        // A login elsewhere brings the login rows at once.
        login();
        // login() alone does not announce the new session; a page that is already open is told by
        // this call.
        am().notifyLogin();
        QTRY_VERIFY(row(page, QStringLiteral("assetRow")));
    }

    // Changes the theme twice, first directly through the page and then through the dialog. Both
    // ways must reach the global theme and the text in the row.
    void themeDialogRestyles()
    {
        SettingsPage *page = open();
        // The window follows theme changes once it is attached; its palette is compared below.
        AppTheme::instance()->attach(win);
        QCOMPARE(testui::rowValue(page, QStringLiteral("themeRow")), S::theme_id_auto());
        page->setTheme(ThemeHelper::DARK_BLACK);
        QVERIFY(AppTheme::isDark());
        QCOMPARE(KV::getSysString(ThemeHelper::KEY_THEME_ID), std::optional<QString>(ThemeHelper::DARK_BLACK));
        QCOMPARE(testui::rowValue(page, QStringLiteral("themeRow")), S::theme_id_dark());
        QCOMPARE(win->palette().color(QPalette::Window), AppTheme::current().palette().color(QPalette::Window));
        // Through the dialog: tap the row, then the "Light" option (second).
        tap(row(page, QStringLiteral("themeRow")));
        Overlay *dialog = win->topOverlay();
        QVERIFY(dialog);
        const auto options = dialog->findChildren<KLSimpleDialogOption *>();
        QCOMPARE(options.size(), 4); // system, light, dark, cancel
        // The options come in the order they are shown, so index 1 is "Light", after the system
        // choice.
        tap(options[1]);
        // The dialog may be gone already or still on its way out, and either will do.
        QTRY_VERIFY(!win->topOverlay() || win->topOverlay()->isClosing());
        QVERIFY(!AppTheme::isDark());
        QCOMPARE(testui::rowValue(page, QStringLiteral("themeRow")), S::theme_id_white());
    }

    // The flag is true for red spending and false for green. A change goes to the store, the row,
    // the event listeners and the server, and the update carries it as 1 or 0.
    void moneyColourDialog()
    {
        login();
        SettingsPage *page = open();
        QCOMPARE(testui::rowValue(page, QStringLiteral("moneyColorRow")), S::money_color_red_spend());
        tap(row(page, QStringLiteral("moneyColorRow")));
        // Found before the tap that closes the dialog, so the pointers in the list are still good
        // when it is used.
        auto options = win->topOverlay()->findChildren<KLSimpleDialogOption *>();
        QCOMPARE(options.size(), 3);
        tap(options[1]); // green spending
        QVERIFY(!UserApiConfigs::getMoneyColorFlag());
        QCOMPARE(testui::rowValue(page, QStringLiteral("moneyColorRow")), S::money_color_green_spend());
        QCOMPARE(events.last(), qMakePair(QStringLiteral("money_color_switch"), QVariant(false)));
        QTRY_COMPARE(handlers->configs.size(), 1);
        QCOMPARE(handlers->configs.first(), json({{"moneycolor", 0}}));
        // Red while red is in force does nothing.
        page->onSwitchColor(true);
        page->onSwitchColor(true);
        QTRY_COMPARE(handlers->configs.size(), 2);
        QTest::qWait(100);
        QCOMPARE(handlers->configs.size(), 2);
    }

    void versionAndDeviceLine()
    {
        SettingsPage *page = open();
        // The version comes in after the page has loaded, so it is waited for here and in the row.
        QTRY_COMPARE(page->version(), QStringLiteral("3.0.7-700"));
        QTRY_COMPARE(testui::rowValue(page, QStringLiteral("versionRow")), QStringLiteral("3.0.7-700"));
        auto *line = page->findChild<QLabel *>(QStringLiteral("deviceLine"));
        QVERIFY(line);
        // Both pairs use the window's size: at 800 by 900 the text is "logic=800x900
        // pixel=800x900".
        const QString info = QStringLiteral("logic=%1x%2 pixel=%1x%2").arg(win->width()).arg(win->height());
        QCOMPARE(page->getDeviceInfo(), info);
        QCOMPARE(line->text(), QStringLiteral("DeviceInfo ") + info);
        tap(line);
        // The copied text is the size information without the "DeviceInfo " label in front of it.
        QCOMPARE(copied, QStringList{info});
        QCOMPARE(env->toasts.last(), QStringLiteral("分辨率信息已复制"));
        tap(row(page, QStringLiteral("versionRow")));
        QVERIFY(win->topOverlay());
    }

    // Another device changed the currency settings: the configuration refresh brings them, and the
    // page shows them whether it stays open or is opened again after it was first seen.
    void currencyRowsFollowTheServersConfiguration_data()
    {
        QTest::addColumn<bool>("reopen");
        QTest::newRow("page open") << false;
        QTest::newRow("opened again") << true;
    }
    // The server flips the switch and sets a new base currency, then the configuration is fetched
    // again. An open page must change by itself; a page closed beforehand must not bring back what
    // it showed the first time.
    void currencyRowsFollowTheServersConfiguration()
    {
        QFETCH(bool, reopen);
        login();
        const QString uid = am().userId();
        // Earlier cases may have left multiple currencies on: the server turns the switch over.
        const bool before = UserApiConfigs::isMultiCurrencyOpen();
        QPointer<SettingsPage> page = open();
        // Captures the pointer by reference, so after reopening it asks the new page.
        auto multiSwitch = [&page] {
            return page->findChild<QAbstractButton *>(QStringLiteral("multiCurrencyRowSwitch"));
        };
        QCOMPARE(multiSwitch()->isChecked(), before);
        if (reopen) {
            QVERIFY(win->popPage());
            // The old page must really be deleted, or the second half would still be looking at
            // it.
            QTRY_VERIFY(!page);
        }

        // The server gets the opposite of the present value, so the refresh has something to
        // change whichever way earlier cases left it.
        env->server.userConfigs(uid)["mcurrency"] = before ? 0 : 1;
        env->server.userConfigs(uid)["basecur"] = "JPY";
        // Removed so that the refresh starts without a record of an earlier one.
        KV::removeUser(QStringLiteral("time_refresh_client_configs"));
        nettest::run(home_page_initer::refresh_client_configs(true));
        // Checked without waiting, as run() returns once the refresh is done. The page itself may
        // follow a little later and is polled.
        QCOMPARE(UserApiConfigs::isMultiCurrencyOpen(), !before);

        if (reopen)
            page = open();
        QTRY_COMPARE(multiSwitch()->isChecked(), !before);
        // The currency row that goes with the switch, with the new base currency.
        if (before) {
            BaseCurrencyWidget *base = nullptr;
            QTRY_VERIFY((base = page->findChild<BaseCurrencyWidget *>()) != nullptr);
            QTRY_COMPARE(base->shownCode(), QStringLiteral("JPY"));
        } else {
            QTRY_COMPARE(testui::rowValue(page, QStringLiteral("currencyManageRow")), QStringLiteral("JPY"));
        }

        // The next cases start from the base currency they expect.
        env->server.userConfigs(uid).erase("basecur");
        UserApiConfigs::saveConfigs(json{{"basecur", nullptr}});
    }

    // The asset and reimbursement rows show the stored switches, which the bill editor reads: also
    // once the server's configuration has brought new ones, or another user has logged in.
    void assetAndReimbursementFollowTheStore_data()
    {
        QTest::addColumn<bool>("nextUser");
        QTest::newRow("server configuration") << false;
        QTest::newRow("another user logs in") << true;
    }
    // The first user is given asset off and reimbursement on. Both ways through the case end with
    // the reverse, so the same final checks serve a server refresh and a change of user.
    void assetAndReimbursementFollowTheStore()
    {
        QFETCH(bool, nextUser);
        const QString next = QStringLiteral("u2");
        // The second user must have nothing stored, as the expected values, asset on and
        // reimbursement off, are then the defaults.
        KV::removeSys(next + QStringLiteral("_confu_asseton2"));
        KV::removeSys(next + QStringLiteral("_confu_baoxiaoon"));
        login();
        const QString uid = am().userId();
        // Both values are the opposite of the defaults, so a page that ignored the store would
        // fail the two checks after it opens.
        QVERIFY(UserApiConfigs::saveConfigs(json{{"asseton2", 0}, {"baoxiaoon", 1}}));
        SettingsPage *page = open();
        QVERIFY(!switchOn(page, QStringLiteral("assetRow")));
        QVERIFY(switchOn(page, QStringLiteral("baoxiaoRow")));

        if (nextUser) {
            logout();
            login(next);
            am().notifyLogin();
        } else {
            env->server.userConfigs(uid)["asseton2"] = 1;
            env->server.userConfigs(uid)["baoxiaoon"] = 0;
            KV::removeUser(QStringLiteral("time_refresh_client_configs"));
            nettest::run(home_page_initer::refresh_client_configs(true));
        }
        // The store is checked before the page, which tells a refresh that failed from a page that
        // did not follow it.
        QVERIFY(UserApiConfigs::isAssetOpen());
        QVERIFY(!UserApiConfigs::isBaoXiaoOpen());
        QTRY_VERIFY(switchOn(page, QStringLiteral("assetRow")));
        QTRY_VERIFY(!switchOn(page, QStringLiteral("baoxiaoRow")));

        // The server lives for the whole run, so its values for this user are taken out again.
        env->server.userConfigs(uid).erase("asseton2");
        env->server.userConfigs(uid).erase("baoxiaoon");
    }

    // The page stays open while one user logs out and another logs in: its switches are each
    // session's stored ones, and a tap stores the opposite of what is stored.
    void switchesFollowTheSession_data()
    {
        QTest::addColumn<QString>("rowName");
        QTest::addColumn<bool>("first");    // stored for the first user, the opposite of the default
        QTest::addColumn<int>("loggedOut"); // shown while nobody is logged in; -1 no row
        QTest::addColumn<bool>("next");     // shown for the next user, who has stored nothing
        QTest::addColumn<QString>("key");   // the user's entry
        QTest::newRow("bill time") << "billTimeRow" << true << 0 << false << "confu_billtimeon";
        QTest::newRow("bill pictures") << "billImageRow" << false << 1 << true << "confu_billimageon";
        QTest::newRow("bill flags") << "billFlagRow" << false << 1 << true << "confu_billflag";
        QTest::newRow("coupon") << "couponRow" << false << 0 << true << "confu_couponon";
        QTest::newRow("quick open") << "quickOpenRow" << true << 0 << false << "isQuickOpen";
        QTest::newRow("expand second level")
            << "expandSubListRow" << false << -1 << true << "confu_expandsublist";
    }
    // Takes one open page through three states: the first user's stored value, nobody logged in,
    // and a second user with nothing stored. The last tap must then write to the second user's
    // entry alone.
    void switchesFollowTheSession()
    {
        QFETCH(QString, rowName);
        QFETCH(bool, first);
        QFETCH(int, loggedOut);
        QFETCH(bool, next);
        QFETCH(QString, key);
        const QString firstUid = QString::fromLatin1(FakeServer::kDemoUid);
        const QString nextUid = QStringLiteral("u2");
        // The entry's name is the user id, an underscore and the key, as in "u2_confu_billtimeon"
        // for the next user.
        KV::saveSysBool(firstUid + QLatin1Char('_') + key, first);
        // The entry without a user id goes as well, so that the logged-out state shows a default
        // and not something left by an earlier case.
        KV::removeSys(key);
        KV::removeSys(nextUid + QLatin1Char('_') + key);
        login();
        SettingsPage *page = open();
        QCOMPARE(switchOn(page, rowName), first);

        logout();
        // A value of -1 means that the row itself has to disappear; otherwise the number is the
        // state the switch must show.
        if (loggedOut < 0)
            QTRY_VERIFY(!row(page, rowName));
        else
            QTRY_COMPARE(switchOn(page, rowName), loggedOut == 1);

        login(nextUid);
        am().notifyLogin();
        QTRY_COMPARE(switchOn(page, rowName), next);
        tap(row(page, rowName));
        // The fallback is the value from before the tap, so an entry that was not written fails
        // the comparison instead of passing by default.
        QCOMPARE(KV::getSysBool(nextUid + QLatin1Char('_') + key, next), !next);
        QCOMPARE(switchOn(page, rowName), !next);
        // The fallback is again the wrong answer, so this proves that the first user's entry still
        // exists and is unchanged.
        QCOMPARE(KV::getSysBool(firstUid + QLatin1Char('_') + key, !first), first);
    }

    // Logging out turns the user's app lock off: the lock row no longer shows its mark.
    void lockMarkGoesWithTheLogout()
    {
        login();
        KV::saveUserInt(QStringLiteral("securityProtect"), 2);
        // The entry without a user id is removed, so after the logout no leftover value can keep
        // the mark on the row.
        KV::removeSys(QStringLiteral("securityProtect"));
        SettingsPage *page = open();
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("markPin")));
        logout();
        QTRY_VERIFY(!page->findChild<QWidget *>(QStringLiteral("markPin")));
    }

    void securityRowOpensTheSheet()
    {
        SettingsPage *page = open();
        tap(row(page, QStringLiteral("securityRow")));
        QTRY_VERIFY(win->findChild<SecurityProtectOptionSheet *>());
        // The mark must be missing at first, or its appearance further down would prove nothing.
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("markPin")));
        auto *sheet = win->findChild<SecurityProtectOptionSheet *>();
        sheet->toggleCode();
        auto keys = win->topOverlay();
        QVERIFY(keys);
        // Eight presses enter 7777 and then repeat it as confirmation. The key is looked up for
        // each press, so no pointer is kept while the pad changes between the two steps.
        for (int i = 0; i < 8; ++i)
            QTest::mouseClick(keys->findChild<QWidget *>(QStringLiteral("pinKey_7")), Qt::LeftButton);
        QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("markPin")));
        // Turning the lock off from the sheet must reach the page underneath, which has stayed
        // open the whole time.
        sheet->clearAuth();
        QTRY_VERIFY(!page->findChild<QWidget *>(QStringLiteral("markPin")));
    }
};

KELORA_WIDGET_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
