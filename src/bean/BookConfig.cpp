/*
 * Interprets a book's range text and turns it into the time span of a book month. setRangeValue
 * keeps range and startDay in step, and the static functions take an optional configuration, where
 * an absent one means ordinary calendar months.
 */
#include "bean/BookConfig.h"

#include "bean/filter/DateFilter.h"
#include "utils/Clock.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

using namespace json_utils;

BookConfig::BookConfig(const std::optional<QString> &r)
{
    range = r;
    setRangeValue(r);
}

std::optional<BookConfig> BookConfig::fromJson(const Json &m)
{
    if (!m.is_object() || m.empty())
        return std::nullopt;
    BookConfig c;
    c.setRangeValue(optStr(m, "range"));
    return c;
}

std::optional<Json> BookConfig::toJson() const
{
    if (!range || range->isEmpty())
        return std::nullopt;
    Json m = Json::object();
    m["range"] = j(range);
    return m;
}

// "m15" gives startDay 15, "y" gives -1, and empty or absent text gives 1 with no range. Text of
// another form clears the range and also gives -1.
void BookConfig::setRangeValue(const std::optional<QString> &t)
{
    if (!t || t->isEmpty()) {
        range.reset();
        startDay = 1;
        return;
    }
    if (*t == QLatin1String("y")) {
        range = *t;
        startDay = -1;
        return;
    }
    if (t->startsWith(QLatin1Char('m'))) {
        bool ok = false;
        const qint64 n = t->mid(1).toLongLong(&ok, 10);
        if (!ok) {
            logger::d(QStringLiteral("book range: not a day: ") + *t);
            return;
        }
        // A day below 2 changes neither field. In fromJson the fresh object already has startDay
        // 1, so "m1" ends up as an ordinary month.
        if (n > 1) {
            range = *t;
            startDay = n;
        }
        return;
    }
    range.reset();
    startDay = -1;
}

// The counterpart of setRangeValue: 15 becomes "m15", while 1 gives no text because an ordinary
// month is stored without a range.
std::optional<QString> BookConfig::buildRangeValue(qint64 day)
{
    if (day > 1)
        return QStringLiteral("m") + QString::number(day);
    return std::nullopt;
}

QList<qint64> BookConfig::getTimeRangeInSec(qint64 year, qint64 month, const std::optional<BookConfig> &config)
{
    qint64 d = config ? config->startDay : 1;
    // A book that counts by year (or has no usable start day) has calendar months.
    if (d < 1)
        d = 1;
    const qint64 start = date_utils::toSec(date_utils::localDateTime(year, month, d));
    // For December this passes month 13, so localDateTime has to carry over into the next year.
    const qint64 end = date_utils::toSec(date_utils::localDateTime(year, month + 1, d));
    // The next month's first second minus one keeps the end inclusive: start day 15 in March runs
    // through 14 April.
    return {start, end - 1};
}

QList<qint64> BookConfig::getTimeRangeByDateFilter(const DateFilter &f, const std::optional<BookConfig> &config)
{
    // The configuration applies only when the filter names both year and month; otherwise the
    // filter's own bounds are used.
    if (f.year > 0 && f.month > 0)
        return getTimeRangeInSec(f.year, f.month, config);
    return {f.getStartDayInSec(), f.getEndDayInSec()};
}

std::optional<QString> BookConfig::getRangDisplay(const std::optional<BookConfig> &config, qint64 year, qint64 month)
{
    if (!config || !config->isCustomMonth())
        return std::nullopt;
    const qint64 d = config->startDay;
    const QDateTime start = date_utils::localDateTime(year, month, d);
    // The last day is the one before the next start: March with day 15 shows 03-15~04-14.
    const QDateTime last = date_utils::localDateTime(year, month + 1, d - 1);
    const bool withYear = date_utils::fromSec(kclock::nowSec()).date().year() != year;
    return date_utils::format2Date(start, QStringLiteral("-"), withYear) + QStringLiteral("~")
        + date_utils::format2Date(last, QStringLiteral("-"), withYear);
}
