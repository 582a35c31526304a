#pragma once
// Checks of the records a server reply carries, made before anything of the reply is stored.
// A reply with a record that fails is a format failure: nothing of it is kept. Lists whose
// entries only decorate (categories) drop the bad entry instead. Every money figure of a record
// (balances, principals, bill extras, plan amounts, budgets, prices) is held to the one money
// range: beyond it no account can hold it, and a later save would wrap the stored balance.
#include "bean/Asset.h"
#include "bean/Bill.h"
#include "bean/Book.h"
#include "bean/BookMember.h"
#include "bean/BookType.h"
#include "bean/Card.h"
#include "bean/Category.h"
#include "bean/Currency.h"
#include "bean/Installment.h"
#include "bean/RepeatTask.h"
#include "bean/UserBudget.h"
#include "bean/budget/budget_set.h"
#include "bean/SyncData.h"
#include "bean/TimeRangeStatistics.h"
#include "bean/billlist/MonthBillList.h"
#include "utils/Errors.h"
#include "utils/money/MoneyRange.h"

#include <QSet>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace server_check {

// Seconds since the epoch up to the last second of the year 9999.
constexpr qint64 kMaxTimeSec = 253402300799;
constexpr double kMaxAmount = money_range::kMaxAmount;
// The periods a plan can have: the plan editor takes at most four digits.
constexpr qint64 kMaxPlanCount = 9999;

bool isId(std::optional<qint64> id);
bool isSaneTime(std::optional<qint64> sec);   // absent counts as sane
bool isSaneAmount(std::optional<double> v);   // absent counts as sane

// What is wrong with the record, or an empty text.
QString billProblem(const Bill &bill);
QString assetProblem(const Asset &asset);
QString installmentProblem(const Installment &plan);
QString repeatTaskProblem(const RepeatTask &task);
QString currencyProblem(const Currency &currency);
// Every budget the set keeps.
QString budgetSetProblem(const BudgetSet &set);
QString bookProblem(const Book &book);
QString categoryProblem(const Category &category);
QString syncSetProblem(const SyncDataSet &set);
// Every total, average and row figure within the money range, and every bill of its list sound.
QString statisticsProblem(const TimeRangeStatistics &stat);

// What keeps a record of a list that replaces stored rows from being stored under a key of its
// own: such a record could neither be told from the others nor be replaced by a later list. Ids
// are integers above 0 (a book may also be the default book, -1), book types numbers from 0 on,
// codes and member ids texts that are not empty.
QString keyValueProblem(const QVariant &key);
QString keyProblem(const Book &book);
QString keyProblem(const BookMember &member);
QString keyProblem(const BookType &type);
template<typename T>
QString keyProblem(const T &record)
{
    return keyValueProblem(record.dbID());
}

// Throw TypeError naming the problem.
void require(const QString &problem);
void requireBill(const Bill &bill);
void requireBook(const Book &book);
void requireSyncSet(const std::optional<SyncDataSet> &set);
void requireStatistics(TimeRangeStatistics &stat);
void requireBudgetSet(const BudgetSet &set);
template<typename T>
void requireKey(const T &record)
{
    require(keyProblem(record));
}

// A row of a user's own list that names another user than uid (one naming none is the user's).
// An account's nested plans are the account's user's too.
QString ownerProblem(const Asset &asset, const QString &uid);
QString ownerProblem(const Card &card, const QString &uid);
QString ownerProblem(const Installment &plan, const QString &uid);
QString ownerProblem(const RepeatTask &task, const QString &uid);
template<typename T>
void requireOwner(const T &record, const QString &uid)
{
    require(ownerProblem(record, uid));
}
// Every bill of the month and the ids of its sync result; data is the reply the month was read
// from, whose "list" entries must each have given a bill. A month naming a bill twice then keeps
// one copy of it (keepLastPerKey).
void checkMonthList(MonthBillList &month, const Json &data);

namespace detail {
template<typename R>
QVariant keyOf(const R &record)
{
    return record.dbID();
}
template<typename R>
QVariant keyOf(const std::shared_ptr<R> &record)
{
    return record ? record->dbID() : QVariant();
}
void logDroppedCopies(qsizetype count);
} // namespace detail

// Reduces a server list to one record per key: the last one, which is the one storing the list
// keeps, at its own place. What is shown of a list is then what is stored of it. Records without
// a key all stay. True when a copy was dropped.
template<typename List>
bool keepLastPerKey(List &list)
{
    QSet<QString> seen;
    std::vector<bool> dropped(size_t(list.size()), false);
    qsizetype drops = 0;
    for (qsizetype i = list.size(); i-- > 0;) {
        const QVariant key = detail::keyOf(list.at(i));
        if (!key.isValid())
            continue;
        const QString text = key.toString();
        if (seen.contains(text)) {
            dropped[size_t(i)] = true;
            ++drops;
        } else {
            seen.insert(text);
        }
    }
    if (drops == 0)
        return false;
    detail::logDroppedCopies(drops);
    List kept;
    kept.reserve(list.size() - drops);
    for (qsizetype i = 0; i < list.size(); ++i)
        if (!dropped[size_t(i)])
            kept.append(std::move(list[i]));
    list = std::move(kept);
    return true;
}

// The hook of the checked list readers: true keeps the record, false drops it, a throw rejects
// the whole reply. Bills, books, accounts, plans, repeating bills and currencies reject the
// reply; a bad category (or sub-category) is dropped. A bill a reply brings is the server's: it
// is taken as synchronised whatever its status says, so storing it never queues a deletion or
// an upload of it as a change made here.
bool accept(Bill &bill);
bool accept(Book &book);
bool accept(Category &category);
bool accept(Asset &asset);
bool accept(Installment &plan);
bool accept(RepeatTask &task);
bool accept(Currency &currency);
// The one-record replies (a saved account, plan or repeating bill): checked as list entries are.
template<typename T>
void acceptOne(std::optional<T> &record)
{
    if (record && !accept(*record))
        throw TypeError("reply with a record that cannot be stored");
}
template<typename T>
bool accept(T &)
{
    return true;
}

} // namespace server_check
