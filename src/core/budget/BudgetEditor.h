#pragma once
#include "bean/budget/budget_set.h"
#include "bean/filter/DateFilter.h"

// The budgets of one period as the budget page edits them: every change stays here until a save
// succeeds. Input errors toast and change nothing.
class BudgetEditor {
public:
    BudgetEditor(int year, int month);

    DateFilter filter;
    BudgetSet set;
    QList<qint64> deletedIds;
    bool editing = false;
    bool overTipShown = false;

    // "5月预算", "2024年预算", else "预算管理".
    static QString title(const DateFilter &filter);

    // The whole-book limit: refused (toast) below the sum of the category limits.
    bool setFullLimit(double value);

    // What a category amount leads to.
    enum class CategoryStep { RefusedNew, DeletedExisting, TipThenAdd, Add };
    // budget: the row's budget, or none for a new category. TipThenAdd marks the tip as shown.
    CategoryStep checkCategoryLimit(const std::shared_ptr<UserBudget> &budget, double old, double value);
    // Adds or changes the category's budget (value above 0) with its usage from the local bills.
    // edited: the row's budget when an existing one is changed.
    bool finalAddCategory(const Category &category, double value,
                          const std::shared_ptr<UserBudget> &edited = nullptr);
    // Removes a category budget or clears the whole-book one; a stored budget's id goes with the
    // next save.
    void deleteBudget(const std::shared_ptr<UserBudget> &budget);

    // A load brought a set: it is shown, unless there are unsaved edits (false): they stay, and
    // their budgets without an id take the id of the loaded one they stand for.
    bool takeLoaded(const BudgetSet &loaded);
    // A save succeeded: its set is shown and the deletions have been sent.
    void takeSaved(const BudgetSet &saved);
    // Another period: its budgets are still to be loaded; edits are dropped.
    void changePeriod(int year, int month);

    // Rows of the list: whole-book card, category header, category rows, tips.
    int rowCount() const { return set.fullBudget ? int(set.cateBudgets.size()) + 3 : 3; }
    // The whole-book card's used amount: all counted spending when the whole-book limit is above
    // the category sum, else only the spending of budgeted categories.
    static double usedOfFull(const BudgetSet &set);
};
