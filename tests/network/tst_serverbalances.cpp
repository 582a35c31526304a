// The local server's account balances against the program's: bills of every kind made through the
// classes the pages call (the editor's write, deletion, refunds, reimbursements and their
// cancellation, debts and loans) and synchronised as the program synchronises them. After each
// step every account holds on the server what it holds in the program.
#include "account/AccountManager.h"
#include "common/TestMain.h"
#include "common/balance/BalanceFixtures.h"
#include "common/database/ServerSession.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/BalanceStore.h"
#include "core/balance/BillBalanceWriter.h"
#include "core/balance/DebtMovements.h"
#include "core/balance/MoneyMath.h"
#include "core/balance/RefundMovements.h"
#include "core/balance/ReimbursementMovements.h"
#include "core/network/api/AssetAPI.h"
#include "core/network/api/BillAPI.h"
#include "core/sync/DataSyncer.h"
#include "database/AssetDao.h"
#include "database/BillDao.h"
#include "fakeserver/AccountBookHandlers.h"

#include <QtTest>

using json = nlohmann::ordered_json;
using nettest::run;
using namespace balance;

namespace {
const QString kUid = QString::fromLatin1(FakeServer::kDemoUid);
constexpr qint64 kBook = 2001;
constexpr qint64 kCash = 1, kBank = 2, kCard = 3, kDollars = 4, kLoan = 8, kDebt = 9;
} // namespace

// Every change runs through the program's own classes, and the fake server's accounts are then
// read directly from its handler, so a difference shows up without asking the program for it. No
// expected amounts are written down: the test checks only that the two sides agree.
class TestServerBalances : public QObject {
    Q_OBJECT
    nettest::Env env;
    // Owned here: created in initTestCase() and deleted in cleanupTestCase().
    AccountBookHandlers *accountBook = nullptr;
    // Points at a member of accountBook, so it is valid only while that object lives.
    AssetHandlers *assets = nullptr;
    // Ids for bills written on this device. write() takes the next one only when the fields carry
    // none.
    qint64 nextId = 600000000000000001LL;
    // Time in seconds. tick() moves it on by 60 before returning it, so bills stamped this way
    // have distinct, rising times; reimburse() uses the current value without moving it.
    qint64 clock = 1710000000;

