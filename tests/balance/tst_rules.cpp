#include "common/TestMain.h"
#include "common/balance/BalanceFixtures.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/BalanceStore.h"
#include "core/balance/BillBalanceWriter.h"
#include "database/DBProvider.h"
#include "database/DbError.h"
#include "core/eventbus/EventBus.h"
#include "database/TableAccess.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantMap>

using namespace balance;
using namespace balance_fixtures;

namespace {

const QList<qint64> kAccounts{1, 2, 3, 4};
const QString kStart = QStringLiteral("1=500;2=500;3=500;4=-1000");

void seedStart()
{
    clearTables();
    seedAsset(1, 500);
    seedAsset(2, 500);
    seedAsset(3, 500, 1, 11, QString(), QStringLiteral("USD"));
    seedAsset(4, -1000, 2, 21);  // a credit card
}

struct EventLog {
    QStringList names;
    QList<qint64> assetIds;
    void attach()
    {
        EventBus::instance().clearForTest();
        for (const QString &name : {kEventAssetDetailChangeSingle, kEventAssetRefreshLocal}) {
            EventBus::instance().addListener(name, [this, name](const QVariant &arg) {
                names << name;
                if (name == kEventAssetDetailChangeSingle)
                    assetIds << arg.toMap().value(QStringLiteral("id")).toLongLong();
            });
        }
    }
    void clear()
    {
        names.clear();
        assetIds.clear();
    }
};

} // namespace

class TestBalanceRules : public QObject {
    Q_OBJECT
    EventLog log;

private slots:
    void initTestCase()
    {
        testenv::setUserId([] { return kUser; });
        log.attach();
    }

    void transferAmounts_data()
    {
        QTest::addColumn<double>("money");
        QTest::addColumn<double>("transfee");
        QTest::addColumn<bool>("hasTv");
        QTest::addColumn<double>("tv");
        QTest::addColumn<double>("out");
        QTest::addColumn<double>("in");
        QTest::newRow("plain") << 100.0 << 0.0 << false << 0.0 << 100.0 << 100.0;
        QTest::newRow("fee 2") << 98.0 << 2.0 << false << 0.0 << 100.0 << 98.0;
        QTest::newRow("coupon 5") << 95.0 << -5.0 << false << 0.0 << 95.0 << 100.0;
        QTest::newRow("currency") << 100.0 << 0.0 << true << 13.5 << 100.0 << 13.5;
        QTest::newRow("cents add up") << 0.1 << 0.2 << false << 0.0 << 0.3 << 0.1;
    }
    void transferAmounts()
    {
        QFETCH(double, money);
        QFETCH(double, transfee);
        QFETCH(bool, hasTv);
        QFETCH(double, tv);
        QFETCH(double, out);
        QFETCH(double, in);
        QCOMPARE(AssetDataHelper::get_transfer_from_asset_money(money, transfee), out);
        QCOMPARE(AssetDataHelper::get_transfer_target_asset_money(hasTv ? std::optional<double>(tv) : std::nullopt,
                                                                  money, transfee),
                 in);
    }

