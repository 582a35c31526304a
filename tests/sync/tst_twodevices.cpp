// Two devices of one account against the local server: this program, driven through the classes
// its pages call (the editor's write, deletion, refunds and reimbursements, the home's month
// list, the account, hidden-account and debt lists), and another device whose bills reach the
// server between this program's passes. Bills of the other device new, changed, refunded,
// deleted, or stored again after this device deleted them; this device's account list asked
// before, during and after; this device deleting afterwards. After each of this program's sync
// passes every account equals the server's balance plus what its own bills still waiting move,
// and what its own bills make of it; after a restart too.
#include "account/AccountManager.h"
#include "common/TestMain.h"
#include "common/balance/BalanceFixtures.h"
#include "common/home/HomeFixtures.h"
#include "common/sync/TwoDevices.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/AssetSubmitMovements.h"
#include "core/balance/BalanceStore.h"
#include "core/balance/BillBalanceWriter.h"
#include "core/balance/ReimbursementMovements.h"
#include "core/network/AbsRequest.h"
#include "core/network/api/AssetAPI.h"
#include "core/network/api/BillAPI.h"
#include "core/sync/DataSyncer.h"
#include "database/AssetDao.h"
#include "database/BillDao.h"
#include "database/DBProvider.h"
#include "database/TableAccess.h"
#include "fakeserver/AccountBookHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "platform/SecretStore.h"
#include "ui/asset/AssetRefresh.h"
#include "ui/asset/debtloan/DebtLoanPresenters.h"
#include "ui/base/LoadRuns.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/mainbilllist/list/mvp/RangeBillListPresenter.h"

#include <QCoroTask>
#include <memory>
#include <optional>

using json = nlohmann::ordered_json;
using nettest::run;

namespace {
const QString kUid = QString::fromLatin1(FakeServer::kDemoUid);
// Cash and a bank card shown on the account page, an account kept among the hidden ones (status
// 2), and a debt.
constexpr qint64 kCash = 1, kBank = 2, kHidden = 3, kDebt = 9;
const QList<qint64> kMoneyAccounts{kCash, kBank, kHidden};
const QString kOpening = QStringLiteral("1=1000;2=500;3=300");

struct NullView : public RangeBillListView {
    void onGetData(const std::shared_ptr<MonthBillList> &, bool) override {}
};

QString cny(qint64) { return QStringLiteral("CNY"); }

QList<json> localRows()
{
    QList<json> out;
    for (const DbRow &row : TableAccess::rawQuery(QStringLiteral("user_bill"), QStringLiteral("SELECT * FROM user_bill"), {}))
        out << row;
    return out;
}
} // namespace

class TestTwoDevices : public QObject {
    Q_OBJECT
    nettest::Env env;
    std::unique_ptr<AccountBookHandlers> handlers;
    std::unique_ptr<two_devices::OtherDevice> other;
    std::shared_ptr<RangeBillListPresenterImpl> presenter;
    NullView view;
    LoadRuns runs;
    QObject page;
    std::optional<QCoro::Task<bool>> heldList;
    // The bills of one row are named by letters; every row has ids of its own (a deletion the
    // server confirmed is remembered for the run).
    qint64 idBase = 931000000;
    qint64 clock = 0;

    qint64 idOf(const QString &letter) const { return idBase + (letter.at(0).unicode() - 'A'); }
    qint64 nextTime() { return clock += 60; }
    json billJson(qint64 id, int type, double money, qint64 account)
    {
        const qint64 t = nextTime();
        return json{{"id", id}, {"userid", kUid.toStdString()}, {"bookid", -1}, {"type", type}, {"money", money},
                    {"remark", "bill"}, {"status", 2}, {"cateid", 1}, {"time", t}, {"createtime", t},
                    {"updatetime", t}, {"assetid", account}, {"fromid", -1}, {"targetid", -1}};
    }

    AssetHandlers &assets() { return handlers->assets; }