    // An account both sides hold alike.
    void seed(qint64 id, double money, int type, int stype, const char *loan = nullptr, const char *currency = nullptr)
    {
        balance_fixtures::seedAsset(id, money, type, stype, loan ? QString::fromLatin1(loan) : QString(),
                                    currency ? QString::fromLatin1(currency) : QString(), kUid);
        // The server's copy is put straight into the handler's list, with no request, so both
        // sides start equal before anything is synchronised.
        json a = AssetHandlers::asset(id, "账户", money, FakeServer::kDemoUid, type, stype);
        if (loan)
            a["loan"] = json::parse(loan);
        if (currency)
            a["currency"] = currency;
        assets->assets.push_back(a);
    }
    // Every account the program holds, against the server's copy: "" when all agree.
    QString differences() const
    {
        QStringList out;
        // The walk goes over the program's accounts, so an account that exists only on the server
        // is not reported.
        for (const Asset &local : AssetDao().listAllAssets(kUid, true)) {
            const qint64 id = local.assetId.value_or(0);
            const json *remote = assets->findAsset(id);
            const double here = local.money.value_or(0);
            // An account the server does not have gets an amount no account in this test comes
            // near, so it is listed as a difference instead of being dereferenced.
            const double there = remote ? FakeServer::moneyOf(*remote, "money") : -999999;
            // A missing repayment time becomes -1 on both sides, so accounts that were never
            // repaid compare equal.
            const qint64 paidHere = local.lastPayTime.value_or(-1);
            const qint64 paidThere = remote ? FakeServer::intOf(*remote, "lastpaytime", -1) : -1;
            // Amounts go through money_math::same because they are doubles reached by different
            // sums on each side; repayment times are whole numbers and must match exactly.
            if (!money_math::same(here, there) || paidHere != paidThere)
                out << QStringLiteral("account %1: program %2 (last repayment %3), server %4 (%5)")
                           .arg(id).arg(here).arg(paidHere).arg(there).arg(paidThere);
        }
        return out.join(QStringLiteral("; "));
    }
    bool sync() { return run(DataSyncer::instance().startSync()); }
    qint64 tick() { return clock += 60; }
    // A bill written as the editor writes it.
    BillRow write(const json &fields)
    {
        json row = fields;
        // Fields that already have an id keep it, which is how the same helper both adds a bill
        // and changes an existing one.
        if (!row.contains("id"))
            row["id"] = nextId++;
        row["userid"] = kUid.toStdString();
        row["bookid"] = kBook;
        row["status"] = 2;
        // A changed bill likewise keeps its own time, and the clock stays where it is.
        if (!row.contains("time"))
            row["time"] = tick();
        const BillRow bill = balance_fixtures::billFrom(QString::fromStdString(row.dump()));
        BillBalanceWriter::save(bill);
        // The row is read back from the store, so callers get the bill as it was saved rather than
        // the fields they passed in.
        return *store::findBill(bill.id());
    }
    // The bill must still be in the store: the lookup is dereferenced unchecked.
    void remove(qint64 id) { AssetDataHelper::deleteBill(*store::findBill(id)); }
    Bill stored(qint64 id) const { return *BillDao().findById(id); }
    // A refund of the spend as the refund page makes it: the server first, then this device.
    qint64 refund(qint64 source, double money, qint64 account, const std::optional<CurrencyValues> &currency = {})
    {
        json v = json::object({{"money", money}, {"time", tick()}, {"assetid", account}});
        if (currency)
            v["currency"] = currency->toJson();
        // The bills to store come from the server's reply, so a failed request, or a reply with
        // fewer than two bills, returns -1 and leaves this device untouched.
        const auto res = run(BillAPI().refund(kUid, source, v));
        if (res.ec != 200 || !res.data || res.data->size() < 2)
            return -1;
        RefundMovements::store(source, *res.data, std::nullopt, account, currency, money);
        // The second bill of the reply is the one whose id callers use to delete the refund later.
        return res.data->at(1).id.value_or(-1);
    }
    // Reimbursing and cancelling as the reimbursement page does.
    bool reimburse(const QList<qint64> &ids, double real, qint64 account)
    {
        QList<Bill> selection;
        for (qint64 id : ids)
            selection << stored(id);
        // The shares are worked out from the sorted selection, and that same order is used again
        // when storing, so the order in which the caller lists the ids does not matter.
        Bill::sortByTime(selection);
        const auto shares = ReimbursementMovements::splitShares(selection, real);
        // The server and this device get the same shares and the same time. Were the split worked
        // out separately, the two could book different amounts per bill.
        if (run(BillAPI().baoxiaoV3(kUid, account, shares, clock)).ec != 200)
            return false;
        ReimbursementMovements::reimburse(AssetDao().findById(account), selection, shares, real, clock);
        return true;
    }
    bool cancel(const QList<qint64> &ids)
    {
        // The bills are read before the request, so the local cancellation works from their
        // reimbursed state.
        QList<Bill> selection;
        json list = json::array();
        for (qint64 id : ids) {
            selection << stored(id);
            list.push_back(id);
        }
        // The ids travel as the text of a JSON array, such as
        // [600000000000000006,600000000000000007].
        if (run(BillAPI().unBaoXiao(kUid, QString::fromStdString(list.dump()))).ec != 200)
            return false;
        ReimbursementMovements::cancel(selection);
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(env.setUp());
        // The app's arrangement of the server's accounts.
        accountBook = new AccountBookHandlers(env.server);
        accountBook->attach();
        assets = &accountBook->assets;
        QVERIFY(dbfixtures::freshSessionAs(env, kUid, kBook));
        AccountManager::instance().token = env.server.tokenOf(kUid);
    }
    void cleanupTestCase() { delete accountBook; }

