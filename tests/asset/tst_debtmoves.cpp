// The arithmetic of debts and loans against the fake server: a new debt with its first bill into
// an account, a repayment with interest, a further amount, finishing and reopening, and deleting a
// repayment; the same for a loan. Balances of the debt and the account are checked after each
// step, and the bills reach the server through the synchroniser.
#include "account/AccountManager.h"
#include "common/TestMain.h"
#include "common/asset/DebtServer.h"
#include "common/bill/EditorFixtures.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/BalanceStore.h"
#include "core/balance/DebtMovements.h"
#include "core/eventbus/EventBus.h"
#include "core/sync/DataSyncer.h"
#include "core/network/APIResult.h"
#include "database/AssetDao.h"
#include "database/BillDao.h"
#include "database/TableAccess.h"
#include "fakeserver/AssetHandlers.h"
#include "fakeserver/DebtCardHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "ui/asset/debtloan/DebtLoanPresenters.h"

using namespace editor_fixtures;
using json = nlohmann::ordered_json;
using nettest::run;

namespace {

// The answers are collected in a list and not in one flag, so comparing with a list of one value
// also proves that the presenter answered exactly once.
struct SubmitSpy : SubmitLoanView {
    QList<bool> results;
    void onSubmit(bool ok) override { results << ok; }
};
// One spy may serve several presenters; their answers then pile up in the same list.
struct MoveSpy : DebtMoveView {
    QList<bool> results;
    void onFinished(bool ok) override { results << ok; }
};

// Reads the row anew at each call, so a check sees what was stored and not an older copy. A
// missing row gives an empty Asset, and the callers' value_or() then supplies a number that
// differs from the expected one.
Asset storedAsset(qint64 id)
{
    return AssetDao().findById(id).value_or(Asset());
}

// -99999 tells an asset without loan data from one whose loan amount is unset, which reads as 0.
double loanMoney(qint64 id)
{
    const Asset a = storedAsset(id);
    return a.loanInfo ? a.loanInfo->money.value_or(0) : -99999;
}
double totalPay(qint64 id)
{
    const Asset a = storedAsset(id);
    return a.loanInfo ? a.loanInfo->totalpay.value_or(0) : -99999;
}

// The tests tell the movements apart by type: 6 borrowed, 7 lent, 9 repaid, 4 collected, 10
// interest on a debt, 11 interest on a loan.
QList<Bill> billsOf(qint64 type)
{
    return BillDao().listAll(QStringList{"type"}, {type});
}

} // namespace

// Each test starts from a reset store and server in which accounts 1 and 2 hold 500 each. The
// figures follow one rule: what is open on a debt or loan is its loan amount less what was repaid,
// and the account moves by the full sum, interest included. Debts are kept negative, loans
// positive.
class TestDebtMoves : public QObject {
    Q_OBJECT
    nettest::Env env;
    // Both are null until initTestCase() attaches them to the server; init() uses assets before
    // each test, and cleanupTestCase() deletes both.
    AssetHandlers *assets = nullptr;
    DebtCardHandlers *debts = nullptr;

    // Waits until no local bill is pending.
    bool synced()
    {
        // The event loop runs while waiting, so the synchroniser can work. After 4 seconds the
        // result is false.
        return QTest::qWaitFor([] { return BillDao().listUnSync(QStringLiteral("u1")).isEmpty(); }, 4000);
    }
    // The server keeps its bills under the id written as decimal text.
    bool onServer(qint64 billId) { return env.server.bills().contains(std::to_string(billId)); }

