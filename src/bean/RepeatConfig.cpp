/*
 * Converts a repeat rule between JSON and its object, leaving the type text unchecked.
 */
#include "bean/RepeatConfig.h"

using namespace json_utils;

RepeatConfig RepeatConfig::fromJson(const Json &m)
{
    if (!m.is_object())
        throw TypeError(std::string("repeat rule: expected a map, got ") + m.type_name());
    RepeatConfig c;
    c.type = optStr(m, "type");
    // The list is kept as raw JSON, so its entries are not checked here and toJson writes them
    // back unchanged.
    if (const Json *v = json_utils::value(m, "value")) {
        if (!v->is_array())
            throw TypeError("\"value\": expected a list");
        c.value = *v;
    }
    return c;
}

Json RepeatConfig::toJson() const
{
    Json m = Json::object();
    m["type"] = j(type);
    m["value"] = value ? *value : Json(nullptr);
    return m;
}
