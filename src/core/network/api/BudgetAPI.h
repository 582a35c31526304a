/*
 * Declares the two budget requests; both yield a BudgetSet, and the class itself holds no state.
 */
#pragma once
#include "core/network/parser/RecordParsers.h"

#include <QCoroTask>

// A forward declaration is enough because the filter is only taken by reference; the source file
// includes the full type.
class DateFilter;

// Module "budget".
class BudgetAPI {
public:
    QCoro::Task<APIResult<BudgetSet>> list(const QString &uid, qint64 bookId, const DateFilter &dateFilter,
                                           const std::optional<QString> &range);
    QCoro::Task<APIResult<BudgetSet>> submit(const QString &uid, qint64 bookId, const DateFilter &dateFilter,
                                             const std::optional<QString> &range, const QList<UserBudget> &budgets,
                                             const QList<qint64> &deletedIds);
};
