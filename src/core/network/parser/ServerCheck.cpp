/*
 * Checks records read from server replies before they are stored. The problem functions return a
 * text for the first fault found, empty when there is none, and require turns a non-empty text
 * into a TypeError that fails the reply. List parsers call accept per record: true keeps it, false
 * drops it, a throw rejects everything. An absent optional amount or time passes, while a record's
 * own key must be there. Some accept overloads also change the record they are given.
 */
#include "core/network/parser/ServerCheck.h"

#include "utils/Errors.h"
#include "utils/logger.h"

namespace server_check {

// Unlike the time and amount checks below, an absent value fails here, as do 0 and negatives.
bool isId(std::optional<qint64> id) { return id && *id > 0; }

// Both ends are inclusive: 0 and kMaxTimeSec pass, -1 does not.
bool isSaneTime(std::optional<qint64> sec) { return !sec || (*sec >= 0 && *sec <= kMaxTimeSec); }

bool isSaneAmount(std::optional<double> v) { return !v || money_range::isSane(*v); }

namespace {
bool areSaneAmounts(std::initializer_list<std::optional<double>> values)
{
    for (const std::optional<double> &v : values)
        if (!isSaneAmount(v))
            return false;
    return true;
}

// Covers the amounts nested in a bill's extra: its own, each refund's and those of the currency
// part. Missing parts pass.
bool isSaneExtra(const BillExtra &e)
{
    if (!areSaneAmounts({e.baoxiaov, e.transfee, e.refundMoneyOld}))
        return false;
    if (e.refundExtras)
        for (const auto &refund : *e.refundExtras)
            if (!money_range::isSane(refund.second))
                return false;
    const std::optional<CurrencyExtra> &c = e.currencyExtra;
    return !c || areSaneAmounts({c->sv, c->tv, c->bv});
}
} // namespace

QString billProblem(const Bill &bill)
{
    // Must come first, because the messages below dereference bill.id.
    if (!isId(bill.id))
        return QStringLiteral("bill without a valid id");
    const QString which = QStringLiteral("bill %1: ").arg(*bill.id);
    // An absent status passes; accept(Bill) later fills it in.
    if (bill.status && *bill.status != 0 && *bill.status != 1 && *bill.status != 2)
        return which + QStringLiteral("unknown status");
    if (!isSaneTime(bill.time) || !isSaneTime(bill.createtime) || !isSaneTime(bill.updatetime))
        return which + QStringLiteral("time out of range");
    if (!isSaneAmount(bill.money))
        return which + QStringLiteral("amount out of range");
    if (bill.extra && !isSaneExtra(*bill.extra))
        return which + QStringLiteral("extra amount out of range");
    return {};
}

QString assetProblem(const Asset &asset)
{
    // The 0 only stands in for a missing id in the message. A missing id is no problem here; keyed
    // lists test it separately with requireKey.
    const QString which = QStringLiteral("account %1: ").arg(asset.assetId.value_or(0));
    if (!isSaneAmount(asset.money) || (asset.extra && !isSaneAmount(asset.extra->initmoney))
        || (asset.loanInfo && !areSaneAmounts({asset.loanInfo->money, asset.loanInfo->totalpay}))
        || (asset.creditInfo && !isSaneAmount(asset.creditInfo->limit)))
        return which + QStringLiteral("amount out of range");
    // One bad plan inside an account fails the account, with both ids in the message.
    if (asset.installmentList)
        for (const Installment &plan : *asset.installmentList)
            if (const QString problem = installmentProblem(plan); !problem.isEmpty())
                return which + problem;
    return {};
}

QString installmentProblem(const Installment &plan)
{
    const QString which = QStringLiteral("plan %1: ").arg(plan.dataId.value_or(0));
    if (!areSaneAmounts({plan.totalMoney, plan.totalFee, plan.money, plan.fee}))
        return which + QStringLiteral("amount out of range");
    // Missing counts read as 0, so a plan with 3 periods done and no total gives 3 > 0 and is
    // rejected. A plan with neither count passes.
    const qint64 total = plan.totalCount.value_or(0);
    const qint64 done = plan.count.value_or(0);
    if (total < 0 || total > kMaxPlanCount || done < 0 || done > total)
        return which + QStringLiteral("period count out of range");
    if (!isSaneTime(plan.startInSec) || !isSaneTime(plan.createInSec) || !isSaneTime(plan.updateInSec))
        return which + QStringLiteral("time out of range");
    return {};
}

QString repeatTaskProblem(const RepeatTask &task)
{
    if (task.data && !areSaneAmounts({task.data->money, task.data->fee}))
        return QStringLiteral("repeating bill %1: amount out of range").arg(task.taskId.value_or(0));
    return {};
}

QString currencyProblem(const Currency &currency)
{
    if (!isSaneAmount(currency.baseprice))
        return QStringLiteral("currency %1: price out of range").arg(currency.symbol.value_or(QString()));
    return {};
}

QString budgetSetProblem(const BudgetSet &set)
{
    // This is a copy, so adding the full budget leaves the set's own category list unchanged. The
    // full budget may be null, which the loop passes over.
    QList<std::shared_ptr<UserBudget>> all = set.cateBudgets;
    all.append(set.fullBudget);
    for (const auto &b : all)
        if (b && !isSaneAmount(b->money))
            return QStringLiteral("budget %1: amount out of range").arg(b->budgetId.value_or(0));
    return {};
}

QString bookProblem(const Book &book)
{
    // -1 is the account's default book, which the book list names first.
    if (!isId(book.bookid) && book.bookid != -1)
        return QStringLiteral("book without a valid id");
    // bookid holds a value by now: an absent one is no id and also compares unequal to -1, so it
    // has already returned.
    if (!isSaneTime(book.createtimeInSec))
        return QStringLiteral("book %1: time out of range").arg(*book.bookid);
    return {};
}

QString categoryProblem(const Category &category)
{
    if (!isId(category.id))
        return QStringLiteral("category without a valid id");
    const QString which = QStringLiteral("category %1: ").arg(*category.id);
    // A name of blanks alone counts as no name.
    if (!category.name || category.name->trimmed().isEmpty())
        return which + QStringLiteral("no name");
    if (category.type != 0 && category.type != 1)
        return which + QStringLiteral("unknown type");
    if (category.level != 1 && category.level != 2)
        return which + QStringLiteral("unknown level");
    return {};
}

QString syncSetProblem(const SyncDataSet &set)
{
    // Pointers avoid copying the three optional lists. An absent list is skipped, and a single id
    // of 0 or less fails the set.
    for (const auto *ids : {&set.newIds, &set.updateIds, &set.delIds}) {
        if (!*ids)
            continue;
        for (qint64 id : **ids)
            if (id <= 0)
                return QStringLiteral("sync result with an invalid bill id");
    }
    return {};
}

QString keyValueProblem(const QVariant &key)
{
    // The key's stored type picks the rule: integers must be above 0, texts must not be empty. So
    // the number 0 fails while the text "0" passes, and any other type, an invalid QVariant
    // included, falls through to the problem text.
    switch (key.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        if (key.toLongLong() > 0)
            return {};
        break;
    case QMetaType::QString:
        if (!key.toString().isEmpty())
            return {};
        break;
    default:
        break;
    }
    return QStringLiteral("list entry without a readable id");
}

QString keyProblem(const Book &book) { return bookProblem(book); }

QString keyProblem(const BookMember &member)
{
    return member.id && !member.id->isEmpty() ? QString() : QStringLiteral("book member without an id");
}

QString keyProblem(const BookType &type)
{
    // Type numbers may be 0, unlike ids, which start at 1.
    return type.type && *type.type >= 0 ? QString() : QStringLiteral("book type without a number");
}

namespace {
QString otherUser(const std::optional<QString> &userid, const QString &uid)
{
    // A row without an owner, or with an empty one, passes; it fails only when it names a user
    // other than uid.
    if (!userid || userid->isEmpty() || *userid == uid)
        return {};
    return QStringLiteral("a row of the user's own list names another user");
}
} // namespace

QString ownerProblem(const Asset &asset, const QString &uid)
{
    // The plans nested in an account carry owners of their own, so they are tested along with the
    // account's.
    if (asset.installmentList)
        for (const Installment &plan : *asset.installmentList)
            if (const QString problem = ownerProblem(plan, uid); !problem.isEmpty())
                return problem;
    return otherUser(asset.userId, uid);
}
QString ownerProblem(const Card &card, const QString &uid) { return otherUser(card.userid, uid); }
QString ownerProblem(const Installment &plan, const QString &uid) { return otherUser(plan.userid, uid); }
QString ownerProblem(const RepeatTask &task, const QString &uid) { return otherUser(task.userId, uid); }

namespace {
bool isSaneRow(const BaseStat &row)
{
    return isSaneAmount(row.spend) && isSaneAmount(row.income) && isSaneAmount(row.baoxiaoincome)
        && isSaneAmount(row.transfee);
}

// Declared ahead because the category check below and this template call each other: a category
// row holds a sublist of further rows.
template<typename T>
bool areSaneRows(const std::optional<std::vector<std::shared_ptr<T>>> &rows);

bool isSaneRow(const CategoryStat &row)
{
    // The cast selects the BaseStat overload. Without it the call would pick this same function
    // again and recurse without end.
    return isSaneRow(static_cast<const BaseStat &>(row)) && isSaneAmount(row.selfvalue) && areSaneRows(row.sublist);
}

template<typename T>
bool areSaneRows(const std::optional<std::vector<std::shared_ptr<T>>> &rows)
{
    // An absent list and null rows both pass.
    if (rows)
        for (const auto &row : *rows)
            if (row && !isSaneRow(*row))
                return false;
    return true;
}
} // namespace

QString statisticsProblem(const TimeRangeStatistics &stat)
{
    for (const std::optional<double> &v :
         {stat.totalincome, stat.totalspend, stat.dayaveragespend, stat.dayaverageincome, stat.monthaveragespend,
          stat.totaltransfer, stat.totaltransfee, stat.totalcoupon, stat.totalbaoxiao, stat.totalbaoxiaoincome,
          stat.totalcredithuankuan, stat.totalrefund, stat.refundincome, stat.totalflag})
        if (!isSaneAmount(v))
            return QStringLiteral("statistics total out of range");
    // The template deduces its row type from an optional vector, and deduction makes no
    // conversions, hence the explicit wrapping of catebills.
    if (!areSaneRows(std::optional(stat.catebills)) || !areSaneRows(stat.incatebills) || !areSaneRows(stat.monthbills)
        || !areSaneRows(stat.daybills) || !areSaneRows(stat.memberdata))
        return QStringLiteral("statistics row out of range");
    for (const BillPtr &b : stat.billlist)
        if (b)
            if (const QString problem = billProblem(*b); !problem.isEmpty())
                return QStringLiteral("statistics list: ") + problem;
    return {};
}

void require(const QString &problem)
{
    // The empty text is the "no problem" value shared by the check functions.
    if (!problem.isEmpty())
        throw TypeError(problem.toStdString());
}

void requireBill(const Bill &bill) { require(billProblem(bill)); }
void requireBook(const Book &book) { require(bookProblem(book)); }
void requireStatistics(TimeRangeStatistics &stat)
{
    // Runs over totals, rows and bills before the loop touches anything, so a rejected answer
    // leaves no bill with a changed status. The loop then calls accept for its side effect of
    // setting the status.
    require(statisticsProblem(stat));
    for (const BillPtr &b : stat.billlist)
        if (b)
            accept(*b);
}
void requireBudgetSet(const BudgetSet &set) { require(budgetSetProblem(set)); }
void requireSyncSet(const std::optional<SyncDataSet> &set)
{
    if (set)
        require(syncSetProblem(*set));
}

void checkMonthList(MonthBillList &month, const Json &data)
{
    if (data.is_object()) {
        auto it = data.find("list");
        // Compares the raw entry count with the bills actually read: 5 entries that gave 4 bills
        // reject the month, where otherwise one would vanish unnoticed.
        if (it != data.end() && it->is_array() && qsizetype(it->size()) != month.dayList.billList.size())
            throw TypeError("month list with entries that are no bills");
    }
    for (const BillPtr &b : month.dayList.billList)
        if (b)
            accept(*b);
    if (month.budgets)
        requireBudgetSet(*month.budgets);
    if (month.syncResult)
        requireSyncSet(month.syncResult->bill);
    // Duplicates are removed from a copy of the list, and month is refreshed with it only when
    // keepLastPerKey reports a change. The copied entries still point to the same bills.
    QList<BillPtr> bills = month.dayList.billList;
    if (keepLastPerKey(bills))
        month.refresh(bills, month.year, month.month);
}

namespace detail {
void logDroppedCopies(qsizetype count)
{
    logger::w(QStringLiteral("server list names %1 record(s) again: the last copy of each is kept").arg(count));
}
} // namespace detail

bool accept(Bill &bill)
{
    // Checked before the overwrite below, which would hide an unknown status.
    requireBill(bill);
    // Whatever valid status came in is replaced: 0, 2 and absent all become 1.
    bill.status = 1;
    return true;
}

// Returns true or throws, like the overloads for plans, tasks, currencies and books: one bad
// record rejects the reply instead of being dropped.
bool accept(Asset &asset)
{
    require(assetProblem(asset));
    return true;
}

bool accept(Installment &plan)
{
    require(installmentProblem(plan));
    return true;
}

bool accept(RepeatTask &task)
{
    require(repeatTaskProblem(task));
    return true;
}

bool accept(Currency &currency)
{
    require(currencyProblem(currency));
    return true;
}

bool accept(Book &book)
{
    requireBook(book);
    return true;
}

// Here a bad record is logged and dropped, and the rest of the reply stays usable. A dropped
// parent takes its subcategories with it.
bool accept(Category &category)
{
    const QString problem = categoryProblem(category);
    if (!problem.isEmpty()) {
        logger::w(QStringLiteral("server category skipped: ") + problem);
        return false;
    }
    if (category.subList) {
        std::vector<Category> kept;
        // Subcategories go through the same test recursively, so a bad one is removed without
        // costing its parent.
        for (Category &sub : *category.subList)
            if (accept(sub))
                kept.push_back(std::move(sub));
        // Replaces the old vector, whose accepted elements have been moved from. If none was kept,
        // the list stays present but empty.
        category.subList = std::move(kept);
    }
    return true;
}

} // namespace server_check
