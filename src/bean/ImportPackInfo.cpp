/*
 * Reads an import's source name from JSON; null gives no value.
 */
#include "bean/ImportPackInfo.h"

using namespace json_utils;

std::optional<ImportPackInfo> ImportPackInfo::fromJson(const Json &m)
{
    if (m.is_null())
        return std::nullopt;
    ImportPackInfo i;
    i.name = optStr(m, "name");
    return i;
}