    void seedAccounts()
    {
        assets().assets = json::array();
        for (auto it = env.server.bills().begin(); it != env.server.bills().end();)
            it = it->value("userid", std::string()) == kUid.toStdString() ? env.server.bills().erase(it) : std::next(it);
        assets().assets.push_back(AssetHandlers::asset(kCash, "现金", 1000, FakeServer::kDemoUid, 1, 11));
        assets().assets.push_back(AssetHandlers::asset(kBank, "储蓄卡", 500, FakeServer::kDemoUid, 1, 12));
        assets().assets.push_back(AssetHandlers::asset(kHidden, "备用金", 300, FakeServer::kDemoUid, 1, 11, 2));
        json debt = AssetHandlers::asset(kDebt, "借老王", -1000, FakeServer::kDemoUid, 5, 51);
        debt["loan"] = json{{"money", -1000.0}, {"totalpay", 0.0}, {"startdate", "2024-03-20"}};
        assets().assets.push_back(debt);
    }

    // This device's account list of one status, as the account page (0) or the hidden accounts
    // (2) load it when the user refreshes.
    QCoro::Task<bool> accountList(qint64 status)
    {
        asset_refresh::ListLoad load;
        load.status = status;
        load.read = [status](const QString &uid) {
            return status == 0 ? AssetDao().listAllAssets(uid, true) : AssetDao().listByStatus(uid, status);
        };
        load.due = [](const QList<Asset> &) { return true; };
        load.show = [](const QList<Asset> &, const CurrencyMap &, bool) {};
        const LoadRuns::Run load_run = runs.begin();
        co_return co_await asset_refresh::loadList(load_run, QPointer<QObject>(&page), true, std::move(load));
    }

    // Nothing of this device still under way: no pass, no request open.
    bool settled() const { return !DataSyncer::instance().isRunning() && env.waitForOpenRequests(0); }

    // Every account against the server (with this device's waiting bills) and against its bills;
    // "" when all agree.
    QString mismatch()
    {
        const QString here = balance_fixtures::balancesOf(kMoneyAccounts);
        const QString server = two_devices::serverPlusWaiting(kMoneyAccounts, assets(), env.server, localRows(), cny);
        const QString bills = balance_fixtures::recomputed(kOpening);
        QStringList out;
        if (here != server)
            out << QStringLiteral("this device %1, the server (with this device's waiting bills) %2").arg(here, server);
        if (here != bills)
            out << QStringLiteral("this device %1, its bills %2").arg(here, bills);
        const json *debt = assets().findAsset(kDebt);
        const std::optional<balance::AssetRow> localDebt = balance::store::findAsset(kDebt);
        if (debt && localDebt && !money_math::same(localDebt->money(), FakeServer::moneyOf(*debt, "money")))
            out << QStringLiteral("debt: this device %1, the server %2")
                       .arg(localDebt->money())
                       .arg(FakeServer::moneyOf(*debt, "money"));
        return out.join(QStringLiteral("; "));
    }

    // Waits for this device to settle with every account as the server holds it.
    bool agrees(const QString &when, QString *why)
    {
        if (QTest::qWaitFor([this] { return settled() && mismatch().isEmpty(); }, 5000))
            return true;
        *why = QStringLiteral("%1: %2").arg(when, mismatch());
        return false;
    }

