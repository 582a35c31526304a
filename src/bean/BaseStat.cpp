#include "bean/BaseStat.h"

#include "bean/Book.h"

using namespace json_utils;

double BaseStat::getValue(qint64 billType) const
{
    if (billType == 1)
        return incomeWithBaoxiao();
    if (billType == 0)
        return spendWithFee();
    return spendWithFee() > 0 ? spendWithFee() : incomeWithBaoxiao();
}

double BaseStat::getJieYu() const { return incomeWithBaoxiao() - spendWithFee(); }

void BaseStat::readBase(const Json &m, bool withExtraAmounts)
{
    spend = optNum(m, "spend");
    income = optNum(m, "income");
    count = optInt(m, "count");
    if (withExtraAmounts) {
        baoxiaoincome = optNum(m, "baoxiaoincome");
        transfee = optNum(m, "transfee");
    }
}

std::shared_ptr<CategoryStat> CategoryStat::fromJson(const Json &m)
{
    if (m.is_null())
        return nullptr;
    auto s = std::make_shared<CategoryStat>();
    if (const Json *c = value(m, "category")) {
        if (!c->is_object())
            throw TypeError("\"category\": expected a map");
        s->category = Category::fromJson(*c);
    }
    s->readBase(m, false);
    s->selfvalue = optNum(m, "selfvalue");
    if (const Json *list = value(m, "sublist")) {
        if (!list->is_array())
            throw TypeError("\"sublist\": expected a list");
        std::vector<std::shared_ptr<CategoryStat>> subs;
        for (const Json &item : *list)
            subs.push_back(CategoryStat::fromJson(item));
        s->sublist = std::move(subs);
    }
    return s;
}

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
        BookMember::fromJson(*u);
    }
    optNum(m, "refundincome");
    optNum(m, "coupon");
    return s;
}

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
    auto num = [](const std::optional<double> &v) {
        return v ? QString::fromStdString(Json(*v).dump()) : QStringLiteral("null");
    };
    return QStringLiteral("month=") + optText(monthint) + QStringLiteral(" spend=") + num(spend)
        + QStringLiteral(";income=") + num(income);
}
