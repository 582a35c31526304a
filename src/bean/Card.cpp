/*
 * Converts a card notebook entry to and from JSON, field by field, with only a JSON null giving no
 * card.
 */
#include "bean/Card.h"

using namespace json_utils;

std::optional<Card> Card::fromJson(const Json &m)
{
    if (m.is_null())
        return std::nullopt;
    Card c;
    // The id is read with optIntOrText, unlike type, createtime and sort, which go through optInt.
    c.id = optIntOrText(m, "id");
    c.userid = optStr(m, "userid");
    c.cardno = optStr(m, "cardno");
    c.bank = optStr(m, "bank");
    c.owner = optStr(m, "owner");
    c.remark = optStr(m, "remark");
    c.type = optInt(m, "type");
    c.createtime = optInt(m, "createtime");
    c.sort = optInt(m, "sort");
    return c;
}

Json Card::toJson() const
{
    Json m = Json::object();
    m["id"] = j(id);
    m["userid"] = j(userid);
    m["type"] = j(type);
    m["cardno"] = j(cardno);
    m["bank"] = j(bank);
    m["owner"] = j(owner);
    m["remark"] = j(remark);
    m["createtime"] = j(createtime);
    m["sort"] = j(sort);
    return m;
}
