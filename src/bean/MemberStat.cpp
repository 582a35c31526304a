/*
 * Reads one member's statistics: identity first, then the shared amounts through readBase.
 */
#include "bean/MemberStat.h"

#include "bean/BookMember.h"

using namespace json_utils;

std::shared_ptr<MemberStat> MemberStat::fromJson(const Json &m)
{
    if (m.is_null())
        return nullptr;
    auto s = std::make_shared<MemberStat>();
    s->userid = optStr(m, "userid");
    s->name = optStr(m, "name");
    s->readBase(m, true);
    // Checked, not kept.
    if (const Json *u = value(m, "user")) {
        if (!u->is_object())
            throw TypeError("\"user\": expected a map");
        // The result is dropped, but an exception from it would still end the read.
        BookMember::fromJson(*u);
    }
    optNum(m, "refundincome");
    optNum(m, "coupon");
    return s;
}