    // Every editor bill type: after save, after edit, and back to the start after delete.
    void saveEditDelete_data()
    {
        QTest::addColumn<QString>("bill");
        QTest::addColumn<QString>("afterSave");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("afterEdit");

        QTest::newRow("spend with coupon")
            << "{\"type\":0,\"money\":90,\"assetid\":1,\"extra\":{\"transfee\":-10}}" << "1=410;2=500;3=500;4=-1000"
            << "{\"type\":0,\"money\":140,\"assetid\":1,\"extra\":{\"transfee\":-10}}" << "1=360;2=500;3=500;4=-1000";
        QTest::newRow("spend moved to another account")
            << "{\"type\":0,\"money\":30,\"assetid\":1}" << "1=470;2=500;3=500;4=-1000"
            << "{\"type\":0,\"money\":50,\"assetid\":2}" << "1=500;2=450;3=500;4=-1000";
        QTest::newRow("spend account removed")
            << "{\"type\":0,\"money\":30,\"assetid\":1}" << "1=470;2=500;3=500;4=-1000"
            << "{\"type\":0,\"money\":30,\"assetid\":-1}" << "1=500;2=500;3=500;4=-1000";
        QTest::newRow("spend without account gets one")
            << "{\"type\":0,\"money\":30,\"assetid\":-1}" << kStart
            << "{\"type\":0,\"money\":30,\"assetid\":2}" << "1=500;2=470;3=500;4=-1000";
        QTest::newRow("income")
            << "{\"type\":1,\"money\":90,\"assetid\":1}" << "1=590;2=500;3=500;4=-1000"
            << "{\"type\":1,\"money\":90.55,\"assetid\":2}" << "1=500;2=590.55;3=500;4=-1000";
        QTest::newRow("reimbursable turned back to spend")
            << "{\"type\":5,\"money\":50,\"assetid\":1}" << "1=450;2=500;3=500;4=-1000"
            << "{\"type\":0,\"money\":60,\"assetid\":1}" << "1=440;2=500;3=500;4=-1000";
        // The account of a reimbursed bill is fixed, its amount is not: the difference is spent.
        QTest::newRow("reimbursed bill's amount edited")
            << "{\"type\":5,\"money\":50,\"assetid\":1,\"targetid\":-1,\"extra\":{\"baoxiaoed\":1,"
               "\"baoxiaov\":50}}"
            << "1=450;2=500;3=500;4=-1000"
            << "{\"type\":5,\"money\":80,\"assetid\":1,\"targetid\":-1,\"extra\":{\"baoxiaoed\":1,"
               "\"baoxiaov\":50}}"
            << "1=420;2=500;3=500;4=-1000";
        QTest::newRow("spend in a second currency")
            << "{\"type\":0,\"money\":13.5,\"assetid\":3,\"extra\":{\"curr\":{\"ss\":\"CNY\",\"sv\":100,\"ts\":\"USD\","
               "\"tv\":13.5,\"bs\":\"CNY\",\"bv\":100}}}"
            << "1=500;2=500;3=486.5;4=-1000"
            << "{\"type\":0,\"money\":14,\"assetid\":3,\"extra\":{\"curr\":{\"ss\":\"CNY\",\"sv\":100,\"ts\":\"USD\","
               "\"tv\":14,\"bs\":\"CNY\",\"bv\":100}}}"
            << "1=500;2=500;3=486;4=-1000";
        QTest::newRow("transfer with fee")
            << "{\"type\":2,\"money\":98,\"fromid\":1,\"targetid\":2,\"extra\":{\"transfee\":2}}"
            << "1=400;2=598;3=500;4=-1000"
            << "{\"type\":2,\"money\":100,\"fromid\":1,\"targetid\":3,\"extra\":{\"transfee\":0}}"
            << "1=400;2=500;3=600;4=-1000";
        QTest::newRow("transfer with coupon, sides swapped")
            << "{\"type\":2,\"money\":95,\"fromid\":1,\"targetid\":2,\"extra\":{\"transfee\":-5}}"
            << "1=405;2=600;3=500;4=-1000"
            << "{\"type\":2,\"money\":95,\"fromid\":2,\"targetid\":1,\"extra\":{\"transfee\":-5}}"
            << "1=600;2=405;3=500;4=-1000";
        QTest::newRow("transfer into a second currency")
            << "{\"type\":2,\"money\":100,\"fromid\":1,\"targetid\":3,\"extra\":{\"transfee\":0,\"curr\":{\"ss\":\"CNY\","
               "\"sv\":100,\"ts\":\"USD\",\"tv\":13.5,\"bs\":\"CNY\",\"bv\":100}}}"
            << "1=400;2=500;3=513.5;4=-1000"
            << "{\"type\":2,\"money\":100,\"fromid\":1,\"targetid\":3,\"extra\":{\"transfee\":0,\"curr\":{\"ss\":\"CNY\","
               "\"sv\":100,\"ts\":\"USD\",\"tv\":14,\"bs\":\"CNY\",\"bv\":100}}}"
            << "1=400;2=500;3=514;4=-1000";
        QTest::newRow("card repayment with fee")
            << "{\"type\":3,\"money\":300,\"fromid\":1,\"targetid\":4,\"extra\":{\"transfee\":1.5}}"
            << "1=198.5;2=500;3=500;4=-700"
            << "{\"type\":3,\"money\":400,\"fromid\":2,\"targetid\":4,\"extra\":{\"transfee\":0}}"
            << "1=500;2=100;3=500;4=-600";
    }
    void saveEditDelete()
    {
        QFETCH(QString, bill);
        QFETCH(QString, afterSave);
        QFETCH(QString, edited);
        QFETCH(QString, afterEdit);
        seedStart();
        log.clear();

        BillBalanceWriter::save(billFrom(bill));
        QCOMPARE(balancesOf(kAccounts), afterSave);
        QVERIFY(log.names.contains(kEventAssetRefreshLocal));

        // Saving the same bill once more (a retry) moves nothing.
        BillBalanceWriter::save(billFrom(bill));
        QCOMPARE(balancesOf(kAccounts), afterSave);

        BillBalanceWriter::save(billFrom(edited));
        QCOMPARE(balancesOf(kAccounts), afterEdit);

        AssetDataHelper::deleteBill(billFrom(edited));
        QCOMPARE(balancesOf(kAccounts), kStart);
        QCOMPARE(store::findBill(billFrom(bill).id())->status(), 0);

        // A second delete of the same bill takes nothing back twice.
        AssetDataHelper::deleteBill(billFrom(edited));
        QCOMPARE(balancesOf(kAccounts), kStart);
    }

