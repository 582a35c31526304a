#pragma once
// The statistics actions as the statistics screens send them: "stat/full2" (uid, flts, range,
// basecurr and the time-zone header) answered by the test's reply function, and the bill lists
// behind a figure ("bill/listbycate", "bill/listbyparentcate", "bill/listbydayv2",
// "bill/listbymember") answered with the test's bills. attach() puts them in front of the
// server's own handling.
#include "fakeserver/FakeServer.h"

#include <functional>
#include <optional>

class StatHandlers {
public:
    using json = nlohmann::ordered_json;

    explicit StatHandlers(FakeServer &server) : m_server(server) {}

    // The "data" of a "stat/full2" answer for a request (its "flts" already parsed); none: not set.
    std::function<json(const FakeServer::Request &, const json &flts)> statReply;
    // The bills the bill-list actions answer with (all of them; the screens filter by member).
    json bills = json::array();
    // When set, the next answer of "stat/full2" is this error code instead (then it is cleared).
    std::optional<qint64> failNextStat;

    void attach()
    {
        m_server.addHandler([this](const FakeServer::Request &r) { return handle(r); });
    }

    std::optional<FakeServer::Handled> handle(const FakeServer::Request &r)
    {
        const QString key = r.ctrlAct();
        if (key == QLatin1String("stat/full2") && statReply) {
            if (auto f = FakeServer::Handled::takeFailure(failNextStat, QStringLiteral("统计失败")))
                return f;
            json flts = json::object();
            try {
                flts = json::parse(r.field(QStringLiteral("flts")).toStdString());
            } catch (...) {
                return FakeServer::Handled::failure(400, QStringLiteral("flts is not JSON"));
            }
            if (!r.hasField(QStringLiteral("uid")))
                return FakeServer::Handled::failure(400, QStringLiteral("uid missing"));
            return FakeServer::Handled::ok(statReply(r, flts));
        }
        if (key == QLatin1String("bill/listbycate") || key == QLatin1String("bill/listbyparentcate")
            || key == QLatin1String("bill/listbydayv2") || key == QLatin1String("bill/listbymember"))
            return FakeServer::Handled::list(bills);
        return std::nullopt;
    }

private:
    FakeServer &m_server;
};
