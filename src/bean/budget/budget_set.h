#pragma once
#include "bean/Bill.h"
#include "bean/UserBudget.h"

// The budgets of one book and period: the full budget never falls below the sum of the
// category budgets. Budgets are shared objects; the set changes them in place.
class BudgetSet {
public:
    std::shared_ptr<UserBudget> fullBudget;
    QList<std::shared_ptr<UserBudget>> cateBudgets;
    std::optional<QList<BillPtr>> billList;

    // A budget id named twice counts once, by its last copy; then the first full budget and the
    // first budget per category win; other flags are dropped.
    static BudgetSet parseFromJsonArray(const Json &array);
    void setData(std::shared_ptr<UserBudget> full, const QList<std::shared_ptr<UserBudget>> &cates);
    bool isUnSet() const { return !fullBudget && cateBudgets.isEmpty(); }
    bool hasCategory() const { return !cateBudgets.isEmpty(); }
    bool addBudget(const std::shared_ptr<UserBudget> &budget);
    bool removeCategoryBudget(const std::shared_ptr<UserBudget> &budget);
    void removeFullBudget() { fullBudget.reset(); }
    double getTotalCategoryBudget() const;
    void setBillList(const QList<BillPtr> &bills) { billList = bills; }
};
