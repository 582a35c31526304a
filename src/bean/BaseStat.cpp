/*
 * Loads the totals of a statistics block and derives the net result and a per-type value.
 */
#include "bean/BaseStat.h"

using namespace json_utils;

double BaseStat::getValue(qint64 billType) const
{
    if (billType == 1)
        return incomeWithBaoxiao();
    if (billType == 0)
        return spendWithFee();
    // Income stands in when spending is not above 0: spending 0 and income 80 give 80.
    return spendWithFee() > 0 ? spendWithFee() : incomeWithBaoxiao();
}

double BaseStat::getJieYu() const { return incomeWithBaoxiao() - spendWithFee(); }

void BaseStat::readBase(const Json &m, bool withExtraAmounts)
{
    spend = optNum(m, "spend");
    income = optNum(m, "income");
    count = optInt(m, "count");
    // Otherwise both fields keep their earlier values, 0.0 in a new object.
    if (withExtraAmounts) {
        baoxiaoincome = optNum(m, "baoxiaoincome");
        transfee = optNum(m, "transfee");
    }
}

