#pragma once
#include "bean/UserBudget.h"
#include "bean/budget/budget_set.h"
#include "database/BaseDao.h"

class Bill;
class Book;
class DateFilter;

// The budgets of each book and period; their usage is computed from the local bills on
// every read and never stored.
class UserBudgetDao : public BaseDao<UserBudget> {
public:
    QString getTableName() const override { return QStringLiteral("user_budget"); }
    QString getPKName() const override { return QStringLiteral("budgetid"); }
    std::optional<UserBudget> parseFromDB(const DbRow &row) const override
    {
        return dao_detail::readRow<UserBudget>(row, "user_budget");
    }

    // The budgets of the book and period with their categories and usage. periodBills: the
    // period's bills when the caller holds them already (they are not read again).
    BudgetSet listByDateFilter(const QString &userId, const Book &book, const DateFilter &filter,
                               const QList<BillPtr> *periodBills = nullptr) const;
    // Replaces the stored budgets of the book and period (for the local book -1: the logged-in
    // user's only) by those of the set, and stores their categories.
    bool saveBudgetList(qint64 bookId, const DateFilter &filter, const BudgetSet &set) const;
    // Sets the used amount and bill count of one category budget in the current book.
    void loadCateBudgetStat(const QString &userId, const Book &book, const DateFilter &filter, UserBudget &budget) const;

    // The set's budgets on copies with their usage counted afresh from the period's bills, for a
    // month held in memory whose bills changed (no table is read).
    static BudgetSet withUsage(const BudgetSet &set, const QList<BillPtr> &bills);

    // The part of a bill that counts against a budget.
    static double budgetAmount(const Bill &bill);

private:
    // Adds the bills' spending to budgets whose usage is still 0.
    static void countUsage(const std::shared_ptr<UserBudget> &full,
                           const QList<std::shared_ptr<UserBudget>> &cateBudgets,
                           const QList<BillPtr> &bills);
};
