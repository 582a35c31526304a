#pragma once
// The account actions of the server kept by the test: the account list of each status, saving
// (with the balance-correction bill of "withdiff"), delete, hide/show, reorder, the type and bank
// lists, and the bills of one account page by page. attach() puts them in front of the server's
// own handling.
#include "fakeserver/FakeServer.h"

#include <QJsonDocument>
#include <algorithm>
#include <set>
#include <optional>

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
        ty["icon"] = "";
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
                    bill["time"] = qint64(1700000000);
                    bill["createtime"] = qint64(1700000000);
                    bill["updatetime"] = qint64(1700000000);
                    bill["status"] = 1;
                    bill["assetid"] = a["id"];
                    bill["fromid"] = -1;
                    bill["targetid"] = -1;
                    bill["cateid"] = -1;
                    bills.push_back(bill);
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
        for (const json &b : bills)
            if (b.value("assetid", qint64(-1)) == did || b.value("fromid", qint64(-1)) == did
                || b.value("targetid", qint64(-1)) == did)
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

    FakeServer &m_server;
};
