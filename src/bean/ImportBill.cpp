/*
 * Fills the inherited bill fields of an import preview from JSON and adds the category name.
 */
#include "bean/ImportBill.h"

using namespace json_utils;

ImportBill ImportBill::fromJson(const Json &m)
{
    // Null is an error too, as the return type has no way to say "no bill".
    if (!m.is_object())
        throw TypeError(std::string("import bill: expected a map, got ") + m.type_name());
    ImportBill b;
    b.id = optInt(m, "id");
    b.userid = optStr(m, "userid");
    b.type = optInt(m, "type");
    // A remark that is not text is kept as its JSON text, so the number 42 becomes "42".
    if (const Json *r = value(m, "remark"))
        b.remark = r->is_string() ? qs(r->get<std::string>()) : qs(r->dump());
    b.money = optNum(m, "money");
    b.status = optInt(m, "status");
    b.cateid = optInt(m, "cateid");
    b.time = optInt(m, "time");
    b.createtime = optInt(m, "createtime");
    b.updatetime = optInt(m, "updatetime");
    b.descinfo = optStr(m, "descinfo");
    b.fromact = optStr(m, "fromact");
    b.targetact = optStr(m, "targetact");
    b.catename = optStr(m, "catename");
    return b;
}
