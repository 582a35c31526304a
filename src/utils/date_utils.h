#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// Dates in the device's local time zone, and the money texts built on KLMoneyFormatter.
// Times are seconds since the epoch; weeks run from Monday (1) to Sunday (7).
namespace date_utils {

// The local date of year/month/day with calendar roll-over: month 13 is January of the next
// year, month 0 December of the previous one, day 0 the last day of the previous month,
// 31 February early March.
QDate rollDate(qint64 year, qint64 month, qint64 day);
// Local date-time of that rolled date at the given time of day.
QDateTime localDateTime(qint64 year, qint64 month, qint64 day, int hour = 0, int minute = 0, int second = 0);
// Whole seconds since the epoch of a date-time (truncated toward zero).
qint64 toSec(const QDateTime &dt);
QDateTime fromSec(qint64 sec);

QString twoDigits(qint64 n);
QString fourDigits(qint64 n);

qint64 getStartOfDay(qint64 sec);
qint64 getEndOfDay(qint64 sec);
// The first second of a local day, also where a clock change skips or repeats its midnight.
qint64 dayStartSec(const QDate &d);
QDateTime getStartOfWeek(const QDateTime &d);
QDateTime getEndOfWeek(const QDateTime &d);
int getLastDateOfMonth(qint64 year, qint64 month);

bool isSameDay(qint64 a, qint64 b);
bool isSameDay2(const QDateTime &a, const QDateTime &b);
bool isSameMonth(qint64 a, qint64 b);
bool isSameYear(qint64 a, qint64 b);
bool isToday(qint64 sec);
bool isYesterday(qint64 sec);
bool isTheDayBeforeYesterday(qint64 sec);

// x rounded to 2 decimals: x * 100 rounded half away from zero, divided by 100.
double formatDouble(double x);

QString format2Date(const QDateTime &d, const std::optional<QString> &separation = QStringLiteral("-"),
                    bool withYear = true);
QString time2Date(qint64 sec, const std::optional<QString> &separation = std::nullopt);
QString time2DateTime(qint64 sec);
QString time2DateTimeNoSecond(qint64 sec, bool isTimeFormat = true);
QString time2ShortDate(qint64 sec);
QString date2Short(const QDateTime &d);
QString format2Time(const QDateTime &d);
QString getWeekInCN(const QDateTime &d);

// Shows the date-picker dialog (through the interface's seam) with the given date or now;
// confirm calls back with the picked date.
void showCupertinoDatePicker(QObject *context, const std::optional<QDateTime> &initial,
                             std::function<void(const QDateTime &)> onPicked);

// Sign by bill type (0 "-", 1 "+"), a negative value always "-", then the currency sign and the
// amount. withThousands absent: the user's setting.
QString formatMoney(std::optional<double> value, qint64 billType = -1, const QString &currencySign = QString(),
                    qint64 decimals = 2, bool keepInt = false, std::optional<bool> withThousands = std::nullopt);
// Short chart text: "k" from 1000, "w" from 10000, with the common currency sign.
QString formatChartValue(double value, qint64 decimals = 1, bool forceInt = false, bool keepInt = false);

} // namespace date_utils
