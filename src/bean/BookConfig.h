#pragma once
#include "bean/json_utils.h"

#include <QList>

class DateFilter;

// A book's configuration: "range" makes a month start on day N ("m" + N) or makes the book
// count by year ("y").
class BookConfig {
public:
    explicit BookConfig(const std::optional<QString> &range = std::nullopt);

    std::optional<QString> range;
    // 1 ordinary month, N > 1 months start on day N, -1 counts by year.
    qint64 startDay = 0;

    // Absent for an absent or empty map.
    static std::optional<BookConfig> fromJson(const Json &m);
    // Absent unless a range is set.
    std::optional<Json> toJson() const;
    void setRangeValue(const std::optional<QString> &text);
    bool isCustomMonth() const { return range && range->startsWith(QLatin1Char('m')); }
    static std::optional<QString> buildRangeValue(qint64 day);

    // [first second, last second] of the book month of year/month. A book that counts by year
    // gets the calendar month.
    static QList<qint64> getTimeRangeInSec(qint64 year, qint64 month, const std::optional<BookConfig> &config);
    static QList<qint64> getTimeRangeByDateFilter(const DateFilter &filter, const std::optional<BookConfig> &config);
    // "MM-dd~MM-dd" of a custom book month (years in front when not the current year).
    static std::optional<QString> getRangDisplay(const std::optional<BookConfig> &config, qint64 year, qint64 month);
};