    // A new debt (51) or loan (52) of 1000 through account 1, made on the server.
    Asset create(qint64 stype)
    {
        Asset a;
        a.name = stype == 51 ? QStringLiteral("张三") : QStringLiteral("李四");
        a.type = 5;
        a.stype = stype;
        a.money = stype == 51 ? -1000.0 : 1000.0;
        a.incount = 1;
        LoanInfo loan;
        // Nothing has been repaid yet, so the loan amount and the open amount start out equal.
        loan.money = a.money;
        loan.startdate = QStringLiteral("2025-01-02");
        a.loanInfo = loan;
        json extra = json::object();
        extra["accountId"] = qint64(1);
        // This is the text "null", not a JSON null.
        extra["images"] = "null";
        // Declared before the presenter, which keeps a pointer to it, so that it is destroyed
        // after the presenter.
        SubmitSpy spy;
        SubmitLoanPresenterImpl p;
        p.setView(&spy);
        run(p.submit(a, extra, AssetDao().findById(qint64(1))));
        // A failed submit comes back as an Asset without an id; the callers check assetId before
        // they use it.
        if (spy.results != QList<bool>{true})
            return Asset();
        // Taking the first entry finds the new asset just because the reset store holds no other
        // debt or loan of this kind.
        const QList<Asset> all = AssetDao().listDebtLoan(QStringLiteral("u1"), stype == 51, false);
        return all.isEmpty() ? Asset() : all.first();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(env.setUp());
        env.loginNewUser();
        setUp();
        QVERIFY(env.sessionLogin(QStringLiteral("u1")));
        debt_server::attach(env.server, assets, debts);
    }
    void cleanupTestCase()
    {
        delete debts;
        delete assets;
    }
    void init()
    {
        debt_server::reset(env, *assets);
    }

