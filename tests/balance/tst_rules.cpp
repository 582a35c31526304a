/*
 * Runs the balance code against database tables and compares account balances, written as texts
 * such as "1=500;2=500", with the expected ones. A typical test clears the tables, seeds accounts,
 * stores or changes bills through the writers, then reads the balances back; CHECK_BALANCES also
 * recomputes them from the stored bills and the starting text. The tests share the tables, the
 * event bus and the logged-in user, so a test that changes the user or adds a trigger must undo
 * that itself. The event log is attached once and cleared just before the step whose events are
 * checked.
 */
#include "common/TestMain.h"
#include "common/StderrCapture.h"
#include "common/balance/BalanceFixtures.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/AssetSubmitMovements.h"
#include "core/balance/BalanceStore.h"
#include "core/balance/BillBalanceWriter.h"
#include "core/balance/RefundMovements.h"
#include "core/balance/ReimbursementMovements.h"
#include "core/config/UserApiConfigs.h"
#include "database/DBProvider.h"
#include "database/DbError.h"
#include "core/eventbus/EventBus.h"
#include "database/AssetDao.h"
#include "database/BillDao.h"
#include "database/TableAccess.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantMap>
#include <cmath>

using namespace balance;
using namespace balance_fixtures;

// The balances of every account as expected, and as the stored bills say.
#define CHECK_BALANCES(expected)                                                                                \
    do {                                                                                                        \
        QCOMPARE(balancesOf(kAccounts), QStringLiteral(expected));                                              \
        QCOMPARE(balancesOf(kAccounts), recomputed(kStart));                                                    \
    } while (false)

