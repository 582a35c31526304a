#pragma once
// Two devices of one account against the fake server. This program is one of them; the other
// acts on the server as the server's handling of that device's requests would: its bills stored,
// changed or deleted, its refunds linked to their spends, and the server's balances following
// each by the server's rules (AssetHandlers). And what an account of this program must hold: the
// server's balance plus what this device's bills still waiting for sync move on it, worked out
// from the raw bill fields by the tests' own table of what each kind of bill does.
#include "fakeserver/AssetHandlers.h"
#include "fakeserver/FakeServer.h"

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

} // namespace two_devices