    void debtSequence()
    {
        // Borrowed 1000 into the cash account.
        const Asset debt = create(51);
        QVERIFY(debt.assetId);
        const qint64 id = *debt.assetId;
        const auto submits = env.server.requestsTo("asset", "submit");
        QCOMPARE(submits.size(), 1);
        // The extra data travels as JSON text inside a form field, so it has to be parsed before
        // the account can be compared.
        const json extra = json::parse(submits[0].field("extra").toStdString());
        QCOMPARE(extra["accountId"].get<qint64>(), 1);
        QCOMPARE(storedAsset(id).money.value_or(0), -1000.0);
        // 500 + 1000 borrowed = 1500.
        QCOMPARE(balanceOf(1), 1500.0);
        QCOMPARE(billsOf(6).size(), 1);

        // Repay 300 with 20 interest from cash.
        MoveSpy spy;
        PayDebtPresenterImpl pay;
        pay.setView(&spy);
        QVERIFY(pay.savePayBill(storedAsset(id), AssetDao().findById(qint64(1)), 300, 20, QStringLiteral("还一部分"),
                                1736000000, std::nullopt));
        QCOMPARE(spy.results, QList<bool>{true});
        // Only the principal reduces the debt: -1000 + 300 = -700. The interest does not count in
        // totalpay either, but the account pays both: 1500 - 300 - 20 = 1180.
        QCOMPARE(storedAsset(id).money.value_or(0), -700.0);
        QCOMPARE(totalPay(id), 300.0);
        QCOMPARE(balanceOf(1), 1180.0);
        const QList<Bill> repaid = billsOf(9);
        const QList<Bill> interest = billsOf(10);
        QCOMPARE(repaid.size(), 1);
        QCOMPARE(interest.size(), 1);
        // The two bills name their accounts the other way round: the repayment has the debt in
        // assetid and the cash account in fromid, the interest has the debt in fromid and the cash
        // account in assetid.
        QCOMPARE(repaid[0].assetid.value_or(0), id);
        QCOMPARE(repaid[0].fromid.value_or(0), qint64(1));
        QCOMPARE(repaid[0].descinfo.value_or(QString()), QStringLiteral("现金->张三"));
        QCOMPARE(interest[0].fromid.value_or(0), id);
        QCOMPARE(interest[0].assetid.value_or(0), qint64(1));
        // One second apart, the two bills have a fixed order when sorted by time.
        QCOMPARE(interest[0].time.value_or(0), repaid[0].time.value_or(0) + 1);
        // The bills are sent in the background, so looking at the server makes sense just after
        // nothing is pending any more.
        QVERIFY(synced());
        QVERIFY(onServer(*repaid[0].id));
        QVERIFY(onServer(*interest[0].id));

        // Borrow 200 more into cash.
        AppendDebtPresenterImpl append;
        append.setView(&spy);
        QVERIFY(append.saveAppendBill(storedAsset(id), AssetDao().findById(qint64(1)), 200, QString(), 1736100000,
                                      std::nullopt));
        // The loan grows to -1000 - 200 = -1200. With 300 repaid, -900 is open, and the account
        // has 1180 + 200 = 1380.
        QCOMPARE(loanMoney(id), -1200.0);
        QCOMPARE(storedAsset(id).money.value_or(0), -900.0);
        QCOMPARE(balanceOf(1), 1380.0);
        QCOMPARE(billsOf(6).size(), 2);
        QVERIFY(synced());

        // Finish, then reopen: the server and the local row agree.
        int debtRefreshes = 0;
        // The listener counts in a local variable held by reference, so it is removed again before
        // this function ends. Just events that carry 51, the debt kind, are counted.
        const auto h = EventBus::instance().addListener(QStringLiteral("asset.refresh_debt_local"),
                                                        [&](const QVariant &v) { debtRefreshes += v.toInt() == 51; });
        // finish() switches between open and finished by the status of the asset it gets, so the
        // row is read again for each call. An old copy would ask for the same change twice.
        auto finished = run(debtloan::finish(storedAsset(id)));
        QVERIFY(finished);
        QCOMPARE(storedAsset(id).status.value_or(-1), 1);
        QCOMPARE(assets->findAsset(id)->value("status", qint64(-1)), 1);
        finished = run(debtloan::finish(storedAsset(id)));
        QCOMPARE(storedAsset(id).status.value_or(-1), 0);
        QCOMPARE(assets->findAsset(id)->value("status", qint64(-1)), 0);
        QCOMPARE(debtRefreshes, 2);
        EventBus::instance().removeListener(h);
        // The balance did not move.
        QCOMPARE(storedAsset(id).money.value_or(0), -900.0);

        // Delete the repayment: the debt follows the loan data again, the account gets 300 back.
        balance::AssetDataHelper::deleteBill(balance::BillRow(BillDao().findById(*repaid[0].id)->toDbJson()));
        // totalpay goes from 300 back to 0 and the open amount to the full loan of -1200. The
        // account gets 1380 + 300 = 1680; the interest is a bill of its own and its 20 stay paid.
        QCOMPARE(totalPay(id), 0.0);
        QCOMPARE(storedAsset(id).money.value_or(0), -1200.0);
        QCOMPARE(balanceOf(1), 1680.0);
        // The deletion reaches the server with the next sync.
        QVERIFY(run(DataSyncer::instance().startSync()));
        QVERIFY(!onServer(*repaid[0].id));
    }

