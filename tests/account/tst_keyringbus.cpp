// The keyring store on a session bus of the test's own. A bus without any keyring service is no
// keyring at all: the preferences file keeps the token, as without a bus. A keyring service that
// is there but fails a read gives a failed read, not a missing token.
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
