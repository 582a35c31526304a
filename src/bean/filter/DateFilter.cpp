/*
 * Keeps one time span as a month, a year or a pair of bounds, and turns it into start and end
 * seconds, titles and a request value. Each setter fills the fields of one kind and clears the
 * others, and the kind is read back from those fields. Titles, keys and values branch on it, so a
 * field left over from an earlier kind would mislead them. What counts as this or last month or
 * year is worked out from the clock at each call, not when the filter is set.
 */
#include "bean/filter/DateFilter.h"

#include "utils/Clock.h"
#include "texts/S.h"
#include "utils/date_utils.h"

using namespace date_utils;

namespace {
QDate today() { return fromSec(kclock::nowSec()).date(); }
QDateTime midnight(const QDate &d)
{
    return QDateTime(d, QTime(0, 0), Qt::LocalTime);
}
} // namespace

DateFilter::DateFilter(QObject *parent) : QObject(parent) {}

DateFilter *DateFilter::newMonthFilter(QObject *parent)
{
    // Without a parent the caller owns the object; with one, Qt deletes it together with the
    // parent.
    auto *f = new DateFilter(parent);
    const QDate d = today();
    // Set silently, as nobody can be connected to the new object yet.
    f->setMonthFilter(d.year(), d.month(), false);
    return f;
}

DateFilter *DateFilter::newLastMonthFilter(QObject *parent)
{
    auto *f = new DateFilter(parent);
    // addMonths crosses the year and clamps the day: 15 January 2024 gives December 2023, and 31
    // March 2024 gives 29 February, so the month is always the one before.
    const QDate d = today().addMonths(-1);
    f->setMonthFilter(d.year(), d.month(), false);
    return f;
}

DateFilter *DateFilter::newYearFilter(qint64 y, QObject *parent)
{
    auto *f = new DateFilter(parent);
    f->setYearFilter(y, false);
    return f;
}

void DateFilter::notifyIf(bool notify)
{
    if (notify)
        emit changed();
}

DateFilter &DateFilter::setMonthFilter(qint64 y, qint64 m, bool notify)
{
    year = y;
    month = m;
    // isLast2Year looks at the bounds alone, so a range left behind would make a month filter pass
    // for it.
    start.reset();
    end.reset();
    notifyIf(notify);
    return *this;
}

DateFilter &DateFilter::setYearFilter(qint64 y, bool notify)
{
    year = y;
    // A month left above 0 would keep isMonthFilter true.
    month = -1;
    start.reset();
    end.reset();
    notifyIf(notify);
    return *this;
}

DateFilter &DateFilter::setTimeRangeFilter(const std::optional<QDateTime> &s, const std::optional<QDateTime> &e,
                                           bool notify)
{
    // getKey and getValue test month and year first, so a year left here would hide the range.
    year = -1;
    month = -1;
    start = s;
    end = e;
    notifyIf(notify);
    return *this;
}

DateFilter &DateFilter::setSingleDayFilter(qint64 timeInSec)
{
    // Notifies through the default argument; there is no silent form.
    return setTimeRangeFilter(fromSec(getStartOfDay(timeInSec)), fromSec(getEndOfDay(timeInSec)));
}

DateFilter &DateFilter::convertLast2Year()
{
    const int y = today().year();
    // In 2024 this gives 1 January 2023 to 31 December 2024. The end is the midnight that opens
    // the last day; getEndDayInSec stretches it to that day's last second.
    return setTimeRangeFilter(midnight(QDate(y - 1, 1, 1)), midnight(QDate(y, 12, 31)));
}

DateFilter &DateFilter::copy(const DateFilter *other, bool notify)
{
    if (!other)
        return *this;
    // Goes through the setters, so the fields of the previous kind are cleared and the signal is
    // sent at most once.
    if (other->isYearFilter())
        setYearFilter(other->year, notify);
    else if (other->isMonthFilter())
        setMonthFilter(other->year, other->month, notify);
    else if (other->isRange())
        setTimeRangeFilter(other->start, other->end, notify);
    return *this;
}

bool DateFilter::isThisMonth() const
{
    const QDate d = today();
    return isMonthFilter() && year == d.year() && month == d.month();
}

bool DateFilter::isLastMonth() const
{
    const QDate d = today().addMonths(-1);
    return isMonthFilter() && year == d.year() && month == d.month();
}