    void loanSequence()
    {
        const Asset loan = create(52);
        QVERIFY(loan.assetId);
        const qint64 id = *loan.assetId;
        QCOMPARE(storedAsset(id).money.value_or(0), 1000.0);
        // 500 - 1000 = -500: lending is not limited by what the account holds.
        QCOMPARE(balanceOf(1), -500.0);  // lent more than the cash held
        QCOMPARE(billsOf(7).size(), 1);

        MoveSpy spy;
        PayDebtPresenterImpl pay;
        pay.setView(&spy);
        QVERIFY(pay.savePayBill(storedAsset(id), AssetDao().findById(qint64(1)), 300, 20, QString(), 1736000000,
                                std::nullopt));
        // A loan mirrors the debt: 1000 - 300 = 700 is open, and the account receives principal
        // and interest, -500 + 300 + 20 = -180.
        QCOMPARE(storedAsset(id).money.value_or(0), 700.0);
        QCOMPARE(totalPay(id), 300.0);
        QCOMPARE(balanceOf(1), -180.0);
        QCOMPARE(billsOf(4).size(), 1);
        QCOMPARE(billsOf(11).size(), 1);
        // Collected money names the receiving account in targetid, where a repayment names the
        // paying one in fromid.
        QCOMPARE(billsOf(4)[0].targetid.value_or(0), qint64(1));
        QCOMPARE(billsOf(4)[0].descinfo.value_or(QString()), QStringLiteral("李四->现金"));

        AppendDebtPresenterImpl append;
        append.setView(&spy);
        QVERIFY(append.saveAppendBill(storedAsset(id), AssetDao().findById(qint64(1)), 200, QString(), 1736100000,
                                      std::nullopt));
        // 1000 + 200 = 1200 lent, less 300 collected, leaves 900 open; the account goes from -180
        // to -380.
        QCOMPARE(loanMoney(id), 1200.0);
        QCOMPARE(storedAsset(id).money.value_or(0), 900.0);
        QCOMPARE(balanceOf(1), -380.0);
        QVERIFY(synced());

        QVERIFY(run(debtloan::finish(storedAsset(id))));
        QCOMPARE(storedAsset(id).status.value_or(-1), 1);
        QVERIFY(run(debtloan::finish(storedAsset(id))));
        QCOMPARE(storedAsset(id).status.value_or(-1), 0);

        // Collect more than is still lent: the loan stops at 0; deleting it brings the loan back.
        QVERIFY(pay.savePayBill(storedAsset(id), AssetDao().findById(qint64(1)), 1000, 0, QString(), 1736200000,
                                std::nullopt));
        // 1000 is collected while 900 is open. The open amount stops at 0, but totalpay keeps the
        // whole 1300 and the account gets the whole 1000: -380 + 1000 = 620.
        QCOMPARE(storedAsset(id).money.value_or(-1), 0.0);
        QCOMPARE(totalPay(id), 1300.0);
        QCOMPARE(balanceOf(1), 620.0);
        Bill big;
        // Two collections are stored by now, 300 and 1000; the amount picks out the second.
        for (const Bill &b : billsOf(4))
            if (b.money.value_or(0) == 1000.0)
                big = b;
        balance::AssetDataHelper::deleteBill(balance::BillRow(BillDao().findById(*big.id)->toDbJson()));
        // This works out because totalpay was not cut to the loan: 1300 - 1000 = 300, and 1200 -
        // 300 = 900 is open again. Cut to 1200, it would come back as 200.
        QCOMPARE(totalPay(id), 300.0);
        QCOMPARE(storedAsset(id).money.value_or(-1), 900.0);
        QCOMPARE(balanceOf(1), -380.0);
    }

