#pragma once
#include "bean/billlist/AbsRangeBillList.h"
#include "bean/billlist/BillGroupCredit.h"

#include <QDate>
#include <utility>

// A credit card's bills grouped by statement period, read from the card's statement day.
class RangeBillListCredit : public AbsRangeBillList {
public:
    using AbsRangeBillList::AbsRangeBillList;

    // The month (1-12) of the statement that closes the period holding the time; -1 for time 0.
    // A day after the statement day (on or after it when the day does not belong to its period)
    // goes to the next month; a statement day beyond the month's length keeps the whole month.
    static qint64 getStartCreditMonth(qint64 timeSec, qint64 stateDay, std::optional<bool> stateIn);
    // The same with its year, so that periods a year apart stay apart; (-1, -1) for time 0.
    static std::pair<qint64, qint64> getStartCreditYearMonth(qint64 timeSec, qint64 stateDay,
                                                             std::optional<bool> stateIn);
    // The last day of the period whose statement closes in the given month.
    static QDate periodEnd(qint64 year, qint64 month, qint64 stateDay, bool stateIn);

    bool _isSameRange(qint64 t1, qint64 t2) const;

protected:
    bool isSameGroup(const Bill &bill, const Bill *previous) override;
    std::shared_ptr<AbsBillGroup> buildNewGroup(const Bill &bill) override;

private:
    // The statement month of a time, reusing the last local day looked up: bills come sorted,
    // so a long list converts each calendar day once instead of every bill.
    std::pair<qint64, qint64> yearMonthOf(qint64 timeSec, qint64 stateDay, bool stateIn) const;
    mutable qint64 m_dayStart = 0, m_dayEnd = -1;
    mutable QDate m_day;
    // Grouping and group titles read an unset day as 1; groups keep the stored value.
    qint64 groupStateDay() const;
    std::optional<bool> stateIn() const;
};
