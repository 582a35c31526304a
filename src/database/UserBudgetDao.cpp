/*
 * Loads, counts and replaces the budgets of one book and period. Reading selects the stored rows,
 * splits them into one full budget and the category budgets, and runs the period's bills over
 * them; a set already in memory goes through the same count on copies. Saving deletes the period's
 * rows and writes the set in one savepoint. Reading and saving derive their period columns from
 * the filter in the same way, so a save replaces the rows that a read with that filter selects.
 */
#include "database/UserBudgetDao.h"

#include "bean/Bill.h"
#include "bean/BillStatItem.h"
#include "bean/Book.h"
#include "bean/filter/BookFilter.h"
#include "bean/filter/DateFilter.h"
#include "utils/SessionHooks.h"
#include "database/BillDao.h"
#include "database/CategoryDao.h"
#include "utils/Decimal.h"

#include <QHash>

namespace {

struct Period {
    qint64 type;
    QVariant typeinfo;
};

// A filter without type info gives a null QVariant here, not an empty text.
Period periodOf(const DateFilter &filter)
{
    const qint64 type = UserBudget::getTypeByFilter(filter);
    const std::optional<QString> info = UserBudget::buildTypeInfo(filter.year, filter.month);
    return {type, info ? QVariant(*info) : QVariant()};
}

} // namespace

double UserBudgetDao::budgetAmount(const Bill &bill)
{
    // Counted spending after refunds, the part of a reimbursable spend left unreimbursed, and
    // the fee; a bill flagged as not in budgets counts nothing.
    const BillStatItem item = BillStatItem::fromBill2(bill, true);
    return item.spend + item.bxSpend + item.transfee;
}

// Bills passed in are not filtered again, so they must already be those of this book and period.
BudgetSet UserBudgetDao::listByDateFilter(const QString &userId, const Book &book, const DateFilter &filter,
                                          const QList<BillPtr> *periodBills) const
{
    const Period p = periodOf(filter);
    const qint64 bookId = book.bookid.value_or(-1);
    QStringList wheres;
    QVariantList args;
    // A book without an id is treated as book -1, whose rows belong to several users, hence the
    // extra userid condition. Conditions and arguments pair up by position, so keep both lists in
    // the same order.
    if (bookId == -1) {
        wheres << "userid" << "bookid" << "type" << "typeinfo";
        args << userId << qint64(-1) << p.type << p.typeinfo;
    } else {
        wheres << "bookid" << "type" << "typeinfo";
        args << bookId << p.type << p.typeinfo;
    }

    BookFilter books;
    books.books = {book};
    const QList<BillPtr> bills =
        periodBills ? *periodBills : BillDao().listByTimeShared(userId, books, filter, book.config);
    const QList<UserBudget> rows =
        listAll(wheres, args, QList<OrderByCol>{{"flag", true}, {"sort", true}, {"createtime", true}});

    QList<std::shared_ptr<UserBudget>> cateBudgets;
    std::shared_ptr<UserBudget> full;
    CategoryDao categories;
    for (const UserBudget &row : rows) {
        // Flag 2 marks a category budget and flag 1 the full one; rows with another flag are left
        // out. If several rows have flag 1, the last in the sort order is kept.
        if (row.flag == 2) {
            auto b = std::make_shared<UserBudget>(row);
            b->category = b->cateid ? categories.findById(QVariant(*b->cateid)) : std::nullopt;
            cateBudgets.append(b);
        } else if (row.flag == 1) {
            full = std::make_shared<UserBudget>(row);
        }
    }
    countUsage(full, cateBudgets, bills);

    BudgetSet set;
    set.setData(full, cateBudgets);
    set.setBillList(bills);
    return set;
}

