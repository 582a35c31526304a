// The home of a logged-in user without a login token: the refreshing form, the failed form with
// its two ways out (retry, log in again), and the layouts shown afterwards.
#include "account/AccountManager.h"
#include "account/LoginTokenRefresher.h"
#include "common/FlakyKeyring.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "core/UiSeams.h"
#include "core/auth/LocalAuth.h"
#include "core/kv/KV.h"
#include "platform/SecretStore.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/StyledLabel.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomePage.h"
#include "ui/widget/KitButton.h"

#include <QLabel>
#include <QTimer>

namespace {
// The widget of that name in the home as it is shown now (the content of an earlier build may
// still wait for its deletion).
template<typename T>
T *shown(QWidget *root, const QString &name)
{
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}
} // namespace

class TestTokenView : public QObject {
    Q_OBJECT
    QString dir;
    int attempts = 0;

    // A refresher that fails its first attempt; later attempts run a moment and then succeed
    // when `succeed` says so.
    void scriptRefresher(const std::function<bool()> &succeed)
    {
        home_hooks::setTokenRefreshRunner([this, succeed](const std::shared_ptr<LoginTokenRefresher> &r) {
            ++attempts;
            r->failed = false;
            r->refreshing = true;
            const bool first = attempts == 1;
            QTimer::singleShot(first ? 0 : 60, [r, first, succeed] {
                r->refreshing = false;
                r->failed = first || !succeed();
                if (r->view())
                    r->view()->onRefreshFinished();
            });
        });
    }

private slots:
    void initTestCase()
    {
        homefix::initProcess();
        dir = testenv::screenshotDir();
        SecretStore::install(std::make_unique<MemorySecretStore>());
    }
    void init()
    {
        attempts = 0;
        homefix::freshSession(true);
    }

