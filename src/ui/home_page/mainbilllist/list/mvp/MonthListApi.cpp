#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"

#include "core/async/AwaitFuture.h"
#include "core/network/api/BillAPI.h"
#include "core/network/parser/ServerCheck.h"

namespace month_list_api {
namespace {
month_list_api::Fetcher g_fetcher;

// A reply without "budgets", or with null there, says nothing of them: the stored ones stay. Only
// a list that is there (empty: the month has none) replaces them.
bool budgetsSent(const Json &data)
{
    return data.is_object() && data.contains("budgets") && !data["budgets"].is_null();
}
} // namespace

MonthBillList readReply(const Json &data)
{
    MonthBillList list = MonthBillList::fromJson(data);
    // Nothing of a month with a bad record is stored: the reply fails as a whole.
    server_check::checkMonthList(list, data);
    if (!budgetsSent(data))
        list.budgets = std::nullopt;
    return list;
}

QCoro::Task<APIResult<MonthBillList>> request(MonthListRequest req)
{
    QString changeList;
    if (!req.changed.isEmpty()) {
        // A thousand bills waiting for sync take milliseconds to write out: written on a worker.
        // Made outside the awaited expression: g++ 12 destroys a lambda's captures there twice.
        QFuture<QString> written =
            runOnPool([changed = req.changed] { return BillAPI::changeListText(changed); });
        changeList = co_await awaitFuture(written);
    }
    APIResult<MonthBillList> result =
        co_await BillAPI().listWritten(req.uid, req.bookId, qint64(req.year), qint64(req.month), req.range,
                                       changeList, req.deleted, req.withBudget);
    if (result.isSuccess() && result.data && !(result.json && budgetsSent(*result.json)))
        result.data->budgets = std::nullopt;
    co_return result;
}

void setFetcherForTest(Fetcher f) { g_fetcher = std::move(f); }

QCoro::Task<APIResult<MonthBillList>> fetch(MonthListRequest req)
{
    if (g_fetcher)
        co_return co_await g_fetcher(std::move(req));
    co_return co_await request(std::move(req));
}
} // namespace month_list_api
