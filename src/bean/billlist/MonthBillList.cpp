/*
 * Keeps a month's bills in dayList, which does the grouping and totals, and converts the month
 * from and to JSON. year and month are labels only: bills are not checked against them. Reading
 * throws TypeError when "list" is not an array, while an entry that Bill::fromJson reads as
 * nothing is skipped.
 */
#include "bean/billlist/MonthBillList.h"

using namespace json_utils;

MonthBillList::MonthBillList(qint64 y, qint64 m, const QList<BillPtr> &bills) : year(y), month(m)
{
    refresh(bills, y, m);
}

void MonthBillList::refresh(const QList<BillPtr> &bills, qint64 y, qint64 m)
{
    year = y;
    month = m;
    dayList.refresh(bills);
}

// Adding a bill rebuilds and sorts the whole day list, so for many bills one refresh is cheaper
// than repeated calls.
bool MonthBillList::append(const BillPtr &bill)
{
    if (!bill)
        return false;
    dayList.append({bill});
    return true;
}

bool MonthBillList::update(const BillPtr &bill) { return bill ? dayList.update(bill) : false; }

bool MonthBillList::remove(const BillPtr &bill) { return dayList.remove(bill); }

MonthBillList MonthBillList::fromJson(const Json &m)
{
    QList<BillPtr> bills;
    if (const Json *list = value(m, "list")) {
        if (!list->is_array())
            throw TypeError("\"list\": expected a list");
        bills.reserve(qsizetype(list->size()));
        for (const Json &b : *list)
            if (auto bill = Bill::fromJson(b))
                bills.append(std::make_shared<Bill>(std::move(*bill)));
    }
    MonthBillList month(optInt(m, "year").value_or(-1), optInt(m, "month").value_or(-1), bills);
    month.listGiven = value(m, "list") != nullptr;
    if (const Json *sync = value(m, "sync_result"))
        month.syncResult = SyncDataAll::fromJson(*sync);
    // A null "budgets" also parses to an empty set, so budgets holds a value after reading either
    // way.
    if (hasKey(m, "budgets"))
        month.budgets = BudgetSet::parseFromJsonArray(m.at("budgets"));
    else
        month.budgets = BudgetSet();
    return month;
}

// Budgets and listGiven are not written: a month read back from this has an empty budget set.
Json MonthBillList::toJson() const
{
    Json m = Json::object();
    m["year"] = year;
    m["month"] = month;
    Json list = Json::array();
    for (const BillPtr &b : dayList.billList)
        list.push_back(b->toJson());
    m["list"] = list;
    m["sync_result"] = syncResult ? syncResult->toJson() : Json(nullptr);
    return m;
}
