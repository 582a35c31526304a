/*
 * Reads and saves the budgets of one book for the period described by a date filter. Both requests
 * carry the book id, the filter text and an optional range, and both answers are parsed as a
 * BudgetSet, so a save gives the caller the same kind of result as a fresh read.
 */
#include "core/network/api/BudgetAPI.h"

#include "bean/filter/DateFilter.h"
#include "core/network/CommonRequest.h"

using Json = nlohmann::ordered_json;

namespace {
using json_utils::dump;
} // namespace

QCoro::Task<APIResult<BudgetSet>> BudgetAPI::list(const QString &uid, qint64 bookId,
                                                  const DateFilter &dateFilter,
                                                  const std::optional<QString> &range)
{
    // The range optional is handed over as it is; unlike submit, this method does not test for an
    // empty string.
    return postRequest(CommonRequest::toUser(QStringLiteral("budget"), QStringLiteral("list"), uid)
                           .bookId(bookId)
                           .param(QStringLiteral("flts"), BaseFilter::buildFilterParams({&dateFilter}))
                           .param(QStringLiteral("range"), range),
                       BudgetSetParser());
}

QCoro::Task<APIResult<BudgetSet>> BudgetAPI::submit(const QString &uid, qint64 bookId,
                                                    const DateFilter &dateFilter,
                                                    const std::optional<QString> &range,
                                                    const QList<UserBudget> &budgets,
                                                    const QList<qint64> &deletedIds)
{
    // Starting from an explicit array matters: with no budgets, "changelist" is still sent as an
    // empty JSON array and not as null.
    Json changes = Json::array();
    for (const UserBudget &b : budgets)
        changes.push_back(b.toJson());
    CommonRequest r = CommonRequest::toUser(QStringLiteral("budget"), QStringLiteral("submit"), uid);
    r.bookId(bookId);
    r.param(QStringLiteral("flts"), BaseFilter::buildFilterParams({&dateFilter}));
    r.param(QStringLiteral("changelist"), dump(changes));
    // The deletion list is left out altogether when there is nothing to delete. Ids 4 and 9 would
    // be sent as [4,9].
    if (!deletedIds.isEmpty()) {
        Json ids = Json::array();
        for (qint64 id : deletedIds)
            ids.push_back(id);
        r.param(QStringLiteral("dellist"), dump(ids));
    }
    // An absent range and an empty one are treated alike: neither adds the field.
    if (range && !range->isEmpty())
        r.param(QStringLiteral("range"), *range);
    return postRequest(r, BudgetSetParser());
}
