/*
 * Assembles an import preview from JSON: the bills, the counts, the names it would add and the
 * source file's details. Lists and nested maps are checked for their kind before being read, and a
 * TypeError from any of them ends the whole read.
 */
#include "bean/ImportPack.h"

using namespace json_utils;

namespace {
// An absent list gives an empty one. Nulls are dropped and other kinds become JSON text: ["a",
// null, 5] gives "a" and "5".
QList<QString> nameList(const Json &m, const char *key)
{
    QList<QString> names;
    const Json *list = value(m, key);
    if (!list)
        return names;
    if (!list->is_array())
        throw TypeError(std::string("\"") + key + "\": expected a list");
    for (const Json &e : *list) {
        if (e.is_null())
            continue;
        names.append(e.is_string() ? qs(e.get<std::string>()) : qs(e.dump()));
    }
    return names;
}
} // namespace

ImportPack ImportPack::fromJson(const Json &m)
{
    if (!m.is_object())
        throw TypeError(std::string("import pack: expected a map, got ") + m.type_name());
    ImportPack p;
    if (const Json *bills = value(m, "billlist")) {
        if (!bills->is_array())
            throw TypeError("\"billlist\": expected a list");
        for (const Json &b : *bills)
            p.billList.append(ImportBill::fromJson(b));
    }
    p.id = optIntOrText(m, "id");
    p.name = optStr(m, "name");
    p.time = optInt(m, "time");
    p.count = optInt(m, "count");
    p.spendCount = optInt(m, "spend_count");
    p.incomeCount = optInt(m, "income_count");
    p.transferCount = optInt(m, "transfer_count");
    optInt(m, "baoxiao_count");
    p.newAccounts = nameList(m, "new_accounts");
    p.newSpendCates = nameList(m, "new_spend_cates");
    p.newIncomeCates = nameList(m, "new_income_cates");
    if (const Json *info = value(m, "info")) {
        if (!info->is_object())
            throw TypeError("\"info\": expected a map");
        p.info = ImportPackInfo::fromJson(*info);
    }
    return p;
}
