#pragma once
// Two devices of one account against the fake server. This program is one of them; the other
// acts on the server as the server's handling of that device's requests would: its bills stored,
// changed or deleted, its refunds linked to their spends, and the server's balances following
// each by the server's rules (AssetHandlers). And what an account of this program must hold: the
// server's balance plus what this device's bills still waiting for sync move on it, worked out
// from the raw bill fields by the tests' own table of what each kind of bill does.
#include "account/AccountManager.h"
#include "common/balance/BalanceFixtures.h"
#include "common/home/HomeFixtures.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/AssetSubmitMovements.h"
#include "core/balance/BalanceStore.h"
#include "core/balance/BillBalanceWriter.h"
#include "core/balance/MoneyMath.h"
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
#include "fakeserver/AssetHandlers.h"
#include "fakeserver/FakeServer.h"
#include "fakeserver/NetTestEnv.h"
#include "platform/SecretStore.h"
#include "ui/asset/AssetRefresh.h"
#include "ui/asset/debtloan/DebtLoanPresenters.h"
#include "ui/base/LoadRuns.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/mainbilllist/list/mvp/RangeBillListPresenter.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>
#include <memory>
#include <optional>

#include <QMap>
#include <QString>
#include <QStringList>
#include <cmath>
#include <functional>
#include <utility>

namespace bill_moves {

using json = nlohmann::ordered_json;

// A bill's "extra" as an object (stored as its JSON text or as an object).
inline json extraOf(const json &row)
{
    const auto it = row.find("extra");
    if (it == row.end())
        return json::object();
    if (it->is_string()) {
        const json parsed = json::parse(it->get<std::string>(), nullptr, false);
        return parsed.is_object() ? parsed : json::object();
    }
    return it->is_object() ? *it : json::object();
}

inline double numberOf(const json &map, const char *key, double fallback = 0)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return fallback;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>()).toDouble();
    return it->is_number() ? it->get<double>() : fallback;
}

inline qint64 idField(const json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return -1;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>()).toLongLong();
    if (it->is_number_integer())
        return it->get<qint64>();
    return it->is_number() ? qint64(std::llround(it->get<double>())) : -1;
}

// (account, amount) moved by one bill as stored, money accounts only; currencyOf names the
// currency of an account (a converted refund counts its converted amount in its own currency).
inline QList<std::pair<qint64, double>> movesOf(const json &row, const std::function<QString(qint64)> &currencyOf)
{
    const int type = int(idField(row, "type"));
    const double money = numberOf(row, "money");
    const qint64 asset = idField(row, "assetid"), from = idField(row, "fromid"), target = idField(row, "targetid");
    const json extra = extraOf(row);
    const json curr = extra.value("curr", json());
    const bool converted = curr.is_object() && numberOf(curr, "tv") > 0;
    switch (type) {
    case 0:   // spend
    case 10:  // interest paid
        return {{asset, -money}};
    case 1:   // income
    case 11:  // interest received
        return {{asset, money}};
    case 5: {  // reimbursable spend; once reimbursed its share (the whole amount unless given) comes in
        if (idField(extra, "baoxiaoed") != 1)
            return {{asset, -money}};
        const double share = numberOf(extra, "baoxiaov", -1);
        return {{asset, -money}, {target, share >= 0 ? share : money}};
    }
    case 2:  // transfer, and a card's repayment: a fee is paid on top, a coupon arrives on top
    case 3: {
        const double fee = numberOf(extra, "transfee");
        const double out = money + (fee > 0 ? fee : 0);
        const double in = converted ? numberOf(curr, "tv") : money + (fee < 0 ? -fee : 0);
        return {{from, -out}, {target, in}};
    }
    case 20: {  // refund: the converted amount into an account of the converted currency
        const bool inTarget = converted && curr.value("ts", json()).is_string() &&
                              QString::fromStdString(curr["ts"].get<std::string>()) == currencyOf(asset);
        return {{asset, inTarget ? numberOf(curr, "tv") : money}};
    }
    case 4:  // collected or borrowed: into the money account
    case 6:
        return {{target, std::fabs(money)}};
    case 7:  // lent or repaid: out of the money account
    case 9:
        return {{from, -std::fabs(money)}};
    default:
        return {};
    }
}

} // namespace bill_moves

