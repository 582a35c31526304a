/*
 * Puts all bills under one header by answering false once per pass; reset must clear the flag, or
 * it would describe the previous pass.
 */
#include "bean/billlist/RangeBillListSingleGroup.h"


void RangeBillListSingleGroup::reset()
{
    AbsRangeBillList::reset();
    firstGroupBuilt = false;
}

bool RangeBillListSingleGroup::isSameGroup(const Bill &, const Bill *)
{
    if (!firstGroupBuilt) {
        firstGroupBuilt = true;
        return false;
    }
    return true;
}

std::shared_ptr<AbsBillGroup> RangeBillListSingleGroup::buildNewGroup(const Bill &)
{
    return std::make_shared<BillGroupSingle>();
}