namespace {

// These are the ids seedStart creates, in the order the expected texts list them. Another account
// here would also need an entry in kStart, in seedStart and in the texts that name all four.
const QList<qint64> kAccounts{1, 2, 3, 4};
// Must state the same balances as seedStart: CHECK_BALANCES hands this text to recomputed() as the
// point the stored bills are counted from, so a difference between the two would look like money
// moved without a bill.
const QString kStart = QStringLiteral("1=500;2=500;3=500;4=-1000");

// Clearing comes first because bills built without an id share one default id. A row left by an
// earlier test would otherwise turn the next save into an edit of that row.
void seedStart()
{
    clearTables();
    seedAsset(1, 500);
    seedAsset(2, 500);
    seedAsset(3, 500, 1, 11, QString(), QStringLiteral("USD"));
    seedAsset(4, -1000, 2, 21);  // a credit card
}

// Records which balance events arrive and in what order. The listeners hold a pointer to this
// object, so it has to stay in place while they are registered; that is why it is a member of the
// test class and not a local of one test.
struct EventLog {
    QStringList names;
    QList<qint64> assetIds;
    void attach()
    {
        EventBus::instance().clearForTest();
        // The listener copies the name, because the loop variable refers to an element of a
        // temporary list that is gone once the loop ends.
        for (const QString &name : {kEventAssetDetailChangeSingle, kEventAssetRefreshLocal}) {
            EventBus::instance().addListener(name, [this, name](const QVariant &arg) {
                names << name;
                // Of the two events only the single-account one is read for an id. The ids are
                // kept as they come, repeats included, so a test can count how often one account
                // was announced.
                if (name == kEventAssetDetailChangeSingle)
                    assetIds << arg.toMap().value(QStringLiteral("id")).toLongLong();
            });
        }
    }
    // Forgets what was heard but leaves the listeners registered, so attach is needed just once
    // per run.
    void clear()
    {
        names.clear();
        assetIds.clear();
    }
};

// Turns a JSON-built row into the DAO's Bill type by the DAO's own parser. The result is
// dereferenced unchecked, so the row has to be one that parses.
Bill beanOf(const BillRow &row)
{
    return *BillDao().parseFromDB(row.row());
}

// Reads the bill anew on each call, so a result kept in a variable is a snapshot. Several tests
// rely on that to play a page that still holds an older copy.
std::optional<Bill> storedBill(qint64 id)
{
    return BillDao().findById(id);
}

// A refund typed in yuan and paid into the dollar account as the dollars given.
CurrencyValues yuanInDollars(double yuan, double dollars)
{
    // The typed currency and the base currency are both yuan here, so the source and base values
    // are the same number and only the target side differs.
    CurrencyValues v;
    v.srcSymbol = QStringLiteral("CNY");
    v.srcValue = yuan;
    v.targetSymbol = QStringLiteral("USD");
    // This is the value that reaches the account: yuanInDollars(70, 10) lifts the dollar account
    // from 500 to 510, not to 570.
    v.targetValue = dollars;
    v.baseSymbol = QStringLiteral("CNY");
    v.baseValue = yuan;
    return v;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot ending in _data
// first to fill the table for the slot of the same name, which then runs once per row.
class TestBalanceRules : public QObject {
    Q_OBJECT
    EventLog log;

private slots:
    // Runs once before the other slots. Every later test counts on this user being logged in, so a
    // test that replaces it has to put it back.
    void initTestCase()
    {
        testenv::setUserId([] { return kUser; });
        log.attach();
    }

    // A positive transfee is a fee on top of what leaves, a negative one is a coupon on top of
    // what arrives. With money 98 and fee 2, 100 leaves and 98 arrives; with money 95 and transfee
    // -5, 95 leaves and 100 arrives.
    void transferAmounts_data()
    {
        QTest::addColumn<double>("money");
        QTest::addColumn<double>("transfee");
        // Says whether tv is passed at all. In the rows where it is false the 0.0 in the tv column
        // is only a filler and becomes an empty optional below.
        QTest::addColumn<bool>("hasTv");
        QTest::addColumn<double>("tv");
        QTest::addColumn<double>("out");
        QTest::addColumn<double>("in");
        QTest::newRow("plain") << 100.0 << 0.0 << false << 0.0 << 100.0 << 100.0;
        QTest::newRow("fee 2") << 98.0 << 2.0 << false << 0.0 << 100.0 << 98.0;
        QTest::newRow("coupon 5") << 95.0 << -5.0 << false << 0.0 << 95.0 << 100.0;
        // A target value replaces the arriving amount and leaves the outgoing one alone: 100 goes
        // out in the first currency, 13.5 comes in.
        QTest::newRow("currency") << 100.0 << 0.0 << true << 13.5 << 100.0 << 13.5;
        // In binary 0.1 + 0.2 is not exactly 0.3, but QCOMPARE compares doubles with a relative
        // tolerance, so a difference in the last digits does not count.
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
        // Neither JSON text carries an id, so both bills of a row get the same default id. That is
        // what makes saving the second one an edit of the first. The balances always start from
        // kStart.
        QTest::addColumn<QString>("bill");
        QTest::addColumn<QString>("afterSave");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("afterEdit");

        // The coupon does not enter the balance, because money is already the reduced price: 500 -
        // 90 = 410, and after the edit 500 - 140 = 360.
        QTest::newRow("spend with coupon")
            << "{\"type\":0,\"money\":90,\"assetid\":1,\"extra\":{\"transfee\":-10}}" << "1=410;2=500;3=500;4=-1000"
            << "{\"type\":0,\"money\":140,\"assetid\":1,\"extra\":{\"transfee\":-10}}" << "1=360;2=500;3=500;4=-1000";
        // The edit has to undo the old bill on its old account and apply the new one to its new
        // account: 30 goes back to account 1 and 50 leaves account 2.
        QTest::newRow("spend moved to another account")
            << "{\"type\":0,\"money\":30,\"assetid\":1}" << "1=470;2=500;3=500;4=-1000"
            << "{\"type\":0,\"money\":50,\"assetid\":2}" << "1=500;2=450;3=500;4=-1000";
        // An assetid of -1 means no account. The edit gives the 30 back to account 1 and takes it
        // from nowhere.
        QTest::newRow("spend account removed")
            << "{\"type\":0,\"money\":30,\"assetid\":1}" << "1=470;2=500;3=500;4=-1000"
            << "{\"type\":0,\"money\":30,\"assetid\":-1}" << "1=500;2=500;3=500;4=-1000";
        // The first save stores a bill that moves no money, so the edit has nothing to give back
        // and only takes 30 from account 2.
        QTest::newRow("spend without account gets one")
            << "{\"type\":0,\"money\":30,\"assetid\":-1}" << kStart
            << "{\"type\":0,\"money\":30,\"assetid\":2}" << "1=500;2=470;3=500;4=-1000";
        // The mirror of a spend: 90 comes in, then the edit takes it out of account 1 and puts
        // 90.55 into account 2. The cents show that the amount is not cut to whole units.
        QTest::newRow("income")
            << "{\"type\":1,\"money\":90,\"assetid\":1}" << "1=590;2=500;3=500;4=-1000"
            << "{\"type\":1,\"money\":90.55,\"assetid\":2}" << "1=500;2=590.55;3=500;4=-1000";
        // A reimbursable bill takes money out just as a spend does, so the change of type by
        // itself moves nothing: 50 goes back, 60 goes out, and 440 is left.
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
        // The account moves by money, given in the account's own currency, and never by the 100
        // yuan in sv: 500 - 13.5 = 486.5, then 500 - 14 = 486.
        QTest::newRow("spend in a second currency")
            << "{\"type\":0,\"money\":13.5,\"assetid\":3,\"extra\":{\"curr\":{\"ss\":\"CNY\",\"sv\":100,\"ts\":\"USD\","
               "\"tv\":13.5,\"bs\":\"CNY\",\"bv\":100}}}"
            << "1=500;2=500;3=486.5;4=-1000"
            << "{\"type\":0,\"money\":14,\"assetid\":3,\"extra\":{\"curr\":{\"ss\":\"CNY\",\"sv\":100,\"ts\":\"USD\","
               "\"tv\":14,\"bs\":\"CNY\",\"bv\":100}}}"
            << "1=500;2=500;3=486;4=-1000";
        // First 98 + 2 leaves account 1 and 98 reaches account 2. The edit drops the fee and
        // changes the target, so account 1 stays at 400 while the incoming side moves. With no
        // currency values the 100 enters the dollar account as it is.
        QTest::newRow("transfer with fee")
            << "{\"type\":2,\"money\":98,\"fromid\":1,\"targetid\":2,\"extra\":{\"transfee\":2}}"
            << "1=400;2=598;3=500;4=-1000"
            << "{\"type\":2,\"money\":100,\"fromid\":1,\"targetid\":3,\"extra\":{\"transfee\":0}}"
            << "1=400;2=500;3=600;4=-1000";
        // With the coupon 95 leaves and 100 arrives. Swapping the sides must undo both halves
        // before applying them the other way round, so account 1 goes from 405 by way of 500 to
        // 600, and account 2 from 600 to 405.
        QTest::newRow("transfer with coupon, sides swapped")
            << "{\"type\":2,\"money\":95,\"fromid\":1,\"targetid\":2,\"extra\":{\"transfee\":-5}}"
            << "1=405;2=600;3=500;4=-1000"
            << "{\"type\":2,\"money\":95,\"fromid\":2,\"targetid\":1,\"extra\":{\"transfee\":-5}}"
            << "1=600;2=405;3=500;4=-1000";
        // The edit changes nothing but the target value, so account 1 stays at 400 while account 3
        // goes from 513.5 to 514.
        QTest::newRow("transfer into a second currency")
            << "{\"type\":2,\"money\":100,\"fromid\":1,\"targetid\":3,\"extra\":{\"transfee\":0,\"curr\":{\"ss\":\"CNY\","
               "\"sv\":100,\"ts\":\"USD\",\"tv\":13.5,\"bs\":\"CNY\",\"bv\":100}}}"
            << "1=400;2=500;3=513.5;4=-1000"
            << "{\"type\":2,\"money\":100,\"fromid\":1,\"targetid\":3,\"extra\":{\"transfee\":0,\"curr\":{\"ss\":\"CNY\","
               "\"sv\":100,\"ts\":\"USD\",\"tv\":14,\"bs\":\"CNY\",\"bv\":100}}}"
            << "1=400;2=500;3=514;4=-1000";
        // A card's balance is negative while money is owed, so a repayment raises it: -1000 + 300
        // = -700. The fee is borne by the paying account, which drops by 301.5 to 198.5.
        QTest::newRow("card repayment with fee")
            << "{\"type\":3,\"money\":300,\"fromid\":1,\"targetid\":4,\"extra\":{\"transfee\":1.5}}"
            << "1=198.5;2=500;3=500;4=-700"
            << "{\"type\":3,\"money\":400,\"fromid\":2,\"targetid\":4,\"extra\":{\"transfee\":0}}"
            << "1=500;2=100;3=500;4=-600";
    }
    // Takes one bill through its whole life in a single run, so each step starts from what the
    // step before really stored. A repeated save and a repeated delete are part of it, because a
    // retry must not move money twice.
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
        // This has to hold in every row, also for the spend without an account, whose first save
        // changes no balance.
        QVERIFY(log.names.contains(kEventAssetRefreshLocal));

        // Saving the same bill once more (a retry) moves nothing.
        BillBalanceWriter::save(billFrom(bill));
        QCOMPARE(balancesOf(kAccounts), afterSave);

        // The bill passed in holds only the new values. The old amount and account come from the
        // row stored under the same id, and that row is what gets undone.
        BillBalanceWriter::save(billFrom(edited));
        QCOMPARE(balancesOf(kAccounts), afterEdit);

        AssetDataHelper::deleteBill(billFrom(edited));
        QCOMPARE(balancesOf(kAccounts), kStart);
        // A deleted bill keeps its row with status 0. The row is what lets the second delete below
        // see that the money has already gone back.
        QCOMPARE(store::findBill(billFrom(bill).id())->status(), 0);

        // A second delete of the same bill takes nothing back twice.
        AssetDataHelper::deleteBill(billFrom(edited));
        QCOMPARE(balancesOf(kAccounts), kStart);
    }

    // Pins down how often listeners are told: once per write to an account, plus one general
    // refresh per save, and not at all when no balance changes.
    void spendEditEvents()
    {
        seedStart();
        BillBalanceWriter::save(billFrom("{\"type\":0,\"money\":30,\"assetid\":1}"));
        log.clear();
        BillBalanceWriter::save(billFrom("{\"type\":0,\"money\":50,\"assetid\":1}"));
        QCOMPARE(balancesOf({1}), QStringLiteral("1=450"));
        // Given back, then taken: one write and one event per step.
        QCOMPARE(log.assetIds, (QList<qint64>{1, 1}));
        // The refresh belongs to the save as a whole, so it comes once although the account was
        // written twice.
        QCOMPARE(log.names.count(kEventAssetRefreshLocal), 1);

        log.clear();
        // Amount and account equal the stored ones, so nothing is undone or applied and no event
        // goes out. The new remark still has to reach the table, which the last check of this test
        // reads.
        BillBalanceWriter::Result r = BillBalanceWriter::save(
            billFrom("{\"type\":0,\"money\":50,\"assetid\":1,\"remark\":\"only the remark\"}"));
        QVERIFY(r.changedAssets.isEmpty());
        QVERIFY(log.names.isEmpty());
        // The empty JSON serves only to obtain the default id under which the bill was saved.
        QCOMPARE(store::findBill(billFrom("{}").id())->row()["remark"].get<std::string>(), std::string("only the remark"));
    }

    // The card's last pay time only moves forward. The first repayment sets it to 1700000500; the
    // second is dated earlier, at 1600000000, and must leave it there although its money is
    // booked.
    void repaymentMovesLastPayTime()
    {
        seedStart();
        BillBalanceWriter::save(billFrom("{\"type\":3,\"money\":100,\"fromid\":1,\"targetid\":4,\"time\":1700000500}"));
        QCOMPARE(store::findAsset(4)->lastPayTime(), qint64(1700000500));
        // The explicit id makes this a second repayment. Without it the save would edit the first
        // one.
        BillBalanceWriter::save(
            billFrom("{\"type\":3,\"money\":100,\"fromid\":1,\"targetid\":4,\"time\":1600000000}", 100000000000000002LL));
        QCOMPARE(store::findAsset(4)->lastPayTime(), qint64(1700000500));
    }

    // The balance read at opening may be stale: the change applies to what is stored now.
    void changeAppliesToCurrentBalance()
    {
        seedStart();
        // Held as an editor would hold the account since it was opened. It is never passed to the
        // save, so the 500 in it can play no part in the result.
        std::optional<AssetRow> heldSinceOpening = store::findAsset(1);
        seedAsset(1, 800);  // changed elsewhere meanwhile (a sync, another page)
        BillBalanceWriter::save(billFrom("{\"type\":0,\"money\":30,\"assetid\":1}"));
        // 800 - 30 = 770. A result of 470 would mean the old balance of 500 had been used and the
        // change made elsewhere lost.
        QCOMPARE(balancesOf({1}), QStringLiteral("1=770"));
        // The held row is a copy of its own: neither the reseeding nor the save shows in it.
        QCOMPARE(heldSinceOpening->money(), 500.0);
    }

    // A transfer touches the bill and two accounts. If one of these writes fails, none of the
    // others may remain, and the same call must work once the cause is gone.
    void failedWriteStoresNothing()
    {
        seedStart();
        log.clear();
        // Only updates of account 2 abort, so the transfer can get part of its work done before it
        // fails. In SQLite RAISE(ABORT) undoes just the failing statement; the earlier ones are
        // undone only if they share a transaction that is rolled back.
        TableAccess::rawExec(QStringLiteral("CREATE TRIGGER fail_asset BEFORE UPDATE ON user_asset WHEN NEW.id = 2 "
                                            "BEGIN SELECT RAISE(ABORT, 'disk says no'); END"),
                             {});
        const BillRow transfer = billFrom("{\"type\":2,\"money\":98,\"fromid\":1,\"targetid\":2,\"extra\":{\"transfee\":2}}");
        QVERIFY_THROWS_EXCEPTION(DbError, BillBalanceWriter::save(transfer));
        QCOMPARE(balancesOf(kAccounts), kStart);
        QVERIFY(!store::findBill(transfer.id()));
        // Events may go out only after the write has succeeded, or listeners would show balances
        // that were never stored.
        QVERIFY(log.names.isEmpty());

        // The retry after the failure stores the bill once and moves the money once.
        TableAccess::rawExec(QStringLiteral("DROP TRIGGER fail_asset"), {});
        BillBalanceWriter::save(transfer);
        QCOMPARE(balancesOf(kAccounts), QStringLiteral("1=400;2=598;3=500;4=-1000"));
        // Counts the rows of the whole table, so a leftover of the failed attempt under any id
        // would show up.
        const DbRows rows = TableAccess::rawQuery(QStringLiteral("user_bill"), QStringLiteral("SELECT id FROM user_bill"), {});
        QCOMPARE(int(rows.size()), 1);
    }

    // Bills the editor does not make, deleted from a stored state.
    void deleteStored_data()
    {
        // The before column already includes the effect of the bill, and it also decides which
        // accounts exist: only those it names are seeded.
        QTest::addColumn<QString>("bill");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("spend") << "{\"type\":0,\"money\":30,\"assetid\":1}" << "1=470" << "1=500";
        QTest::newRow("income") << "{\"type\":1,\"money\":30,\"assetid\":1}" << "1=530" << "1=500";
        // A refund brought money in, so deleting it takes the 20 out again: 520 - 20 = 500.
        QTest::newRow("refund") << "{\"type\":20,\"money\":20,\"assetid\":1}" << "1=520" << "1=500";
        // The 5 goes back to the account in assetid. Account 5, named in fromid, is not seeded in
        // this row, and the deletion has to cope with that.
        QTest::newRow("interest paid") << "{\"type\":10,\"money\":5,\"assetid\":1,\"fromid\":5}" << "1=495" << "1=500";
        // Spend 50 from 1, reimbursed 30 into 2.
        QTest::newRow("reimbursed share into another account")
            << "{\"type\":5,\"money\":50,\"assetid\":1,\"targetid\":2,\"extra\":{\"baoxiaoed\":1,\"baoxiaov\":30}}"
            << "1=450;2=530" << "1=500;2=500";
        // A share of -1 means the bill has no share of its own, so the whole 50 counts as
        // reimbursed: account 1 gets 50 back and account 2 gives up 50.
        QTest::newRow("reimbursed in full into another account")
            << "{\"type\":5,\"money\":50,\"assetid\":1,\"targetid\":2,\"extra\":{\"baoxiaoed\":1,\"baoxiaov\":-1}}"
            << "1=450;2=550" << "1=500;2=500";
        // Spend 50 from 1, 30 of it reimbursed back into 1.
        QTest::newRow("reimbursed share into its own account")
            << "{\"type\":5,\"money\":50,\"assetid\":1,\"targetid\":1,\"extra\":{\"baoxiaoed\":1,\"baoxiaov\":30}}"
            << "1=480" << "1=500";
        // Here the share is left out altogether, which counts as the full amount too. 50 went out
        // and 50 came back into the same account, so the balance is 500 before and after the
        // deletion.
        QTest::newRow("reimbursed in full into its own account")
            << "{\"type\":5,\"money\":50,\"assetid\":1,\"targetid\":1,\"extra\":{\"baoxiaoed\":1}}" << "1=500" << "1=500";
        // The bill is marked as reimbursed, but no account received anything. Only the spend is
        // undone: 450 + 50 = 500.
        QTest::newRow("reimbursed into no account")
            << "{\"type\":5,\"money\":50,\"assetid\":1,\"targetid\":-1,\"extra\":{\"baoxiaoed\":1}}" << "1=450" << "1=500";
        // Account 77 does not exist. The side that is left must still be put right, 600 - 100 =
        // 500, and the absent side must not stop the deletion.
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
        // Stores the row alone and moves no money. The seeded balances already contain the bill,
        // so going through the balance writer would count it twice.
        store::writeBill(b);
        AssetDataHelper::deleteBill(b);
        // The keys of a QMap come sorted by id, which matches the order of the expected texts.
        QCOMPARE(balancesOf(start.keys()), after);
    }

    // A bill without extras and an account without a loan keep the text "null" in that column,
    // as the records write it: the balance code reads it as none, without a word. A text that
    // holds no map is still told.
    void absentColumnsAreReadQuietly_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariant>("stored"); // "record": as a record without one writes it
        QTest::addColumn<bool>("told");
        // An invalid QVariant is bound as SQL NULL, a different thing from the empty text and from
        // the text "null" in the rows above it.
        const QVariant none;
        // Both tables get the same six cases, because the bill's extra column and the account's
        // loan column are read under the same rule.
        for (const char *table : {"bill", "account"}) {
            QTest::addRow("%s: written by its record", table) << table << QVariant(QStringLiteral("record")) << false;
            QTest::addRow("%s: the text null", table) << table << QVariant(QStringLiteral("null")) << false;
            QTest::addRow("%s: empty text", table) << table << QVariant(QString()) << false;
            QTest::addRow("%s: SQL null", table) << table << none << false;
            QTest::addRow("%s: damaged text", table) << table << QVariant(QStringLiteral("{\"transfee\":")) << true;
            // The text [1] is valid JSON, so parsing alone would not catch it; it is told because
            // the column has to hold a map.
            QTest::addRow("%s: a list", table) << table << QVariant(QStringLiteral("[1]")) << true;
        }
    }
    void absentColumnsAreReadQuietly()
    {
        QFETCH(QString, table);
        QFETCH(QVariant, stored);
        QFETCH(bool, told);
        clearTables();
        const bool bill = table == QLatin1String("bill");
        // The large number is the id billFrom gives by default, under which the bill below is
        // stored.
        const qint64 id = bill ? 100000000000000001LL : 6;
        if (bill) {
            seedAsset(1, 470); // the spend of 30 below is in the balance
            const BillRow b = billFrom("{\"type\":0,\"money\":30,\"assetid\":1}");
            // Makes sure that the bean really has no extras; otherwise the DAO would write a map
            // and the row would not cover the absent case.
            QVERIFY(!beanOf(b).extra);
            // Saved through the DAO, not through the balance writer: the column gets the form a
            // record writes and the seeded 470 stays as it is.
            BillDao().saveAll(QList<Bill>{beanOf(b)});
        } else {
            // The account is seeded first and then read and saved again through its DAO, so that
            // the loan column holds what the record writes and not what the fixture wrote.
            seedAsset(id, 300, 3, 301);
            AssetDao().saveAll(QList<Asset>{*AssetDao().findById(id)});
        }
        const QString column = bill ? QStringLiteral("extra") : QStringLiteral("loan");
        const QString name = bill ? QStringLiteral("user_bill") : QStringLiteral("user_asset");
        // What a record without one writes is the text "null"; stored files hold it so.
        const DbRows written =
            TableAccess::rawQuery(name, QStringLiteral("SELECT %1 FROM %2 WHERE id=?").arg(column, name), {id});
        // Checks the premise of the test: an absent value is written as the four letters null, not
        // as SQL NULL.
        QCOMPARE(QString::fromStdString(written.front()[column.toStdString()].get<std::string>()), QStringLiteral("null"));
        // The marker "record" leaves the column as the DAO wrote it. The other cases overwrite it
        // with raw SQL, since the DAO would not write such values itself.
        if (stored != QVariant(QStringLiteral("record")))
            TableAccess::rawExec(QStringLiteral("UPDATE %1 SET %2=? WHERE id=?").arg(name, column), {stored, id});

        // Only the reading runs inside the capture, so output from the setup above cannot be taken
        // for a complaint about the column.
        const QByteArray said = test_stderr::capture([&] {
            if (bill) {
                const std::optional<BillRow> b = store::findBill(id);
                QVERIFY(b);
                // Also holds for the damaged texts: what cannot be read counts as no fee, and the
                // deletion that follows still gives back the full 30.
                QCOMPARE(b->transfee(), 0.0);
                AssetDataHelper::deleteBill(*b);
            } else {
                const std::optional<AssetRow> a = store::findAsset(id);
                QVERIFY(a);
                QVERIFY(!a->hasLoanInfo());
                QCOMPARE(a->loanMoney(), 0.0);
            }
        });
        QCOMPARE(said.contains("unreadable"), told);
        // Checking for the one word is not enough for the quiet cases: they must print nothing at
        // all.
        if (!told)
            QCOMPARE(said, QByteArray());
        if (bill)
            QCOMPARE(balancesOf({1}), QStringLiteral("1=500"));
    }

