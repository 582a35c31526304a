// The keyring store on a session bus of the test's own. A bus without any keyring service is no
// keyring at all: the preferences file keeps the token, as without a bus. A keyring service that
// is there but fails a read gives a failed read, not a missing token; one that refuses a write
// gets no copy of the token in the preferences file.
#include "account/AccountManager.h"
#include "common/TestMain.h"
#include "core/kv/KV.h"
#include "platform/SecretStore.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>

class TestKeyringBus : public QObject {
    Q_OBJECT
    QProcess bus;
    QTemporaryDir busDir;
    const QString key = QStringLiteral("u_actok_bus_%1").arg(QCoreApplication::applicationPid());
    const QString keyring = QStringLiteral("org.freedesktop.secrets");
    const QString uid = QStringLiteral("bus%1").arg(QCoreApplication::applicationPid());

private slots:
    void initTestCase()
    {
        QVERIFY(KV::init());
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        QVERIFY(busDir.isValid());
        bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
                           QStringLiteral("--address=unix:path=") + busDir.filePath(QStringLiteral("bus"))});
        QVERIFY(bus.waitForStarted());
        QVERIFY(bus.waitForReadyRead(5000));
        const QByteArray address = bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("KDE_FULL_SESSION");
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }
    void cleanupTestCase()
    {
        bus.terminate();
        bus.waitForFinished();
    }
    void cleanup()
    {
        QDBusConnection::sessionBus().unregisterService(keyring);
        KV::removeSys(key);
        KV::removeSys(AccountManager::tokenKey(uid));
    }

    // Here the keyring service fails every call (it has no keyring objects); the failure reaches
    // the caller unless the preferences file holds a copy left by a run without the keyring.
    void keyringThereButFailing_data()
    {
        QTest::addColumn<bool>("copyInPrefs");
        QTest::newRow("no copy") << false;
        QTest::newRow("copy in the preferences file") << true;
    }
    void keyringThereButFailing()
    {
        QFETCH(bool, copyInPrefs);
        QVERIFY(QDBusConnection::sessionBus().registerService(keyring));
        if (copyInPrefs)
            KV::saveSysString(key, QStringLiteral("tok-left"));
        KeychainSecretStore store;
        for (int i = 0; i < 2; ++i) { // a failed read leaves the keyring in use: asked again
            const SecretRead read = QCoro::waitFor(store.readEntry(key));
            QCOMPARE(read.failed, !copyInPrefs);
            QCOMPARE(read.value,
                     copyInPrefs ? std::optional<QString>(QStringLiteral("tok-left")) : std::nullopt);
        }
        QCOMPARE(QCoro::waitFor(store.read(key)),
                 copyInPrefs ? std::optional<QString>(QStringLiteral("tok-left")) : std::nullopt);
    }

    // A keyring service that is there but refuses a write: the token is not put into the
    // preferences file in its place, and the keyring stays in use.
    void keyringThereButRefusingAWrite()
    {
        QVERIFY(QDBusConnection::sessionBus().registerService(keyring));
        KeychainSecretStore store;
        const bool written = QCoro::waitFor(store.write(key, QStringLiteral("tok-secret")));
        QVERIFY(!KV::containsSysKey(key));
        QVERIFY(!written);
        QVERIFY(!QCoro::waitFor(store.write(key, QStringLiteral("tok-secret-2"))));
        QVERIFY(!KV::containsSysKey(key));
        const SecretRead read = QCoro::waitFor(store.readEntry(key));
        QVERIFY(read.failed);
        QVERIFY(!read.value);
    }

    // Its refusal to remove the token still takes a copy out of the preferences file.
    void keyringThereButRefusingARemoval()
    {
        QVERIFY(QDBusConnection::sessionBus().registerService(keyring));
        KV::saveSysString(key, QStringLiteral("tok-left"));
        KeychainSecretStore store;
        QVERIFY(!QCoro::waitFor(store.remove(key)));
        QVERIFY(!KV::containsSysKey(key));
        QVERIFY(!QCoro::waitFor(store.write(key, QStringLiteral("tok-new"))));
        QVERIFY(!KV::containsSysKey(key));
    }

    // The session keeps a new token it could not store for the rest of the run; the preferences
    // file does not get it.
    void refusedTokenStaysInMemoryOnly()
    {
        QVERIFY(QDBusConnection::sessionBus().registerService(keyring));
        SecretStore::install(std::make_unique<KeychainSecretStore>());
        AccountManager &am = AccountManager::instance();
        am.resetForTest();
        User u;
        u.id = uid;
        QVERIFY(am.onPreLogin(u, QStringLiteral("tok-login")));
        QVERIFY(QCoro::waitFor(am.refreshToken(QStringLiteral("tok-refreshed"))));
        QCOMPARE(am.token, std::optional<QString>(QStringLiteral("tok-refreshed")));
        QVERIFY(!KV::containsSysKey(AccountManager::tokenKey(uid)));
        am.resetForTest();
        SecretStore::install(std::make_unique<MemorySecretStore>());
    }

    void noKeyringOnTheBus()
    {
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(keyring));
        KeychainSecretStore store;
        SecretRead read = QCoro::waitFor(store.readEntry(key));
        QVERIFY(!read.failed);
        QVERIFY(!read.value);
        QVERIFY(QCoro::waitFor(store.write(key, QStringLiteral("tok-1"))));
        QCOMPARE(KV::getSysString(key), std::optional<QString>(QStringLiteral("tok-1")));
        read = QCoro::waitFor(store.readEntry(key));
        QVERIFY(!read.failed);
        QCOMPARE(read.value, std::optional<QString>(QStringLiteral("tok-1")));
    }
};

KELORA_TEST_MAIN(TestKeyringBus)
#include "tst_keyringbus.moc"
