/*
 * Converts a book type to and from JSON; a map without the "type" key gives no entry, while name
 * and description may be absent.
 */
#include "bean/BookType.h"

using namespace json_utils;

std::optional<BookType> BookType::fromJson(const Json &m)
{
    if (!m.is_object() || !m.contains("type"))
        return std::nullopt;
    BookType t;
    t.type = optInt(m, "type");
    t.name = optStr(m, "name");
    t.desc = optStr(m, "desc");
    return t;
}

Json BookType::toJson() const
{
    Json m = Json::object();
    m["type"] = j(type);
    m["name"] = j(name);
    m["desc"] = j(desc);
    return m;
}