    // A reimbursed bill whose amount is edited, then deleted: both accounts end where they began.
    // A share stored as the bill's own money follows the amount; a share of its own stays.
    void reimbursedBillEditedThenDeleted_data()
    {
        // The before column is the state with the bill of 50 and its reimbursement already booked,
        // and it names the accounts to seed. The amount then becomes 80 in every row.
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
        // The extra 30 goes out as spending and comes back as reimbursement in the same account,
        // so all three balances are 500.
        QTest::newRow("whole amount into its own account")
            << "{\"type\":5,\"money\":50,\"assetid\":1,\"targetid\":1,\"extra\":{\"baoxiaoed\":1}}"
            << "1=500"
            << "1=500"
            << "1=500";
        // The share of 30 is stored with the bill, so the edit leaves account 2 at 530 and only
        // account 1 pays the extra 30. The deletion gives 80 back to account 1 and takes 30 from
        // account 2.
        QTest::newRow("share into another account") << "{\"type\":5,\"money\":50,\"assetid\":1,\"targetid\":"
                                                       "2,\"extra\":{\"baoxiaoed\":1,\"baoxiaov\":30}}"
                                                    << "1=450;2=530"
                                                    << "1=420;2=530"
                                                    << "1=500;2=500";
        // Both movements meet in one account: 500 - 50 + 30 = 480, after the edit 500 - 80 + 30 =
        // 450, and the deletion adds 80 and takes 30 to reach 500.
        QTest::newRow("share into its own account") << "{\"type\":5,\"money\":50,\"assetid\":1,\"targetid\":"
                                                       "1,\"extra\":{\"baoxiaoed\":1,\"baoxiaov\":30}}"
                                                    << "1=480"
                                                    << "1=450"
                                                    << "1=500";
        // No account received the reimbursement, so the edit and the deletion only follow the
        // spend: 450, 420, 500.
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
        // Written without moving money, because the seeded balances already include this bill.
        store::writeBill(billFrom(bill));
        // Built from the same JSON, so it carries the same id and differs from the stored row in
        // its amount alone.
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
        // A debt account is negative when the user owes and positive when the user is owed. The
        // loan text holds the whole sum and what has been paid of it, so -1000 with 300 paid
        // leaves -700. Account 1 always starts at 500.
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
        // The repayment moves all three figures: the debt -700 + 300 = -400, the paid total 300 +
        // 300 = 600, and the paying account 500 - 300 = 200.
        QTest::newRow("repay 300") << 9 << 300.0 << -700.0 << 51 << debt << -400.0 << 600.0 << 200.0;
        // The debt stops at 0 instead of turning into a claim of 100. The paid total and the
        // paying account still take the full 800: 300 + 800 = 1100 and 500 - 800 = -300.
        QTest::newRow("repay 800, capped at 0") << 9 << 800.0 << -700.0 << 51 << debt << 0.0 << 1100.0 << -300.0;
        QTest::newRow("collect 800, capped at 0") << 4 << 800.0 << 700.0 << 52 << loan << 0.0 << 1100.0 << 1300.0;
        // Borrowing more deepens the debt, -700 - 500 = -1200, and pays 500 into account 1. The
        // paid total stays at 300, since nothing was repaid.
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
        // Collecting (4) and borrowing (6) bring money into account 1, so the bill names it as its
        // target. Repaying (9) and lending (7) take money from it, so the bill names it as its
        // source.
        const bool moneyIn = type == 4 || type == 6;
        BillRow bill = billFrom(QStringLiteral("{\"type\":%1,\"money\":%2,\"assetid\":9,\"%3\":1}")
                                    .arg(type)
                                    .arg(amount)
                                    .arg(moneyIn ? QStringLiteral("targetid") : QStringLiteral("fromid")));
        std::optional<AssetRow> debtAsset = store::findAsset(9);
        std::optional<AssetRow> account = store::findAsset(1);
        // Fills in the bill's description and therefore has to run before the bill is written; the
        // check on descinfo below reads it from the stored row.
        AssetDataHelper::handleDebtBillDesc(bill, debtAsset, account);
        store::writeBill(bill);
        // Changes only the row held here, which is why it is written explicitly further down. The
        // next call, for account 1, stores its result itself.
        AssetDataHelper::handleDebtCurrentAssetData(type, amount, &*debtAsset, 0);
        AssetDataHelper::handleDebtAboutAssetData(type, amount, 0, &*account, nullptr, 0);
        store::writeAsset(*debtAsset);
        QCOMPARE(store::findAsset(9)->money(), debtAfter);
        QCOMPARE(store::findAsset(9)->loanTotalPay(), totalPayAfter);
        QCOMPARE(store::findAsset(1)->money(), accountAfter);
        // The arrow follows the money: from the debt account when it comes in, towards the debt
        // account when it goes out.
        QCOMPARE(store::findBill(bill.id())->descinfo(),
                 type == 4 || type == 6 ? QStringLiteral("acc9->acc1") : QStringLiteral("acc1->acc9"));

        AssetDataHelper::deleteBill(bill);
        // In the capped rows simply reversing the amount would miss the start: 0 - 800 is -800,
        // not -700. The start is reached from the loan: 1100 - 800 leaves 300 paid, and -1000 +
        // 300 = -700.
        QCOMPARE(store::findAsset(9)->money(), debtStart);
        QCOMPARE(store::findAsset(9)->loanTotalPay(), 300.0);
        QCOMPARE(store::findAsset(1)->money(), 500.0);
    }

