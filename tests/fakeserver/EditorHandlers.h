#pragma once
// The category, asset and currency lists as the bill editor reads them, kept by the test: each
// list is what the server answers for "category/listv2" (of one book, optionally one type),
// "asset/list" (of one user and status) and "currency/listv2". attach() puts them in front of
// the server's own handling; a list that was never set is left to the server.
#include "fakeserver/CategoryHandlers.h"
#include "fakeserver/FakeServer.h"

#include <optional>

class EditorHandlers {
public:
    using json = nlohmann::ordered_json;

    explicit EditorHandlers(FakeServer &server) : m_server(server) {}

    std::optional<json> categories;  // every category of every book, flat
    std::optional<json> assets;      // every asset, with "userid" and "status"
    std::optional<json> currencies;  // the currency list with prices
    // When set, the next answer of that list is this error code instead (then it is cleared).
    std::optional<qint64> failNextCategories, failNextAssets, failNextCurrencies;

    static json category(qint64 id, const char *name, qint64 type, qint64 sort, qint64 bookId, const char *uid,
                         qint64 parent = -1)
    {
        return CategoryHandlers::category(id, name, type, sort, bookId, uid, parent);
    }

    static json asset(qint64 id, const char *name, double money, const char *uid, qint64 type = 1,
                      qint64 status = 0)
    {
        json a = json::object();
        a["id"] = id;
        a["userid"] = uid;
        a["name"] = name;
        a["icon"] = "i";
        a["money"] = money;
        a["incount"] = 1;
        a["type"] = type;
        a["stype"] = type == 2 ? 21 : 11;
        a["status"] = status;
        a["sort"] = id;
        a["lastpaytime"] = -1;
        return a;
    }

    static json currency(const char *code, const char *name, double price)
    {
        json c = json::object();
        c["symbol"] = code;
        c["name"] = name;
        c["sign"] = "";
        c["iscommon"] = 0;
        c["type"] = 1;
        c["baseprice"] = price;  // a double: whole prices go out as 7.0
        c["pricetime"] = qint64(1700000000);
        return c;
    }

    void attach()
    {
        m_server.addHandler([this](const FakeServer::Request &r) { return handle(r); });
    }

    std::optional<FakeServer::Handled> handle(const FakeServer::Request &r)
    {
        const QString key = r.ctrlAct();
        if (key == QLatin1String("category/listv2") && categories) {
            if (auto f = FakeServer::Handled::takeFailure(failNextCategories, QStringLiteral("出错了")))
                return f;
            const qint64 bookId = toInt(r.field(QStringLiteral("bookid")), -1);
            const qint64 type = r.hasField(QStringLiteral("t")) ? toInt(r.field(QStringLiteral("t")), -1) : -1;
            json list = json::array();
            for (const json &c : *categories)
                if (FakeServer::intOf(c, "bookid", -1) == bookId && (type == -1 || FakeServer::intOf(c, "type", -1) == type))
                    list.push_back(c);
            return FakeServer::Handled::list(list);
        }
        if (key == QLatin1String("asset/list") && assets) {
            if (auto f = FakeServer::Handled::takeFailure(failNextAssets, QStringLiteral("出错了")))
                return f;
            const std::string uid = r.field(QStringLiteral("uid")).toStdString();
            const qint64 status = toInt(r.field(QStringLiteral("status")), 0);
            json list = json::array();
            for (const json &a : *assets)
                if (a.value("userid", std::string()) == uid && FakeServer::intOf(a, "status", 0) == status)
                    list.push_back(a);
            return FakeServer::Handled::list(list);
        }
        if (key == QLatin1String("currency/listv2") && currencies) {
            if (auto f = FakeServer::Handled::takeFailure(failNextCurrencies, QStringLiteral("出错了")))
                return f;
            return FakeServer::Handled::list(*currencies);
        }
        return std::nullopt;
    }

private:
    static qint64 toInt(const QString &s, qint64 def)
    {
        bool ok = false;
        const qint64 v = s.toLongLong(&ok);
        return ok ? v : def;
    }
    FakeServer &m_server;
};
