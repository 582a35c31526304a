#pragma once
// Installment plans and repeating bills as the server keeps them: "installment/list", "submit"
// (stores the plan and books the bills of the periods already due, beyond those executed, in the
// book of the plan's category),
// "delete"; "repeat_task/list", "submit", "toggle" (flips running/paused and answers with the
// whole task), "delete"; and "bill/listbypack" over the bills booked here. Kept per user; a
// test sets failNext to answer the next plan action with that error code, and dueBills to have
// the next repeat task submit or toggle book those runs (already due) in its answer.
#include "core/cycle/installment_utils.h"
#include "fakeserver/FakeServer.h"

#include <QDateTime>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>

class PlanHandlers {
public:
    using json = nlohmann::ordered_json;

    explicit PlanHandlers(FakeServer &server) : m_server(server) {}

    json plans = json::array();
    json tasks = json::array();
    json bills = json::array();                  // booked here, with "packid"
    std::map<qint64, std::string> assetNames;    // shown in a plan's "data.asset"
    std::optional<qint64> failNext;
    json dueBills = json::array(); // booked by the next repeat task submit or toggle
    // Told of each bill booked here (the accounts move as for a bill the program sends).
    std::function<void(const json &bill)> onBillBooked;

    void attach()
    {
        m_server.addHandler([this](const FakeServer::Request &r) { return handle(r); });
    }

    // What outlives a restart: the plans, tasks and bills booked here, and the id counter.
    json state() const
    {
        json ids = json::array();
        for (qint64 id : m_stored)
            ids.push_back(id);
        return json::object({{"plans", plans}, {"tasks", tasks}, {"bills", bills}, {"stored", ids}, {"ids", m_ids}});
    }
    void restore(const json &st)
    {
        plans = st.value("plans", plans);
        tasks = st.value("tasks", tasks);
        bills = st.value("bills", bills);
        m_ids = st.value("ids", m_ids);
        m_stored.clear();
        for (const json &id : st.value("stored", json::array()))
            m_stored.insert(id.get<qint64>());
    }

    std::optional<FakeServer::Handled> handle(const FakeServer::Request &r)
    {
        const QString key = r.ctrlAct();
        const bool mine = r.ctrl == QLatin1String("installment") || r.ctrl == QLatin1String("repeat_task")
                          || key == QLatin1String("bill/listbypack");
        if (!mine)
            return std::nullopt;
        if (auto f = FakeServer::Handled::takeFailure(failNext, QStringLiteral("失败")))
            return f;
        const std::string uid = r.field(QStringLiteral("uid")).toStdString();
        FakeServer::Handled h;
        if (key == QLatin1String("installment/list") || key == QLatin1String("repeat_task/list")) {
            json list = json::array();
            for (const json &p : r.ctrl == QLatin1String("installment") ? plans : tasks)
                if (p.value("userid", std::string()) == uid)
                    list.push_back(p);
            h.data["list"] = list;
        } else if (key == QLatin1String("installment/submit")) {
            json p = json::parse(r.field(QStringLiteral("v")).toStdString());
            const qint64 id = 900000000000000000LL + nextId();
            p["id"] = id;
            p["packid"] = id;
            p["userid"] = uid;
            p["createtime"] = QDateTime::currentSecsSinceEpoch();
            p["status"] = 1;
            const auto asset = assetNames.find(FakeServer::intOf(p, "assetid", -1));
            if (asset != assetNames.end())
                p["data"]["asset"] = asset->second;
            const json booked = book(p, uid);
            plans.push_back(p);
            h.data["install"] = p;
            h.data["bills"] = booked;
        } else if (key == QLatin1String("installment/delete")) {
            erase(plans, r.field(QStringLiteral("did")).toLongLong());
        } else if (key == QLatin1String("repeat_task/submit")) {
            json t = json::parse(r.field(QStringLiteral("v")).toStdString());
            if (!t.contains("id") || !t["id"].is_number_integer()) {
                const qint64 id = 910000000000000000LL + nextId();
                t["id"] = id;
                t["packid"] = id;
                t["status"] = 1;
                t["count"] = 0;
            } else {
                erase(tasks, t["id"].get<qint64>());
            }
            t["userid"] = uid;
            tasks.push_back(t);
            h.data["task"] = t;
            h.data["bills"] = takeDueBills(t, uid);
        } else if (key == QLatin1String("repeat_task/toggle")) {
            const qint64 id = r.field(QStringLiteral("did")).toLongLong();
            for (json &t : tasks)
                if (FakeServer::intOf(t, "id", 0) == id) {
                    t["status"] = FakeServer::intOf(t, "status", 1) == 0 ? 1 : 0;
                    h.data["task"] = t;
                    h.data["bills"] = takeDueBills(t, uid);
                }
            if (!h.data.contains("bills"))
                h.data["bills"] = json::array();
        } else if (key == QLatin1String("repeat_task/delete")) {
            erase(tasks, r.field(QStringLiteral("did")).toLongLong());
        } else if (key == QLatin1String("bill/listbypack")) {
            const qint64 pack = r.field(QStringLiteral("did")).toLongLong();
            json list = json::array();
            // The stored copy wins: the user may have edited or deleted a booked bill since.
            std::set<qint64> seen;
            for (const json &b : m_server.bills())
                if (b.contains("packid") && b["packid"] == json(pack) && b.contains("userid") &&
                    b["userid"] == json(uid)) {
                    list.push_back(b);
                    seen.insert(FakeServer::intOf(b, "id", 0));
                }
            for (const json &b : bills)
                if (FakeServer::intOf(b, "packid", 0) == pack && b.value("userid", std::string()) == uid &&
                    !seen.count(FakeServer::intOf(b, "id", 0)) && !m_stored.count(FakeServer::intOf(b, "id", 0)))
                    list.push_back(b);
            h.data["list"] = list;
        }
        return h;
    }

private:
    // The runs the test made due, as bills of the task's pack.
    json takeDueBills(const json &task, const std::string &uid)
    {
        json out = json::array();
        for (json b : dueBills) {
            b["userid"] = uid;
            if (task.contains("packid"))
                b["packid"] = task.at("packid");
            out.push_back(b);
            keep(b);
        }
        dueBills = json::array();
        return out;
    }