    void spendEditEvents()
    {
        seedStart();
        BillBalanceWriter::save(billFrom("{\"type\":0,\"money\":30,\"assetid\":1}"));
        log.clear();
        BillBalanceWriter::save(billFrom("{\"type\":0,\"money\":50,\"assetid\":1}"));
        QCOMPARE(balancesOf({1}), QStringLiteral("1=450"));
        // Given back, then taken: one write and one event per step.
        QCOMPARE(log.assetIds, (QList<qint64>{1, 1}));
        QCOMPARE(log.names.count(kEventAssetRefreshLocal), 1);

        log.clear();
        BillBalanceWriter::Result r = BillBalanceWriter::save(
            billFrom("{\"type\":0,\"money\":50,\"assetid\":1,\"remark\":\"only the remark\"}"));
        QVERIFY(r.changedAssets.isEmpty());
        QVERIFY(log.names.isEmpty());
        QCOMPARE(store::findBill(billFrom("{}").id())->row()["remark"].get<std::string>(), std::string("only the remark"));
    }

    void repaymentMovesLastPayTime()
    {
        seedStart();
        BillBalanceWriter::save(billFrom("{\"type\":3,\"money\":100,\"fromid\":1,\"targetid\":4,\"time\":1700000500}"));
        QCOMPARE(store::findAsset(4)->lastPayTime(), qint64(1700000500));
        BillBalanceWriter::save(
            billFrom("{\"type\":3,\"money\":100,\"fromid\":1,\"targetid\":4,\"time\":1600000000}", 100000000000000002LL));
        QCOMPARE(store::findAsset(4)->lastPayTime(), qint64(1700000500));
    }

    // The balance read at opening may be stale: the change applies to what is stored now.
    void changeAppliesToCurrentBalance()
    {
        seedStart();
        std::optional<AssetRow> heldSinceOpening = store::findAsset(1);
        seedAsset(1, 800);  // changed elsewhere meanwhile (a sync, another page)
        BillBalanceWriter::save(billFrom("{\"type\":0,\"money\":30,\"assetid\":1}"));
        QCOMPARE(balancesOf({1}), QStringLiteral("1=770"));
        QCOMPARE(heldSinceOpening->money(), 500.0);
    }

