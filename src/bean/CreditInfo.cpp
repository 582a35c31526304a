/*
 * Converts card details between JSON and fields, filling in defaults for numbers that are absent.
 */
#include "bean/CreditInfo.h"

using namespace json_utils;

std::optional<CreditInfo> CreditInfo::fromJson(const Json &m)
{
    if (m.is_null())
        return std::nullopt;
    CreditInfo c;
    // The fallbacks equal the member defaults, so an empty map gives the same record as a fresh
    // one.
    c.statedate = optInt(m, "statedate").value_or(-1);
    c.paydate = optInt(m, "paydate").value_or(-1);
    c.limit = optNum(m, "limit").value_or(-1.0);
    c.statein = optInt(m, "statein").value_or(0);
    return c;
}

Json CreditInfo::toJson() const
{
    Json m = Json::object();
    m["statedate"] = j(statedate);
    m["paydate"] = j(paydate);
    m["limit"] = j(limit);
    m["statein"] = j(statein);
    return m;
}
