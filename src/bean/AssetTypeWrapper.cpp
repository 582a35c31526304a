/*
 * Reads and writes a named account kind; the kind is read through nested and turned into text on
 * writing.
 */
#include "bean/AssetTypeWrapper.h"

using namespace json_utils;

std::optional<AssetTypeWrapper> AssetTypeWrapper::fromJson(const Json &m)
{
    if (m.is_null())
        return std::nullopt;
    AssetTypeWrapper w;
    w.name = optStr(m, "name");
    w.type = nested<AssetType>(m, "type");
    return w;
}

Json AssetTypeWrapper::toJson() const
{
    Json m = Json::object();
    m["name"] = j(name);
    m["type"] = convert_to_json(type, true);
    return m;
}
