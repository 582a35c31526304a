/*
 * Carries a bank between JSON and five optional strings; null gives no bank, and writing puts out
 * all five keys even for absent values.
 */
#include "bean/Bank.h"

using namespace json_utils;

std::optional<Bank> Bank::fromJson(const Json &m)
{
    if (m.is_null())
        return std::nullopt;
    Bank b;
    b.icon = optStr(m, "icon");
    b.name = optStr(m, "name");
    b.c = optStr(m, "c");
    b.name2 = optStr(m, "name2");
    b.name3 = optStr(m, "name3");
    return b;
}

Json Bank::toJson() const
{
    Json m = Json::object();
    m["icon"] = j(icon);
    m["name"] = j(name);
    m["c"] = j(c);
    m["name2"] = j(name2);
    m["name3"] = j(name3);
    return m;
}
