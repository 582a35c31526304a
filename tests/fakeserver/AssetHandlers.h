#pragma once
// The account actions of the server kept by the test: the account list of each status, saving
// (with the balance-correction bill of "withdiff"), delete, hide/show, reorder, the type and bank
// lists, and the bills of one account page by page. attach() puts them in front of the server's
// own handling.
#include "bean/Bill.h"
#include "core/balance/AssetDataHelper.h"
#include "fakeserver/FakeServer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <algorithm>
#include <optional>
#include <set>

class AssetHandlers {
public:
    using json = nlohmann::ordered_json;

    explicit AssetHandlers(FakeServer &server) : m_server(server) {}

    json assets = json::array();    // every account, with "userid" and "status"
    json types = json::array();     // AssetTypeWrapper rows
    json banks = json::array();     // Bank rows
    json bills = json::array();     // bills answered by "bill/listbyasset"
    int pageSize = 50;
    qint64 nextAssetId = 900001;
    qint64 nextBillId = 170000000000000001;
    // When set, the next answer of that action ("asset/list", "asset/submit", ...) is this error.
    std::map<std::string, qint64> failNext;
    QList<QList<qint64>> reorders;

    static json asset(qint64 id, const char *name, double money, const char *uid, qint64 type = 1, qint64 stype = 11,
                      qint64 status = 0)
    {
        json a = json::object();
        a["id"] = id;
        a["userid"] = uid;
        a["name"] = name;
        a["icon"] = "";
        a["color"] = "";
        a["money"] = money;
        a["incount"] = 1;
        a["type"] = type;
        a["stype"] = stype;
        a["status"] = status;
        a["sort"] = 0;
        a["createtime"] = qint64(1700000000) + id % 1000;
        a["lastpaytime"] = -1;
        a["currency"] = "CNY";
        return a;
    }
    static json credit(qint64 stateDay, qint64 payDay, double limit, qint64 stateIn = 0)
    {
        json c = json::object();
        c["statedate"] = stateDay;
        c["paydate"] = payDay;
        c["limit"] = limit;
        c["statein"] = stateIn;
        return c;
    }
    static json type(const char *name, qint64 t, qint64 stype)
    {
        json ty = json::object();
        ty["icon"] = "asset_type_" + std::to_string(stype); // answered as a picture of the server
        ty["name"] = name;
        ty["type"] = t;
        ty["stype"] = stype;
        ty["c"] = "#3792FA";
        json w = json::object();
        w["name"] = name;
        w["type"] = ty.dump();
        return w;
    }
    static json heading(const char *name)
    {
        json w = json::object();
        w["name"] = name;
        w["type"] = nullptr;
        return w;
    }
    static json bank(const char *name, const char *name2 = nullptr, const char *name3 = nullptr)
    {
        json b = json::object();
        b["icon"] = std::string("bank_") + name;
        b["name"] = name;
        b["c"] = "#C00000";
        if (name2)
            b["name2"] = name2;
        if (name3)
            b["name3"] = name3;
        return b;
    }
    // The usual types: a heading, cash, a debit card (needs a bank), a credit card, an e-wallet.
    void seedTypes()
    {
        types = json::array({heading("资金"), type("现金", 1, 11), type("储蓄卡", 1, 12), type("信用卡", 2, 21),
                             type("微信钱包", 3, 31)});
        banks = json::array({bank("招商银行", "CMB"), bank("工商银行", "ICBC"), bank("建设银行", nullptr, "CCB")});
    }

    json *findAsset(qint64 id)
    {
        for (json &a : assets)
            if (a.value("id", qint64(0)) == id)
                return &a;
        return nullptr;
    }

    void attach()
    {
        m_server.addHandler([this](const FakeServer::Request &r) { return handle(r); });
        // The answers name these accounts (the export's account columns).
        m_server.setAccountLookup([this](qint64 id) -> const json * { return findAsset(id); });
    }