    void failedWriteStoresNothing()
    {
        seedStart();
        log.clear();
        TableAccess::rawExec(QStringLiteral("CREATE TRIGGER fail_asset BEFORE UPDATE ON user_asset WHEN NEW.id = 2 "
                                            "BEGIN SELECT RAISE(ABORT, 'disk says no'); END"),
                             {});
        const BillRow transfer = billFrom("{\"type\":2,\"money\":98,\"fromid\":1,\"targetid\":2,\"extra\":{\"transfee\":2}}");
        QVERIFY_THROWS_EXCEPTION(DbError, BillBalanceWriter::save(transfer));
        QCOMPARE(balancesOf(kAccounts), kStart);
        QVERIFY(!store::findBill(transfer.id()));
        QVERIFY(log.names.isEmpty());

        // The retry after the failure stores the bill once and moves the money once.
        TableAccess::rawExec(QStringLiteral("DROP TRIGGER fail_asset"), {});
        BillBalanceWriter::save(transfer);
        QCOMPARE(balancesOf(kAccounts), QStringLiteral("1=400;2=598;3=500;4=-1000"));
        const DbRows rows = TableAccess::rawQuery(QStringLiteral("user_bill"), QStringLiteral("SELECT id FROM user_bill"), {});
        QCOMPARE(int(rows.size()), 1);
    }

    // Bills the editor does not make, deleted from a stored state.
    void deleteStored_data()
    {
        QTest::addColumn<QString>("bill");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("spend") << "{\"type\":0,\"money\":30,\"assetid\":1}" << "1=470" << "1=500";
        QTest::newRow("income") << "{\"type\":1,\"money\":30,\"assetid\":1}" << "1=530" << "1=500";
        QTest::newRow("refund") << "{\"type\":20,\"money\":20,\"assetid\":1}" << "1=520" << "1=500";
        QTest::newRow("interest paid") << "{\"type\":10,\"money\":5,\"assetid\":1,\"fromid\":5}" << "1=495" << "1=500";
        // Spend 50 from 1, reimbursed 30 into 2.
        QTest::newRow("reimbursed share into another account")
            << "{\"type\":5,\"money\":50,\"assetid\":1,\"targetid\":2,\"extra\":{\"baoxiaoed\":1,\"baoxiaov\":30}}"
            << "1=450;2=530" << "1=500;2=500";
        QTest::newRow("reimbursed in full into another account")
            << "{\"type\":5,\"money\":50,\"assetid\":1,\"targetid\":2,\"extra\":{\"baoxiaoed\":1,\"baoxiaov\":-1}}"
            << "1=450;2=550" << "1=500;2=500";
        // Spend 50 from 1, 30 of it reimbursed back into 1.
        QTest::newRow("reimbursed share into its own account")
            << "{\"type\":5,\"money\":50,\"assetid\":1,\"targetid\":1,\"extra\":{\"baoxiaoed\":1,\"baoxiaov\":30}}"
            << "1=480" << "1=500";
        QTest::newRow("reimbursed in full into its own account")
            << "{\"type\":5,\"money\":50,\"assetid\":1,\"targetid\":1,\"extra\":{\"baoxiaoed\":1}}" << "1=500" << "1=500";
        QTest::newRow("reimbursed into no account")
            << "{\"type\":5,\"money\":50,\"assetid\":1,\"targetid\":-1,\"extra\":{\"baoxiaoed\":1}}" << "1=450" << "1=500";
        QTest::newRow("transfer whose out account is gone")
            << "{\"type\":2,\"money\":100,\"fromid\":77,\"targetid\":2}" << "2=600" << "2=500";
    }
    void deleteStored()
    {
        QFETCH(QString, bill);
        QFETCH(QString, before);
        QFETCH(QString, after);
        clearTables();
        const QMap<qint64, double> start = parseBalances(before);
        for (auto it = start.begin(); it != start.end(); ++it)
            seedAsset(it.key(), it.value());
        const BillRow b = billFrom(bill);
        store::writeBill(b);
        AssetDataHelper::deleteBill(b);
        QCOMPARE(balancesOf(start.keys()), after);
    }

