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

// A day: "MM.dd" and " 今天", " 昨天", " 前天" or the weekday.
class BillGroupDay : public AbsBillGroup {
public:
    explicit BillGroupDay(qint64 time) : time(time) {}
    static const char *const WEEKDAYS[8];
    const qint64 time;
    QString getTitle() override;
};

// A month: "MM月" in the current year, else "yyyy-MM月"; computed once.
class BillGroupMonth : public AbsBillGroup {
public:
    explicit BillGroupMonth(qint64 time) : time(time) {}
    const qint64 time;
    std::optional<QString> title;
    QString getTitle() override;
};

// The one group of a single-group list.
class BillGroupSingle : public AbsBillGroup {
public:
    QString getTitle() override { return QStringLiteral("笔账单"); }
};