    // The server gives the first bill of a new debt its amount without sign, as the later bills
    // of a debt have it; a bill that carries it signed as the debt (negative for a debt) counts the
    // same: deleting or editing the first bill counts the amount by its size.
    void theFirstBillCountsByItsSize_data()
    {
        QTest::addColumn<qint64>("stype");
        QTest::addColumn<bool>("signedAsTheDebt");
        // The amount serves as a switch as well: below 0 the bill is deleted, otherwise it is
        // edited to this amount.
        QTest::addColumn<double>("newAmount"); // -1: deleted
        QTest::addColumn<double>("debtAfter");
        QTest::addColumn<double>("loanAfter");
        QTest::addColumn<double>("cashAfter");
        // Created with 1000 through 现金 (500): 1500 for a debt, -500 for a loan.
        for (const bool signedAsTheDebt : {false, true}) {
            const char *form = signedAsTheDebt ? ", signed" : "";
            // Deleting takes back both sides: the debt goes to 0 and the account from 1500 to 500.
            QTest::addRow("debt, deleted%s", form) << qint64(51) << signedAsTheDebt << -1.0 << 0.0 << 0.0 << 500.0;
            QTest::addRow("debt, saved unchanged%s", form)
                << qint64(51) << signedAsTheDebt << 1000.0 << -1000.0 << -1000.0 << 1500.0;
            // Borrowing 600 instead of 1000 leaves 500 + 600 = 1100 in the account. Taking the
            // signed -1000 at face value would move the balances the opposite way.
            QTest::addRow("debt, made smaller%s", form)
                << qint64(51) << signedAsTheDebt << 600.0 << -600.0 << -600.0 << 1100.0;
        }
        QTest::newRow("loan, deleted") << qint64(52) << false << -1.0 << 0.0 << 0.0 << 500.0;
        QTest::newRow("loan, saved unchanged") << qint64(52) << false << 1000.0 << 1000.0 << 1000.0 << -500.0;
    }
    void theFirstBillCountsByItsSize()
    {
        QFETCH(qint64, stype);
        QFETCH(bool, signedAsTheDebt);
        QFETCH(double, newAmount);
        QFETCH(double, debtAfter);
        QFETCH(double, loanAfter);
        QFETCH(double, cashAfter);
        const Asset debt = create(stype);
        QVERIFY(debt.assetId);
        const qint64 id = *debt.assetId;
        QList<Bill> first = billsOf(stype == 51 ? 6 : 7);
        QCOMPARE(first.size(), 1);
        QCOMPARE(first[0].money.value_or(0), 1000.0);
        // The signed form is written into the store as well, because deleting and editing work on
        // stored rows. Only debt rows ask for it, so -1000 fits.
        if (signedAsTheDebt) {
            first[0].money = -1000.0;
            QVERIFY(BillDao().update(first[0]));
        }
        if (newAmount < 0)
            balance::AssetDataHelper::deleteBill(balance::BillRow(first[0].toDbJson()));
        else
            balance::DebtMovements::editAppend(first[0], storedAsset(id), AssetDao().findById(qint64(1)),
                                               newAmount, std::nullopt, 1736000000, std::nullopt);
        QCOMPARE(storedAsset(id).money.value_or(-99999), debtAfter);
        QCOMPARE(loanMoney(id), loanAfter);
        QCOMPARE(balanceOf(1), cashAfter);
    }

