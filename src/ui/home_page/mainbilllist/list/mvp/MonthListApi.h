#pragma once
#include "bean/Bill.h"
#include "bean/billlist/MonthBillList.h"
#include "core/network/APIResult.h"

#include <QCoroTask>
#include <functional>

// The server's month list ("bill" "list"): one request that also carries the unsynchronised
// bills and answers with the month's bills, the sync result and the budgets.
struct MonthListRequest {
    QString uid;
    qint64 bookId = -1;
    int year = 0;
    int month = 0;
    std::optional<QString> range;
    QList<Bill> changed;
    QList<Bill> deleted;
    bool withBudget = false;
};

namespace month_list_api {
using Fetcher = std::function<QCoro::Task<APIResult<MonthBillList>>(MonthListRequest)>;
// The reply's data as a month list; its budgets are none when the reply carries no "budgets".
MonthBillList readReply(const Json &data);
// The request (BillAPI::list), with the budgets rule of readReply.
QCoro::Task<APIResult<MonthBillList>> request(MonthListRequest req);
// Tests and benchmarks replace the transport; an empty function restores it.
void setFetcherForTest(Fetcher f);
QCoro::Task<APIResult<MonthBillList>> fetch(MonthListRequest req);
} // namespace month_list_api
