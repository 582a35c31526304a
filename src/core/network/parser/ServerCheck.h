#pragma once
// Checks of the records a server reply carries, made before anything of the reply is stored.
// A reply with a record that fails is a format failure: nothing of it is kept. Lists whose
// entries only decorate (categories) drop the bad entry instead.
#include "bean/Bill.h"
#include "bean/Book.h"
#include "bean/Category.h"
#include "bean/SyncData.h"
#include "bean/TimeRangeStatistics.h"
#include "bean/billlist/MonthBillList.h"
#include "utils/money/MoneyRange.h"

#include <QString>
#include <optional>

namespace server_check {

// Seconds since the epoch up to the last second of the year 9999.
constexpr qint64 kMaxTimeSec = 253402300799;
constexpr double kMaxAmount = money_range::kMaxAmount;

bool isId(std::optional<qint64> id);
bool isSaneTime(std::optional<qint64> sec);   // absent counts as sane
bool isSaneAmount(std::optional<double> v);   // absent counts as sane

// What is wrong with the record, or an empty text.
QString billProblem(const Bill &bill);
QString bookProblem(const Book &book);
QString categoryProblem(const Category &category);
QString syncSetProblem(const SyncDataSet &set);
// Every total, average and row figure within the money range, and every bill of its list sound.
QString statisticsProblem(const TimeRangeStatistics &stat);

// Throw TypeError naming the problem.
void requireBill(const Bill &bill);
void requireBook(const Book &book);
void requireSyncSet(const std::optional<SyncDataSet> &set);
void requireStatistics(const TimeRangeStatistics &stat);
// Every bill of the month and the ids of its sync result; data is the reply the month was read
// from, whose "list" entries must each have given a bill.
void requireMonthList(const MonthBillList &month, const Json &data);

// The hook of the checked list readers: true keeps the record, false drops it, a throw rejects
// the whole reply. Bills and books reject the reply; a bad category (or sub-category) is dropped.
bool accept(Bill &bill);
bool accept(Book &book);
bool accept(Category &category);
template<typename T>
bool accept(T &)
{
    return true;
}

} // namespace server_check
