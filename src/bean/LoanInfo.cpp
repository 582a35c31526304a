/*
 * Copies loan details between JSON and fields under the same key names in both directions; null
 * gives no record.
 */
#include "bean/LoanInfo.h"

using namespace json_utils;

std::optional<LoanInfo> LoanInfo::fromJson(const Json &m)
{
    if (m.is_null())
        return std::nullopt;
    LoanInfo l;
    // No fallbacks are put in: a field absent from the map stays unset, so it differs from zero.
    l.accountId = optInt(m, "accountId");
    l.startdate = optStr(m, "startdate");
    l.enddate = optStr(m, "enddate");
    l.remark = optStr(m, "remark");
    l.money = optNum(m, "money");
    l.totalpay = optNum(m, "totalpay");
    return l;
}

Json LoanInfo::toJson() const
{
    Json m = Json::object();
    m["accountId"] = j(accountId);
    m["startdate"] = j(startdate);
    m["enddate"] = j(enddate);
    m["remark"] = j(remark);
    m["money"] = j(money);
    m["totalpay"] = j(totalpay);
    return m;
}