    void retryAfterFailure_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("layout");
        QTest::newRow("400") << 400 << false << int(HomePage::Layout::Phone);
        QTest::newRow("800") << 800 << false << int(HomePage::Layout::Tablet);
        QTest::newRow("1280") << 1280 << false << int(HomePage::Layout::Desktop);
        QTest::newRow("1280 dark") << 1280 << true << int(HomePage::Layout::Desktop);
    }
    void retryAfterFailure()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(int, layout);
        bool tokenBack = false;
        home_hooks::setTokenMissingSource([&tokenBack] { return !tokenBack; });
        scriptRefresher([&tokenBack] {
            tokenBack = true;
            return true;
        });
        std::unique_ptr<HomeWindow> w(shots::window(width, 820, dark));
        auto *home = new HomePage;
        w->pushPage(home);

        // The first attempt starts with the home and fails.
        QCOMPARE(attempts, 1);
        QCOMPARE(home->currentLayout(), HomePage::Layout::TokenRefresh);
        QTRY_VERIFY(shown<QLabel>(home, QStringLiteral("tokenRefreshFailedText")));
        QCOMPARE(shown<QLabel>(home, QStringLiteral("tokenRefreshFailedText"))->text(), S::refresh_token_failed());
        KitButton *retry = shown<KitButton>(home, QStringLiteral("tokenRetryButton"));
        KitButton *logout = shown<KitButton>(home, QStringLiteral("tokenLogoutButton"));
        QVERIFY(retry && logout);
        QCOMPARE(retry->text(), S::refresh_token_retry());
        QCOMPARE(logout->text(), S::refresh_token_logout());
        // Both buttons span the column, the log-out one under the retry one.
        QCOMPARE(retry->width(), logout->width());
        QVERIFY(logout->y() > retry->y());
        QVERIFY(!home->navigation() || !home->navigation()->isVisible());
        if (!dir.isEmpty()) {
            QTest::qWait(100);
            QVERIFY(shots::save(w.get(), dir, QStringLiteral("home_token_failed_%1%2").arg(width).arg(dark ? "_dark" : "")));
        }

        // Retry: the waiting form while the attempt runs, then the home of the width.
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(attempts, 2);
        QVERIFY(shown<QWidget>(home, QStringLiteral("tokenRefreshSpinner")));
        QVERIFY(!shown<KitButton>(home, QStringLiteral("tokenRetryButton")));
        QTRY_COMPARE(int(home->currentLayout()), layout);
        QVERIFY(!shown<QWidget>(home, QStringLiteral("tokenRefreshView")));
    }

    // A second failure shows the failed form again.
    void retryFailsAgain()
    {
        home_hooks::setTokenMissingSource([] { return true; });
        scriptRefresher([] { return false; });
        std::unique_ptr<HomeWindow> w(shots::window(400, 820, false));
        auto *home = new HomePage;
        w->pushPage(home);
        QTRY_VERIFY(shown<KitButton>(home, QStringLiteral("tokenRetryButton")));
        QTest::mouseClick(shown<KitButton>(home, QStringLiteral("tokenRetryButton")), Qt::LeftButton);
        QTRY_VERIFY(shown<KitButton>(home, QStringLiteral("tokenRetryButton")));
        QCOMPARE(attempts, 2);
        QCOMPARE(home->currentLayout(), HomePage::Layout::TokenRefresh);
    }

    // Log in again: the session ends and the home shows the logged-out layouts.
    void reLoginAfterFailure_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("layout");
        QTest::newRow("400") << 400 << int(HomePage::Layout::Phone);
        QTest::newRow("1280") << 1280 << int(HomePage::Layout::Desktop);
    }
    void reLoginAfterFailure()
    {
        QFETCH(int, width);
        QFETCH(int, layout);
        // A real session whose stored token is empty, tested as start-up wires it.
        home_hooks::setTokenMissingSource(&LoginTokenRefresher::needRefresh);
        AccountManager &am = AccountManager::instance();
        am.installSources();
        am.user = User::fromJson(Json{{"id", "u1"}, {"name", "u1"}});
        am.token = QString();
        QVERIFY(LoginTokenRefresher::needRefresh());
        scriptRefresher([] { return false; });
        std::unique_ptr<HomeWindow> w(shots::window(width, 820, false));
        auto *home = new HomePage;
        w->pushPage(home);
        QTRY_VERIFY(shown<KitButton>(home, QStringLiteral("tokenLogoutButton")));
        QTest::mouseClick(shown<KitButton>(home, QStringLiteral("tokenLogoutButton")), Qt::LeftButton);
        QTRY_VERIFY(!am.isLoggedIn());
        QTRY_COMPARE(int(home->currentLayout()), layout);
        QVERIFY(!shown<QWidget>(home, QStringLiteral("tokenRefreshView")));
        QCOMPARE(attempts, 1); // logging out starts no further attempt
        am.resetForTest();
    }

    // The keyring does not answer when the session is restored: the user stays logged in with the
    // app lock kept, the failed form shows, and its retry asks the keyring again.
    void keyringReadFails_data()
    {
        QTest::addColumn<bool>("answersOnRetry");
        QTest::addColumn<int>("layout");
        QTest::newRow("answers on retry") << true << int(HomePage::Layout::Phone);
        QTest::newRow("fails again") << false << int(HomePage::Layout::TokenRefresh);
    }
    void keyringReadFails()
    {
        QFETCH(bool, answersOnRetry);
        QFETCH(int, layout);
        const QString uid = QStringLiteral("u1");
        auto owned = std::make_unique<FlakyKeyring>();
        FlakyKeyring *keyring = owned.get();
        QVERIFY(QCoro::waitFor(keyring->write(AccountManager::tokenKey(uid), QStringLiteral("tok-u1"))));
        SecretStore::install(std::move(owned));
        QStringList toasts;
        seams::setToastSink([&toasts](const QString &m, bool) { toasts << m; });
        KV::saveSysString(AccountManager::kUserKey, QStringLiteral("{\"id\":\"u1\",\"name\":\"u1\"}"));
        KV::saveSysInt(uid + QStringLiteral("_securityProtect"), 2);
        KV::saveSysString(uid + QStringLiteral("_securityPinCode"),
                          local_auth::makePinRecord(QStringLiteral("1357")));
        home_hooks::setTokenMissingSource(&LoginTokenRefresher::needRefresh);
        homefix::noServer(true); // the home's own month request stays out of the toasts
        AccountManager &am = AccountManager::instance();
        const auto restore = qScopeGuard([&am, uid] {
            seams::setToastSink({});
            homefix::noServer(false);
            am.resetForTest();
            KV::removeSys(AccountManager::kUserKey);
            KV::removeSys(uid + QStringLiteral("_securityProtect"));
            KV::removeSys(uid + QStringLiteral("_securityPinCode"));
            SecretStore::install(std::make_unique<MemorySecretStore>());
        });

        am.resetForTest();
        QVERIFY(QCoro::waitFor(am.init()));
        QVERIFY(!am.token);
        std::unique_ptr<HomeWindow> w(shots::window(400, 820, false));
        auto *home = new HomePage;
        w->pushPage(home);
        QTRY_VERIFY(shown<KitButton>(home, QStringLiteral("tokenRetryButton")));
        QVERIFY(am.isLoggedIn());
        QCOMPARE(local_auth::getSecurityProtectType(), 2);
        QVERIFY(local_auth::checkSecurityCode(QStringLiteral("1357"), local_auth::getSecurityCode()));
        QVERIFY2(toasts.isEmpty(), qPrintable(toasts.join('|')));
        const int reads = keyring->reads;

        keyring->failing = !answersOnRetry;
        QTest::mouseClick(shown<KitButton>(home, QStringLiteral("tokenRetryButton")), Qt::LeftButton);
        QVERIFY(shown<QWidget>(home, QStringLiteral("tokenRefreshSpinner")));
        QTRY_VERIFY(!shown<QWidget>(home, QStringLiteral("tokenRefreshSpinner")));
        QCOMPARE(keyring->reads, reads + 1);
        QCOMPARE(int(home->currentLayout()), layout);
        QCOMPARE(bool(shown<KitButton>(home, QStringLiteral("tokenRetryButton"))), !answersOnRetry);
        QCOMPARE(am.token, answersOnRetry ? std::optional<QString>(QStringLiteral("tok-u1")) : std::nullopt);
        QVERIFY(am.isLoggedIn());
        QCOMPARE(local_auth::getSecurityProtectType(), 2);
        QVERIFY2(toasts.isEmpty(), qPrintable(toasts.join('|')));
    }

    // A page that is gone is not called back by an attempt still running.
    void attemptOutlivesTheHome()
    {
        home_hooks::setTokenMissingSource([] { return true; });
        std::shared_ptr<LoginTokenRefresher> kept;
        home_hooks::setTokenRefreshRunner([&kept](const std::shared_ptr<LoginTokenRefresher> &r) { kept = r; });
        auto *home = new HomePage;
        QVERIFY(kept);
        QCOMPARE(kept->view(), static_cast<ITokenRefreshView *>(home));
        delete home;
        QVERIFY(!kept->view());
    }
};

KELORA_WIDGET_TEST_MAIN(TestTokenView)
#include "tst_tokenview.moc"