    void mixedSequenceLeavesEqualBalances()
    {
        seed(kCash, 1000, 1, 11);
        seed(kBank, 500, 1, 12);
        seed(kCard, -800, 2, 21);
        seed(kDollars, 100, 1, 11, nullptr, "USD");
        seed(kDebt, -1000, 5, 51, "{\"money\":-1000.0,\"totalpay\":0.0}");
        seed(kLoan, 1000, 5, 52, "{\"money\":1000.0,\"totalpay\":0.0}");
        QVERIFY2(differences().isEmpty(), qPrintable(differences()));
        // Synchronises, then compares all the program's accounts. The step's name goes into the
        // message, so a failure tells which movement made the sides part. A failed check leaves
        // this lambda only.
        const auto step = [&](const char *what) {
            QVERIFY2(sync(), what);
            const QString diff = differences();
            QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("after %1: %2").arg(QLatin1String(what), diff)));
        };

        // Spend, income, a transfer with a fee, a repayment with a coupon.
        const BillRow spend = write({{"type", 0}, {"money", 100.0}, {"assetid", kCash}, {"cateid", 1}});
        const BillRow income = write({{"type", 1}, {"money", 300.0}, {"assetid", kBank}, {"cateid", 2}});
        const BillRow transfer =
            write({{"type", 2}, {"money", 200.0}, {"fromid", kCash}, {"targetid", kBank}, {"extra", {{"transfee", 5.0}}}});
        // The coupon is a negative fee: the same transfee field holds 5 for the transfer above and
        // -3 here.
        write({{"type", 3}, {"money", 150.0}, {"fromid", kBank}, {"targetid", kCard}, {"extra", {{"transfee", -3.0}}}});
        step("spend, income, transfer, repayment");
        // Checked on its own because differences() would also be satisfied if neither side had
        // recorded the repayment time.
        QVERIFY(FakeServer::intOf(*assets->findAsset(kCard), "lastpaytime", -1) > 0);

        // A refund of 30 and its deletion.
        const qint64 refund30 = refund(spend.id(), 30, kCash);
        QVERIFY(refund30 > 0);
        step("refund");
        remove(refund30);
        step("refund deleted");

        // Refunds of 25 (one of them converted into dollars), then their spend deleted.
        const BillRow second = write({{"type", 0}, {"money", 80.0}, {"assetid", kBank}, {"cateid", 1}});
        // The refund request names the spend by its id, so the spend has to reach the server
        // first.
        step("second spend");
        QVERIFY(refund(second.id(), 25, kCash) > 0);
        CurrencyValues dollars;
        dollars.srcSymbol = QStringLiteral("CNY");
        // The refund is 14 in CNY and 2 in USD, and the receiving account is kept in dollars. The
        // amount passed to refund() stays 14; the converted value travels in the currency data.
        dollars.srcValue = 14;
        dollars.targetSymbol = QStringLiteral("USD");
        dollars.targetValue = 2;
        QVERIFY(refund(second.id(), 14, kDollars, dollars) > 0);
        step("refunds of the second spend");
        // Both refunds, 25 and 14 of the 80 spent, still exist at this point, so the deletion has
        // to settle them together with the spend.
        remove(second.id());
        step("refunded spend deleted");

        // Reimbursable spends, reimbursed in part, cancelled, reimbursed again, one deleted.
        const BillRow bx1 = write({{"type", 5}, {"money", 60.0}, {"assetid", kCash}, {"cateid", 1}});
        const BillRow bx2 = write({{"type", 5}, {"money", 40.0}, {"assetid", kBank}, {"cateid", 1}});
        step("reimbursable spends");
        // The two spends add up to 100 and only 90 comes back, so the shares must spread a
        // shortfall of 10. The money goes to the bank, although the first spend was paid in cash.
        QVERIFY(reimburse({bx1.id(), bx2.id()}, 90, kBank));
        step("reimbursed");
        QVERIFY(cancel({bx1.id(), bx2.id()}));
        step("reimbursement cancelled");
        // Works only after the cancellation above. This time one bill is reimbursed in full, into
        // another account than before.
        QVERIFY(reimburse({bx1.id()}, 60, kCash));
        step("reimbursed again");
        remove(bx1.id());
        step("reimbursed spend deleted");

        // Debts and loans: repayment with interest, more borrowed, collection with interest, more
        // lent, a new debt with its first bill; then some of them deleted.
        DebtMovements::pay(*AssetDao().findById(kDebt), AssetDao().findById(kCash), 200, 10, std::nullopt, tick(),
                           std::nullopt);
        // Accounts are read afresh for each movement, because the one before may have changed
        // their balances. The result is kept since its bill is edited further down.
        const auto borrowed = DebtMovements::append(*AssetDao().findById(kDebt), AssetDao().findById(kBank), 300,
                                                    std::nullopt, tick(), std::nullopt);
        const auto collected = DebtMovements::pay(*AssetDao().findById(kLoan), AssetDao().findById(kBank), 100, 5,
                                                  std::nullopt, tick(), std::nullopt);
        DebtMovements::append(*AssetDao().findById(kLoan), AssetDao().findById(kCash), 50, std::nullopt, tick(),
                              std::nullopt);
        step("debt and loan bills");
        // Changes the bill made by the earlier borrowing from 300 to 350, so both sides must move
        // by the difference and not book the loan twice.
        DebtMovements::editAppend(borrowed.bills.first(), AssetDao().findById(kDebt), AssetDao().findById(kBank), 350,
                                  std::nullopt, tick(), std::nullopt);
        step("amount borrowed changed");
        json newDebt = AssetHandlers::asset(0, "借老王", -200, FakeServer::kDemoUid, 5, 51);
        newDebt["loan"] = json{{"money", -200.0}, {"totalpay", 0.0}, {"startdate", "2024-03-20"}};
        Asset debt = *Asset::fromJson(newDebt);
        // The new debt is submitted without an id; the account stored below is the one from the
        // reply.
        debt.assetId.reset();
        const auto made = run(AssetAPI().submit(kUid, debt, json{{"accountId", kCash}}, false, kBook));
        QCOMPARE(made.ec, 200);
        QVERIFY(made.data && made.data->asset && made.data->bindBill);
        // The debt and its first bill are stored from the reply, so this device uses the server's
        // ids for both.
        DebtMovements::storeNewDebt(*made.data->asset, made.data->bindBill, kCash);
        step("new debt");
        remove(collected.bills.first().id.value_or(0));
        remove(made.data->bindBill->id.value_or(0));
        step("debt bills deleted");

        // Plain deletions and a changed amount.
        remove(transfer.id());
        remove(income.id());
        // The row brings the spend's id and time along, so write() replaces the bill's 100 by 120
        // instead of adding a second spend.
        json changed = spend.row();
        changed["money"] = 120.0;
        write(changed);
        step("deletions and a change");
        QVERIFY(env.toasts.isEmpty());
    }
};

KELORA_TEST_MAIN(TestServerBalances)
#include "tst_serverbalances.moc"