    // One step of a row: "<device> <what> <args>".
    bool step(const QString &text, QString *why)
    {
        const QStringList w = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString who = w.value(0), what = w.value(1);
        const auto num = [&w](int i) { return w.value(i).toDouble(); };
        const auto id = [&](int i) { return idOf(w.value(i)); };
        if (who == QLatin1String("B")) {
            if (what == QLatin1String("new")) {
                json b = billJson(id(2), w.value(5) == QLatin1String("bx") ? 5 : 0, num(3), qint64(num(4)));
                other->store(b);
            } else if (what == QLatin1String("edit") || what == QLatin1String("back")) {
                // "back": its offline edit of a bill deleted meanwhile, synchronised now.
                json b = what == QLatin1String("edit") ? other->onServerCopy(id(2)) : other->seen(id(2));
                if (b.is_null())
                    return *why = QStringLiteral("%1: no such bill").arg(text), false;
                b["money"] = num(3);
                b["updatetime"] = nextTime();
                other->store(b);
            } else if (what == QLatin1String("refund")) {
                other->refund(id(2), id(3), num(4), qint64(num(5)), nextTime());
            } else if (what == QLatin1String("delete")) {
                other->remove(id(2));
            } else if (what == QLatin1String("look")) {
                other->look();
            } else {
                return *why = QStringLiteral("unknown step ") + text, false;
            }
            return true;
        }
        if (what == QLatin1String("new")) {
            json b = billJson(id(2), w.value(5) == QLatin1String("bx") ? 5 : 0, num(3), qint64(num(4)));
            balance::BillBalanceWriter::save(balance_fixtures::billFrom(QString::fromStdString(b.dump())));
        } else if (what == QLatin1String("edit")) {
            std::optional<balance::BillRow> b = balance::store::findBill(id(2));
            if (!b)
                return *why = QStringLiteral("%1: no such bill").arg(text), false;
            json row = b->row();
            row["money"] = num(3);
            row["status"] = 2;
            balance::BillBalanceWriter::saveEdited(balance::BillRow(row));
        } else if (what == QLatin1String("delete")) {
            std::optional<balance::BillRow> b = balance::store::findBill(id(2));
            if (!b || b->status() == 0)
                return *why = QStringLiteral("%1: no such bill here").arg(text), false;
            balance::AssetDataHelper::deleteBill(*b);
        } else if (what == QLatin1String("sync")) {
            if (!run(DataSyncer::instance().startSync()))
                return *why = text + QStringLiteral(": the pass failed"), false;
        } else if (what == QLatin1String("month")) {
            run(presenter->startRefresh(homefix::kYear, homefix::kMonth, true, false));
            return agrees(text, why);
        } else if (what == QLatin1String("list")) {
            run(accountList(0));
        } else if (what == QLatin1String("hidden")) {
            run(accountList(2));
        } else if (what == QLatin1String("debts")) {
            run(DebtLoanHomePresenterImpl(51, 0).loadList(true));
        } else if (what == QLatin1String("ask")) {
            // The account list asked; its answer (the server's balances now) travels until "answer".
            if (!QTest::qWaitFor([this] { return settled(); }, 5000))
                return *why = text + QStringLiteral(": this device never settled"), false;
            env.server.holdNext(QStringLiteral("asset/list"));
            heldList.emplace(accountList(0));
            if (!QTest::qWaitFor([this] { return env.server.heldCount() == 1; }, 5000))
                return *why = text + QStringLiteral(": the list was not asked"), false;
        } else if (what == QLatin1String("answer")) {
            env.server.releaseHeld();
            if (heldList)
                QCoro::waitFor(std::move(*heldList));
            heldList.reset();
        } else if (what == QLatin1String("check")) {
            return agrees(text, why);
        } else if (what == QLatin1String("reimburse")) {
            const Bill b = *BillDao().findById(id(2));
            const qint64 account = qint64(num(3));
            const auto shares = balance::ReimbursementMovements::splitShares({b}, b.money.value_or(0));
            if (run(BillAPI().baoxiaoV3(kUid, account, shares, nextTime())).ec != 200)
                return *why = text + QStringLiteral(": refused"), false;
            balance::ReimbursementMovements::reimburse(AssetDao().findById(account), {b}, shares, b.money.value_or(0),
                                                       clock);
        } else if (what == QLatin1String("cancel")) {
            const Bill b = *BillDao().findById(id(2));
            if (run(BillAPI().unBaoXiao(kUid, QString::fromStdString(json::array({id(2)}).dump()))).ec != 200)
                return *why = text + QStringLiteral(": refused"), false;
            balance::ReimbursementMovements::cancel({b});
        } else if (what == QLatin1String("correct")) {
            // The account page's correction with its record: waiting bills first, then the balance typed.
            if (!run(asset_refresh::sendPendingBillsFirst()))
                return *why = text + QStringLiteral(": waiting bills not sent"), false;
            Asset a = *AssetDao().findById(qint64(num(2)));
            a.money = num(3);
            const auto r = run(AssetAPI().submit(kUid, a, std::nullopt, true, -1));
            if (!r.isSuccess() || !r.data || !r.data->asset)
                return *why = text + QStringLiteral(": refused"), false;
            balance::AssetSubmitMovements::store(*r.data->asset, r.data->bindBill);
        } else if (what == QLatin1String("restart")) {
            // The program again: the database file opened anew, the home's list made anew.
            if (!QTest::qWaitFor([this] { return settled(); }, 5000))
                return *why = text + QStringLiteral(": this device never settled"), false;
            DBProvider::db().close();
            presenter = std::make_shared<RangeBillListPresenterImpl>();
            presenter->setView(&view);
            return agrees(text, why);
        } else {
            return *why = QStringLiteral("unknown step ") + text, false;
        }
        return true;
    }