// The full budget has two modes. With 1000 in full and categories of 300 and 200, 1000 > 500, so
// it counts spending of every category. With 500 in full the comparison fails, and it counts only
// bills that fall under a category budget.
void UserBudgetDao::countUsage(const std::shared_ptr<UserBudget> &full,
                               const QList<std::shared_ptr<UserBudget>> &cateBudgets,
                               const QList<BillPtr> &bills)
{
    double cateSum = 0;
    QHash<qint64, std::shared_ptr<UserBudget>> byCategory;
    for (const std::shared_ptr<UserBudget> &b : cateBudgets) {
        cateSum = Decimal::add(cateSum, b->money.value_or(0)); // in cents: see BudgetSet
        byCategory.insert(b->cateid.value_or(0), b);           // a later budget of the category wins
    }
    const bool wholeBook = (full ? Decimal::round2(full->money.value_or(0)) : 0.0) > cateSum;

    double cateUsed = 0;
    for (const BillPtr &ptr : bills) {
        const Bill &bill = *ptr;
        const qint64 type = bill.type.value_or(-1);
        if (type == 0 || type == 5) {
            const double a = budgetAmount(bill);
            // A bill in a level 2 category counts for its parent: category 12 under parent 3 looks
            // up the budget of 3. Without a loaded category or a positive parent id, the bill's
            // own id is used. A missing id is 0 here and in the map, so such bills meet a budget
            // without a category.
            qint64 key = bill.cateid.value_or(0);
            if (bill.category && bill.category->level == 2 && bill.category->parentid.value_or(0) > 0)
                key = *bill.category->parentid;
            const std::shared_ptr<UserBudget> cate = byCategory.value(key);
            if (cate) {
                cate->addUsed(a);
                cateUsed = Decimal::add(cateUsed, a);
            }
            if ((wholeBook || cate) && full)
                full->addUsed(a);
        } else if (type == 2 || type == 3) {
            // These types never touch a category budget, so they count only when the full budget
            // covers the whole book.
            if (wholeBook && full)
                full->addUsed(budgetAmount(bill));
        }
    }
    if (full)
        full->totalCateUsed = cateUsed;
}

// The budgets are shared pointers, so counting on the originals would change them for every holder
// of the old set. Usage restarts at 0 because countUsage adds to what is there: 40 already used
// plus the same 40 would give 80.
BudgetSet UserBudgetDao::withUsage(const BudgetSet &set, const QList<BillPtr> &bills)
{
    const auto fresh = [](const std::shared_ptr<UserBudget> &b) {
        auto copy = std::make_shared<UserBudget>(*b);
        copy->used = 0;
        copy->totalCateUsed = 0;
        copy->count = 0;
        return copy;
    };
    std::shared_ptr<UserBudget> full = set.fullBudget ? fresh(set.fullBudget) : nullptr;
    QList<std::shared_ptr<UserBudget>> cateBudgets;
    // Null entries are dropped because countUsage dereferences each category budget unchecked.
    for (const std::shared_ptr<UserBudget> &b : set.cateBudgets)
        if (b)
            cateBudgets.append(fresh(b));
    countUsage(full, cateBudgets, bills);
    BudgetSet out;
    out.setData(full, cateBudgets);
    out.setBillList(bills);
    return out;
}

// An exception from any step leaves before release(), so the savepoint's destructor brings the
// deleted budgets back. Failure is therefore reported by the exception, not by the return value.
bool UserBudgetDao::saveBudgetList(qint64 bookId, const DateFilter &filter, const BudgetSet &set) const
{
    const Period p = periodOf(filter);
    Savepoint scope;
    if (bookId == -1) {
        // The local book is per user: another user's budgets of the same period stay.
        deleteAll(QStringList{"userid", "bookid", "type", "typeinfo"},
                  {session_hooks::userIdOrEmpty(), qint64(-1), p.type, p.typeinfo});
    } else {
        // For other books the rows go whichever user they belong to, while the new ones are saved
        // for the logged-in user.
        deleteAll(QStringList{"bookid", "type", "typeinfo"}, {bookId, p.type, p.typeinfo});
    }
    QList<std::shared_ptr<UserBudget>> budgets;
    if (set.fullBudget)
        budgets.append(set.fullBudget);
    budgets.append(set.cateBudgets);
    saveAllOfUser(session_hooks::userIdOrEmpty(), budgets);
    QList<Category> categories;
    for (const std::shared_ptr<UserBudget> &b : set.cateBudgets) {
        if (b && b->category)
            categories.append(*b->category);
    }
    CategoryDao().saveAll(categories);
    // Must stay the last step: whatever runs after it is no longer undone together with the
    // delete.
    scope.release();
    return true;
}

void UserBudgetDao::loadCateBudgetStat(const QString &userId, const Book &book, const DateFilter &filter,
                                       UserBudget &budget) const
{
    // The book as the caller counts with it: the current one's months may differ from its stored row.
    const QList<Bill> bills = BillDao().listByCategory(userId, book.bookid.value_or(-1), budget.cateid.value_or(0),
                                                       filter, book.config, true);
    double sum = 0;
    for (const Bill &b : bills)
        sum = Decimal::add(sum, budgetAmount(b));
    // The count is of all listed bills, including those whose budget amount is 0.
    budget.setUseData(sum, qint64(bills.size()));
}
