#pragma once
// Reimbursement and refund actions of the "bill" module over the server's bill store:
// "listbaox3" (pages of 20 reimbursable spends of a book, reimbursed or not, older than "mt"),
// "baoxiaov3" (marks bills reimbursed with their shares, the account and the date), "unbaoxiao"
// and "refund2" (adds or changes a refund bill of type 20 and links it in the source bill's extra;
// answers the source bill and the refund). attach() puts them in front of the server's own.
#include "utils/Clock.h"
#include "fakeserver/FakeServer.h"

#include <QString>
#include <functional>

class BillExtrasHandlers {
public:
    using json = nlohmann::ordered_json;
    static constexpr int kPageSize = 20;

    explicit BillExtrasHandlers(FakeServer &server) : m_server(server) {}

    int failNext = 0; // the next n actions answer code 500
    qint64 nextRefundId = 900000000000000001LL;
    // Told each bill these actions store or change, with its stored copy before (none for a new
    // refund): reimbursing moves the share into the account, a refund brings its money in.
    std::function<void(const json *before, const json &after)> onBillChanged;

    void attach()
    {
        m_server.addHandler([this](const FakeServer::Request &r) { return handle(r); });
    }

    std::optional<FakeServer::Handled> handle(const FakeServer::Request &r)
    {
        if (r.ctrl != QLatin1String("bill"))
            return std::nullopt;
        const QString act = r.act;
        if (act != QLatin1String("listbaox3") && act != QLatin1String("baoxiaov3") && act != QLatin1String("unbaoxiao")
            && act != QLatin1String("refund2"))
            return std::nullopt;
        if (failNext > 0) {
            --failNext;
            return FakeServer::Handled::failure(500, QStringLiteral("failed"));
        }
        const std::string uid = r.field(QStringLiteral("uid")).toStdString();
        json &bills = m_server.bills();
        FakeServer::Handled h;
        if (act == QLatin1String("listbaox3")) {
            const qint64 book = r.field(QStringLiteral("bookid")).toLongLong();
            const bool done = r.field(QStringLiteral("t")) == QLatin1String("1");
            qint64 mt = r.field(QStringLiteral("mt")).toLongLong();
            if (mt > 100000000000LL)
                mt /= 1000; // a refresh starts from now in milliseconds
            json list = json::array();
            for (const auto &b : bills)
                if (b.value("userid", std::string()) == uid && FakeServer::intOf(b, "bookid", -1) == book
                    && FakeServer::intOf(b, "type", -1) == 5 && isReimbursed(b) == done && FakeServer::intOf(b, "time", 0) < mt)
                    list.push_back(b);
            std::stable_sort(list.begin(), list.end(), [](const json &a, const json &b) {
                return FakeServer::intOf(a, "time", 0) > FakeServer::intOf(b, "time", 0);
            });
            json page = json::array();
            for (size_t i = 0; i < list.size() && i < size_t(kPageSize); ++i)
                page.push_back(list[i]);
            h.data = json::object({{"list", page}, {"hasmore", list.size() > size_t(kPageSize) ? 1 : 0}});
            return h;
        }
        if (act == QLatin1String("baoxiaov3")) {
            const json v = json::parse(r.field(QStringLiteral("v")).toStdString());
            const qint64 did = r.hasField(QStringLiteral("did")) ? r.field(QStringLiteral("did")).toLongLong() : -1;
            const qint64 when = r.hasField(QStringLiteral("bxtime")) ? r.field(QStringLiteral("bxtime")).toLongLong()
                                                                     : kclock::nowMs() / 1000; // none chosen: when it was asked
            json ids = json::array();
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!bills.contains(it.key()))
                    continue;
                json &b = bills[it.key()];
                const json before = b;
                json extra = FakeServer::extraOf(b);
                extra["baoxiaoed"] = 1;
                extra["baoxiaov"] = it.value();
                extra["baoxiaotime"] = when;
                b["extra"] = extra;
                b["targetid"] = did;
                changed(before, b);
                ids.push_back(std::stoll(it.key()));
            }
            h.data = json::object({{"list", ids}, {"hasmore", 0}});
            return h;
        }
        if (act == QLatin1String("unbaoxiao")) {
            const json v = json::parse(r.field(QStringLiteral("v")).toStdString());
            for (const auto &id : v) {
                const std::string key = std::to_string(id.get<qint64>());
                if (!bills.contains(key))
                    continue;
                json &b = bills[key];
                const json before = b;
                json extra = FakeServer::extraOf(b);
                extra["baoxiaoed"] = 0;
                extra.erase("baoxiaov");
                extra.erase("baoxiaotime");
                b["extra"] = extra;
                b["targetid"] = -1;
                changed(before, b);
            }
            h.data = json::object({{"list", v}, {"hasmore", 0}});
            return h;
        }
        // refund2
        const std::string srcKey = r.field(QStringLiteral("did")).toStdString();
        if (!bills.contains(srcKey)) {
            h.ec = 404;
            h.em = QStringLiteral("no such bill");
            return h;
        }
        const json v = json::parse(r.field(QStringLiteral("v")).toStdString());
        const json src = bills[srcKey];
        qint64 refundId = v.contains("billid") ? v["billid"].get<qint64>() : nextRefundId++;
        const bool known = bills.contains(std::to_string(refundId));
        const json before = known ? bills[std::to_string(refundId)] : json();
        json refund = known ? before : json::object();
        refund["id"] = refundId;
        refund["userid"] = src.value("userid", std::string());
        refund["bookid"] = FakeServer::intOf(src, "bookid", -1);
        refund["type"] = 20;
        refund["remark"] = v.contains("remark") ? v["remark"] : json();
        refund["money"] = v["money"];
        refund["status"] = 1;
        refund["cateid"] = FakeServer::intOf(src, "cateid", -1);
        refund["time"] = v["time"];
        refund["assetid"] = v.contains("assetid") ? v["assetid"] : json(-1);
        json rextra = json::object({{"refundsid", std::stoll(srcKey)}});
        if (v.contains("currency"))
            rextra["curr"] = v["currency"];
        refund["extra"] = rextra;
        refund["images"] = v.contains("images") ? v["images"] : json();
        bills[std::to_string(refundId)] = refund;
        if (onBillChanged)
            onBillChanged(known ? &before : nullptr, refund);
        json &source = bills[srcKey]; // the insert may have moved the stored bills
        json extra = FakeServer::extraOf(source);
        json rfds = extra.contains("rfds") && extra["rfds"].is_object() ? extra["rfds"] : json::object();
        rfds[std::to_string(refundId)] = v["money"];
        extra["rfds"] = rfds;
        source["extra"] = extra;
        h.data = json::object({{"list", json::array({source, refund})}, {"hasmore", 0}});
        return h;
    }

private:
    // What the program writes for a bill not reimbursed yet may be null or nothing: not reimbursed.
    static bool isReimbursed(const json &b) { return FakeServer::intOf(FakeServer::extraOf(b), "baoxiaoed", 0) == 1; }
    void changed(const json &before, const json &after)
    {
        if (onBillChanged)
            onBillChanged(&before, after);
    }
    FakeServer &m_server;
};
