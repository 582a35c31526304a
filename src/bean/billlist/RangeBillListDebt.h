#pragma once
#include "bean/billlist/AbsRangeBillList.h"

// The bills of a debt or loan in one group.
class BillGroupDebt : public AbsBillGroup {
public:
    QString getTitle() override { return QStringLiteral("账单列表"); }
};

class RangeBillListDebt : public AbsRangeBillList {
public:
    using AbsRangeBillList::AbsRangeBillList;

protected:
    bool isSameGroup(const Bill &, const Bill *previous) override { return previous != nullptr; }
    std::shared_ptr<AbsBillGroup> buildNewGroup(const Bill &) override { return std::make_shared<BillGroupDebt>(); }
};
