/*
 * Compares each bill's local month with its predecessor's only, so bills must arrive in time order
 * to give one group per month.
 */
#include "bean/billlist/RangeBillListMonth.h"

#include "utils/date_utils.h"


bool RangeBillListMonth::isSameGroup(const Bill &bill, const Bill *previous)
{
    return previous && date_utils::isSameMonth(bill.time.value_or(0), previous->time.value_or(0));
}

std::shared_ptr<AbsBillGroup> RangeBillListMonth::buildNewGroup(const Bill &bill)
{
    return std::make_shared<BillGroupMonth>(bill.time.value_or(0));
}