    void deleteRepaymentNeverNegativeTotal()
    {
        clearTables();
        seedAsset(1, 500);
        // Only 100 is recorded as paid, less than the repayment of 300 that is about to be
        // deleted. 100 - 300 would be -200, so the paid total is held at 0, and the debt becomes
        // the full -1000.
        seedAsset(9, -700, 5, 51, QStringLiteral("{\"money\":-1000,\"totalpay\":100}"));
        AssetDataHelper::deleteBill(billFrom("{\"type\":9,\"money\":300,\"assetid\":9,\"fromid\":1}"));
        QCOMPARE(store::findAsset(9)->loanTotalPay(), 0.0);
        QCOMPARE(store::findAsset(9)->money(), -1000.0);
        // The paying account gets its whole 300 back, even though the paid total could only drop
        // by 100.
        QCOMPARE(store::findAsset(1)->money(), 800.0);

        // With a loan sum of 0 and nothing left as paid, the debt ends at 0. Merely reversing the
        // repayment would have given -700 - 300 = -1000.
        seedAsset(9, -700, 5, 51, QStringLiteral("{\"money\":0,\"totalpay\":300}"));
        // A different id, so that this is another bill and not a second delete of the one above,
        // which would take nothing back.
        AssetDataHelper::deleteBill(billFrom("{\"type\":9,\"money\":300,\"assetid\":9,\"fromid\":1}", 7));
        QCOMPARE(store::findAsset(9)->money(), 0.0);
    }

    // Covers an edited borrowing whose amount goes from 500 to 800, first on the same account and
    // then moved to another one. The last two arguments are the account and the amount as they
    // were before the edit.
    void editBorrowing()
    {
        clearTables();
        seedAsset(1, 500);
        seedAsset(2, 500);
        std::optional<AssetRow> account = store::findAsset(1);
        std::optional<AssetRow> old = store::findAsset(1);
        // On the same account only the difference moves: 500 - 500 + 800 = 800.
        AssetDataHelper::handleDebtAboutAssetData(6, 800, 0, &*account, &*old, 500);
        QCOMPARE(store::findAsset(1)->money(), 800.0);
        std::optional<AssetRow> other = store::findAsset(2);
        // Read again, because the step above has changed account 1 to 800.
        old = store::findAsset(1);
        AssetDataHelper::handleDebtAboutAssetData(6, 800, 0, &*other, &*old, 500);
        // The old account gives up the 500 it once received, 800 - 500 = 300, and the new one
        // takes the full 800, 500 + 800 = 1300.
        QCOMPARE(balancesOf({1, 2}), QStringLiteral("1=300;2=1300"));
    }

