#pragma once
#include "bean/billlist/AbsRangeBillList.h"
#include "bean/billlist/BillGroupDay.h"

// One group per local day.
class RangeBillListDay : public AbsRangeBillList {
public:
    using AbsRangeBillList::AbsRangeBillList;

protected:
    bool isSameGroup(const Bill &bill, const Bill *previous) override;
    std::shared_ptr<AbsBillGroup> buildNewGroup(const Bill &bill) override;

private:
    // The local date of the previous bill, kept so that each bill's date is computed once.
    qint64 previousTime = 0;
    QDate previousDate;
};