    void payRules_data()
    {
        QTest::addColumn<qint64>("stype");
        QTest::addColumn<double>("debtMoney");
        QTest::addColumn<double>("principal");
        QTest::addColumn<double>("interest");
        QTest::addColumn<bool>("withAccount");
        QTest::addColumn<double>("debtAfter");
        QTest::addColumn<double>("accountAfter");
        QTest::addColumn<QList<qint64>>("types");
        // The debt drops by the principal, -200 + 50 = -150, and account 1 pays 500 - 50 - 5 =
        // 445.
        QTest::newRow("principal and interest") << qint64(51) << -200.0 << 50.0 << 5.0 << true << -150.0 << 445.0
                                                << QList<qint64>{9, 10};
        // A principal of 0 writes no repayment bill and leaves the debt as it was; just the
        // interest of 20 leaves the account.
        QTest::newRow("interest only") << qint64(51) << -200.0 << 0.0 << 20.0 << true << -200.0 << 480.0
                                       << QList<qint64>{10};
        // The debt stops at 0 and does not turn into a claim of 50, yet the account pays the full
        // 150: 500 - 150 = 350.
        QTest::newRow("repay beyond the debt") << qint64(51) << -100.0 << 150.0 << 0.0 << true << 0.0 << 350.0
                                               << QList<qint64>{9};
        QTest::newRow("collect beyond the loan") << qint64(52) << 100.0 << 150.0 << 0.0 << true << 0.0 << 650.0
                                                 << QList<qint64>{4};
        QTest::newRow("negative counts by size") << qint64(51) << -200.0 << -30.0 << 0.0 << true << -170.0 << 470.0
                                                 << QList<qint64>{9};
        // The debt is reduced and both bills are written, but no account moves.
        QTest::newRow("no account") << qint64(51) << -200.0 << 50.0 << 5.0 << false << -150.0 << 500.0
                                    << QList<qint64>{9, 10};
    }
    void payRules()
    {
        QFETCH(qint64, stype);
        QFETCH(double, debtMoney);
        QFETCH(double, principal);
        QFETCH(double, interest);
        QFETCH(bool, withAccount);
        QFETCH(double, debtAfter);
        QFETCH(double, accountAfter);
        QFETCH(QList<qint64>, types);
        json a = AssetHandlers::asset(60, "王五", debtMoney, "u1", 5, stype);
        // The loan column holds JSON text, so the object is dumped to a string first.
        a["loan"] = json::object({{"money", debtMoney}, {"totalpay", 0.0}}).dump();
        QVERIFY(AssetDao().insert(*Asset::fromJson(a)));
        const QList<QString> pics{QStringLiteral("k1")};
        // pay() is called directly and returns the bills it wrote, repayment before interest. The
        // pictures go to whichever bill comes first, so for interest alone that is the interest
        // bill.
        const auto r = balance::DebtMovements::pay(storedAsset(60),
                                                   withAccount ? AssetDao().findById(qint64(1)) : std::nullopt,
                                                   principal, interest, std::nullopt, 1736000000, pics);
        QCOMPARE(storedAsset(60).money.value_or(-1), debtAfter);
        QCOMPARE(balanceOf(1), accountAfter);
        QList<qint64> got;
        for (const Bill &b : r.bills)
            got << b.type.value_or(-1);
        QCOMPARE(got, types);
        // Only the first bill carries the pictures.
        QVERIFY(r.bills[0].images.has_value() && r.bills[0].images->size() == 1);
        if (r.bills.size() > 1)
            QVERIFY(!r.bills[1].images || r.bills[1].images->isEmpty());
        if (!withAccount) {
            QCOMPARE(r.bills[0].getDebtAboutAssetId(), qint64(-1));
            QVERIFY(!r.bills[0].descinfo || r.bills[0].descinfo->isEmpty());
        }
    }

    void editAppendRules_data()
    {
        QTest::addColumn<double>("newAmount");
        QTest::addColumn<qint64>("newAccount");  // -1 none
        QTest::addColumn<double>("loanAfter");
        QTest::addColumn<double>("debtAfter");
        QTest::addColumn<double>("cashAfter");
        QTest::addColumn<double>("bankAfter");
        // Borrowed 50 into cash (500 + 50 = 550 stored), on a debt of loan -250 repaid 80.
        QTest::newRow("smaller, same account") << 30.0 << qint64(1) << -230.0 << -150.0 << 530.0 << 500.0;
        // The debt stays the same while the 50 leave cash and go to account 2.
        QTest::newRow("other account") << 50.0 << qint64(2) << -250.0 << -170.0 << 500.0 << 550.0;
        QTest::newRow("account cleared") << 50.0 << qint64(-1) << -250.0 << -170.0 << 500.0 << 500.0;
    }
    void editAppendRules()
    {
        QFETCH(double, newAmount);
        QFETCH(qint64, newAccount);
        QFETCH(double, loanAfter);
        QFETCH(double, debtAfter);
        QFETCH(double, cashAfter);
        QFETCH(double, bankAfter);
        json a = AssetHandlers::asset(61, "赵六", -200, "u1", 5, 51);
        a["loan"] = json::object({{"money", -200.0}, {"totalpay", 80.0}}).dump();
        QVERIFY(AssetDao().insert(*Asset::fromJson(a)));
        auto first = balance::DebtMovements::append(storedAsset(61), AssetDao().findById(qint64(1)), 50,
                                                    std::nullopt, 1736000000, std::nullopt);
        // The open amount is worked out from the loan data, -250 + 80 = -170. The stored -200 is
        // not carried on, or it would be -250.
        QCOMPARE(storedAsset(61).money.value_or(0), -170.0);
        QCOMPARE(balanceOf(1), 550.0);
        // Both saves below get this same copy with 50 in it. The second one must therefore compare
        // with the stored bill: taking 50 as the old amount again would lower cash from 530 to
        // 510.
        const Bill bill = first.bills.first();
        const std::optional<Asset> account = newAccount > 0 ? AssetDao().findById(newAccount) : std::nullopt;
        // Saved twice (a retry): the second save moves nothing more.
        for (int i = 0; i < 2; ++i)
            balance::DebtMovements::editAppend(bill, storedAsset(61), account, newAmount, std::nullopt, 1736000000,
                                               std::nullopt);
        QCOMPARE(loanMoney(61), loanAfter);
        QCOMPARE(storedAsset(61).money.value_or(0), debtAfter);
        QCOMPARE(balanceOf(1), cashAfter);
        QCOMPARE(balanceOf(2), bankAfter);
        const Bill stored = *BillDao().findById(*bill.id);
        QCOMPARE(stored.getDebtAboutAssetId(), newAccount);
        if (newAccount < 0)  // the description keeps its old text
            QCOMPARE(stored.descinfo.value_or(QString()), QStringLiteral("赵六->现金"));
    }

