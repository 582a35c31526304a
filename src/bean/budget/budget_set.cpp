#include "bean/budget/budget_set.h"

#include "utils/SessionHooks.h"
#include "utils/Decimal.h"

#include <QSet>

BudgetSet BudgetSet::parseFromJsonArray(const Json &array)
{
    BudgetSet set;
    if (array.is_null())
        return set;
    if (!array.is_array())
        throw TypeError("budgets: expected a list");
    QList<std::shared_ptr<UserBudget>> read;
    for (const Json &item : array) {
        // A map without "budgetid" names no budget and is passed over. Any other entry that is
        // no budget under an id of its own fails the whole list: the list replaces the period's
        // stored budgets, and such an entry could neither be stored nor tell which one it is.
        if (item.is_object() && !item.contains("budgetid"))
            continue;
        auto b = UserBudget::fromJson(item);
        if (!b || b->budgetId.value_or(0) < 1)
            throw TypeError("budgets: an entry without a budget id");
        read.append(std::move(b));
    }
    // A budget named twice is its last copy, as in every other list: earlier copies are passed over.
    QSet<qint64> later;
    for (qsizetype i = read.size(); i-- > 0;) {
        if (later.contains(*read.at(i)->budgetId))
            read[i].reset();
        else
            later.insert(*read.at(i)->budgetId);
    }
    for (const auto &b : std::as_const(read)) {
        if (!b)
            continue;
        if (b->flag == 1) {
            if (!set.fullBudget)
                set.fullBudget = b;
        } else if (b->flag == 2) {
            bool seen = false;
            for (const auto &c : set.cateBudgets)
                seen = seen || c->cateid == b->cateid;
            if (!seen)
                set.cateBudgets.append(b);
        }
    }
    return set;
}

void BudgetSet::setData(std::shared_ptr<UserBudget> full, const QList<std::shared_ptr<UserBudget>> &cates)
{
    fullBudget = std::move(full);
    cateBudgets = cates;
}

double BudgetSet::getTotalCategoryBudget() const
{
    // Summed in cents: plain doubles drift (190.16 + 593.05 is not 783.21), and a whole-book
    // limit equal to the sum must compare equal.
    double total = 0;
    for (const auto &c : cateBudgets)
        total = Decimal::add(total, c->money.value_or(0));
    return total;
}

bool BudgetSet::addBudget(const std::shared_ptr<UserBudget> &budget)
{
    if (!budget)
        return false;
    const double before = getTotalCategoryBudget();
    if (budget->flag == 1) {
        if (Decimal::round2(budget->money.value_or(0)) < before)
            return false;
        fullBudget = budget;
        return true;
    }
    if (budget->flag != 2)
        return false;

    std::shared_ptr<UserBudget> listed;
    for (const auto &c : cateBudgets) {
        if (c->cateid == budget->cateid) {
            listed = c;
            break;
        }
    }
    if (listed) {
        if (listed->money == budget->money)
            return false;
        listed->money = budget->money;
    } else {
        cateBudgets.append(budget);
    }

    const double after = getTotalCategoryBudget();
    if (!fullBudget) {
        fullBudget = UserBudget::newFullBudget(session_hooks::userIdOrEmpty(), session_hooks::currentBookId().value_or(-1),
                                               budget->type.value_or(-1), budget->typeinfo, after);
    } else {
        if (Decimal::round2(fullBudget->money.value_or(0)) == before)
            fullBudget->money = after;
        if (Decimal::round2(fullBudget->money.value_or(0)) < after)
            fullBudget->money = after;
    }
    return true;
}

bool BudgetSet::removeCategoryBudget(const std::shared_ptr<UserBudget> &budget)
{
    if (cateBudgets.isEmpty())
        return false;
    cateBudgets.removeOne(budget);
    return true;
}