    // A booked bill is one of the user's bills: the month lists and statistics show it too.
    void keep(json b)
    {
        b["status"] = 1;
        bills.push_back(b);
        if (b.contains("id") && b["id"].is_number_integer()) {
            m_server.bills()[std::to_string(b["id"].get<qint64>())] = b;
            m_stored.insert(b["id"].get<qint64>());
            if (onBillBooked)
                onBillBooked(b);
        }
    }

    // A plan's bills go into the book of its category (the plan names no book of its own); -1,
    // the default book, when the category is unknown.
    qint64 bookOf(const json &plan)
    {
        const json data = plan.value("data", json::object());
        const qint64 cate = data.is_object() ? FakeServer::intOf(data, "cateid", -1) : -1;
        for (const json &c : m_server.categories())
            if (cate > 0 && FakeServer::intOf(c, "id", 0) == cate)
                return c.contains("bookid") && c["bookid"].is_number_integer() ? c["bookid"].get<qint64>() : -1;
        json category = data.is_object() && data.contains("category") ? data["category"] : json();
        if (category.is_string())
            category = json::parse(category.get<std::string>(), nullptr, false);
        return category.is_object() && category.contains("bookid") && category["bookid"].is_number_integer()
            ? category["bookid"].get<qint64>()
            : -1;
    }

    static void erase(json &list, qint64 id)
    {
        json kept = json::array();
        for (const json &x : list)
            if (FakeServer::intOf(x, "id", 0) != id)
                kept.push_back(x);
        list = kept;
    }

    // The bills of the periods due by now (after the executed ones), split as the client shows.
    json book(json &p, const std::string &uid)
    {
        const std::optional<Installment> plan = Installment::fromJson(p);
        json out = json::array();
        if (!plan)
            return out;
        const QList<Bill> all = installment_utils::generatePlanBills(*plan);
        const qint64 executed = plan->count.value_or(0);
        qint64 done = executed;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const qint64 book = bookOf(p);
        for (qint64 i = 0; i < all.size(); ++i) {
            const Bill &b = all[int(i)];
            if (i < executed || b.time.value_or(0) > now)
                continue;
            json j = b.toJson();
            j["id"] = 800000000000000000LL + nextId();
            j["userid"] = uid;
            j["packid"] = p["packid"];
            j["platform"] = 121;
            j["assetid"] = FakeServer::intOf(p, "assetid", -1);
            j["bookid"] = book;
            out.push_back(j);
            keep(j);
            ++done;
        }
        // What is left, in proportion to the periods not yet booked (close enough for a fake).
        const double total = double(qMax<qint64>(1, plan->totalCount.value_or(1)));
        const double left = (total - double(done)) / total;
        p["count"] = done;
        p["money"] = std::round(plan->totalMoney * left * 100) / 100;
        p["fee"] = std::round(plan->totalFee * left * 100) / 100;
        return out;
    }

    qint64 nextId() { return ++m_ids; }
    FakeServer &m_server;
    qint64 m_ids = 0;
    std::set<qint64> m_stored; // ids put into the server's bills (gone from there: deleted)
};
