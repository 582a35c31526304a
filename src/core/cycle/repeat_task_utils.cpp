#include "core/cycle/repeat_task_utils.h"

#include "utils/Clock.h"
#include "core/balance/BalanceRows.h"
#include "texts/S.h"
#include "utils/date_utils.h"

#include <algorithm>
#include <limits>

namespace repeat_task_utils {

namespace {

std::optional<qint64> readInt(const Json &v)
{
    // The shared reading of a number or numeric text; the sentinel marks "none".
    constexpr qint64 kNone = std::numeric_limits<qint64>::min();
    const qint64 n = balance::jsonInt(v, kNone);
    return n == kNone ? std::nullopt : std::optional<qint64>(n);
}

QString valueText(const Json &v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_number_integer())
        return QString::number(v.get<qint64>());
    return QString::fromStdString(v.dump());
}

// A date with the time of day of `time`; a time missing on that day (clock change) moves on.
QDateTime at(const QDate &d, const QTime &time)
{
    if (time == QTime(0, 0))
        return d.startOfDay();
    return QDateTime(d, time, Qt::LocalTime);
}

// The run of the month values in the month of `month` (any day of it) on or after `from`.
std::optional<QDate> monthRun(const QList<qint64> &days, const QDate &month, const QDate &from)
{
    std::optional<QDate> best;
    const int last = month.daysInMonth();
    for (qint64 v : days) {
        const int day = v == 32 ? last : int(v);
        if (day < 1 || day > last)
            continue;  // the month has no such day: skipped, as the rule's hint says
        const QDate d(month.year(), month.month(), day);
        if (d >= from && (!best || d < *best))
            best = d;
    }
    return best;
}

} // namespace

QList<qint64> intValues(const RepeatConfig &config)
{
    QList<qint64> out;
    if (!config.value || !config.value->is_array())
        return out;
    for (const Json &v : *config.value)
        if (auto n = readInt(v))
            out.append(*n);
    return out;
}

QStringList textValues(const RepeatConfig &config)
{
    QStringList out;
    if (!config.value || !config.value->is_array())
        return out;
    for (const Json &v : *config.value)
        out.append(valueText(v));
    return out;
}

std::optional<QDateTime> getNextRepeatTime(const RepeatConfig &config, const QString &start, const QDateTime &now)
{
    const QDate s = QDate::fromString(start, QStringLiteral("yyyy-MM-dd"));
    const QString type = config.type.value_or(QString());
    // Today's run is made by the server when the task is saved; a later start counts its own day.
    const QDate today = now.date();
    QDate from = today.addDays(1);
    QTime time = now.time();
    if (s.isValid() && s > today) {
        from = s;
        time = QTime(0, 0);
    }

    if (type == QLatin1String("day"))
        return at(from, time);

    if (type == QLatin1String("week")) {
        const QList<qint64> days = intValues(config);
        if (days.isEmpty())
            return std::nullopt;
        for (int i = 0; i < 7; ++i) {
            const QDate d = from.addDays(i);
            if (days.contains(d.dayOfWeek()))
                return at(d, time);
        }
        return std::nullopt;
    }

    if (type == QLatin1String("month")) {
        const QList<qint64> days = intValues(config);
        if (days.isEmpty())
            return std::nullopt;
        // Any set of days 1..32 meets some month within a year (the 1st or the last day does at
        // once; the 29th..31st within a few months).
        QDate month(from.year(), from.month(), 1);
        for (int i = 0; i < 13; ++i, month = month.addMonths(1)) {
            if (auto d = monthRun(days, month, from))
                // A run later in today's month keeps the time of day; one in a later month is at midnight.
                return at(*d, d->year() == today.year() && d->month() == today.month() ? time : QTime(0, 0));
        }
        return std::nullopt;
    }

    if (type == QLatin1String("year")) {
        std::optional<QDate> best;
        for (const QString &text : textValues(config)) {
            const QStringList md = text.split(QLatin1Char('-'));
            if (md.size() != 2)
                continue;
            bool okM = false, okD = false;
            const int m = md[0].trimmed().toInt(&okM);
            const int d = md[1].trimmed().toInt(&okD);
            if (!okM || !okD || m < 1 || m > 12 || d < 1 || d > 31)
                continue;
            // 29 February waits for a leap year; a day no month M has never comes.
            for (int y = from.year(); y <= from.year() + 8; ++y) {
                const QDate c(y, m, d);
                if (c.isValid() && c >= from) {
                    if (!best || c < *best)
                        best = c;
                    break;
                }
            }
        }
        if (!best)
            return std::nullopt;
        return best->startOfDay();
    }

    if (type == QLatin1String("bystep")) {
        const QList<qint64> steps = intValues(config);
        if (steps.isEmpty() || !s.isValid())
            return std::nullopt;
        const qint64 n = qMax<qint64>(1, steps.first());
        // Calendar days from the start: the first run on or after `from`.
        const qint64 k = qMax<qint64>(0, s.daysTo(from));
        const qint64 m = (k + n - 1) / n;
        return s.addDays(m * n).startOfDay();
    }

    return std::nullopt;
}

std::optional<QDateTime> getNextRepeatTime(const RepeatConfig &config, const QString &start)
{
    return getNextRepeatTime(config, start, QDateTime::fromMSecsSinceEpoch(kclock::nowMs()));
}

QString getRepeatDescription(const RepeatConfig &config)
{
    const QString type = config.type.value_or(QString());
    if (type == QLatin1String("bystep")) {
        const QStringList v = textValues(config);
        return S::repeattask_repeat_bystep_prefix() + QLatin1Char(' ') + (v.isEmpty() ? QString() : v.first())
               + QLatin1Char(' ') + S::repeattask_repeat_bystep_suffix();
    }
    QString head;
    if (type == QLatin1String("day"))
        head = S::repeattask_repeat_day();
    else if (type == QLatin1String("week"))
        head = S::repeattask_repeat_week();
    else if (type == QLatin1String("month"))
        head = S::repeattask_repeat_month();
    else if (type == QLatin1String("year"))
        head = S::repeattask_repeat_year();
    if (!config.value || !config.value->is_array() || config.value->empty())
        return head;
    QStringList items;
    if (type == QLatin1String("month")) {
        for (const Json &v : *config.value) {
            const auto n = readInt(v);
            items << (n == 32 ? S::last_date_of_month() : valueText(v));
        }
    } else if (type == QLatin1String("week")) {
        static const char *const names[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
        for (const Json &v : *config.value) {
            const auto n = readInt(v);
            items << (n && *n >= 1 && *n <= 7 ? QString::fromUtf8(names[*n - 1]) : valueText(v));
        }
    } else {
        for (const Json &v : *config.value)
            items << valueText(v);
    }
    return head + QLatin1Char('(') + items.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString getRepeatEnd(const std::optional<RepeatEnd> &end)
{
    if (!end)
        return S::repeattask_end_never();
    if (end->count >= 1)
        return S::repeattask_end_by_count_prefix() + QLatin1Char(' ') + QString::number(end->count) + QLatin1Char(' ')
               + S::repeattask_end_by_count_suffix();
    if (end->byDate())
        return S::repeattask_end_by_date_prefix() + QLatin1Char(' ') + *end->date + QLatin1Char(' ')
               + S::repeattask_end_by_date_suffix();
    return S::not_support();
}

} // namespace repeat_task_utils
