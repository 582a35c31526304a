#pragma once
// The budget and search actions: "budget/list" and "budget/submit" (uid, bookid, flts with
// "month" or "year", changelist, dellist, range) over the server's budgets, each with the usage
// of the period's bills, which come along; and
// "bill/listbysearchv2" (uid, keyword, flts, mt) over the server's bills, newest first, in pages.
// attach() puts them in front of the server's own handling.
#include "fakeserver/FakeServer.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

class BudgetSearchHandlers {
public:
    using json = nlohmann::ordered_json;

    explicit BudgetSearchHandlers(FakeServer &server) : m_server(server) {}

    // Bills of one search page.
    int pageSize = 20;
    // Bills sent with "budget/list"; none: the period's stored bills of the book when storedBills
    // is set (the app), else the key is left out.
    std::optional<json> monthBills;
    bool storedBills = false;
    qint64 nextBudgetId = 900000;

    void attach()
    {
        m_server.addHandler([this](const FakeServer::Request &r) { return handle(r); });
    }

    std::optional<FakeServer::Handled> handle(const FakeServer::Request &r)
    {
        const QString key = r.ctrlAct();
        if (key == QLatin1String("budget/list") || key == QLatin1String("budget/submit"))
            return budgets(r, key == QLatin1String("budget/submit"));
        if (key == QLatin1String("bill/listbysearchv2"))
            return search(r);
        return std::nullopt;
    }

private:
    static json parse(const QString &text)
    {
        try {
            return json::parse(text.toStdString());
        } catch (...) {
            return json();
        }
    }
    static std::optional<FakeServer::Handled> error(const QString &em)
    {
        return FakeServer::Handled::failure(400, em);
    }

    std::optional<FakeServer::Handled> budgets(const FakeServer::Request &r, bool submit)
    {
        if (!r.hasField(QStringLiteral("uid")) || !r.hasField(QStringLiteral("bookid")))
            return error(QStringLiteral("uid or bookid missing"));
        const json flts = parse(r.field(QStringLiteral("flts")));
        if (!flts.is_object() || flts.size() != 1 || !(flts.contains("month") || flts.contains("year")))
            return error(QStringLiteral("flts must hold the period alone"));
        const qint64 bookId = r.field(QStringLiteral("bookid")).toLongLong();
        const qint64 type = flts.contains("month") ? 1 : 2;
        const std::string info = flts.begin().value().get<std::string>();
        auto inPeriod = [&](const json &b) {
            return FakeServer::intOf(b, "bookid", 0) == bookId && FakeServer::intOf(b, "type", 0) == type
                && b.value("typeinfo", std::string()) == info;
        };
        json &all = m_server.budgets();
        if (submit) {
            const json changes = parse(r.field(QStringLiteral("changelist")));
            if (!changes.is_array())
                return error(QStringLiteral("changelist is not a list"));
            if (r.hasField(QStringLiteral("dellist"))) {
                const json del = parse(r.field(QStringLiteral("dellist")));
                if (!del.is_array() || del.empty())
                    return error(QStringLiteral("dellist is not a list of ids"));
                for (const json &id : del)
                    for (auto it = all.begin(); it != all.end();)
                        it = (*it)["budgetid"] == id ? all.erase(it) : it + 1;
            }
            for (json c : changes) {
                if (!c.is_object())
                    return error(QStringLiteral("budget is not an object"));
                const bool known = c["budgetid"].is_number_integer() && c["budgetid"].get<qint64>() > 0;
                if (known) {
                    bool found = false;
                    for (json &b : all)
                        if (b["budgetid"] == c["budgetid"]) {
                            b["money"] = c["money"];
                            found = true;
                        }
                    if (!found)
                        return error(QStringLiteral("unknown budget id"));
                } else {
                    c["budgetid"] = ++nextBudgetId;
                    c["bookid"] = bookId;
                    all.push_back(c);
                }
            }
        }
        FakeServer::Handled h;
        json list = json::array();
        for (const json &b : all)
            if (inPeriod(b))
                list.push_back(b);
        // The period's bills of the book (in its month-start) give each budget its usage.
        json period = flts;
        period["books"] = std::to_string(bookId);
        const json bills =
            m_server.filteredBills(r.field(QStringLiteral("uid")), period, r.field(QStringLiteral("range")));
        h.data["list"] = m_server.withBudgetUsage(list, bills);
        if (monthBills)
            h.data["bills"] = *monthBills;
        else if (storedBills)
            h.data["bills"] = bills;
        return h;
    }

    // A search matches a bill's category, remark or amount, as the search field's hint says.
    // A null remark or category is no text.
    bool matches(const json &b, const QString &keyword) const
    {
        auto text = [](const json &v, const char *key) {
            return v.is_object() && v.contains(key) && v[key].is_string() ? QString::fromStdString(v[key].get<std::string>())
                                                                          : QString();
        };
        if (text(b, "remark").contains(keyword) || text(m_server.categoryOf(b), "name").contains(keyword))
            return true;
        bool isNumber = false;
        const double amount = keyword.toDouble(&isNumber);
        return isNumber && b.contains("money") && b["money"].is_number()
            && std::abs(b["money"].get<double>() - amount) < 0.005;
    }

    std::optional<FakeServer::Handled> search(const FakeServer::Request &r)
    {
        if (!r.hasField(QStringLiteral("keyword")) || !r.hasField(QStringLiteral("mt"))
            || !r.hasField(QStringLiteral("flts")))
            return error(QStringLiteral("keyword, mt or flts missing"));
        const QString keyword = r.field(QStringLiteral("keyword"));
        qint64 mt = r.field(QStringLiteral("mt")).toLongLong();
        if (mt > 100000000000LL)
            mt /= 1000;  // the first page sends milliseconds
        std::vector<json> hits;
        for (const auto &item : m_server.bills().items()) {
            const json &b = item.value();
            if (!matches(b, keyword))
                continue;
            // Inclusive: the bills of the cursor's second come again on the next page.
            if (FakeServer::intOf(b, "time", 0) > mt)
                continue;
            hits.push_back(b);
        }
        std::sort(hits.begin(), hits.end(), [](const json &a, const json &b) {
            return FakeServer::intOf(a, "time", 0) > FakeServer::intOf(b, "time", 0);
        });
        FakeServer::Handled h;
        json list = json::array();
        for (size_t i = 0; i < hits.size() && int(i) < pageSize; ++i)
            list.push_back(hits[i]);
        h.data["list"] = list;
        h.data["hasmore"] = int(hits.size()) > pageSize ? 1 : 0;
        return h;
    }

    FakeServer &m_server;
};