    // A reimbursed bill whose amount is edited, then deleted: both accounts end where they began.
    // A share stored as the bill's own money follows the amount; a share of its own stays.
    void reimbursedBillEditedThenDeleted_data()
    {
        QTest::addColumn<QString>("bill");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("afterEdit");
        QTest::addColumn<QString>("after");
        // Spend 50 from 1, reimbursed into 2 (or 1); then the amount becomes 80.
        QTest::newRow("whole amount into another account")
            << "{\"type\":5,\"money\":50,\"assetid\":1,\"targetid\":2,\"extra\":{\"baoxiaoed\":1}}"
            << "1=450;2=550"
            << "1=420;2=580"
            << "1=500;2=500";
        QTest::newRow("whole amount into its own account")
            << "{\"type\":5,\"money\":50,\"assetid\":1,\"targetid\":1,\"extra\":{\"baoxiaoed\":1}}"
            << "1=500"
            << "1=500"
            << "1=500";
        QTest::newRow("share into another account") << "{\"type\":5,\"money\":50,\"assetid\":1,\"targetid\":"
                                                       "2,\"extra\":{\"baoxiaoed\":1,\"baoxiaov\":30}}"
                                                    << "1=450;2=530"
                                                    << "1=420;2=530"
                                                    << "1=500;2=500";
        QTest::newRow("share into its own account") << "{\"type\":5,\"money\":50,\"assetid\":1,\"targetid\":"
                                                       "1,\"extra\":{\"baoxiaoed\":1,\"baoxiaov\":30}}"
                                                    << "1=480"
                                                    << "1=450"
                                                    << "1=500";
        QTest::newRow("into no account")
            << "{\"type\":5,\"money\":50,\"assetid\":1,\"targetid\":-1,\"extra\":{\"baoxiaoed\":1}}"
            << "1=450"
            << "1=420"
            << "1=500";
    }
    void reimbursedBillEditedThenDeleted()
    {
        QFETCH(QString, bill);
        QFETCH(QString, before);
        QFETCH(QString, afterEdit);
        QFETCH(QString, after);
        clearTables();
        const QMap<qint64, double> start = parseBalances(before);
        for (auto it = start.begin(); it != start.end(); ++it)
            seedAsset(it.key(), it.value());
        store::writeBill(billFrom(bill));
        BillRow edited = billFrom(bill);
        edited.setMoney(80);
        BillBalanceWriter::save(edited);
        QCOMPARE(balancesOf(start.keys()), afterEdit);
        AssetDataHelper::deleteBill(edited);
        QCOMPARE(balancesOf(start.keys()), after);
    }

