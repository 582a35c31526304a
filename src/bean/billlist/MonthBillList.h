#pragma once
#include "bean/SyncData.h"
#include "bean/billlist/AbsRangeBillList.h"
#include "bean/billlist/RangeBillListDay.h"
#include "bean/budget/budget_set.h"

// A month of bills grouped by day, with the sync result and the budgets the server sent.
class MonthBillList {
public:
    MonthBillList(qint64 year = -1, qint64 month = -1, const QList<BillPtr> &bills = {});

    qint64 year;
    qint64 month;
    std::optional<SyncDataAll> syncResult;
    std::optional<BudgetSet> budgets;
    RangeBillListDay dayList;
    // False when read from a reply without "list": such a month does not stand for the whole
    // month and replaces nothing.
    bool listGiven = true;

    void refresh(const QList<BillPtr> &bills, qint64 year, qint64 month);
    bool append(const BillPtr &bill);
    bool update(const BillPtr &bill);
    bool remove(const BillPtr &bill);
    const BillListItem &item(qsizetype index) const { return dayList.itemList.at(index); }
    qsizetype size() const { return dayList.itemList.size(); }
    bool isEmpty() const { return dayList.itemList.isEmpty(); }
    double totalIncome() const { return dayList.statSet.totalIncome(); }
    double totalSpend() const { return dayList.statSet.totalSpend(); }
    double getYuE() const { return dayList.statSet.jieYu(); }
    bool hasBudget() const { return budgets && !budgets->isUnSet(); }

    static MonthBillList fromJson(const Json &m);
    Json toJson() const;
};
