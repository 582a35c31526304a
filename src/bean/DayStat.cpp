/*
 * Reads one day's statistics, its date fields first and then the shared amounts through readBase.
 */
#include "bean/DayStat.h"

using namespace json_utils;

std::shared_ptr<DayStat> DayStat::fromJson(const Json &m)
{
    if (m.is_null())
        return nullptr;
    auto s = std::make_shared<DayStat>();
    s->date = optStr(m, "date");
    s->datetime = optInt(m, "datetime");
    s->readBase(m, true);
    optNum(m, "refundincome");
    optNum(m, "coupon");
    return s;
}