    void refundLinks()
    {
        clearTables();
        // The balances are seeded as if the bills were already booked: account 1 has paid 100 of
        // its 500, and account 8 has received 10 and 20 on top of 500.
        seedAsset(1, 400);
        seedAsset(8, 530);  // R: both refunds went here
        const BillRow r1 = billFrom("{\"id\":11,\"type\":20,\"money\":10,\"assetid\":8,\"extra\":{\"refundsid\":10}}");
        const BillRow r2 = billFrom("{\"id\":12,\"type\":20,\"money\":20,\"assetid\":8,\"extra\":{\"refundsid\":10}}");
        // The spend lists refund 13, which is not stored. Deleting the spend must pass over it:
        // account 8 ends at 500, not at 495.
        const BillRow source = billFrom(
            "{\"id\":10,\"type\":0,\"money\":100,\"assetid\":1,\"extra\":{\"rfds\":{\"11\":10,\"12\":20,\"13\":5}}}");
        store::writeBill(r1);
        store::writeBill(r2);
        store::writeBill(source);
        log.clear();
        AssetDataHelper::deleteBill(source);
        QCOMPARE(balancesOf({1, 8}), QStringLiteral("1=500;8=500"));
        // Refunds that go with their spend lose their rows, unlike a bill deleted by itself, which
        // keeps its row with status 0.
        QVERIFY(!store::findBill(11));
        QVERIFY(!store::findBill(12));
        QCOMPARE(log.assetIds.count(8), 1);  // one write for both refunds

        // A refund of 10 USD entered as 72 CNY brought 72 into its CNY account: deleting the
        // source takes back those 72, not the 10 the source recorded.
        seedAsset(9, 572, 1, 11, QString(), QStringLiteral("CNY"));
        const BillRow usd = billFrom("{\"id\":31,\"type\":20,\"money\":10,\"assetid\":9,\"extra\":{\"refundsid\":30,"
                                     "\"curr\":{\"ss\":\"USD\",\"sv\":10,\"ts\":\"CNY\",\"tv\":72}}}");
        // The spend has no account, so the only balance its deletion can change is the one that
        // received the refund: 572 - 72 = 500.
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
        // The source is looked up after the deletion of its refund and dereferenced directly: it
        // must still be there.
        const BillRow after = *store::findBill(20);
        QCOMPARE(after.status(), 1);
        QCOMPARE(after.refunds().size(), 1);
        // The link to refund 22 stays although that refund is not stored. Only the link of the
        // refund being deleted is taken off.
        QCOMPARE(after.refunds().front().first, qint64(22));
        // Account 8 was back at 500 after the first part of the test, and the 10 of refund 21 now
        // goes out.
        QCOMPARE(store::findAsset(8)->money(), 490.0);
    }

    // A spend and its refunds: saved, changed (to another account, into another currency, another
    // amount, from a copy older than the stored refund), deleted, and answers that arrive after a
    // deletion here. After each step every account agrees with the bills.
    void refundSequence()
    {
        seedStart();
        const qint64 src = 10, first = 11, second = 12;
        BillBalanceWriter::save(billFrom("{\"id\":10,\"type\":0,\"money\":100,\"assetid\":1}"));
        CHECK_BALANCES("1=400;2=500;3=500;4=-1000");

        log.clear();
        // The arguments are the spend's id, the bills the server answered, the refund as it was
        // when opened (none for a new one), the receiving account, the currency values and the
        // amount.
        RefundMovements::Result r =
            RefundMovements::store(src, refundAnswer(src, first, 30, 2, std::nullopt), std::nullopt, 2, std::nullopt, 30);
        QVERIFY(!r.deletedHere);
        CHECK_BALANCES("1=400;2=530;3=500;4=-1000");
        // Account 1 is not announced: the spend itself did not change, only its links did.
        QCOMPARE(log.assetIds, QList<qint64>{2});
        QCOMPARE(log.names.count(kEventAssetRefreshLocal), 1);
        QCOMPARE(storedBill(src)->extra->getRefundBillIds(), QList<qint64>{first});
        // Kept for a later step as the copy of a page that is left open. It says 30 into account 2
        // and goes out of date with the next change.
        const Bill firstAsOpened = *storedBill(first);

        // Into the dollar account: 70 yuan came back as 10 dollars.
        log.clear();
        // The old 30 leaves account 2 and 10 dollars enter account 3. The 70 yuan typed in appear
        // in no balance.
        RefundMovements::store(src, refundAnswer(src, first, 70, 3, yuanInDollars(70, 10)), *storedBill(first), 3,
                               yuanInDollars(70, 10), 70);
        CHECK_BALANCES("1=400;2=500;3=510;4=-1000");
        QCOMPARE(log.assetIds, (QList<qint64>{2, 3}));
        QCOMPARE(log.names.count(kEventAssetRefreshLocal), 1);

        // Changes the refund within one account: 510 - 10 + 20 = 520.
        RefundMovements::store(src, refundAnswer(src, first, 140, 3, yuanInDollars(140, 20)), *storedBill(first), 3,
                               yuanInDollars(140, 20), 140);
        CHECK_BALANCES("1=400;2=500;3=520;4=-1000");

        // Saved unchanged: nothing moves, nothing is announced.
        log.clear();
        r = RefundMovements::store(src, refundAnswer(src, first, 140, 3, yuanInDollars(140, 20)), *storedBill(first),
                                   3, yuanInDollars(140, 20), 140);
        QVERIFY(r.changedAssets.isEmpty());
        QVERIFY(log.names.isEmpty());
        CHECK_BALANCES("1=400;2=500;3=520;4=-1000");

        // Changed from a page opened before the last two changes: what comes out is what the
        // stored refund brought in (20 dollars), not what the page's copy says (30 into 2).
        RefundMovements::store(src, refundAnswer(src, first, 50, 1, std::nullopt), firstAsOpened, 1, std::nullopt, 50);
        // The stored 20 dollars leave account 3, 520 - 20 = 500, and 50 enters account 1. Trusting
        // the page's copy would have taken 30 from account 2 instead.
        CHECK_BALANCES("1=450;2=500;3=500;4=-1000");

        RefundMovements::store(src, refundAnswer(src, second, 20, 2, std::nullopt), std::nullopt, 2, std::nullopt, 20);
        CHECK_BALANCES("1=450;2=520;3=500;4=-1000");
        // The first refund counts with its latest amount, so 50 + 20 = 70.
        QCOMPARE(storedBill(src)->getTotalRefundMoney(), 70.0);

        // Copied before the deletion, so that the late answer further down can be stored with the
        // refund as its page still knew it.
        const Bill firstBeforeDeletion = *storedBill(first);
        AssetDataHelper::deleteBill(*store::findBill(first));
        CHECK_BALANCES("1=400;2=520;3=500;4=-1000");

        // A change of the refund answered after it was deleted here brings nothing back, and the
        // spend does not list it again.
        log.clear();
        r = RefundMovements::store(src, refundAnswer(src, first, 60, 1, std::nullopt), firstBeforeDeletion, 1,
                                   std::nullopt, 60);
        // The result tells the caller that the answer was dropped. It is not an error, so nothing
        // is thrown.
        QVERIFY(r.deletedHere);
        QVERIFY(log.names.isEmpty());
        CHECK_BALANCES("1=400;2=520;3=500;4=-1000");
        QCOMPARE(storedBill(src)->extra->getRefundBillIds(), QList<qint64>{second});

        // Deleting the spend takes its refunds with it; a refund answered afterwards stores nothing.
        AssetDataHelper::deleteBill(*store::findBill(src));
        CHECK_BALANCES("1=500;2=500;3=500;4=-1000");
        QVERIFY(!store::findBill(second));
        // Refund 13 was never stored or deleted here. It is its spend that is gone, and
        // deletedHere has to report that case as well.
        r = RefundMovements::store(src, refundAnswer(src, 13, 25, 2, std::nullopt), std::nullopt, 2, std::nullopt, 25);
        QVERIFY(r.deletedHere);
        QVERIFY(!store::findBill(13));
        CHECK_BALANCES("1=500;2=500;3=500;4=-1000");
    }

    // A refund deleted here (its deletion not sent yet) moves no money again, whatever links a
    // later server copy of its spend carries: the answer to another refund of the spend, or a
    // list holding the spend, from before the deletion reached the server.
    void deletedRefundStaysOut_data()
    {
        QTest::addColumn<bool>("byList");
        QTest::newRow("listed by the next refund's answer") << false;
        QTest::newRow("listed by a server list") << true;
    }
    // Both rows end in the same deletion of the spend. Whichever way the stale link comes in, the
    // 10 that left account 2 with the first refund must not leave it a second time.
    void deletedRefundStaysOut()
    {
        QFETCH(bool, byList);
        seedStart();
        const qint64 src = 10, first = 11, second = 12;
        BillBalanceWriter::save(billFrom("{\"id\":10,\"type\":0,\"money\":100,\"assetid\":1,\"status\":1}"));
        RefundMovements::store(src, refundAnswer(src, first, 10, 2, std::nullopt), std::nullopt, 2, std::nullopt, 10);
        CHECK_BALANCES("1=400;2=510;3=500;4=-1000");
        AssetDataHelper::deleteBill(*store::findBill(first));
        CHECK_BALANCES("1=400;2=500;3=500;4=-1000");

        // An answer to the second refund that still lists the first with 10, as a server would
        // send it before hearing of the deletion. Its first element is the spend itself.
        const QList<Bill> stale = refundAnswer(src, second, 5, 2, std::nullopt, {{first, 10.0}});
        if (byList) {
            RefundMovements::store(src, refundAnswer(src, second, 5, 2, std::nullopt), std::nullopt, 2, std::nullopt,
                                   5);
            // Hands over the spend the way a server list would, through the DAO and without moving
            // money. The copy names the deleted refund, so the deletion of the spend below is what
            // shows that this link has no effect.
            BillDao().saveAll(QList<Bill>{stale[0]});
        } else {
            RefundMovements::store(src, stale, std::nullopt, 2, std::nullopt, 5);
            QCOMPARE(storedBill(src)->extra->getRefundBillIds(), QList<qint64>{second});
        }
        CHECK_BALANCES("1=400;2=505;3=500;4=-1000");

        AssetDataHelper::deleteBill(*store::findBill(src));
        // Only the second refund comes out: 505 - 5 = 500. Taking the first one again would leave
        // 490.
        CHECK_BALANCES("1=500;2=500;3=500;4=-1000");
        QCOMPARE(store::findBill(first)->status(), 0);  // its own deletion still goes out
    }

