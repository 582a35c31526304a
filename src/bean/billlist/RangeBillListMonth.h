/*
 * Declares the grouping by month; it keeps no state between bills, so the base class's reset is
 * enough for a new pass.
 */
#pragma once
#include "bean/billlist/AbsRangeBillList.h"
#include "bean/billlist/BillGroupMonth.h"

// One group per local month.
class RangeBillListMonth : public AbsRangeBillList {
public:
    using AbsRangeBillList::AbsRangeBillList;

protected:
    bool isSameGroup(const Bill &bill, const Bill *previous) override;
    std::shared_ptr<AbsBillGroup> buildNewGroup(const Bill &bill) override;
};