namespace two_devices {

using json = nlohmann::ordered_json;

// The other device of the account. Its requests reach the server as the server's own handling of
// a sync, a deletion or a refund would store them (the handlers that answer this device do the
// same for its requests).
class OtherDevice {
public:
    OtherDevice(FakeServer &server, AssetHandlers &assets) : m_server(server), m_assets(assets) {}

    // The bills it has seen: the server's copy of each, the last one it read (for an edit made
    // offline on a bill deleted meanwhile).
    void look()
    {
        for (const json &b : m_server.bills())
            m_seen[FakeServer::intOf(b, "id", 0)] = b;
    }
    json seen(qint64 id) const { return m_seen.value(id, json()); }
    bool onServer(qint64 id) const { return m_server.bills().contains(std::to_string(id)); }
    json onServerCopy(qint64 id) const { return onServer(id) ? m_server.bills()[std::to_string(id)] : json(); }

    // Its sync of a new or changed bill: the server's copy gives back what it moved, and the bill
    // moves its accounts.
    void store(json bill)
    {
        look();
        bill["status"] = 1;
        const std::string key = std::to_string(FakeServer::intOf(bill, "id", 0));
        const json before = onServerCopy(FakeServer::intOf(bill, "id", 0));
        m_assets.follow(before.is_null() ? nullptr : &before, bill);
        m_server.bills()[key] = bill;
        m_seen[FakeServer::intOf(bill, "id", 0)] = bill;
    }
    // Its deletion: a spend's refunds go with it, a refund leaves its spend's list of refunds, and
    // each gives back what it moved.
    void remove(qint64 id)
    {
        look();
        if (!onServer(id))
            return;
        for (qint64 refund : m_server.refundsOf(id)) {
            m_assets.giveBack(onServerCopy(refund));
            m_server.bills().erase(std::to_string(refund));
        }
        const json bill = onServerCopy(id);
        m_server.unlinkRefund(bill);
        m_assets.giveBack(bill);
        m_server.bills().erase(std::to_string(id));
    }
    // Its refund of a spend: a refund bill linked in the spend's "rfds", its money into the account.
    void refund(qint64 sourceId, qint64 refundId, double money, qint64 account, qint64 time)
    {
        look();
        json source = onServerCopy(sourceId);
        if (source.is_null())
            return;
        json refund = json::object();
        refund["id"] = refundId;
        refund["userid"] = source.value("userid", std::string());
        refund["bookid"] = FakeServer::intOf(source, "bookid", -1);
        refund["type"] = 20;
        refund["remark"] = "退款";
        refund["money"] = money;
        refund["status"] = 1;
        refund["cateid"] = FakeServer::intOf(source, "cateid", -1);
        refund["time"] = time;
        refund["createtime"] = time;
        refund["updatetime"] = time;
        refund["assetid"] = account;
        refund["extra"] = json{{"refundsid", sourceId}};
        m_assets.follow(nullptr, refund);
        m_server.bills()[std::to_string(refundId)] = refund;
        json extra = FakeServer::extraOf(source);
        json rfds = extra.contains("rfds") && extra["rfds"].is_object() ? extra["rfds"] : json::object();
        rfds[std::to_string(refundId)] = money;
        extra["rfds"] = rfds;
        source["extra"] = extra;
        m_server.bills()[std::to_string(sourceId)] = source;
        look();
    }

private:
    FakeServer &m_server;
    AssetHandlers &m_assets;
    QMap<qint64, json> m_seen;
};

// The balances ("1=975;2=500", as balance_fixtures::balancesOf writes them) this device must hold:
// the server's balance of each account plus what each bill of `local` (this device's rows) still
// waiting for sync moves beyond the server's copy of it.
inline QString serverPlusWaiting(const QList<qint64> &ids, AssetHandlers &assets, FakeServer &server,
                                 const QList<json> &local, const std::function<QString(qint64)> &currencyOf)
{
    QMap<qint64, long long> cents;
    for (qint64 id : ids) {
        const json *a = assets.findAsset(id);
        cents.insert(id, a ? std::llround(FakeServer::moneyOf(*a, "money") * 100) : 0);
    }
    const auto add = [&](const json &row, int sign) {
        for (const auto &[account, amount] : bill_moves::movesOf(row, currencyOf))
            if (cents.contains(account))
                cents[account] += sign * std::llround(amount * 100);
    };
    for (const json &row : local) {
        const qint64 status = bill_moves::idField(row, "status");
        if (status != 0 && status != 2)
            continue;
        const auto copy = server.bills().find(std::to_string(bill_moves::idField(row, "id")));
        if (copy != server.bills().end())
            add(*copy, -1);
        if (status == 2)
            add(row, 1);
    }
    QStringList parts;
    for (auto it = cents.cbegin(); it != cents.cend(); ++it)
        parts << QStringLiteral("%1=%2").arg(it.key()).arg(QString::number(double(it.value()) / 100, 'g', 12));
    return parts.join(QLatin1Char(';'));
}

namespace detail {
inline QString cny(qint64) { return QStringLiteral("CNY"); }
inline QList<json> localRows()
{
    QList<json> out;
    for (const DbRow &row : TableAccess::rawQuery(QStringLiteral("user_bill"), QStringLiteral("SELECT * FROM user_bill"), {}))
        out << row;
    return out;
}
struct NullView : public RangeBillListView {
    void onGetData(const std::shared_ptr<MonthBillList> &, bool) override {}
};
} // namespace detail

// This program as one device of the account (the demo user, its home on the default book of May
// 2024), driven by steps of text, and the other device of the same account. A step is
// "<device> <what> <args>", bills named by a letter (or "n<number>"):
//   B new X 25 1 [bx]   the other device's spend (reimbursable with "bx") of 25 on account 1
//   B edit X 30         its edit of a bill on the server
//   B back X 30         its offline edit of a bill deleted meanwhile, synchronised (stored again)
//   B refund X R 120 1  its refund R of spend X into account 1
//   B delete X          its deletion;  B look: it reads the server's bills
//   A new X 20 1 [bx], A edit X 30, A delete X        this device's editor and deletion
//   A sync              a sync pass;  A month: the home's month list refreshed by the user, then
//                       every account checked (see agrees)
//   A list, A hidden, A debts   the account list, the hidden accounts, the debts, refreshed
//   A ask, A answer     the account list asked, its answer (made when asked) held until "answer"
//   A reimburse X 2, A cancel X   the reimbursement page (into account 2) and its cancellation
//   A correct 1 570     the account page's correction of account 1 to 570, with its record
//   A restart           the database opened anew and the home made anew
//   A check             every account checked
class Driver {
public:
    static constexpr qint64 kCash = 1, kBank = 2, kHidden = 3, kDebt = 9;
    inline static const QList<qint64> kMoneyAccounts{kCash, kBank, kHidden};
    inline static const QString kOpening = QStringLiteral("1=1000;2=500;3=300");
    inline static const QString kUid = QString::fromLatin1(FakeServer::kDemoUid);

