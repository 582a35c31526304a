#pragma once
#include "bean/billlist/AbsBillGroup.h"

// The one group of a single-group list.
class BillGroupSingle : public AbsBillGroup {
public:
    QString getTitle() override { return QStringLiteral("笔账单"); }
};