    void editBeforeDebtIsRead()
    {
        json a = AssetHandlers::asset(63, "孙八", -200, "u1", 5, 51);
        a["loan"] = json::object({{"money", -200.0}, {"totalpay", 0.0}}).dump();
        QVERIFY(AssetDao().insert(*Asset::fromJson(a)));
        auto first = balance::DebtMovements::append(storedAsset(63), std::nullopt, 50, std::nullopt, 1736000000,
                                                    std::nullopt);
        QCOMPARE(storedAsset(63).money.value_or(0), -250.0);
        // The page had not read the debt yet: the stored one still follows the bill.
        balance::DebtMovements::editAppend(first.bills.first(), std::nullopt, std::nullopt, 80, std::nullopt,
                                           1736000000, std::nullopt);
        QCOMPARE(storedAsset(63).money.value_or(0), -280.0);
        QCOMPARE(loanMoney(63), -280.0);
    }

    void failedStoreWritesNothing()
    {
        json a = AssetHandlers::asset(62, "钱七", -200, "u1", 5, 51);
        a["loan"] = json::object({{"money", -200.0}, {"totalpay", 0.0}}).dump();
        QVERIFY(AssetDao().insert(*Asset::fromJson(a)));
        // Interest alone: the account and the debt are written first; the interest bill then
        // cannot be stored (the table is gone), which rolls both back.
        TableAccess::rawExec(QStringLiteral("ALTER TABLE user_bill RENAME TO user_bill_away"), {});
        MoveSpy spy;
        PayDebtPresenterImpl pay;
        pay.setView(&spy);
        QVERIFY(!pay.savePayBill(storedAsset(62), AssetDao().findById(qint64(1)), 0, 5, QString(), 1736000000,
                                 std::nullopt));
        // The table gets its name back before the checks, since billCount() and the tests that
        // follow need it.
        TableAccess::rawExec(QStringLiteral("ALTER TABLE user_bill_away RENAME TO user_bill"), {});
        // The view is told of the failure once, in addition to the false that savePayBill()
        // returns.
        QCOMPARE(spy.results, QList<bool>{false});
        QCOMPARE(storedAsset(62).money.value_or(0), -200.0);
        QCOMPARE(balanceOf(1), 500.0);
        QCOMPARE(billCount(), 0);
    }

    void failedSubmitStoresNothing()
    {
        // The next submit is answered with status 500. create() then sees no success and returns
        // an asset without an id, and neither the account nor the bills may have changed.
        debts->failNext["asset/submit"] = 500;
        const Asset none = create(51);
        QVERIFY(!none.assetId);
        QCOMPARE(balanceOf(1), 500.0);
        QCOMPARE(billCount(), 0);
    }
};

KELORA_WIDGET_TEST_MAIN(TestDebtMoves)
#include "tst_debtmoves.moc"