    // A refund changed from a page opened before the server's deletion of it was stored: its
    // money went out with its row, and the change neither stores it again nor moves money.
    void refundChangedAfterTheServerDeletedIt()
    {
        seedStart();
        // Ids of its own: the server's deletion is remembered for the rest of the run.
        const qint64 src = 310, refund = 311;
        BillBalanceWriter::save(billFrom("{\"id\":310,\"type\":0,\"money\":100,\"assetid\":1,\"status\":1}"));
        RefundMovements::store(src, refundAnswer(src, refund, 10, 2, std::nullopt), std::nullopt, 2, std::nullopt, 10);
        // The copy of a page opened while the refund still existed; storedBill could not supply it
        // after the sync.
        const Bill held = *storedBill(refund);
        SyncDataSet deletion;
        deletion.delIds = QList<qint64>{refund};
        // Storing the server's deletion also takes the refund's 10 out of account 2, so the
        // balance and the bills agree again before the late change arrives.
        AssetDataHelper::applySyncResult(deletion, nullptr);
        CHECK_BALANCES("1=400;2=500;3=500;4=-1000");

        const RefundMovements::Result r =
            RefundMovements::store(src, refundAnswer(src, refund, 15, 2, std::nullopt), held, 2, std::nullopt, 15);
        // The flag is set for a deletion that came from the server too, not just for one made on
        // this device.
        QVERIFY(r.deletedHere);
        QVERIFY(!store::findBill(refund));
        CHECK_BALANCES("1=400;2=500;3=500;4=-1000");
    }

    // The server deleted one refund of a spend; the answer to a later refund step on that spend
    // (another refund changed, or a new one) still lists the deleted refund. The spend no longer
    // links it, so its refunded total leaves it out, and deleting the spend takes back only what
    // its live refunds brought.
    void serverDeletedRefundLeavesTheSpendsLinks_data()
    {
        QTest::addColumn<bool>("newRefund");
        QTest::newRow("another refund changed") << false;
        QTest::newRow("a new refund") << true;
    }
    void serverDeletedRefundLeavesTheSpendsLinks()
    {
        QFETCH(bool, newRefund);
        seedStart();
        // Ids of its own: the server's deletion is remembered for the rest of the run.
        const qint64 src = newRefund ? 330 : 320, kept = src + 1, gone = src + 2, added = src + 3;
        BillBalanceWriter::save(billFrom(QStringLiteral("{\"id\":%1,\"type\":0,\"money\":100,\"assetid\":1,\"status\":1}").arg(src)));
        RefundMovements::store(src, refundAnswer(src, kept, 10, 2, std::nullopt), std::nullopt, 2, std::nullopt, 10);
        RefundMovements::store(src, refundAnswer(src, gone, 5, 2, std::nullopt), std::nullopt, 2, std::nullopt, 5);
        CHECK_BALANCES("1=400;2=515;3=500;4=-1000");
        SyncDataSet deletion;
        deletion.delIds = QList<qint64>{gone};
        AssetDataHelper::applySyncResult(deletion, nullptr);
        CHECK_BALANCES("1=400;2=510;3=500;4=-1000");

        if (newRefund) {
            // The answer to the new refund still lists the deleted one with 5. Account 2 gains
            // only the new 20: 510 + 20 = 530.
            RefundMovements::store(src, refundAnswer(src, added, 20, 2, std::nullopt, {{gone, 5.0}}), std::nullopt, 2,
                                   std::nullopt, 20);
            CHECK_BALANCES("1=400;2=530;3=500;4=-1000");
            QCOMPARE(storedBill(src)->extra->getRefundBillIds(), (QList<qint64>{kept, added}));
            // 10 + 20 = 30. With the deleted refund still linked the total would be 35.
            QCOMPARE(storedBill(src)->getTotalRefundMoney(), 30.0);
        } else {
            // Here the refund that was kept grows from 10 to 15 while the answer still lists the
            // deleted one: 510 - 10 + 15 = 515.
            RefundMovements::store(src, refundAnswer(src, kept, 15, 2, std::nullopt, {{gone, 5.0}}), *storedBill(kept),
                                   2, std::nullopt, 15);
            CHECK_BALANCES("1=400;2=515;3=500;4=-1000");
            QCOMPARE(storedBill(src)->extra->getRefundBillIds(), QList<qint64>{kept});
            QCOMPARE(storedBill(src)->getTotalRefundMoney(), 15.0);
        }
        // Only live refunds come out: 10 and 20 in one row, 15 in the other, and account 2 returns
        // to 500 both times. A leftover link would cost it 5 more.
        AssetDataHelper::deleteBill(*store::findBill(src));
        CHECK_BALANCES("1=500;2=500;3=500;4=-1000");
    }

    // A reimbursed spend keeps its type while the reimbursement stands: made a plain spend (or
    // anything else) it is refused, and nothing is stored or moved. Once the reimbursement is
    // cancelled the change goes through.
    void reimbursedBillKeepsItsType_data()
    {
        // Holds only the fields to change; they are laid over the stored bill, so its
        // reimbursement data stays in the bill that is saved.
        QTest::addColumn<QString>("changed");
        QTest::newRow("plain spend") << "{\"type\":0}";
        QTest::newRow("income") << "{\"type\":1}";
        QTest::newRow("repayment") << "{\"type\":3,\"fromid\":1,\"targetid\":4}";
    }
    void reimbursedBillKeepsItsType()
    {
        QFETCH(QString, changed);
        seedStart();
        const qint64 id = 20;
        BillBalanceWriter::save(billFrom("{\"id\":20,\"type\":5,\"money\":100,\"assetid\":1,\"status\":1}"));
        QList<Bill> selection{*storedBill(id)};
        // Pays 60 of the 100 into account 2. The bill keeps its full 100 as spent from account 1,
        // so the two accounts show 400 and 560.
        ReimbursementMovements::reimburse(AssetDao().findById(2), selection,
                                          ReimbursementMovements::splitShares(selection, 60), 60, 1700001000);
        CHECK_BALANCES("1=400;2=560;3=500;4=-1000");

        // Starts from the stored row each time it is called, so the refused save sees a bill that
        // differs from the stored one in just the fields under test and the status.
        auto edited = [&] {
            BillRow b = *store::findBill(id);
            const DbRow fields = DbRow::parse(changed.toStdString());
            for (auto it = fields.begin(); it != fields.end(); ++it)
                b.row()[it.key()] = it.value();
            b.setStatus(2);
            return b;
        };
        // The refusal is an exception raised before anything is kept; the checks after it look at
        // the balances, the type and the reimbursement mark.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, BillBalanceWriter::save(edited()));
        CHECK_BALANCES("1=400;2=560;3=500;4=-1000");
        QCOMPARE(store::findBill(id)->type(), 5);
        QVERIFY(store::findBill(id)->hasBaoxiaoed());

        // Takes the 60 back out of account 2 and clears the way for a change of type.
        ReimbursementMovements::cancel({*storedBill(id)});
        CHECK_BALANCES("1=400;2=500;3=500;4=-1000");
        BillRow plain = *store::findBill(id);
        plain.setInt("type", bill_type::kSpend);
        plain.setStatus(2);
        BillBalanceWriter::save(plain);
        // Both types take the 100 from account 1, so the change of type that now goes through
        // moves no money.
        CHECK_BALANCES("1=400;2=500;3=500;4=-1000");
        QCOMPARE(store::findBill(id)->type(), 0);
    }

    // A failed write of a refund stores none of it: neither the bills nor any account.
    void refundFailedWriteStoresNothing()
    {
        seedStart();
        BillBalanceWriter::save(billFrom("{\"id\":10,\"type\":0,\"money\":100,\"assetid\":1}"));
        // The refund starts in account 1, 400 + 30 = 430, so the change below has to take money
        // from one account and give it to the other.
        RefundMovements::store(10, refundAnswer(10, 11, 30, 1, std::nullopt), std::nullopt, 1, std::nullopt, 30);
        // The trigger blocks account 2 alone. Taking the 30 out of account 1 is still possible,
        // and that is the half that must not survive the failure.
        TableAccess::rawExec(QStringLiteral("CREATE TRIGGER fail_asset BEFORE UPDATE ON user_asset WHEN NEW.id = 2 "
                                            "BEGIN SELECT RAISE(ABORT, 'disk says no'); END"),
                             {});
        log.clear();
        QVERIFY_THROWS_EXCEPTION(DbError, RefundMovements::store(10, refundAnswer(10, 11, 40, 2, std::nullopt),
                                                                 *storedBill(11), 2, std::nullopt, 40));
        // Dropped before the checks, since a failing check leaves the function and the trigger
        // would go on blocking account 2 in later tests.
        TableAccess::rawExec(QStringLiteral("DROP TRIGGER fail_asset"), {});
        QVERIFY(log.names.isEmpty());
        CHECK_BALANCES("1=430;2=500;3=500;4=-1000");
        // Besides the balances, the refund must still name its old account and the spend must
        // still count 30, so the bills and the accounts tell the same story.
        QCOMPARE(storedBill(11)->assetid.value_or(0), qint64(1));
        QCOMPARE(storedBill(10)->getTotalRefundMoney(), 30.0);
    }

