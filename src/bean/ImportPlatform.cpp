/*
 * Reads a platform's name, icon and id from a JSON map.
 */
#include "bean/ImportPlatform.h"

using namespace json_utils;

ImportPlatform ImportPlatform::fromJson(const Json &m)
{
    ImportPlatform p;
    p.name = optStr(m, "name");
    p.icon = optStr(m, "icon");
    p.id = optInt(m, "id");
    return p;
}
