#include "common/TestMain.h"
#include "core/kv/KV.h"
#include "platform/SecretStore.h"
#include "common/StderrCapture.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

// The keyring store keeps the session where no keyring answers: the token then lives in the
// preferences file (owner-only), and stderr says once that the keyring was not available.
class TestSecretStore : public QObject {
    Q_OBJECT
private:
    const QString key = QStringLiteral("u_actok_test_%1").arg(QCoreApplication::applicationPid());

private slots:
    void initTestCase()
    {
        // No session bus: no keyring service can answer.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelora-test-bus");
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("KDE_FULL_SESSION");
        QVERIFY(KV::init());
    }

    // A restart without a keyring keeps the user logged in: the token is in the owner-only
    // preferences file, and the reason is said once on stderr.
    void tokenSurvivesARestartWithoutKeyring()
    {
        QByteArray said = test_stderr::capture([this] {
            KeychainSecretStore first;
            QVERIFY(QCoro::waitFor(first.write(key, QStringLiteral("tok-9"))));
            QVERIFY(QCoro::waitFor(first.write(key, QStringLiteral("tok-10"))));
        });
        QCOMPARE(KV::getSysString(key), std::optional<QString>(QStringLiteral("tok-10")));
        QVERIFY(KV::flush());
        const QFileDevice::Permissions perms = QFile::permissions(KV::filePath());
        QVERIFY(perms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(!(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther)));
        QFile prefs(KV::filePath());
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        QVERIFY(prefs.readAll().contains("tok-10"));

        said += test_stderr::capture([this] {
            KeychainSecretStore afterRestart;
            QCOMPARE(QCoro::waitFor(afterRestart.read(key)), std::optional<QString>(QStringLiteral("tok-10")));
            QVERIFY(QCoro::waitFor(afterRestart.remove(key)));
        });
        QVERIFY(!KV::containsSysKey(key));
        // Once per run, and never the token itself.
        QCOMPARE(said.count("keyring not available"), 1);
        QVERIFY(!said.contains("tok-"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("keyring, falling back") << QStringLiteral("keyring");
        QTest::newRow("preferences") << QStringLiteral("prefs");
        QTest::newRow("memory") << QStringLiteral("memory");
    }
    void roundTrip()
    {
        QFETCH(QString, kind);
        std::unique_ptr<SecretStore> store;
        if (kind == QLatin1String("keyring"))
            store = std::make_unique<KeychainSecretStore>();
        else if (kind == QLatin1String("prefs"))
            store = std::make_unique<PrefsSecretStore>();
        else
            store = std::make_unique<MemorySecretStore>();
        QVERIFY(QCoro::waitFor(store->write(key, QStringLiteral("t-1"))));
        QCOMPARE(QCoro::waitFor(store->read(key)), std::optional<QString>(QStringLiteral("t-1")));
        QVERIFY(QCoro::waitFor(store->write(key, QStringLiteral("t-2"))));
        QCOMPARE(QCoro::waitFor(store->read(key)), std::optional<QString>(QStringLiteral("t-2")));
        QVERIFY(QCoro::waitFor(store->remove(key)));
        QVERIFY(!QCoro::waitFor(store->read(key)));
        QVERIFY(QCoro::waitFor(store->remove(key))); // removing what is gone is fine
        QVERIFY(!KV::containsSysKey(key));
    }
};

KELORA_TEST_MAIN(TestSecretStore)
#include "tst_secretstore.moc"
