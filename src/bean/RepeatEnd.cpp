/*
 * Converts the end rule of a repeating bill; a missing count becomes 0, which means no limit on
 * runs.
 */
#include "bean/RepeatEnd.h"

using namespace json_utils;

std::optional<RepeatEnd> RepeatEnd::fromJson(const Json &m)
{
    if (m.is_null())
        return std::nullopt;
    RepeatEnd e;
    e.date = optStr(m, "date");
    e.count = optInt(m, "count").value_or(0);
    return e;
}

Json RepeatEnd::toJson() const
{
    Json m = Json::object();
    m["date"] = j(date);
    m["count"] = count;
    return m;
}
