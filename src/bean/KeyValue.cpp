/*
 * Converts key-value rows to and from JSON.
 */
#include "bean/KeyValue.h"

using namespace json_utils;

std::optional<KeyValue> KeyValue::fromJson(const Json &m)
{
    // A map must contain "key" to give a row; "value" may be absent.
    if (!m.is_object() || !m.contains("key"))
        return std::nullopt;
    return KeyValue(optStr(m, "key"), optStr(m, "value"));
}

Json KeyValue::toJson() const
{
    Json m = Json::object();
    m["key"] = j(key);
    m["value"] = j(value);
    return m;
}
