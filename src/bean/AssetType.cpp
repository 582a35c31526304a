/*
 * Maps an account kind to and from JSON under the same five keys; null input gives no object, and
 * writing puts out each key, set or not.
 */
#include "bean/AssetType.h"

using namespace json_utils;

std::optional<AssetType> AssetType::fromJson(const Json &m)
{
    if (m.is_null())
        return std::nullopt;
    AssetType t;
    t.icon = optStr(m, "icon");
    t.name = optStr(m, "name");
    t.type = optInt(m, "type");
    t.stype = optInt(m, "stype");
    t.c = optStr(m, "c");
    return t;
}

Json AssetType::toJson() const
{
    Json m = Json::object();
    m["icon"] = j(icon);
    m["name"] = j(name);
    m["type"] = j(type);
    m["stype"] = j(stype);
    m["c"] = j(c);
    return m;
}
