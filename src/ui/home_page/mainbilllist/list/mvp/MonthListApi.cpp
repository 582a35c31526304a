#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"

#include "core/network/CommonRequest.h"
#include "core/network/parser/ServerCheck.h"
#include "utils/DeviceUtils.h"

namespace month_list_api {
namespace {
month_list_api::Fetcher g_fetcher;

class MonthBillListParser : public AbsParser<MonthBillList> {
public:
    std::optional<MonthBillList> parseFromJson(const nlohmann::ordered_json &data) const override
    {
        if (data.is_null()) {
            MonthBillList none;
            none.listGiven = false;
            return none;
        }
        return month_list_api::readReply(data);
    }
};
} // namespace

MonthBillList readReply(const Json &data)
{
    MonthBillList list = MonthBillList::fromJson(data);
    // Nothing of a month with a bad record is stored: the reply fails as a whole.
    server_check::requireMonthList(list, data);
    // No "budgets" in the reply means nothing to store; an empty list means the month has none.
    if (!data.is_object() || !data.contains("budgets"))
        list.budgets = std::nullopt;
    return list;
}

QCoro::Task<APIResult<MonthBillList>> request(MonthListRequest req)
{
    CommonRequest r;
    r.path(QStringLiteral("bill"), QStringLiteral("list"));
    r.userId(req.uid);
    r.bookId(req.bookId);
    r.param(QStringLiteral("year"), qint64(req.year));
    r.param(QStringLiteral("month"), qint64(req.month));
    if (!req.changed.isEmpty()) {
        Json list = Json::array();
        for (const Bill &b : req.changed)
            list.push_back(b.toJson());
        r.param(QStringLiteral("changelist"), QString::fromStdString(list.dump()));
    }
    if (!req.deleted.isEmpty()) {
        QList<qint64> ids;
        for (const Bill &b : req.deleted)
            ids << b.id.value_or(0);
        r.param(QStringLiteral("dellist"), ids);
    }
    r.header(CommonRequest::HEADER_TIME_ZONE_OFFSET, DeviceUtils::getTimeZoneOffsetInSec(req.year, req.month));
    if (req.withBudget)
        r.param(QStringLiteral("withbudget"), true);
    if (req.range && !req.range->isEmpty())
        r.param(QStringLiteral("range"), *req.range);
    co_return co_await r.post(MonthBillListParser());
}

void setFetcherForTest(Fetcher f) { g_fetcher = std::move(f); }

QCoro::Task<APIResult<MonthBillList>> fetch(MonthListRequest req)
{
    if (g_fetcher)
        co_return co_await g_fetcher(std::move(req));
    co_return co_await request(std::move(req));
}
} // namespace month_list_api
