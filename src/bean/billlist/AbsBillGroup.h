#pragma once
#include "bean/billlist/StatSet.h"

#include <QString>
#include <optional>

// The header row of one group of a grouped bill list, with the group's totals.
class AbsBillGroup {
public:
    virtual ~AbsBillGroup() = default;
    StatSet statSet;

    virtual QString getTitle() = 0;
    // "支:" spending, " 收:" income, " 报销:" reimbursable spending; each only when above 0.
    QString getTotal() const;
    double getTotalIncome() const { return statSet.totalIncome(); }
    double getTotalSpend() const { return statSet.totalSpend(); }
};

// The groups built on this base, for the files that include only this header.
#include "bean/billlist/BillGroupDay.h"
#include "bean/billlist/BillGroupMonth.h"
#include "bean/billlist/BillGroupSingle.h"
