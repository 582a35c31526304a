#include "common/TestMain.h"
#include "common/balance/BalanceFixtures.h"
#include "core/balance/BalanceStore.h"
#include "core/balance/ServerBalances.h"
#include "database/AssetDao.h"
#include "database/BillDao.h"
#include "database/TableAccess.h"

using namespace balance;
using namespace balance_fixtures;

namespace {

void setMoney(qint64 id, double money)
{
    TableAccess::rawExec(QStringLiteral("UPDATE user_asset SET money = ? WHERE id = ?"), {money, id});
}

double storedMoney(qint64 id)
{
    return AssetDao().findById(id).value().money.value_or(0);
}

Asset serverCopy(qint64 id, double money)
{
    Asset a = AssetDao().findById(id).value();
    a.money = money;
    a.name = QStringLiteral("renamed on the server");
    return a;
}

// A synchronised bill of the home's month, as the server lists it.
Bill monthBill(qint64 id, double money, qint64 asset = 1)
{
    return *BillDao().parseFromDB(
        billFrom(QStringLiteral(R"({"id":%1,"type":0,"money":%2,"assetid":%3,"bookid":-1,"time":1700000000,"status":1})")
                     .arg(id)
                     .arg(money)
                     .arg(asset))
            .row());
}

} // namespace

class TestServerBalances : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testenv::setUserId([] { return kUser; }); }
    void init() { clearTables(); }

    // The stored balance after a server list: the server's, plus what was moved here after the
    // question. What the row held before the question never counts, whatever its value.
    void listTakesTheServersBalancePlusWhatMovedHereSince_data()
    {
        QTest::addColumn<double>("atQuestion");
        QTest::addColumn<double>("atAnswer");
        QTest::addColumn<double>("server");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("serverName");
        QTest::newRow("untouched") << 500.0 << 500.0 << 475.0 << 475.0 << true;
        // A spend sent before the question, deleted here while the answer travelled: the server's
        // balance lacks that deletion, the row's value is back to what an older answer wrote.
        QTest::newRow("deleted while asked") << 43.21 << 500.0 << 43.21 << 500.0 << false;
        QTest::newRow("spent while asked") << 500.0 << 480.0 << 475.0 << 455.0 << false;
        QTest::newRow("back and forth while asked") << 500.0 << 500.0 << 475.0 << 475.0 << true;
    }
    void listTakesTheServersBalancePlusWhatMovedHereSince()
    {
        QFETCH(double, atQuestion);
        QFETCH(double, atAnswer);
        QFETCH(double, server);
        QFETCH(double, expected);
        QFETCH(bool, serverName);
        seedAsset(1, atQuestion);
        seedAsset(2, 100);
        const server_balances::LocalState asked = server_balances::localState(kUser);
        // Written here while the question travelled (or not at all).
        if (QByteArray(QTest::currentDataTag()) == "back and forth while asked")
            setMoney(1, 250);
        setMoney(1, atAnswer);
        QVERIFY(server_balances::saveList(kUser, {serverCopy(1, server), serverCopy(2, 90)}, 0, asked));
        QCOMPARE(storedMoney(1), expected);
        QCOMPARE(AssetDao().findById(1)->name == QStringLiteral("renamed on the server"), serverName);
        QCOMPARE(storedMoney(2), 90.0);
    }

    // Bills still waiting for sync, at the question or now, keep the row: the server lacks them.
    void waitingBillsKeepTheStoredRow_data()
    {
        QTest::addColumn<bool>("waitingAtQuestion");
        QTest::newRow("waiting at the question") << true;
        QTest::newRow("saved while asked") << false;
    }
    void waitingBillsKeepTheStoredRow()
    {
        QFETCH(bool, waitingAtQuestion);
        seedAsset(1, 480);
        const auto pending = [] {
            store::writeBill(billFrom(QStringLiteral(R"({"id":7,"type":0,"money":20,"assetid":1,"status":2})")));
        };
        if (waitingAtQuestion)
            pending();
        const server_balances::LocalState asked = server_balances::localState(kUser);
        if (!waitingAtQuestion)
            pending();
        QVERIFY(server_balances::saveList(kUser, {serverCopy(1, 500)}, 0, asked));
        QCOMPARE(storedMoney(1), 480.0);
    }

    // A stored list of bills tells the synchroniser when the server's bills differ from those
    // stored here, and only then: each such answer makes it ask the server's balances.
    void storedListsNoteChangesFromElsewhere_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("noted");
        QTest::newRow("same bills") << QString() << false;
        QTest::newRow("new elsewhere") << QStringLiteral("new") << true;
        QTest::newRow("amount edited elsewhere") << QStringLiteral("money") << true;
        QTest::newRow("account edited elsewhere") << QStringLiteral("account") << true;
        QTest::newRow("deleted elsewhere") << QStringLiteral("deleted") << true;
        QTest::newRow("waiting here") << QStringLiteral("waiting") << false;
    }
    void storedListsNoteChangesFromElsewhere()
    {
        QFETCH(QString, change);
        QFETCH(bool, noted);
        seedAsset(1, 500);
        seedAsset(2, 500);
        const BillDao dao;
        dao.storeMonthBillList(kUser, -1, 0, 2000000000, {monthBill(11, 20), monthBill(12, 30)}, {});
        if (change == QLatin1String("waiting"))
            store::writeBill(billFrom(QStringLiteral(R"({"id":12,"type":0,"money":35,"assetid":1,"bookid":-1,"time":1700000000,"status":2})")));
        QList<Bill> answer{monthBill(11, 20), monthBill(12, 30)};
        if (change == QLatin1String("new"))
            answer << monthBill(13, 5);
        else if (change == QLatin1String("money"))
            answer[1] = monthBill(12, 31);
        else if (change == QLatin1String("account"))
            answer[1] = monthBill(12, 30, 2);
        else if (change == QLatin1String("deleted"))
            answer.removeLast();
        const quint64 before = BillDao::serverChangeCount();
        dao.storeMonthBillList(kUser, -1, 0, 2000000000, answer, {});
        QCOMPARE(BillDao::serverChangeCount() != before, noted);
        // Any other list of bills, over what is stored now.
        const quint64 again = BillDao::serverChangeCount();
        dao.storeServerBills(answer, {});
        QCOMPARE(BillDao::serverChangeCount(), again);
        dao.storeServerBills({monthBill(14, 1)}, {});
        QCOMPARE(BillDao::serverChangeCount(), again + 1);
    }
};

KELORA_TEST_MAIN(TestServerBalances)
#include "tst_serverbalances.moc"
