#include "common/TestMain.h"
#include "platform/SecretStore.h"

#include <QCoroTask>

// The keyring store keeps working where no keyring answers: secrets then live in memory.
class TestSecretStore : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<bool>("keyring");
        QTest::newRow("keyring or fallback") << true;
        QTest::newRow("memory") << false;
    }
    void roundTrip()
    {
        QFETCH(bool, keyring);
        std::unique_ptr<SecretStore> store;
        if (keyring)
            store = std::make_unique<KeychainSecretStore>();
        else
            store = std::make_unique<MemorySecretStore>();
        const QString key = QStringLiteral("u_actok_test_%1").arg(QCoreApplication::applicationPid());
        QVERIFY(QCoro::waitFor(store->write(key, QStringLiteral("t-1"))));
        QCOMPARE(QCoro::waitFor(store->read(key)), std::optional<QString>(QStringLiteral("t-1")));
        QVERIFY(QCoro::waitFor(store->write(key, QStringLiteral("t-2"))));
        QCOMPARE(QCoro::waitFor(store->read(key)), std::optional<QString>(QStringLiteral("t-2")));
        QVERIFY(QCoro::waitFor(store->remove(key)));
        QVERIFY(!QCoro::waitFor(store->read(key)));
        QVERIFY(QCoro::waitFor(store->remove(key))); // removing what is gone is fine
    }
};

KELORA_TEST_MAIN(TestSecretStore)
#include "tst_secretstore.moc"
