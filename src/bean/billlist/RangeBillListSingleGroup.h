/*
 * Declares a grouping that ignores the bills' contents and relies on a flag, which is why it
 * overrides reset.
 */
#pragma once
#include "bean/billlist/AbsRangeBillList.h"
#include "bean/billlist/BillGroupSingle.h"

// Every bill in one group.
class RangeBillListSingleGroup : public AbsRangeBillList {
public:
    using AbsRangeBillList::AbsRangeBillList;
    // True once the current pass has asked about its first bill.
    bool firstGroupBuilt = false;
    void reset() override;

protected:
    bool isSameGroup(const Bill &bill, const Bill *previous) override;
    std::shared_ptr<AbsBillGroup> buildNewGroup(const Bill &bill) override;
};