    // Once per process, with the server started.
    explicit Driver(nettest::Env &environment) : env(environment)
    {
        SecretStore::install(std::make_unique<MemorySecretStore>());
        AccountManager::instance().installSources();
        homefix::pinClock();
        home_hooks::setCurrentBookSource([] { return std::optional<Book>(Book(-1)); });
        handlers = std::make_unique<AccountBookHandlers>(env.server);
        handlers->attach();
        other = std::make_unique<OtherDevice>(env.server, handlers->assets);
    }
    Driver(const Driver &) = delete;
    Driver &operator=(const Driver &) = delete;
    ~Driver() { end(); }

    // Both devices anew: the server's accounts (cash 1000, bank 500, a hidden 300, a debt of
    // 1000) with none of the user's bills, this device logged in with the lists loaded and no bill.
    // False, with the reason, when it could not start.
    bool begin(QString *why)
    {
        if (!QTest::qWaitFor([this] { return settled(); }, 5000))
            return *why = QStringLiteral("the last run never settled"), false;
        env.toasts.clear();
        env.server.clearRequests();
        env.server.clearCannedReplies();
        env.pointAtServer();
        AbsRequest::setDefaultTimeoutMsForTest(0);
        if (!env.sessionLogin(kUid))
            return *why = QStringLiteral("no session"), false;
        idBase += 1000;
        clock = homefix::at(homefix::kYear, homefix::kMonth, 2);
        balance_fixtures::clearTables();
        seedAccounts();
        presenter = std::make_shared<RangeBillListPresenterImpl>();
        presenter->setView(&view);
        nettest::run(accountList(0));
        nettest::run(accountList(2));
        nettest::run(DebtLoanHomePresenterImpl(51, 0).loadList(true));
        if (balance_fixtures::balancesOf(kMoneyAccounts) != kOpening)
            return *why = QStringLiteral("accounts not loaded: ") + balance_fixtures::balancesOf(kMoneyAccounts), false;
        return true;
    }
    // Lets a held answer go.
    void end()
    {
        env.server.releaseHeld();
        if (heldList)
            QCoro::waitFor(std::move(*heldList));
        heldList.reset();
    }

