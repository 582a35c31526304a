#pragma once
#include "core/network/parser/RecordParsers.h"

#include <QCoroTask>

class BaseFilter;

class StatAPI {
public:
    // The time-zone header follows the last date filter of the list; none without one.
    QCoro::Task<APIResult<TimeRangeStatistics>> full(const QString &uid, const QList<const BaseFilter *> &filters,
                                                     const std::optional<QString> &range,
                                                     const QString &baseCurrency);
};
