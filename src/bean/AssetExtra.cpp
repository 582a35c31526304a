/*
 * Reads and writes an account's extra record; the initmoney key is written even when absent, the
 * bank key only when set.
 */
#include "bean/AssetExtra.h"

using namespace json_utils;

std::optional<AssetExtra> AssetExtra::fromJson(const Json &m)
{
    if (m.is_null())
        return std::nullopt;
    AssetExtra e;
    e.initmoney = optNum(m, "initmoney");
    e.bank = optStr(m, "bank");
    return e;
}

Json AssetExtra::toJson() const
{
    Json m = Json::object();
    m["initmoney"] = j(initmoney);
    if (bank)
        m["bank"] = j(bank);
    return m;
}
