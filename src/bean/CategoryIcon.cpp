/*
 * Turns icon entries into records and back, accepting the group's name under either of two keys.
 */
#include "bean/CategoryIcon.h"

using namespace json_utils;

std::optional<CategoryIcon> CategoryIcon::fromJson(const Json &m)
{
    if (m.is_null())
        return std::nullopt;
    CategoryIcon c;
    // "group" wins when both keys are given; toJson writes "groupname" in either case.
    if (value(m, "group"))
        c.groupname = optStr(m, "group");
    else
        c.groupname = optStr(m, "groupname");
    c.name = optStr(m, "name");
    c.icon = optStr(m, "icon");
    return c;
}

Json CategoryIcon::toJson() const
{
    Json m = Json::object();
    m["icon"] = j(icon);
    if (groupname)
        m["groupname"] = j(groupname);
    if (name)
        m["name"] = j(name);
    return m;
}
