#pragma once
// The debt and card actions of the server kept by the test: debts and loans by subtype and status
// ("asset/listloan"), finishing and reopening ("asset/finish"), a new debt or loan with its first
// bill into the account named in "extra", which the debt's "loan" keeps with the remark
// ("asset/submit" of type 5), and the card notebook
// ("usercard/mycards", "submit", "delete", "reorder"). Debts live in the account list of an
// AssetHandlers; attach() these before it so that a new debt gets its first bill.
#include "fakeserver/AssetHandlers.h"
#include "fakeserver/FakeServer.h"

#include <QDateTime>
#include <cmath>
#include <map>
#include <optional>
#include <set>

class DebtCardHandlers {
public:
    using json = nlohmann::ordered_json;

    DebtCardHandlers(FakeServer &server, AssetHandlers &assets) : m_server(server), m_assets(assets) {}

    json cards = json::array();     // every card, with "userid"
    qint64 nextCardId = 700001;
    qint64 nextBillId = 180000000000000001;
    // When set, the next answer of that action is this error code.
    std::map<std::string, qint64> failNext;
    QList<QList<qint64>> cardReorders;

    static json card(qint64 id, const char *uid, qint64 type, const char *no, const char *bank, const char *owner = "",
                     const char *remark = "", qint64 sort = 0)
    {
        json c = json::object();
        c["id"] = id;
        c["userid"] = uid;
        c["type"] = type;
        c["cardno"] = no;
        c["bank"] = bank;
        c["owner"] = owner;
        c["remark"] = remark;
        c["createtime"] = qint64(1700000000) + id % 1000;
        c["sort"] = sort;
        return c;
    }

    void attach()
    {
        m_server.addHandler([this](const FakeServer::Request &r) { return handle(r); });
    }

    std::optional<FakeServer::Handled> handle(const FakeServer::Request &r)
    {
        const std::string key = r.ctrlAct().toStdString();
        static const std::set<std::string> mine{"asset/listloan", "asset/finish", "asset/submit", "usercard/mycards",
                                                "usercard/submit", "usercard/delete", "usercard/reorder"};
        if (!mine.count(key))
            return std::nullopt;
        const std::string uid = r.field(QStringLiteral("uid")).toStdString();
        if (key == "asset/submit" && !isNewDebt(r))
            return std::nullopt;
        if (auto f = FakeServer::Handled::takeFailure(failNext, key, QStringLiteral("出错了")))
            return f;
        FakeServer::Handled h;
        if (uid.empty())
            return FakeServer::Handled::failure(401, QStringLiteral("未登录"));
        if (key == "asset/listloan") {
            const qint64 t = r.field(QStringLiteral("t")).toLongLong();
            const qint64 status = r.field(QStringLiteral("status")).toLongLong();
            json list = json::array();
            for (const json &a : m_assets.assets)
                if (a.value("userid", std::string()) == uid && FakeServer::intOf(a, "type", 0) == 5
                    && FakeServer::intOf(a, "stype", 0) == t && FakeServer::intOf(a, "status", 0) == status)
                    list.push_back(a);
            h.data["list"] = list;
            return h;
        }
        if (key == "asset/finish") {
            json *a = m_assets.findAsset(r.field(QStringLiteral("did")).toLongLong());
            if (!a) {
                h.ec = 404;
                h.em = QStringLiteral("债务不存在");
                return h;
            }
            (*a)["status"] = FakeServer::intOf(*a, "status", 0) == 1 ? 0 : 1;
            return h;
        }
        if (key == "asset/submit")
            return submitDebt(r, uid);
        if (key == "usercard/mycards") {
            json list = json::array();
            for (const json &c : cards)
                if (c.value("userid", std::string()) == uid)
                    list.push_back(c);
            h.data["list"] = list;
            return h;
        }
        if (key == "usercard/submit") {
            json c = json::parse(r.field(QStringLiteral("v")).toStdString(), nullptr, false);
            if (!c.is_object()) {
                h.ec = 400;
                return h;
            }
            c["userid"] = uid;
            json *stored = c["id"].is_number_integer() ? findCard(c["id"].get<qint64>()) : nullptr;
            if (stored) {
                c["createtime"] = (*stored)["createtime"];
                *stored = c;
            } else {
                c["id"] = nextCardId++;
                c["createtime"] = FakeServer::nowSec();
                if (!c["sort"].is_number_integer())
                    c["sort"] = 0;
                cards.push_back(c);
            }
            h.data = c;
            return h;
        }
        if (key == "usercard/delete") {
            const qint64 id = r.field(QStringLiteral("did")).toLongLong();
            json next = json::array();
            for (const json &c : cards)
                if (FakeServer::intOf(c, "id", 0) != id)
                    next.push_back(c);
            cards = next;
            return h;
        }
        // usercard/reorder
        const json ids = json::parse(r.field(QStringLiteral("v")).toStdString(), nullptr, false);
        QList<qint64> order;
        if (ids.is_array())
            for (size_t i = 0; i < ids.size(); ++i) {
                order << ids[i].get<qint64>();
                if (json *c = findCard(ids[i].get<qint64>()))
                    (*c)["sort"] = qint64(i);
            }
        cardReorders << order;
        return h;
    }

