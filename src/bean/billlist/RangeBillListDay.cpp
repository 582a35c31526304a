/*
 * Opens a group whenever the local date differs from the previous bill's, remembering that bill's
 * time and date between calls.
 */
#include "bean/billlist/RangeBillListDay.h"

#include "utils/LocalDayCache.h"
#include "utils/date_utils.h"


bool RangeBillListDay::isSameGroup(const Bill &bill, const Bill *previous)
{
    const qint64 t = bill.time.value_or(0);
    const QDate date = date_utils::localDateOf(t);
    // The remembered date is used only if its time matches the previous bill's; otherwise both
    // times are compared afresh.
    const bool same = previous && previous->time.value_or(0) == previousTime && previousDate.isValid()
        ? date == previousDate
        : previous && date_utils::isSameDay(t, previous->time.value_or(0));
    previousTime = t;
    previousDate = date;
    return same;
}

std::shared_ptr<AbsBillGroup> RangeBillListDay::buildNewGroup(const Bill &bill)
{
    return std::make_shared<BillGroupDay>(bill.time.value_or(0));
}
