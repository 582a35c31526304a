#include "bean/billlist/RangeBillListCredit.h"

#include "utils/date_utils.h"

std::pair<qint64, qint64> RangeBillListCredit::getStartCreditYearMonth(qint64 timeSec, qint64 stateDay,
                                                                       std::optional<bool> stateIn)
{
    if (timeSec == 0)
        return {-1, -1};
    const QDate d = date_utils::fromSec(timeSec).date();
    qint64 year = d.year();
    qint64 month = d.month();
    const bool next = stateIn.value_or(false) ? d.day() > stateDay : d.day() >= stateDay;
    if (next && ++month == 13) {
        month = 1;
        ++year;
    }
    return {year, month};
}

qint64 RangeBillListCredit::getStartCreditMonth(qint64 timeSec, qint64 stateDay, std::optional<bool> stateIn)
{
    return getStartCreditYearMonth(timeSec, stateDay, stateIn).second;
}

QDate RangeBillListCredit::periodEnd(qint64 year, qint64 month, qint64 stateDay, bool stateIn)
{
    const int length = date_utils::getLastDateOfMonth(year, month);
    const qint64 last = stateIn ? stateDay : stateDay - 1;
    if (last < 1)  // day 1 not belonging: the period ends with the month before
        return QDate(int(year), int(month), 1).addDays(-1);
    return QDate(int(year), int(month), int(qMin<qint64>(last, length)));
}

qint64 RangeBillListCredit::groupStateDay() const
{
    const qint64 day = asset && asset->creditInfo ? asset->creditInfo->statedate.value_or(-1) : 1;
    return day < 1 ? 1 : day;
}

std::optional<bool> RangeBillListCredit::stateIn() const
{
    if (!asset || !asset->creditInfo)
        return std::nullopt;
    return asset->creditInfo->statein.value_or(0) == 1;
}

bool RangeBillListCredit::_isSameRange(qint64 t1, qint64 t2) const
{
    if (t1 == 0 || t2 == 0)
        return false;
    const qint64 day = groupStateDay();
    const bool in = stateIn().value_or(false);
    return getStartCreditYearMonth(t1, day, in) == getStartCreditYearMonth(t2, day, in);
}

bool RangeBillListCredit::isSameGroup(const Bill &bill, const Bill *previous)
{
    return _isSameRange(bill.time.value_or(0), previous ? previous->time.value_or(0) : 0);
}

std::shared_ptr<AbsBillGroup> RangeBillListCredit::buildNewGroup(const Bill &bill)
{
    const qint64 day = asset && asset->creditInfo ? asset->creditInfo->statedate.value_or(-1) : 1;
    return std::make_shared<BillGroupCredit>(bill.time.value_or(0), day, stateIn());
}