    // Reimbursable spends: reimbursed (into another account, into their own, into none), edited,
    // cancelled (also from a copy older than the stored bill), deleted, and reimbursed after one
    // was deleted here. After each step every account agrees with the bills.
    void reimbursementSequence()
    {
        seedStart();
        // The three spends add up to 100, all from account 1. Their times fall from bill 21 to
        // bill 23, which settles the order in which a reimbursement is shared out.
        for (const char *bill : {"{\"id\":21,\"type\":5,\"money\":30,\"assetid\":1,\"time\":1700000300,\"status\":1}",
                                 "{\"id\":22,\"type\":5,\"money\":50,\"assetid\":1,\"time\":1700000200}",
                                 "{\"id\":23,\"type\":5,\"money\":20,\"assetid\":1,\"time\":1700000100,\"status\":1}"})
            BillBalanceWriter::save(billFrom(bill));
        CHECK_BALANCES("1=400;2=500;3=500;4=-1000");

        // Loads the bills from the table, so the selection is up to date. It is sorted before the
        // split, because the shares are handed out by position and the last bill gets whatever is
        // left.
        auto reimburse = [](QList<qint64> ids, std::optional<qint64> accountId, double real) {
            QList<Bill> selection;
            for (qint64 id : ids)
                selection << *storedBill(id);
            Bill::sortByTime(selection);
            const auto shares = ReimbursementMovements::splitShares(selection, real);
            ReimbursementMovements::reimburse(accountId ? AssetDao().findById(*accountId) : std::nullopt, selection,
                                              shares, real, 1700001000);
            return shares;
        };
        auto cancel = [](QList<qint64> ids) {
            QList<Bill> selection;
            for (qint64 id : ids)
                selection << *storedBill(id);
            ReimbursementMovements::cancel(selection);
        };

        // 90 for 30, 50 and 20: shares 30, 50 and 10.
        const auto shares = reimburse({21, 22, 23}, 2, 90);
        // Sorting puts the newest bill first, so bill 23 is at index 2 and receives 90 - 30 - 50 =
        // 10 of its 20.
        QCOMPARE(shares.value(2).second, 10.0);
        CHECK_BALANCES("1=400;2=590;3=500;4=-1000");
        QCOMPARE(storedBill(23)->getBaoXiaoedMoney(), 10.0);

        // An amount edited after the reimbursement: the share stays.
        BillRow edited = *store::findBill(21);
        // Bill 21 has a share of 30 stored, so the amount of 45 takes another 15 from account 1,
        // 400 - 15 = 385, and account 2 keeps its 590.
        edited.setMoney(45);
        BillBalanceWriter::save(edited);
        CHECK_BALANCES("1=385;2=590;3=500;4=-1000");

        // Cancelling some of the bills takes out only their shares, 50 + 10. The 30 of bill 21
        // stays in account 2.
        cancel({22, 23});
        CHECK_BALANCES("1=385;2=530;3=500;4=-1000");

        // The deletion undoes the spend with its edited amount and the reimbursement with its
        // stored share: 385 + 45 = 430 and 530 - 30 = 500.
        AssetDataHelper::deleteBill(*store::findBill(21));
        CHECK_BALANCES("1=430;2=500;3=500;4=-1000");

        // More than the bill into its own account; then cancelled; then into no account.
        reimburse({22}, 1, 60);
        CHECK_BALANCES("1=490;2=500;3=500;4=-1000");
        cancel({22});
        CHECK_BALANCES("1=430;2=500;3=500;4=-1000");
        // With no account the bills are only marked as reimbursed and no balance moves, neither
        // now nor when this is cancelled.
        reimburse({22, 23}, std::nullopt, 70);
        CHECK_BALANCES("1=430;2=500;3=500;4=-1000");
        QVERIFY(storedBill(22)->hasBaoxiaoed());
        cancel({22, 23});
        CHECK_BALANCES("1=430;2=500;3=500;4=-1000");

        // A bill the server lists as reimbursed in full into 2 (no share of its own), whose amount
        // is then changed here: the reimbursement follows it. Cancelled from the copy listed
        // before the change, all of what came in goes back out.
        store::writeBill(billFrom("{\"id\":24,\"type\":5,\"money\":40,\"assetid\":1,\"targetid\":2,"
                                  "\"time\":1700000400,\"status\":1,\"extra\":{\"baoxiaoed\":1}}"));
        // The bill was written without moving money, so the balances are set by hand to include
        // it: 430 - 40 = 390 and 500 + 40 = 540. The check that follows confirms that they agree
        // with the bills.
        seedAsset(1, 390);
        seedAsset(2, 540);
        CHECK_BALANCES("1=390;2=540;3=500;4=-1000");
        const Bill listed = *storedBill(24);
        edited = *store::findBill(24);
        // Without a share of its own the reimbursement follows the amount: 20 more leaves account
        // 1 and 20 more enters account 2.
        edited.setMoney(60);
        BillBalanceWriter::save(edited);
        CHECK_BALANCES("1=370;2=560;3=500;4=-1000");
        // The copy says 40, but 60 has come in by now. The amount to take out is read from the
        // stored bill, 560 - 60 = 500.
        ReimbursementMovements::cancel({listed});
        CHECK_BALANCES("1=370;2=500;3=500;4=-1000");

        // A bill deleted here while its reimbursement was out stays deleted: its share stays out.
        store::writeBill(billFrom("{\"id\":25,\"type\":5,\"money\":10,\"assetid\":1,\"time\":1700000600,\"status\":1}"));
        seedAsset(1, 360);
        // Both bills are picked before bill 25 is deleted, as they would be while a reimbursement
        // request is under way.
        QList<Bill> selection{*storedBill(25), *storedBill(22)};
        AssetDataHelper::deleteBill(*store::findBill(25));
        CHECK_BALANCES("1=370;2=500;3=500;4=-1000");
        Bill::sortByTime(selection);
        ReimbursementMovements::reimburse(AssetDao().findById(2), selection,
                                          ReimbursementMovements::splitShares(selection, 60), 60, 1700001000);
        // The 60 is split into 10 for bill 25 and 50 for bill 22. Bill 25 is gone by then, so only
        // 50 arrives: 500 + 50 = 550.
        CHECK_BALANCES("1=370;2=550;3=500;4=-1000");
        QCOMPARE(storedBill(25)->status.value_or(-1), qint64(0));
        QVERIFY(!storedBill(25)->hasBaoxiaoed());
    }

    // An account's balance corrected in its editor: stored as the server answers, with the bill
    // that records the change or without one. With the bill every account still agrees with the
    // bills from the same start, also once that bill is deleted again; without it the corrected
    // account starts anew from the difference.
    void balanceCorrection_data()
    {
        // The column entered is the new balance itself, not a difference. The start column is the
        // text from which the stored bills must lead to the new balances.
        QTest::addColumn<qint64>("accountId");
        QTest::addColumn<double>("entered");
        QTest::addColumn<bool>("withDiff");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("start");
        QTest::newRow("raised, with a record")
            << qint64(1) << 450.0 << true << "1=450;2=500;3=500;4=-1000" << kStart;
        // 500 becomes 320.5, so the recording bill is a spend of 179.5.
        QTest::newRow("lowered, with a record")
            << qint64(2) << 320.5 << true << "1=400;2=320.5;3=500;4=-1000" << kStart;
        // A larger card debt is a lower balance: -1000 to -1200 is recorded as a spend of 200.
        QTest::newRow("card debt raised, with a record")
            << qint64(4) << -1200.0 << true << "1=400;2=500;3=500;4=-1200" << kStart;
        // No bill explains the 50 gained, so it has to be in the start: 550 less the spend of 100
        // gives 450.
        QTest::newRow("raised, without a record")
            << qint64(1) << 450.0 << false << "1=450;2=500;3=500;4=-1000"
            << QStringLiteral("1=550;2=500;3=500;4=-1000");
        QTest::newRow("card debt lowered, without a record")
            << qint64(4) << -900.0 << false << "1=400;2=500;3=500;4=-900"
            << QStringLiteral("1=500;2=500;3=500;4=-900");
    }

