/*
 * Reads one month's figures from a map and renders them as a short text. The shared figures come
 * from BaseStat's readBase.
 */
#include "bean/MonthStat.h"

using namespace json_utils;

std::shared_ptr<MonthStat> MonthStat::fromJson(const Json &m)
{
    if (m.is_null())
        return nullptr;
    auto s = std::make_shared<MonthStat>();
    s->title = optStr(m, "title");
    s->monthint = optInt(m, "monthint");
    s->isaverage = optBool(m, "isaverage").value_or(false);
    s->readBase(m, true);
    optNum(m, "refundincome");
    optNum(m, "coupon");
    return s;
}

QString MonthStat::toString() const
{
    // An absent figure prints as "null", so it stays distinct from a real 0.
    auto num = [](const std::optional<double> &v) {
        return v ? QString::fromStdString(Json(*v).dump()) : QStringLiteral("null");
    };
    return QStringLiteral("month=") + optText(monthint) + QStringLiteral(" spend=") + num(spend)
        + QStringLiteral(";income=") + num(income);
}
