#pragma once
#include "bean/TimeRangeStatistics.h"

// The figures a statistics answer shows, exactly, as one value: two answers that give the same
// value paint the same. The records' own toJson writes none of them.
namespace stat_figures {

// Spending, income, reimbursement income, fees and count of one block.
Json of(const BaseStat &s);
// A day's date and its figures.
Json of(const DayStat &d);
// Each category's figures with its record (a category renamed on the server shows anew), its
// own share and its subcategories.
Json of(const std::vector<std::shared_ptr<CategoryStat>> &stats);
// Everything the statistics page shows of an answer: totals and averages, the categories of
// both kinds, the days, the months and the members.
Json of(const TimeRangeStatistics &s);

} // namespace stat_figures