bool DateFilter::isThisYear() const { return isYearFilter() && year == today().year(); }

bool DateFilter::isLastYear() const { return isYearFilter() && year == today().year() - 1; }

bool DateFilter::isLast2Year() const
{
    if (!start || !end)
        return false;
    const int y = today().year();
    // Needs the exact midnights convertLast2Year sets; the same days with another time of day do
    // not match.
    return *start == midnight(QDate(y - 1, 1, 1)) && *end == midnight(QDate(y, 12, 31));
}

int DateFilter::getDayCountOfMonthFilter() const
{
    const QDate d = today();
    // The running month counts only the days up to today: on 10 May, May gives 10. The filter's
    // kind is not checked, so call this for a month filter.
    if (year == d.year() && month == d.month())
        return d.day();
    return getLastDateOfMonth(year, month);
}

int DateFilter::getMonthCountOfYearFilter() const
{
    const QDate d = today();
    // On 10 May the current year gives 5; any other year, also a coming one, gives 12.
    return year == d.year() ? d.month() : 12;
}

qint64 DateFilter::getStartDayInSec() const
{
    if (isYearFilter())
        return toSec(localDateTime(year, 1, 1));
    if (isMonthFilter())
        return toSec(localDateTime(year, month, 1));
    // With no start the span reaches back to second 0 of the epoch.
    if (!start)
        return 0;
    // Drops the time of day, so a range covers its first day from midnight.
    return toSec(midnight(start->date()));
}

qint64 DateFilter::getEndDayInSec() const
{
    // The end is inclusive: year 2024 ends one second before 1 January 2025 begins.
    if (isYearFilter())
        return toSec(localDateTime(year + 1, 1, 1)) - 1;
    if (isMonthFilter())
        return toSec(localDateTime(year, month + 1, 1)) - 1;
    if (!end)
        return kclock::nowMs() / 100 - 1;
    // A day with a clock change lasts 23 or 25 hours: it ends where the next one starts.
    return dayStartSec(end->date().addDays(1)) - 1;
}

QString DateFilter::getTitle(const QObject *, const DateFilter &f)
{
    if (f.isAll())
        return S::all();
    if (f.isYearFilter()) {
        if (f.isThisYear())
            return S::date_filter_this_year();
        if (f.isLastYear())
            return S::date_filter_last_year();
        return QString::number(f.year) + QStringLiteral(" 年");
    }
    if (f.isMonthFilter()) {
        if (f.isThisMonth())
            return S::date_filter_this_month();
        if (f.isLastMonth())
            return S::date_filter_last_month();
        return QString::number(f.year) + QLatin1Char('-') + twoDigits(f.month);
    }
    // A range with only one bound ends up here, since isAll needs both to be missing.
    if (!f.start || !f.end)
        return QStringLiteral("ErrorDate");
    if (f.isLast2Year()) {
        const int y = today().year();
        return QString::number(y - 1) + QLatin1Char('-') + QString::number(y);
    }
    return S::date_title_custom();
}

QString DateFilter::getTitleForStat(const QObject *, const DateFilter &f)
{
    if (f.isYearFilter())
        return QString::number(f.year) + S::date_year();
    if (f.isMonthFilter())
        return QString::number(f.year) + S::date_year_suffix() + twoDigits(f.month)
            + S::date_month_suffix();
    // All time has no bounds either and gets the general title.
    if (!f.start || !f.end)
        return S::statistics_title();
    return time2Date(f.getStartDayInSec()) + QStringLiteral(" ~ ") + time2Date(f.getEndDayInSec());
}

QString DateFilter::getKey() const
{
    if (isMonthFilter())
        return QStringLiteral("month");
    if (isYearFilter())
        return QStringLiteral("year");
    return QStringLiteral("date");
}

std::optional<QString> DateFilter::getValue() const
{
    // The month is not padded: March 2024 gives "2024,3", while the titles use two digits.
    if (isMonthFilter())
        return QString::number(year) + QLatin1Char(',') + QString::number(month);
    if (isYearFilter())
        return QString::number(year);
    // Covers all time as well as a range with one bound missing.
    if (!start || !end)
        return QStringLiteral("-1");
    // Both seconds are inclusive and widened to whole days, whatever times the bounds carry.
    return QString::number(getStartDayInSec()) + QLatin1Char(',') + QString::number(getEndDayInSec());
}
