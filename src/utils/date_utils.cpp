/*
 * Converts between epoch seconds and local calendar dates, writes dates as text, and puts the
 * type's sign and the currency sign around amounts. Questions about a moment turn it into a local
 * date-time with fromSec and work on its calendar fields; toSec leads back. The current time comes
 * from kclock, so a replaced clock source also moves today and yesterday. User settings come
 * through pref_hooks, the date picker through seams.
 */
#include "utils/date_utils.h"

#include "utils/Clock.h"
#include "utils/DatePickerSeam.h"
#include "utils/PrefHooks.h"
#include "utils/money/KLMoneyFormatter.h"

#include <cmath>

namespace date_utils {

QDate rollDate(qint64 year, qint64 month, qint64 day)
{
    // Months are counted from 0 and divided rounding down, since integer division alone rounds
    // toward zero. Month 0 gives m0 = -1, y = year - 1 and m = 12; month 13 gives m0 = 12, y =
    // year + 1 and m = 1.
    qint64 m0 = month - 1;
    qint64 y = year + (m0 >= 0 ? m0 / 12 : -((-m0 + 11) / 12));
    qint64 m = m0 - (y - year) * 12 + 1;
    // Counting from the first of the month lets the day overflow: 31 February 2023 is 1 February
    // plus 30 days, so 3 March.
    return QDate(int(y), int(m), 1).addDays(day - 1);
}

QDateTime localDateTime(qint64 year, qint64 month, qint64 day, int hour, int minute, int second)
{
    return QDateTime(rollDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

qint64 toSec(const QDateTime &dt) { return dt.toMSecsSinceEpoch() / 1000; }

QDateTime fromSec(qint64 sec) { return QDateTime::fromMSecsSinceEpoch(sec * 1000, Qt::LocalTime); }

QString twoDigits(qint64 n)
{
    return n < 0 ? QStringLiteral("-") + QString::number(-n).rightJustified(2, QLatin1Char('0'))
                 : QString::number(n).rightJustified(2, QLatin1Char('0'));
}

QString fourDigits(qint64 n)
{
    // The minus goes on after the padding: -5 gives "-0005", while padding the signed text would
    // give "00-5".
    return n < 0 ? QStringLiteral("-") + QString::number(-n).rightJustified(4, QLatin1Char('0'))
                 : QString::number(n).rightJustified(4, QLatin1Char('0'));
}

qint64 getStartOfDay(qint64 sec)
{
    return toSec(QDateTime(fromSec(sec).date(), QTime(0, 0, 0), Qt::LocalTime));
}

qint64 dayStartSec(const QDate &d)
{
    // Where clocks jump from 00:00 to 01:00, the day begins at 01:00 and that is the second
    // returned.
    return toSec(d.startOfDay(Qt::LocalTime));
}

qint64 getEndOfDay(qint64 sec)
{
    return toSec(QDateTime(fromSec(sec).date(), QTime(23, 59, 59), Qt::LocalTime));
}

QDateTime getStartOfWeek(const QDateTime &d)
{
    // Only the date moves, the time of day stays: Wednesday 15:30 goes back 3 - 1 = 2 days to
    // Monday 15:30.
    return d.addDays(-(d.date().dayOfWeek() - 1));
}

QDateTime getEndOfWeek(const QDateTime &d)
{
    return d.addDays(7 - d.date().dayOfWeek());
}

// Day 0 of the following month is the last day of this one: February 2024 asks for 2024/3/0, 1
// March less one day, and gets 29.
int getLastDateOfMonth(qint64 year, qint64 month) { return rollDate(year, month + 1, 0).day(); }

bool isSameDay2(const QDateTime &a, const QDateTime &b) { return a.date() == b.date(); }

bool isSameDay(qint64 a, qint64 b) { return fromSec(a).date() == fromSec(b).date(); }

bool isSameMonth(qint64 a, qint64 b)
{
    const QDate x = fromSec(a).date(), y = fromSec(b).date();
    return x.year() == y.year() && x.month() == y.month();
}

bool isSameYear(qint64 a, qint64 b) { return fromSec(a).date().year() == fromSec(b).date().year(); }

bool isToday(qint64 sec) { return isSameDay(sec, kclock::nowSec()); }
// By calendar days, not 24 hours back: the day after a clock change starts 23 or 25 hours after
// the previous one.
bool isYesterday(qint64 sec)
{
    return fromSec(sec).date() == fromSec(kclock::nowSec()).date().addDays(-1);
}
bool isTheDayBeforeYesterday(qint64 sec)
{
    return fromSec(sec).date() == fromSec(kclock::nowSec()).date().addDays(-2);
}

double formatDouble(double x)
{
    // The cast needs x * 100 to fit 64 bits, so x must be finite and of moderate size.
    return double(qint64(std::round(x * 100.0))) / 100.0;
}

QString format2Date(const QDateTime &d, const std::optional<QString> &separation, bool withYear)
{
    // Only an absent separator becomes "-"; an empty one is kept and gives texts like 20240105.
    const QString sep = separation.value_or(QStringLiteral("-"));
    const QDate date = d.date();
    const QString md = twoDigits(date.month()) + sep + twoDigits(date.day());
    return withYear ? fourDigits(date.year()) + sep + md : md;
}

QString time2Date(qint64 sec, const std::optional<QString> &separation)
{
    return format2Date(fromSec(sec), separation, true);
}

QString time2DateTime(qint64 sec)
{
    const QDateTime d = fromSec(sec);
    return format2Date(d) + QLatin1Char(' ') + twoDigits(d.time().hour()) + QLatin1Char(':')
        + twoDigits(d.time().minute()) + QLatin1Char(':') + twoDigits(d.time().second());
}

QString time2DateTimeNoSecond(qint64 sec, bool isTimeFormat)
{
    const QDateTime d = fromSec(sec);
    return format2Date(d) + (isTimeFormat ? QLatin1Char(' ') : QLatin1Char('-')) + twoDigits(d.time().hour())
        + (isTimeFormat ? QLatin1Char(':') : QLatin1Char('-')) + twoDigits(d.time().minute());
}

QString time2ShortDate(qint64 sec) { return date2Short(fromSec(sec)); }

QString date2Short(const QDateTime &d) { return format2Date(d, QStringLiteral("-"), false); }

QString format2Time(const QDateTime &d)
{
    return twoDigits(d.time().hour()) + QLatin1Char(':') + twoDigits(d.time().minute());
}

QString getWeekInCN(const QDateTime &d)
{
    static const char *const names[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
    const int dow = d.date().dayOfWeek();
    // An invalid date has day of week 0, which would index before the array.
    return dow >= 1 && dow <= 7 ? QString::fromUtf8(names[dow - 1]) : QString();
}

void showCupertinoDatePicker(QObject *context, const std::optional<QDateTime> &initial,
                             std::function<void(const QDateTime &)> onPicked)
{
    const QDateTime start = initial ? *initial : QDateTime::fromMSecsSinceEpoch(kclock::nowMs(), Qt::LocalTime);
    seams::showDatePicker(context, start, std::move(onPicked));
}

QString formatMoney(std::optional<double> value, qint64 billType, const QString &currencySign, qint64 decimals,
                    bool keepInt, std::optional<bool> withThousands)
{
    QString sign;
    if (billType == 0)
        sign = QStringLiteral("-");
    else if (billType == 1)
        sign = QStringLiteral("+");
    const bool thousands = withThousands ? *withThousands : pref_hooks::thousandsEnabled();
    // The formatter writes "-" only for an amount that shows a digit (a leftover of adding cents
    // in binary reads 0.00, with the sign of its type); its minus goes before the currency sign.
    QString text = KLMoneyFormatter::format(value.value_or(0.0), decimals, keepInt, thousands);
    // A negative amount replaces the type's sign instead of adding a second one: -5 with type 1
    // and "$" gives "-$5.00", not "+$-5.00".
    if (text.startsWith(QLatin1Char('-'))) {
        text.remove(0, 1);
        sign = QStringLiteral("-");
    }
    return sign + currencySign + text;
}

QString formatChartValue(double value, qint64 decimals, bool forceInt, bool keepInt)
{
    // The unit is chosen by the size before any rounding, so 999.6 with forceInt becomes 1000 but
    // gets no "k". Type -1 leaves the sign to the amount: -25000 at one decimal shows as "-", the
    // currency sign and "2.5w".
    const double a = std::fabs(value);
    double v = forceInt ? std::round(value) : value;
    const QString sign = pref_hooks::commonCurrencySign();
    if (a < 1000)
        return formatMoney(v, -1, sign, decimals, keepInt);
    if (a < 10000)
        return formatMoney(v / 1000, -1, sign, decimals, keepInt) + QLatin1Char('k');
    return formatMoney(v / 10000, -1, sign, decimals, keepInt) + QLatin1Char('w');
}

} // namespace date_utils