    void runSteps(const QString &steps)
    {
        QStringList done;
        for (const QString &s : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            done << s.trimmed();
            QString why;
            if (!step(s.trimmed(), &why))
                QFAIL(qPrintable(QStringLiteral("%1\nsteps: %2").arg(why, done.join(QStringLiteral("; ")))));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(env.setUp());
        SecretStore::install(std::make_unique<MemorySecretStore>());
        AccountManager::instance().installSources();
        homefix::pinClock();
        home_hooks::setCurrentBookSource([] { return std::optional<Book>(Book(-1)); });
        handlers = std::make_unique<AccountBookHandlers>(env.server);
        handlers->attach();
        other = std::make_unique<two_devices::OtherDevice>(env.server, handlers->assets);
    }

    void init()
    {
        QVERIFY(QTest::qWaitFor([this] { return settled(); }, 5000));
        env.toasts.clear();
        env.server.clearRequests();
        env.server.clearCannedReplies();
        env.pointAtServer();
        AbsRequest::setDefaultTimeoutMsForTest(0);
        QVERIFY(env.sessionLogin(kUid));
        idBase += 100;
        clock = homefix::at(homefix::kYear, homefix::kMonth, 2);
        balance_fixtures::clearTables();
        seedAccounts();
        presenter = std::make_shared<RangeBillListPresenterImpl>();
        presenter->setView(&view);
        // This device starts with the server's accounts and debts.
        QVERIFY(run(accountList(0)));
        run(accountList(2));
        run(DebtLoanHomePresenterImpl(51, 0).loadList(true));
        QCOMPARE(balance_fixtures::balancesOf(kMoneyAccounts), kOpening);
    }

    void cleanup()
    {
        env.server.releaseHeld();
        if (heldList)
            QCoro::waitFor(std::move(*heldList));
        heldList.reset();
    }

    void everyOrder_data()
    {
        QTest::addColumn<QString>("steps");
        // What the other device does, after what came first; "X" is the bill it works on.
        const struct {
            const char *name;
            const char *before;
            const char *change;
            bool deleteAfter;
        } kinds[] = {
            {"its new bill", "", "B new X 25 1", true},
            {"its edit", "B new X 1010 1; A month", "B edit X 1020", true},
            {"its refund", "A new X 450 1; A month", "B refund X R 120 1", true},
            {"its deletion", "A new X 200 1; A month", "B delete X", false},
            {"a bill deleted here it stored again", "A new X 100 1; A month; B look; A delete X; A sync",
             "B back X 235", true},
            {"offline edits on both", "A new X 380 1; A month; B look; A edit X 390", "B edit X 400", true},
            {"a correction here while its bill waits", "A new X 200 2; A month",
             "A correct 1 570; B new Y 80 1", true},
            {"its reimbursable spend", "", "B new X 60 1 bx", true},
            {"its spend on a hidden account", "", "B new X 45 3", true},
        };
        const struct {
            const char *name;
            const char *pattern; // %1 before, %2 the change
        } orders[] = {
            {"no account list", "%1; %2; A month"},
            {"account list asked before it, answered after", "%1; A ask; %2; A answer; A month"},
            {"account list between it and the pass", "%1; %2; A list; A month"},
            {"account list after the pass", "%1; %2; A month; A list; A check"},
        };
        for (const auto &k : kinds)
            for (const auto &o : orders) {
                QString steps = QString::fromLatin1(o.pattern).arg(QLatin1String(k.before), QLatin1String(k.change));
                if (k.deleteAfter)
                    steps += QStringLiteral("; A delete X; A month");
                steps += QStringLiteral("; A restart; A month");
                QTest::addRow("%s, %s", k.name, o.name) << steps;
            }
    }
    // Every kind of change of the other device in every order with this device's account list.
    void everyOrder()
    {
        QFETCH(QString, steps);
        runSteps(steps);
        QVERIFY2(env.toasts.isEmpty(), qPrintable(env.toasts.join(QLatin1Char(' '))));
    }

    void reportedCases_data()
    {
        QTest::addColumn<QString>("steps");
        // A spend of 25 stored elsewhere: the home lists it, the cash holds it.
        QTest::newRow("new bill of the other device listed") << QStringLiteral("B new X 25 1; A month; A restart");
        // A refund of 120 listed, then the refunded spend deleted here: 120 never counted is not
        // taken out.
        QTest::newRow("refund listed, then the spend deleted here")
            << QStringLiteral("A new X 450 1; A month; B refund X R 120 1; A month; A delete X; A month; A restart");
        // A correction here while the other device has a bill waiting.
        QTest::newRow("correction while the other device waits")
            << QStringLiteral("A new X 400 1; A month; A correct 1 430; B new Y 80 1; A month; A restart; A month");
        // X deleted here while the other device edits it offline; the account list; the other
        // device syncs (the server stores X again); the month list brings X back; X deleted again.
        QTest::newRow("bill brought back after an account list, deleted again")
            << QStringLiteral("A new X 100 1; A month; B look; A delete X; A sync; A list; B back X 380; A month; "
                              "A restart; A month; A delete X; A month");
        // A spend of 20 deleted and confirmed, stored again elsewhere at 25 (server cash 975), the
        // account list, then the month list: whatever else the list kept local.
        const QString deleted20 = QStringLiteral("A new X 20 1; A month; B look; A delete X; A sync; B back X 25; ");
        QTest::newRow("returning bill, nothing kept local") << deleted20 + QStringLiteral("A list; A month; A restart");
        QTest::newRow("returning bill, a bill waiting on another account")
            << deleted20 + QStringLiteral("A new Y 10 2; A list; A month; A restart");
        QTest::newRow("returning bill, another account changed while the list travelled")
            << deleted20 + QStringLiteral("A ask; A new Y 10 2; A sync; A answer; A month; A restart");
        QTest::newRow("returning bill, only the hidden accounts' list stored")
            << deleted20 + QStringLiteral("A hidden; A month; A restart");
        QTest::newRow("returning bill, only the debt list stored")
            << deleted20 + QStringLiteral("A debts; A month; A restart");
        QTest::newRow("returning bill deleted by the server, a spend waiting on account 2")
            << QStringLiteral("A new X 40 1; A month; B look; B delete X; A month; A new Y 12 2; B back X 50.01; "
                              "A list; A month; A restart");
        // A reimbursed spend deleted by the server, stored again elsewhere, brought back, and its
        // reimbursement cancelled here; then reimbursed again and refunded.
        QTest::newRow("reimbursed spend brought back, reimbursement cancelled")
            << QStringLiteral("A new X 120 1 bx; A month; A reimburse X 2; A month; B look; B delete X; A month; "
                              "B back X 120; A month; A cancel X; A check; A month; A reimburse X 2; A check; A month; "
                              "A restart");
        // The account list answered; a spend of 956.79 saved and sent; the accounts asked (the
        // server: 43.21) and the answer held; the spend deleted here and its deletion confirmed
        // (cash 1000 again, what the first answer wrote); the held answer arrives.
        QTest::newRow("held answer after a balance went back to the last answer's")
            << QStringLiteral("A list; A new X 956.79 1; A sync; A ask; A delete X; A sync; A answer; A check; "
                              "A month; A restart");
    }
    // The cases found by hand and by the seeded driver, with their own figures.
    void reportedCases()
    {
        QFETCH(QString, steps);
        runSteps(steps);
        QVERIFY2(env.toasts.isEmpty(), qPrintable(env.toasts.join(QLatin1Char(' '))));
    }
};

KELORA_WIDGET_TEST_MAIN(TestTwoDevices)
#include "tst_twodevices.moc"