    // Runs the steps ("; " between them); "" when each went through, else what went wrong and the
    // steps up to there.
    QString runSteps(const QString &steps)
    {
        QStringList done;
        for (const QString &s : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            done << s.trimmed();
            QString why;
            if (!step(s.trimmed(), &why))
                return QStringLiteral("%1\nsteps: %2").arg(why, done.join(QStringLiteral("; ")));
        }
        return QString();
    }

    qint64 idOf(const QString &name) const
    {
        return name.startsWith(QLatin1Char('n')) ? idBase + 100 + name.mid(1).toLongLong()
                                                 : idBase + (name.at(0).unicode() - 'A');
    }
    OtherDevice &otherDevice() { return *other; }
    bool held() const { return heldList.has_value(); }
    qint64 clock = 0; // the time of the last bill made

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
    // An answer held stays open.
    bool settled() const
    {
        if (DataSyncer::instance().isRunning())
            return false;
        const QUrl base(env.server.baseUrl());
        qsizetype open = 0;
        for (auto *nam : QCoreApplication::instance()->findChildren<QNetworkAccessManager *>())
            for (auto *reply : nam->findChildren<QNetworkReply *>())
                open += reply->isRunning() && reply->url().host() == base.host() && reply->url().port() == base.port();
        return open <= env.server.heldCount();
    }

    // Every account against the server (with this device's waiting bills) and against its bills;
    // "" when all agree.
    QString mismatch()
    {
        const QString here = balance_fixtures::balancesOf(kMoneyAccounts);
        const QString server = serverPlusWaiting(kMoneyAccounts, assets(), env.server, detail::localRows(), detail::cny);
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
            if (!nettest::run(DataSyncer::instance().startSync()))
                return *why = text + QStringLiteral(": the pass failed"), false;
        } else if (what == QLatin1String("month")) {
            nettest::run(presenter->startRefresh(homefix::kYear, homefix::kMonth, true, false));
            return agrees(text, why);
        } else if (what == QLatin1String("list")) {
            nettest::run(accountList(0));
        } else if (what == QLatin1String("hidden")) {
            nettest::run(accountList(2));
        } else if (what == QLatin1String("debts")) {
            nettest::run(DebtLoanHomePresenterImpl(51, 0).loadList(true));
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
            if (nettest::run(BillAPI().baoxiaoV3(kUid, account, shares, nextTime())).ec != 200)
                return *why = text + QStringLiteral(": refused"), false;
            balance::ReimbursementMovements::reimburse(AssetDao().findById(account), {b}, shares, b.money.value_or(0),
                                                       clock);
        } else if (what == QLatin1String("cancel")) {
            const Bill b = *BillDao().findById(id(2));
            if (nettest::run(BillAPI().unBaoXiao(kUid, QString::fromStdString(json::array({id(2)}).dump()))).ec != 200)
                return *why = text + QStringLiteral(": refused"), false;
            balance::ReimbursementMovements::cancel({b});
        } else if (what == QLatin1String("correct")) {
            // The account page's correction with its record: waiting bills first, then the balance typed.
            if (!nettest::run(asset_refresh::sendPendingBillsFirst()))
                return *why = text + QStringLiteral(": waiting bills not sent"), false;
            Asset a = *AssetDao().findById(qint64(num(2)));
            a.money = num(3);
            const auto r = nettest::run(AssetAPI().submit(kUid, a, std::nullopt, true, -1));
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
        } else {
            return *why = QStringLiteral("unknown step ") + text, false;
        }
        return true;
    }

private:
    nettest::Env &env;
    std::unique_ptr<AccountBookHandlers> handlers;
    std::unique_ptr<OtherDevice> other;
    std::shared_ptr<RangeBillListPresenterImpl> presenter;
    detail::NullView view;
    LoadRuns runs;
    QObject page;
    std::optional<QCoro::Task<bool>> heldList;
    // Every run names its bills with ids of its own (a deletion the server confirmed is
    // remembered for the process).
    qint64 idBase = 931000000;
};

} // namespace two_devices