    // Debt bills as the debt pages apply them, then deleted: back to the start.
    void debtApplyDelete_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("debtStart");
        QTest::addColumn<int>("stype");
        QTest::addColumn<QString>("loan");
        QTest::addColumn<double>("debtAfter");
        QTest::addColumn<double>("totalPayAfter");
        QTest::addColumn<double>("accountAfter");
        // Debt -700 of 1000 borrowed, 300 repaid.
        const QString debt = QStringLiteral("{\"money\":-1000,\"totalpay\":300}");
        const QString loan = QStringLiteral("{\"money\":1000,\"totalpay\":300}");
        QTest::newRow("repay 300") << 9 << 300.0 << -700.0 << 51 << debt << -400.0 << 600.0 << 200.0;
        QTest::newRow("repay 800, capped at 0") << 9 << 800.0 << -700.0 << 51 << debt << 0.0 << 1100.0 << -300.0;
        QTest::newRow("collect 800, capped at 0") << 4 << 800.0 << 700.0 << 52 << loan << 0.0 << 1100.0 << 1300.0;
        QTest::newRow("borrow 500 more") << 6 << 500.0 << -700.0 << 51 << debt << -1200.0 << 300.0 << 1000.0;
        QTest::newRow("lend 500 more") << 7 << 500.0 << 700.0 << 52 << loan << 1200.0 << 300.0 << 0.0;
    }
    void debtApplyDelete()
    {
        QFETCH(int, type);
        QFETCH(double, amount);
        QFETCH(double, debtStart);
        QFETCH(int, stype);
        QFETCH(QString, loan);
        QFETCH(double, debtAfter);
        QFETCH(double, totalPayAfter);
        QFETCH(double, accountAfter);
        clearTables();
        seedAsset(1, 500);
        seedAsset(9, debtStart, 5, stype, loan);
        const bool moneyIn = type == 4 || type == 6;
        BillRow bill = billFrom(QStringLiteral("{\"type\":%1,\"money\":%2,\"assetid\":9,\"%3\":1}")
                                    .arg(type)
                                    .arg(amount)
                                    .arg(moneyIn ? QStringLiteral("targetid") : QStringLiteral("fromid")));
        std::optional<AssetRow> debtAsset = store::findAsset(9);
        std::optional<AssetRow> account = store::findAsset(1);
        AssetDataHelper::handleDebtBillDesc(bill, debtAsset, account);
        store::writeBill(bill);
        AssetDataHelper::handleDebtCurrentAssetData(type, amount, &*debtAsset, 0);
        AssetDataHelper::handleDebtAboutAssetData(type, amount, 0, &*account, nullptr, 0);
        store::writeAsset(*debtAsset);
        QCOMPARE(store::findAsset(9)->money(), debtAfter);
        QCOMPARE(store::findAsset(9)->loanTotalPay(), totalPayAfter);
        QCOMPARE(store::findAsset(1)->money(), accountAfter);
        QCOMPARE(store::findBill(bill.id())->descinfo(),
                 type == 4 || type == 6 ? QStringLiteral("acc9->acc1") : QStringLiteral("acc1->acc9"));

        AssetDataHelper::deleteBill(bill);
        QCOMPARE(store::findAsset(9)->money(), debtStart);
        QCOMPARE(store::findAsset(9)->loanTotalPay(), 300.0);
        QCOMPARE(store::findAsset(1)->money(), 500.0);
    }

    void deleteRepaymentNeverNegativeTotal()
    {
        clearTables();
        seedAsset(1, 500);
        seedAsset(9, -700, 5, 51, QStringLiteral("{\"money\":-1000,\"totalpay\":100}"));
        AssetDataHelper::deleteBill(billFrom("{\"type\":9,\"money\":300,\"assetid\":9,\"fromid\":1}"));
        QCOMPARE(store::findAsset(9)->loanTotalPay(), 0.0);
        QCOMPARE(store::findAsset(9)->money(), -1000.0);
        QCOMPARE(store::findAsset(1)->money(), 800.0);

        seedAsset(9, -700, 5, 51, QStringLiteral("{\"money\":0,\"totalpay\":300}"));
        AssetDataHelper::deleteBill(billFrom("{\"type\":9,\"money\":300,\"assetid\":9,\"fromid\":1}", 7));
        QCOMPARE(store::findAsset(9)->money(), 0.0);
    }

    void editBorrowing()
    {
        clearTables();
        seedAsset(1, 500);
        seedAsset(2, 500);
        std::optional<AssetRow> account = store::findAsset(1);
        std::optional<AssetRow> old = store::findAsset(1);
        AssetDataHelper::handleDebtAboutAssetData(6, 800, 0, &*account, &*old, 500);
        QCOMPARE(store::findAsset(1)->money(), 800.0);
        std::optional<AssetRow> other = store::findAsset(2);
        old = store::findAsset(1);
        AssetDataHelper::handleDebtAboutAssetData(6, 800, 0, &*other, &*old, 500);
        QCOMPARE(balancesOf({1, 2}), QStringLiteral("1=300;2=1300"));
    }

    void refundLinks()
    {
        clearTables();
        seedAsset(1, 400);
        seedAsset(8, 530);  // R: both refunds went here
        const BillRow r1 = billFrom("{\"id\":11,\"type\":20,\"money\":10,\"assetid\":8,\"extra\":{\"refundsid\":10}}");
        const BillRow r2 = billFrom("{\"id\":12,\"type\":20,\"money\":20,\"assetid\":8,\"extra\":{\"refundsid\":10}}");
        const BillRow source = billFrom(
            "{\"id\":10,\"type\":0,\"money\":100,\"assetid\":1,\"extra\":{\"rfds\":{\"11\":10,\"12\":20,\"13\":5}}}");
        store::writeBill(r1);
        store::writeBill(r2);
        store::writeBill(source);
        log.clear();
        AssetDataHelper::deleteBill(source);
        QCOMPARE(balancesOf({1, 8}), QStringLiteral("1=500;8=500"));
        QVERIFY(!store::findBill(11));
        QVERIFY(!store::findBill(12));
        QCOMPARE(log.assetIds.count(8), 1);  // one write for both refunds

        // A refund of 10 USD entered as 72 CNY brought 72 into its CNY account: deleting the
        // source takes back those 72, not the 10 the source recorded.
        seedAsset(9, 572, 1, 11, QString(), QStringLiteral("CNY"));
        const BillRow usd = billFrom("{\"id\":31,\"type\":20,\"money\":10,\"assetid\":9,\"extra\":{\"refundsid\":30,"
                                     "\"curr\":{\"ss\":\"USD\",\"sv\":10,\"ts\":\"CNY\",\"tv\":72}}}");
        const BillRow usdSource =
            billFrom("{\"id\":30,\"type\":0,\"money\":10,\"assetid\":-1,\"extra\":{\"rfds\":{\"31\":10}}}");
        store::writeBill(usd);
        store::writeBill(usdSource);
        AssetDataHelper::deleteBill(usdSource);
        QCOMPARE(balancesOf({9}), QStringLiteral("9=500"));

        // Deleting one refund bill takes it off its source and keeps the source's status.
        BillRow src2 = billFrom("{\"id\":20,\"type\":0,\"money\":100,\"assetid\":1,\"status\":1,"
                                "\"extra\":{\"rfds\":{\"21\":10,\"22\":20}}}");
        const BillRow r21 = billFrom("{\"id\":21,\"type\":20,\"money\":10,\"assetid\":8,\"extra\":{\"refundsid\":20}}");
        store::writeBill(src2);
        store::writeBill(r21);
        AssetDataHelper::deleteBill(r21);
        const BillRow after = *store::findBill(20);
        QCOMPARE(after.status(), 1);
        QCOMPARE(after.refunds().size(), 1);
        QCOMPARE(after.refunds().front().first, qint64(22));
        QCOMPARE(store::findAsset(8)->money(), 490.0);
    }

    void nobodyLoggedInChangesNothing()
    {
        seedStart();
        const BillRow b = billFrom("{\"type\":0,\"money\":30,\"assetid\":1}");
        store::writeBill(b);
        testenv::setUserId([] { return QString(); });
        log.clear();
        AssetDataHelper::deleteSingleBill(b);
        testenv::setUserId([] { return kUser; });
        QCOMPARE(balancesOf(kAccounts), kStart);
        QVERIFY(log.names.isEmpty());
    }

    void deleteAccount()
    {
        seedStart();
        store::writeBill(billFrom("{\"id\":1,\"type\":2,\"money\":10,\"fromid\":1,\"targetid\":2}"));
        store::writeBill(billFrom("{\"id\":2,\"type\":0,\"money\":10,\"assetid\":1}"));
        store::writeBill(billFrom("{\"id\":3,\"type\":9,\"money\":10,\"assetid\":1,\"fromid\":2}"));
        store::writeBill(billFrom("{\"id\":4,\"type\":10,\"money\":10,\"assetid\":2,\"fromid\":1}"));
        store::writeBill(billFrom("{\"id\":5,\"type\":0,\"money\":10,\"assetid\":2}"));
        AssetDataHelper().deleteAsset(kUser, 1);
        QVERIFY(!store::findAsset(1));
        QVERIFY(!store::findBill(1));
        QVERIFY(!store::findBill(3));
        QVERIFY(!store::findBill(4));
        QCOMPARE(store::findBill(2)->assetId(), qint64(-1));
        QCOMPARE(store::findBill(5)->assetId(), qint64(2));
        QCOMPARE(store::findAsset(2)->money(), 500.0);
    }

    // Every kind of bill, in every state, naming the account in each of its columns (or not at
    // all), of this user and of another: the deletion ends as the rule bill by bill says, every
    // other column untouched, and with a handful of statements however many bills there are.
    void deleteAccountOverMixedBills()
    {
        seedStart();
        const qint64 gone = 1;
        const QList<int> types{0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 20};
        // assetid, fromid, targetid; 0 stands for an empty (null) column.
        const QList<std::array<qint64, 3>> places{{gone, 0, 0},    {2, gone, 0},     {-1, 0, gone},
                                                  {gone, gone, 2}, {-1, gone, gone}, {gone, 2, gone},
                                                  {2, 3, 0},       {gone, -1, -1}};
        qint64 id = 1;
        {
            Transaction tx;
            for (const QString &user : {kUser, QStringLiteral("u2")})
                for (int status : {0, 1, 2})
                    for (int type : types)
                        for (const auto &p : places) {
                            DbRow row{{"id", id},
                                      {"userid", user.toStdString()},
                                      {"type", type},
                                      {"money", 10.5 + double(id)},
                                      {"status", status},
                                      {"remark", "r" + std::to_string(id)},
                                      {"time", 1700000000 + id},
                                      {"updatetime", 1700000000 + id},
                                      {"extra", "{\"k\":1}"},
                                      {"bookid", 7}};
                            const char *names[] = {"assetid", "fromid", "targetid"};
                            for (int c = 0; c < 3; ++c)
                                row[names[c]] = p[size_t(c)] == 0 ? DbRow(nullptr) : DbRow(p[size_t(c)]);
                            store::writeBill(BillRow(row));
                            ++id;
                        }
            tx.commit();
        }
        auto table = [] {
            QMap<qint64, QStringList> rows;
            QSqlQuery q(DBProvider::db().database());
            q.exec(QStringLiteral("SELECT * FROM user_bill ORDER BY id"));
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    cells << (q.isNull(i) ? QStringLiteral("null") : q.value(i).toString());
                rows.insert(q.value(0).toLongLong(), cells);
            }
            return rows;
        };
        // The expected end, bill by bill, from the rows as stored before.
        QMap<qint64, QStringList> expected;
        {
            QSqlQuery q(DBProvider::db().database());
            q.exec(QStringLiteral("SELECT * FROM user_bill ORDER BY id"));
            const QSqlRecord rec = q.record();
            const int typeAt = rec.indexOf("type"), statusAt = rec.indexOf("status"),
                      userAt = rec.indexOf("userid");
            const int cols[] = {rec.indexOf("assetid"), rec.indexOf("fromid"), rec.indexOf("targetid")};
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < rec.count(); ++i)
                    cells << (q.isNull(i) ? QStringLiteral("null") : q.value(i).toString());
                auto col = [&](int c) {
                    return q.isNull(cols[c]) ? qint64(-1) : q.value(cols[c]).toLongLong();
                };
                const bool listed = q.value(userAt).toString() == kUser && q.value(statusAt).toInt() != 0 &&
                                    (col(0) == gone || col(1) == gone || col(2) == gone);
                if (listed) {
                    const int t = q.value(typeAt).toInt();
                    bool remove = false;
                    if (t == 4 || t == 6 || t == 7 || t == 9)
                        remove = col(0) == gone;
                    else if (t == 10 || t == 11)
                        remove = col(1) == gone;
                    else if (t == 2 || t == 3)
                        remove = col(1) == gone || col(2) == gone;
                    if (remove)
                        continue;
                    for (int c = 0; c < 3; ++c)
                        if (col(c) == gone)
                            cells[cols[c]] = QStringLiteral("-1");
                }
                expected.insert(q.value(0).toLongLong(), cells);
            }
        }
        QVERIFY(expected.size() < id - 1);
        int statements = 0;
        TableAccess::setStatementObserver(
            [&statements](const QString &, const QVariantList &) { ++statements; });
        AssetDataHelper().deleteAsset(kUser, gone);
        TableAccess::setStatementObserver({});
        QVERIFY(!store::findAsset(gone));
        QCOMPARE(store::findAsset(2)->money(), 500.0);
        const QMap<qint64, QStringList> after = table();
        QCOMPARE(after.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
        QVERIFY2(statements <= 6, qPrintable(QString::number(statements)));
    }
};

KELORA_TEST_MAIN(TestBalanceRules)
#include "tst_rules.moc"