    void balanceCorrection()
    {
        QFETCH(qint64, accountId);
        QFETCH(double, entered);
        QFETCH(bool, withDiff);
        QFETCH(QString, after);
        QFETCH(QString, start);
        seedStart();
        // A spend is booked first, so that account 1 stands at 400 and the correction is made on a
        // balance that already depends on a bill.
        BillBalanceWriter::save(billFrom("{\"id\":10,\"type\":0,\"money\":100,\"assetid\":1}"));
        QCOMPARE(balancesOf(kAccounts), recomputed(kStart));

        Asset answered = *AssetDao().findById(accountId);
        // Taken before the new balance overwrites it; the sign of the difference decides the
        // bill's type and its size the bill's amount.
        const double before = answered.money.value_or(0);
        answered.money = entered;
        std::optional<Bill> correction;
        if (withDiff)
            correction = beanOf(billFrom(QStringLiteral("{\"id\":30,\"type\":%1,\"money\":%2,\"assetid\":%3,"
                                                        "\"remark\":\"余额矫正\"}")
                                             .arg(entered > before ? 1 : 0)
                                             .arg(std::abs(entered - before))
                                             .arg(accountId)));
        // The account already carries the corrected balance, so the bill must be stored without
        // being applied. Raising account 1 to 450 and then booking the 50 as well would give 500.
        AssetSubmitMovements::store(answered, correction);
        QCOMPARE(balancesOf(kAccounts), after);
        QCOMPARE(balancesOf(kAccounts), recomputed(start));
        QCOMPARE(bool(store::findBill(30)), withDiff);
        if (withDiff) {
            // From here on the correction is an ordinary bill: deleting it takes its difference
            // out again and restores the balances from before the correction.
            AssetDataHelper::deleteBill(*store::findBill(30));
            QCOMPARE(balancesOf(kAccounts), QStringLiteral("1=400;2=500;3=500;4=-1000"));
            QCOMPARE(balancesOf(kAccounts), recomputed(kStart));
        }
    }

    // A failed write of a correction stores neither the account nor its bill.
    void balanceCorrectionFailedWriteStoresNothing()
    {
        seedStart();
        Asset answered = *AssetDao().findById(2);
        // Matches the correction bill, 500 + 150 = 650, so either half alone would leave the
        // account and the bills in disagreement.
        answered.money = 650;
        const Bill correction = beanOf(billFrom("{\"id\":30,\"type\":1,\"money\":150,\"assetid\":2}"));
        TableAccess::rawExec(QStringLiteral("CREATE TRIGGER fail_asset BEFORE UPDATE ON user_asset WHEN NEW.id = 2 "
                                            "BEGIN SELECT RAISE(ABORT, 'disk says no'); END"),
                             {});
        QVERIFY_THROWS_EXCEPTION(DbError, AssetSubmitMovements::store(answered, correction));
        TableAccess::rawExec(QStringLiteral("DROP TRIGGER fail_asset"), {});
        QVERIFY(!store::findBill(30));
        CHECK_BALANCES("1=500;2=500;3=500;4=-1000");
    }

    void nobodyLoggedInChangesNothing()
    {
        seedStart();
        const BillRow b = billFrom("{\"type\":0,\"money\":30,\"assetid\":1}");
        store::writeBill(b);
        // An empty user id stands for nobody being logged in.
        testenv::setUserId([] { return QString(); });
        log.clear();
        AssetDataHelper::deleteSingleBill(b);
        // Put back before the checks, because a failing check returns from the function and would
        // leave the remaining tests without a user.
        testenv::setUserId([] { return kUser; });
        // The bill was stored without moving money, so a deletion that did run would show as 530
        // in account 1.
        QCOMPARE(balancesOf(kAccounts), kStart);
        QVERIFY(log.names.isEmpty());
    }

    // Deleting an account removes the bills that make no sense without it and detaches the others.
    // Each bill here stands for one case; the test after this one covers the combinations.
    void deleteAccount()
    {
        seedStart();
        store::writeBill(billFrom("{\"id\":1,\"type\":2,\"money\":10,\"fromid\":1,\"targetid\":2}"));
        store::writeBill(billFrom("{\"id\":2,\"type\":0,\"money\":10,\"assetid\":1}"));
        // For a debt bill the account in assetid is the debt itself, so the bill goes with it,
        // even though account 2 paid.
        store::writeBill(billFrom("{\"id\":3,\"type\":9,\"money\":10,\"assetid\":1,\"fromid\":2}"));
        // This type hangs on the account in fromid instead, so it goes although its assetid names
        // account 2, which stays.
        store::writeBill(billFrom("{\"id\":4,\"type\":10,\"money\":10,\"assetid\":2,\"fromid\":1}"));
        store::writeBill(billFrom("{\"id\":5,\"type\":0,\"money\":10,\"assetid\":2}"));
        AssetDataHelper().deleteAsset(kUser, 1);
        QVERIFY(!store::findAsset(1));
        QVERIFY(!store::findBill(1));
        QVERIFY(!store::findBill(3));
        QVERIFY(!store::findBill(4));
        // A plain spend is kept as a record and only loses its account: its assetid becomes -1.
        QCOMPARE(store::findBill(2)->assetId(), qint64(-1));
        QCOMPARE(store::findBill(5)->assetId(), qint64(2));
        // Removing the transfer and the other shared bills must not give back or take away money
        // on the account that remains.
        QCOMPARE(store::findAsset(2)->money(), 500.0);
    }

    // Every kind of bill, in every state, naming the account in each of its columns (or not at
    // all), of this user and of another: the deletion ends as the rule bill by bill says, every
    // other column untouched, and with a handful of statements however many bills there are.
    void deleteAccountOverMixedBills()
    {
        seedStart();
        const qint64 gone = 1;
        // Together with the eight placings below, three statuses and two users this makes 12 * 8 *
        // 3 * 2 = 576 bills.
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
                            // Amount, remark and times are derived from the id, so no two rows are
                            // alike and a change that lands on the wrong row is noticed.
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
        // Reads each row as texts, column by column, with "null" for an empty cell so that it
        // differs from an empty text. The first column is taken as the id.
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
            // Positions are looked up by name, so the expectation does not depend on the order of
            // the columns in the table.
            const int typeAt = rec.indexOf("type"), statusAt = rec.indexOf("status"),
                      userAt = rec.indexOf("userid");
            const int cols[] = {rec.indexOf("assetid"), rec.indexOf("fromid"), rec.indexOf("targetid")};
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < rec.count(); ++i)
                    cells << (q.isNull(i) ? QStringLiteral("null") : q.value(i).toString());
                // Reads an empty column as -1, which never equals the deleted account, so the rule
                // below needs no separate test for null.
                auto col = [&](int c) {
                    return q.isNull(cols[c]) ? qint64(-1) : q.value(cols[c]).toLongLong();
                };
                // Only live bills of this user that name the account are affected. Those with
                // status 0 and those of the other user must stay exactly as they are, even where
                // they name account 1.
                const bool listed = q.value(userAt).toString() == kUser && q.value(statusAt).toInt() != 0 &&
                                    (col(0) == gone || col(1) == gone || col(2) == gone);
                if (listed) {
                    const int t = q.value(typeAt).toInt();
                    bool remove = false;
                    // The type decides which column ties a bill to the account: assetid for debts,
                    // fromid for types 10 and 11, either end for transfers and repayments. A debt
                    // bill that names the account only in fromid is therefore kept and detached.
                    if (t == 4 || t == 6 || t == 7 || t == 9)
                        remove = col(0) == gone;
                    else if (t == 10 || t == 11)
                        remove = col(1) == gone;
                    else if (t == 2 || t == 3)
                        remove = col(1) == gone || col(2) == gone;
                    // A bill left out of the expected rows must be gone from the table, since the
                    // set of ids is compared as well.
                    if (remove)
                        continue;
                    // All columns that name the account are cleared, not just the first: a spend
                    // stored as 1, 1, 2 ends as -1, -1, 2.
                    for (int c = 0; c < 3; ++c)
                        if (col(c) == gone)
                            cells[cols[c]] = QStringLiteral("-1");
                }
                expected.insert(q.value(0).toLongLong(), cells);
            }
        }
        // Guards against an expectation that would pass without any removal. By the rule above 32
        // bills go for each of the two live statuses, so 512 of the 576 remain.
        QVERIFY(expected.size() < id - 1);
        int statements = 0;
        // The observer counts into a local variable by reference, so it has to be taken off again
        // before this function ends.
        TableAccess::setStatementObserver(
            [&statements](const QString &, const QVariantList &) { ++statements; });
        AssetDataHelper().deleteAsset(kUser, gone);
        // Removed right after the deletion, so the reads made by the checks below are not counted.
        TableAccess::setStatementObserver({});
        QVERIFY(!store::findAsset(gone));
        QCOMPARE(store::findAsset(2)->money(), 500.0);
        const QMap<qint64, QStringList> after = table();
        // Comparing the ids first shows lost or surviving rows as such, before the cells are
        // compared one by one.
        QCOMPARE(after.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
        // The limit is independent of the number of bills. Handling the 64 removed bills one at a
        // time would already go far beyond it.
        QVERIFY2(statements <= 6, qPrintable(QString::number(statements)));
    }
};

// The class with Q_OBJECT is declared in this .cpp and not in a header, so the output of moc has
// to be included at the end, where the class is already known.
KELORA_TEST_MAIN(TestBalanceRules)
#include "tst_rules.moc"
