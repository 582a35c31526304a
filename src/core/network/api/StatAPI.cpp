/*
 * Requests the statistics of one user over a set of filters, an optional range and an optional
 * base currency. The filters serve twice: they become one request parameter, and a date filter
 * among them also supplies the time-zone header. A reply without figures fails in the parser
 * rather than showing zeros.
 */
#include "core/network/api/StatAPI.h"

#include "bean/filter/DateFilter.h"
#include "core/network/CommonRequest.h"
#include "core/network/api/BillAPI.h"

QCoro::Task<APIResult<TimeRangeStatistics>> StatAPI::full(const QString &uid,
                                                          const QList<const BaseFilter *> &filters,
                                                          const std::optional<QString> &range,
                                                          const QString &baseCurrency)
{
    CommonRequest r = CommonRequest::toUser(QStringLiteral("stat"), QStringLiteral("full2"), uid);
    r.param(QStringLiteral("flts"), BaseFilter::buildFilterParams(filters));
    r.param(QStringLiteral("range"), range);
    // An empty currency leaves the parameter out instead of sending an empty text.
    if (!baseCurrency.isEmpty())
        r.param(QStringLiteral("basecurr"), baseCurrency);
    const DateFilter *date = nullptr;
    for (const BaseFilter *f : filters)
        if (auto *d = dynamic_cast<const DateFilter *>(f))
            date = d;
    if (date)
        r.header(CommonRequest::HEADER_TIME_ZONE_OFFSET, request_util::timeZoneOffset(*date));
    return postRequest(r, TimeRangeStatParser());
}
