/*
 * Splits a card's bills into statement periods by giving each time the year and month of its
 * closing statement and comparing neighbours. The static functions serve the group titles and date
 * ranges, while yearMonthOf applies the same rule with a cached day for the grouping pass. The two
 * must stay in step, or headers would name other periods than the bills under them.
 */
#include "bean/billlist/RangeBillListCredit.h"

#include "utils/date_utils.h"

// With statement day 5 outside its period, 5 March gives April; with the day inside, 5 March stays
// in March and 6 March gives April. 20 December moves on to January of the next year.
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
    // A statement day past the month's end is cut to its length: day 31 inside its period ends
    // April's on the 30th.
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

std::pair<qint64, qint64> RangeBillListCredit::yearMonthOf(qint64 timeSec, qint64 stateDay, bool stateIn) const
{
    // The cached day is the half-open range from m_dayStart to m_dayEnd; the initial 0 and -1 hold
    // no time, so the first call fills it.
    if (timeSec < m_dayStart || timeSec >= m_dayEnd) {
        m_day = date_utils::fromSec(timeSec).date();
        m_dayStart = date_utils::toSec(date_utils::localDateTime(m_day.year(), m_day.month(), m_day.day()));
        const QDate next = m_day.addDays(1);
        // The end is the next local midnight, not 24 hours on, as clock changes make some days
        // shorter or longer.
        m_dayEnd = date_utils::toSec(date_utils::localDateTime(next.year(), next.month(), next.day()));
    }
    qint64 year = m_day.year();
    qint64 month = m_day.month();
    const bool nextMonth = stateIn ? m_day.day() > stateDay : m_day.day() >= stateDay;
    if (nextMonth && ++month == 13) {
        month = 1;
        ++year;
    }
    return {year, month};
}

bool RangeBillListCredit::_isSameRange(qint64 t1, qint64 t2) const
{
    // A bill without a time shares no period, so it stands in a group of its own.
    if (t1 == 0 || t2 == 0)
        return false;
    const qint64 day = groupStateDay();
    const bool in = stateIn().value_or(false);
    // The earlier bill of a pass was looked up last: ask for it first.
    const auto second = yearMonthOf(t2, day, in);
    // Asking for the new bill last leaves its day cached for the next comparison.
    return yearMonthOf(t1, day, in) == second;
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
