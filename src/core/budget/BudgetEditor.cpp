/*
 * Holds the edits to one period's budgets, a full limit and per-category limits, until they are
 * saved. Loaded data enters through takeLoaded, the limit and delete methods change the set in
 * memory, and takeSaved or changePeriod ends the round of edits. The editing flag ties these
 * together: while it is true, a loaded answer does not replace the set. Ids of removed budgets
 * gather in deletedIds alongside it. A category amount goes through checkCategoryLimit first, and
 * finalAddCategory then puts it into the set.
 */
#include "core/budget/BudgetEditor.h"

#include "utils/SessionHooks.h"
#include "core/functions.h"
#include "core/budget/BudgetManagePresenter.h"
#include "database/UserBudgetDao.h"
#include "texts/S.h"
#include "utils/Decimal.h"
#include "utils/logger.h"

BudgetEditor::BudgetEditor(int year, int month)
{
    filter.setMonthFilter(year, month, false);
}

// A month below 1 with a positive year means a whole-year budget; without a positive year the
// general title is used.
QString BudgetEditor::title(const DateFilter &f)
{
    if (f.year > 0 && f.month > 0)
        return QString::number(f.month) + S::budget_month();
    if (f.year > 0 && f.month < 1)
        return QString::number(f.year) + S::budget_year();
    return S::budget_manage_title();
}

// The full budget's own usage counts only while its limit is strictly above the category sum. With
// categories adding up to 800, a limit of 800 gives totalCateUsed and 800.01 gives used.
double BudgetEditor::usedOfFull(const BudgetSet &s)
{
    if (!s.fullBudget)
        return 0;
    const double total = s.fullBudget->money.value_or(0);
    return Decimal::round2(total) > s.getTotalCategoryBudget() ? s.fullBudget->used
                                                               : s.fullBudget->totalCateUsed;
}

bool BudgetEditor::setFullLimit(double value)
{
    // Equality passes: with categories at 800, 799.99 is refused and 800 is accepted.
    if (Decimal::round2(value) < set.getTotalCategoryBudget()) {
        functions::toast(S::budget_error_full_must_over_category());
        return false;
    }
    auto full = UserBudget::newFullBudget(session_hooks::userIdOrEmpty(), session_hooks::currentBookId().value_or(-1),
                                          UserBudget::getTypeByFilter(filter),
                                          UserBudget::buildTypeInfo(filter.year, filter.month), value);
    // The stored budget keeps its id, so the server changes it instead of adding one.
    if (set.fullBudget) {
        full->budgetId = set.fullBudget->budgetId;
        full->createtimeInSec = set.fullBudget->createtimeInSec;
    }
    // A refused add returns before editing is set, so a later load can still replace the set.
    if (!set.addBudget(full))
        return false;
    editing = true;
    return true;
}

BudgetEditor::CategoryStep BudgetEditor::checkCategoryLimit(const std::shared_ptr<UserBudget> &budget, double old,
                                                            double value)
{
    // Zero or less acts as a delete for an existing budget, which is removed right here, before
    // the caller sees the result.
    if (value <= 0) {
        if (!budget) {
            functions::toast(S::budget_error_limit_must_0());
            return CategoryStep::RefusedNew;
        }
        deleteBudget(budget);
        return CategoryStep::DeletedExisting;
    }
    // The old amount is taken out first so that an edit isn't counted twice: a sum of 800 with one
    // limit going from 200 to 350 gives 950. Without a full budget the limit compared is 0, so any
    // positive sum is over it.
    const double newSum = Decimal::add(set.getTotalCategoryBudget(), Decimal::sub(value, old));
    const double full = set.fullBudget ? Decimal::round2(set.fullBudget->money.value_or(0)) : 0;
    // The tip only delays the add: once overTipShown is set, the next over-limit amount gets Add.
    if (newSum > full && !overTipShown) {
        overTipShown = true;
        return CategoryStep::TipThenAdd;
    }
    return CategoryStep::Add;
}

bool BudgetEditor::finalAddCategory(const Category &category, double value,
                                    const std::shared_ptr<UserBudget> &edited)
{
    if (value <= 0)
        return false;
    auto budget = UserBudget::newCategoryBudget(session_hooks::userIdOrEmpty(),
                                                session_hooks::currentBookId().value_or(-1),
                                                UserBudget::getTypeByFilter(filter),
                                                UserBudget::buildTypeInfo(filter.year, filter.month), value, category,
                                                0, 0);
    // An edited budget is found by its own category id: its category may be missing here, and
    // the row's stand-in for it has none (the change would become a second, category-less budget).
    if (edited) {
        budget->cateid = edited->cateid;
        budget->category = edited->category;
    }
    // Runs after the category has been settled, because the budget handed over carries it. A
    // failed read is only logged, and the limit is still added.
    try {
        UserBudgetDao().loadCateBudgetStat(session_hooks::userIdOrEmpty(), BudgetManagePresenterImpl::currentBook(),
                                          filter, *budget);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("budget usage not read: ") + QString::fromUtf8(e.what()));
    }
    if (!set.addBudget(budget))
        return false;
    editing = true;
    return true;
}

void BudgetEditor::deleteBudget(const std::shared_ptr<UserBudget> &budget)
{
    if (!budget)
        return;
    // Flag 2 marks a category budget and flag 1 the full one.
    if (budget->flag == 2) {
        if (set.cateBudgets.isEmpty())
            return;
        set.removeCategoryBudget(budget);
    } else if (budget->flag == 1) {
        set.removeFullBudget();
    }
    // Only a positive id is noted, and once; a budget without one was never stored, so nothing
    // needs deleting elsewhere.
    if (budget->budgetId && *budget->budgetId > 0 && !deletedIds.contains(*budget->budgetId))
        deletedIds.append(*budget->budgetId);
    editing = true;
}

bool BudgetEditor::takeLoaded(const BudgetSet &loaded)
{
    if (editing) {
        // A late answer must not drop the edits silently. What it knows of the stored budgets
        // still counts: a save then changes them instead of adding copies.
        const auto adopt = [](const std::shared_ptr<UserBudget> &edited,
                              const std::shared_ptr<UserBudget> &stored) {
            // Only an edited budget that has no positive id yet takes one; its edited amount
            // stays.
            if (edited && stored && edited->budgetId.value_or(0) <= 0 && stored->budgetId.value_or(0) > 0) {
                edited->budgetId = stored->budgetId;
                edited->createtimeInSec = stored->createtimeInSec;
            }
        };
        adopt(set.fullBudget, loaded.fullBudget);
        for (const auto &edited : set.cateBudgets)
            for (const auto &stored : loaded.cateBudgets)
                if (edited && stored && edited->cateid == stored->cateid)
                    adopt(edited, stored);
        // False tells the caller that the loaded set was not taken over.
        return false;
    }
    set.setData(loaded.fullBudget, loaded.cateBudgets);
    if (loaded.billList)
        set.setBillList(*loaded.billList);
    editing = false;
    deletedIds.clear();
    return true;
}

// Unlike takeLoaded, this replaces the set even while editing is true, since the saved state now
// includes those edits.
void BudgetEditor::takeSaved(const BudgetSet &saved)
{
    set.setData(saved.fullBudget, saved.cateBudgets);
    deletedIds.clear();
    editing = false;
}

void BudgetEditor::changePeriod(int year, int month)
{
    filter.setMonthFilter(year, month, false);
    // The budgets shown belong to the period left; kept, they would stay on screen under the new
    // one when its load fails, and lend it their ids for the next save.
    set = BudgetSet();
    editing = false;
    deletedIds.clear();
}
