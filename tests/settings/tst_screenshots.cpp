// Renders the settings page, the account page and the lock page at phone, tablet and desktop
// widths, light and dark, into $KELORA_SCREENSHOT_DIR for people to look at.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "account/AccountManager.h"
#include "core/auth/LocalAuth.h"
#include "core/kv/KV.h"
#include "platform/SecretStore.h"
#include "texts/S.h"
#include "ui/account/AccountInfoPage.h"
#include "ui/auth/AuthPanelCode.h"
#include "ui/auth/LocalAuthPage.h"
#include "ui/base/HomeWindow.h"
#include "ui/settings/SettingsPage.h"
#include "ui/widget/KitAnimations.h"

#include <QPointer>

// Takes pictures of three pages in one window per width and theme, going from the settings page to
// the account page and then to the lock layer above them. The login and the output folder are set
// up once and shared by the rows. Each picture waits for its page to report that it is ready, then
// a little longer so that it is painted.
class TestSettingsScreenshots : public QObject {
    Q_OBJECT
private:
    QString dir;

    // The in-memory secret store goes in before the login, so that the token does not depend on
    // the machine's own store.
    void login()
    {
        SecretStore::install(std::make_unique<MemorySecretStore>());
        AccountManager::instance().installSources();
        QVERIFY(AccountManager::instance().onPreLogin(
            User::fromJson(nlohmann::ordered_json{{"id", "10001"}, {"name", "演示用户"}, {"phone", "13800000000"},
                                                  {"email", ""}, {"time", 1700000000}, {"platform", 2}}),
            QStringLiteral("tok")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(KV::init());
        S::loadName(QStringLiteral("zh"));
        kit_anim::setEnabledForTest(false);
        dir = testenv::screenshotDir();
        // A failure here skips all the rows, as nothing could be saved without a folder.
        QVERIFY(!dir.isEmpty());
        login();
    }

    void render_data() { shots::addWidthThemeRows(); }
    void render()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        HomeWindow *w = shots::window(width, 900, dark);
        w->pushPage(new QWidget);
        auto *settings = new SettingsPage;
        base::gotoPage(w, settings);
        QTRY_VERIFY(settings->isLoaded());
        // The version arrives separately from the rest of the page, so isLoaded() alone is not
        // enough.
        QTRY_VERIFY(!settings->version().isEmpty());
        QTest::qWait(50);
        QVERIFY(shots::save(w, dir, QStringLiteral("settings") + shots::suffix(width, dark)));

        auto *account = new AccountInfoPage;
        base::gotoPage(w, account);
        QTRY_VERIFY(account->isReady());
        QTest::qWait(50);
        QVERIFY(shots::save(w, dir, QStringLiteral("account") + shots::suffix(width, dark)));

        // The PIN must be stored before the lock page is made, as the digits typed below are
        // checked against it.
        KV::saveUserString(local_auth::kPinKey, local_auth::makePinRecord(QStringLiteral("1234")));
        auto *lock = new LocalAuthPage(2, [](bool) {});
        w->setLockLayer(lock);
        QTest::qWait(50);
        QVERIFY(shots::save(w, dir, QStringLiteral("lock") + shots::suffix(width, dark)));
        // The pad while it checks the PIN typed.
        QPointer<AuthPanelCode> pad = lock->findChild<AuthPanelCode *>();
        QVERIFY(pad);
        // 1235 differs from the stored 1234 in its last digit. The fourth digit starts the check,
        // which is caught in progress before it ends in an error.
        for (int d : {1, 2, 3, 5})
            pad->onTapNumber(d);
        QVERIFY(pad->isChecking());
        QVERIFY(shots::save(w, dir, QStringLiteral("lock_checking") + shots::suffix(width, dark)));
        // The pad may be deleted while the event loop runs, so the pointer is tested again on each
        // try.
        QTRY_VERIFY(pad && pad->hasError());
        // The window lets go of the lock page before it is deleted, so it keeps no pointer to a
        // dead widget.
        w->setLockLayer(nullptr);
        delete lock;
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

KELORA_WIDGET_TEST_MAIN(TestSettingsScreenshots)
#include "tst_screenshots.moc"