    json *findCard(qint64 id)
    {
        for (json &c : cards)
            if (FakeServer::intOf(c, "id", 0) == id)
                return &c;
        return nullptr;
    }

    // The first bill of a new debt moves its money account too (the app; see followBills).
    void moveAccounts() { m_moveAccounts = true; }

private:
    // The bill of the day the money moved ("loan"/"startdate", yyyy-MM-dd): that day at the
    // current time of day; now without one.
    static qint64 loanTime(const json &a)
    {
        const QDateTime now = QDateTime::currentDateTime();
        const json loan = a.value("loan", json::object());
        const QDate day =
            loan.is_object() && loan.contains("startdate") && loan["startdate"].is_string()
                ? QDate::fromString(QString::fromStdString(loan["startdate"].get<std::string>()),
                                    QStringLiteral("yyyy-MM-dd"))
                : QDate();
        return day.isValid() ? QDateTime(day, now.time()).toSecsSinceEpoch() : now.toSecsSinceEpoch();
    }

    static bool isNewDebt(const FakeServer::Request &r)
    {
        const json a = json::parse(r.field(QStringLiteral("v")).toStdString(), nullptr, false);
        return a.is_object() && FakeServer::intOf(a, "type", 0) == 5 && !(a.contains("id") && a["id"].is_number_integer());
    }

    FakeServer::Handled submitDebt(const FakeServer::Request &r, const std::string &uid)
    {
        FakeServer::Handled h;
        json a = json::parse(r.field(QStringLiteral("v")).toStdString(), nullptr, false);
        a["id"] = m_assets.nextAssetId++;
        a["userid"] = uid;
        a["createtime"] = FakeServer::nowSec();
        a["status"] = 0;
        a["sort"] = 0;
        if (a.contains("loan") && a["loan"].is_object() && !a["loan"].contains("totalpay"))
            a["loan"]["totalpay"] = 0.0;
        const json extra = json::parse(r.field(QStringLiteral("extra")).toStdString(), nullptr, false);
        // The debt keeps the account the money went through and the remark the program sent beside
        // it (the repay form preselects that account).
        if (extra.is_object() && a.contains("loan") && a["loan"].is_object())
            for (const char *k : {"accountId", "remark"})
                if (extra.contains(k) && !extra[k].is_null())
                    a["loan"][k] = extra[k];
        m_assets.assets.push_back(a);
        h.data["asset"] = a;
        if (extra.is_object() && extra.contains("accountId") && extra["accountId"].is_number_integer()) {
            const bool debt = FakeServer::intOf(a, "stype", 0) == 51;
            json bill = json::object();
            bill["id"] = nextBillId++;
            bill["userid"] = uid;
            bill["bookid"] = r.field(QStringLiteral("bookid")).toLongLong();
            bill["type"] = debt ? 6 : 7;
            // As the debt pages write the later bills of a debt: the amount without sign, and the
            // two names the money went between.
            bill["money"] = std::abs(FakeServer::moneyOf(a, "money"));
            bill["time"] = loanTime(a);
            bill["createtime"] = QDateTime::currentSecsSinceEpoch();
            bill["updatetime"] = QDateTime::currentSecsSinceEpoch();
            bill["status"] = 1;
            bill["assetid"] = a["id"];
            bill["fromid"] = debt ? qint64(-1) : extra["accountId"].get<qint64>();
            bill["targetid"] = debt ? extra["accountId"].get<qint64>() : qint64(-1);
            bill["cateid"] = -1;
            if (extra.contains("remark"))
                bill["remark"] = extra["remark"];
            const json *account = m_assets.findAsset(extra["accountId"].get<qint64>());
            if (account) {
                const std::string d = a.value("name", std::string());
                const std::string acc = account->value("name", std::string());
                bill["descinfo"] = debt ? d + "->" + acc : acc + "->" + d;
            }
            const json images = extra.contains("images") && extra["images"].is_string()
                ? json::parse(extra["images"].get<std::string>(), nullptr, false)
                : json();
            if (images.is_array() && !images.empty())
                bill["images"] = images;
            m_server.bills()[std::to_string(bill["id"].get<qint64>())] = bill;
            if (m_moveAccounts)
                m_assets.moveMoneyAccounts(bill, 1); // the debt was made with its amount
            h.data["bill"] = bill;
        }
        return h;
    }

    FakeServer &m_server;
    AssetHandlers &m_assets;
    bool m_moveAccounts = false;
};