    // When set, bills synchronised through "bill/syncall" or "bill/list" move the balances of
    // their accounts as the client moves them: a spend (0, 5) takes its money from "assetid", an
    // income (1) adds it; a transfer or repayment (2, 3) takes money and fee from "fromid" and
    // gives money (or the converted amount, or money and coupon) to "targetid"; a refund (20)
    // goes back to "assetid". An edited bill first gives back what its stored copy moved, a
    // deleted bill gives it back, and so do the refunds deleted with it. Attach before the server
    // answers those actions.
    void followBills()
    {
        m_listStored = true;
        m_following = true;
        if (m_followAttached)
            return;
        m_followAttached = true;
        m_server.addHandler([this](const FakeServer::Request &r) -> std::optional<FakeServer::Handled> {
            if (!m_following)
                return std::nullopt;
            const QString key = r.ctrlAct();
            json changes, deleted;
            if (key == QLatin1String("bill/syncall")) {
                const json v = json::parse(r.field(QStringLiteral("v")).toStdString(), nullptr, false);
                const json b = v.is_object() ? v.value("bills", json::object()) : json::object();
                if (b.contains("changelist") && b["changelist"].is_string())
                    changes = json::parse(b["changelist"].get<std::string>(), nullptr, false);
                deleted = b.value("dellist", json::array());
            } else if (key == QLatin1String("bill/list")) {
                changes = json::parse(r.field(QStringLiteral("changelist")).toStdString(), nullptr, false);
                deleted = json::parse(r.field(QStringLiteral("dellist")).toStdString(), nullptr, false);
            } else {
                return std::nullopt;
            }
            const json &store = m_server.bills();
            auto stored = [&](const json &id) -> const json * {
                if (!id.is_number_integer())
                    return nullptr;
                auto it = store.find(std::to_string(id.get<qint64>()));
                return it == store.end() ? nullptr : &*it;
            };
            if (changes.is_array())
                for (const json &b : changes) {
                    if (!b.is_object())
                        continue;
                    if (const json *old = stored(b.value("id", json())))
                        move(*old, -1);
                    move(b, 1);
                }
            if (deleted.is_array()) {
                // The server deletes a spend's refunds with it: they give back too, once.
                std::set<qint64> given;
                const auto giveBack = [&](const json &id) {
                    const json *old = stored(id);
                    if (old && given.insert(id.get<qint64>()).second)
                        move(*old, -1);
                };
                for (const json &id : deleted)
                    if (stored(id)) {
                        for (qint64 refund : m_server.refundsOf(id.get<qint64>()))
                            giveBack(json(refund));
                        giveBack(id);
                    }
            }
            return std::nullopt; // the server stores the bills as usual
        });
    }

    // Back to balances that synchronised bills do not move, and "bill/listbyasset" answering
    // only `bills`.
    void stopFollowingBills()
    {
        m_following = false;
        m_listStored = false;
    }

    std::optional<FakeServer::Handled> handle(const FakeServer::Request &r)
    {
        const std::string key = r.ctrlAct().toStdString();
        static const std::set<std::string> mine{"asset/list", "asset/submit", "asset/delete", "asset/visible",
                                                "asset/reorder", "asset/typelist", "asset/banklist",
                                                "bill/listbyasset"};
        if (!mine.count(key))
            return std::nullopt;
        if (auto f = FakeServer::Handled::takeFailure(failNext, key, QStringLiteral("出错了")))
            return f;
        const std::string uid = r.field(QStringLiteral("uid")).toStdString();
        if (key == "asset/list") {
            const qint64 status = r.field(QStringLiteral("status")).toLongLong();
            json list = json::array();
            for (const json &a : assets)
                if (a.value("userid", std::string()) == uid && a.value("status", qint64(0)) == status)
                    list.push_back(a);
            return FakeServer::Handled::list(list);
        }
        if (key == "asset/typelist")
            return FakeServer::Handled::list(types);
        if (key == "asset/banklist")
            return FakeServer::Handled::list(banks);
        if (key == "asset/submit") {
            json a = json::parse(r.field(QStringLiteral("v")).toStdString(), nullptr, false);
            FakeServer::Handled h;
            if (!a.is_object()) {
                h.ec = 400;
                return h;
            }
            a["userid"] = uid;
            json bill = nullptr;
            json *stored = a.contains("id") && a["id"].is_number_integer() ? findAsset(a["id"].get<qint64>()) : nullptr;
            if (stored) {
                const double before = stored->value("money", 0.0);
                const double after = a.value("money", 0.0);
                if (r.field(QStringLiteral("withdiff")) == QLatin1String("1") && before != after) {
                    bill = json::object();
                    bill["id"] = nextBillId++;
                    bill["userid"] = uid;
                    bill["bookid"] = r.field(QStringLiteral("bookid")).toLongLong();
                    bill["type"] = after > before ? 1 : 0;
                    bill["money"] = std::abs(after - before);
                    bill["remark"] = "余额矫正";
                    const qint64 now = QDateTime::currentSecsSinceEpoch();
                    bill["time"] = now;
                    bill["createtime"] = now;
                    bill["updatetime"] = now;
                    bill["status"] = 1;
                    bill["assetid"] = a["id"];
                    bill["fromid"] = -1;
                    bill["targetid"] = -1;
                    bill["cateid"] = -1;
                    bills.push_back(bill);
                    // One of the user's bills: the month list of its book shows it as well.
                    m_server.bills()[std::to_string(bill["id"].get<qint64>())] = bill;
                    m_stored.insert(bill["id"].get<qint64>());
                }
                *stored = a;
            } else {
                a["id"] = nextAssetId++;
                a["createtime"] = qint64(1700000000);
                a["status"] = 0;
                assets.push_back(a);
            }
            h.data = json::object();
            h.data["asset"] = a;
            if (!bill.is_null())
                h.data["bill"] = bill;
            return h;
        }
        if (key == "asset/delete") {
            const qint64 id = r.field(QStringLiteral("did")).toLongLong();
            json next = json::array();
            for (const json &a : assets)
                if (a.value("id", qint64(0)) != id)
                    next.push_back(a);
            assets = next;
            return FakeServer::Handled{};
        }
        if (key == "asset/visible") {
            if (json *a = findAsset(r.field(QStringLiteral("did")).toLongLong()))
                (*a)["status"] = a->value("status", qint64(0)) == 0 ? 2 : 0;
            return FakeServer::Handled{};
        }
        if (key == "asset/reorder") {
            const json ids = json::parse(r.field(QStringLiteral("v")).toStdString(), nullptr, false);
            QList<qint64> order;
            qint64 pos = 0;
            if (ids.is_array())
                for (const json &id : ids) {
                    order << id.get<qint64>();
                    if (json *a = findAsset(id.get<qint64>()))
                        (*a)["sort"] = pos;
                    ++pos;
                }
            reorders << order;
            return FakeServer::Handled{};
        }
        // bill/listbyasset
        const qint64 did = r.field(QStringLiteral("did")).toLongLong();
        const int page = r.field(QStringLiteral("page")).toInt();
        std::vector<json> mineBills;
        const auto ofAsset = [did](const json &b) {
            // Bills the program sent may carry null ids.
            const auto is = [&](const char *key) { return b.contains(key) && b[key] == json(did); };
            return is("assetid") || is("fromid") || is("targetid");
        };
        // With followBills: the user's stored bills of the account, then those set here that the
        // store lacks (a stored bill that left the store was deleted).
        std::set<qint64> seen;
        for (const json &b : m_server.bills())
            if (m_listStored && b.contains("userid") && b["userid"] == json(uid) && ofAsset(b)) {
                mineBills.push_back(b);
                seen.insert(b["id"].get<qint64>());
            }
        for (const json &b : bills)
            if (ofAsset(b) && !seen.count(b.value("id", qint64(0))) &&
                (!m_listStored || !m_stored.count(b.value("id", qint64(0)))))
                mineBills.push_back(b);
        std::stable_sort(mineBills.begin(), mineBills.end(), [](const json &a, const json &b) {
            return a.value("time", qint64(0)) > b.value("time", qint64(0));
        });
        json list = json::array();
        for (size_t i = size_t(page) * pageSize; i < mineBills.size() && i < size_t(page + 1) * pageSize; ++i)
            list.push_back(mineBills[i]);
        auto h = FakeServer::Handled::list(list, mineBills.size() > size_t(page + 1) * pageSize);
        if (json *a = findAsset(did))
            h->data["asset"] = *a;
        return h;
    }

    // Applies a bill's effect on its accounts (sign -1: takes it back).
public:
    void move(const json &billJson, double sign)
    {
        const std::optional<Bill> bill = Bill::fromJson(billJson);
        if (!bill)
            return;
        const double money = bill->money.value_or(0.0);
        const double fee = bill->extra ? bill->extra->transfee.value_or(0.0) : 0.0;
        const std::optional<double> converted =
            bill->extra && bill->extra->currencyExtra ? bill->extra->currencyExtra->tv : std::nullopt;
        auto add = [&](std::optional<qint64> id, double amount) {
            if (json *a = id && *id > 0 ? findAsset(*id) : nullptr)
                (*a)["money"] = a->value("money", 0.0) + sign * amount;
        };
        switch (bill->type.value_or(-1)) {
        case 0:
        case 5:
            add(bill->assetid, -money);
            break;
        case 1:
        case 20:
            add(bill->assetid, money);
            break;
        case 2:
        case 3:
            add(bill->fromid, -balance::AssetDataHelper::get_transfer_from_asset_money(money, fee));
            add(bill->targetid,
                balance::AssetDataHelper::get_transfer_target_asset_money(converted, money, fee));
            break;
        // Debt bills move their money account ("targetid" receives, "fromid" pays) by the size
        // of their amount, which may be signed as the debt.
        case 4:
        case 6:
            add(bill->targetid, std::abs(money));
            break;
        case 7:
        case 9:
            add(bill->fromid, -std::abs(money));
            break;
        case 10:
            add(bill->assetid, -money);
            break;
        case 11:
            add(bill->assetid, money);
            break;
        default:
            break;
        }
    }

    FakeServer &m_server;
    std::set<qint64> m_stored; // correction bills put into the server's bills
    bool m_listStored = false;
    bool m_following = false;
    bool m_followAttached = false;
};
