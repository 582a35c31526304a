/*
 * Checks the date helpers against times built in the process's own zone: rolled-over dates, day
 * and week limits, relative days, texts, the date picker and zone offsets. localSec and local
 * build the expected values with the zone in force when they are called, so most cases hold in any
 * zone. Tests about today replace the shared clock, which cleanup puts back. The tests of daylight
 * saving change the zone of the whole process, and the plain offset test needs a zone eight hours
 * ahead of UTC.
 */
#include "bean/Book.h"
#include "common/TestMain.h"
#include "common/ZoneScope.h"
#include "utils/Clock.h"
#include "utils/DatePickerSeam.h"
#include "utils/DeviceUtils.h"
#include "utils/date_utils.h"

#include <ctime>

using namespace date_utils;

namespace {
// Seconds since the epoch for a local wall-clock time. The zone is looked up at each call, so the
// same arguments give another number after useZone.
qint64 localSec(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch();
}
QDateTime local(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s), Qt::LocalTime);
}
// The C library need not look at TZ again by itself when converting times, so tzset makes the new
// zone take effect at once.
void useZone(const char *tz)
{
    qputenv("TZ", tz);
    tzset();
}
} // namespace

class TestDateUtils : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this after every test and data row, also a failed one, so a fixed clock cannot
    // leak into the next.
    void cleanup() { kclock::setSource({}); }

    void rollOver_data()
    {
        QTest::addColumn<qint64>("y");
        QTest::addColumn<qint64>("m");
        QTest::addColumn<qint64>("d");
        QTest::addColumn<QDate>("date");
        // February 2024 has 29 days, so day 31 lies two days past its end and lands on 2 March; in
        // 2023, with 28 days, it is three.
        QTest::newRow("31 Feb leap") << qint64(2024) << qint64(2) << qint64(31) << QDate(2024, 3, 2);
        QTest::newRow("31 Feb") << qint64(2023) << qint64(2) << qint64(31) << QDate(2023, 3, 3);
        QTest::newRow("month 13") << qint64(2024) << qint64(13) << qint64(1) << QDate(2025, 1, 1);
        // Month and day roll together: month 14 of 2024 is February 2025, and day 0 is the day
        // before its first, 31 January.
        QTest::newRow("month 14 day 0") << qint64(2024) << qint64(14) << qint64(0) << QDate(2025, 1, 31);
        QTest::newRow("day 0") << qint64(2024) << qint64(3) << qint64(0) << QDate(2024, 2, 29);
        QTest::newRow("month 0") << qint64(2024) << qint64(0) << qint64(15) << QDate(2023, 12, 15);
        // Month 0 is December of the year before, so -1 is November. Days count back the same way:
        // day 0 of January is 31 December and day -1 is the 30th.
        QTest::newRow("month -1") << qint64(2024) << qint64(-1) << qint64(1) << QDate(2023, 11, 1);
        QTest::newRow("day -1") << qint64(2024) << qint64(1) << qint64(-1) << QDate(2023, 12, 30);
        QTest::newRow("day 40") << qint64(2024) << qint64(12) << qint64(40) << QDate(2025, 1, 9);
    }
    void rollOver()
    {
        QFETCH(qint64, y);
        QFETCH(qint64, m);
        QFETCH(qint64, d);
        QTEST(rollDate(y, m, d), "date");
    }

    void monthLengths_data()
    {
        QTest::addColumn<qint64>("y");
        QTest::addColumn<qint64>("m");
        QTest::addColumn<int>("days");
        QTest::newRow("Feb 2024") << qint64(2024) << qint64(2) << 29;
        QTest::newRow("Feb 2023") << qint64(2023) << qint64(2) << 28;
        // Years divisible by 100 are leap years only when 400 divides them too, hence 28 days in
        // 2100 and 29 in 2000.
        QTest::newRow("Feb 2100") << qint64(2100) << qint64(2) << 28;
        QTest::newRow("Feb 2000") << qint64(2000) << qint64(2) << 29;
        QTest::newRow("Dec 2024") << qint64(2024) << qint64(12) << 31;
        QTest::newRow("Apr 2024") << qint64(2024) << qint64(4) << 30;
    }
    void monthLengths()
    {
        QFETCH(qint64, y);
        QFETCH(qint64, m);
        QTEST(getLastDateOfMonth(y, m), "days");
    }

    void dayBoundaries()
    {
        const qint64 t = localSec(2024, 3, 5, 15, 30, 12);
        QCOMPARE(getStartOfDay(t), localSec(2024, 3, 5));
        // The end of a day is its last second and belongs to the day; it is not the next midnight.
        // Ranges built from it are inclusive at both ends.
        QCOMPARE(getEndOfDay(t), localSec(2024, 3, 5, 23, 59, 59));
        QCOMPARE(getEndOfDay(localSec(2024, 3, 5)), localSec(2024, 3, 5, 23, 59, 59));
        QCOMPARE(getStartOfDay(localSec(2024, 3, 5, 23, 59, 59)), localSec(2024, 3, 5));
    }

    void weeks()
    {
        const QDateTime sunday = local(2024, 3, 10, 9, 15);
        // Weeks run from Monday to Sunday, so this Sunday goes back six days and not forward one.
        // The time of day, 09:15, is kept.
        QCOMPARE(getStartOfWeek(sunday), local(2024, 3, 4, 9, 15));
        QCOMPARE(getEndOfWeek(sunday), sunday);
        const QDateTime monday = local(2024, 3, 4, 8);
        QCOMPARE(getStartOfWeek(monday), monday);
        // From Wednesday 28 February the week's Sunday is four days on, across the leap day and
        // the month's end.
        QCOMPARE(getEndOfWeek(local(2024, 2, 28)), local(2024, 3, 3));
    }

    void sameDayMonthYear()
    {
        QVERIFY(isSameDay(localSec(2024, 3, 5), localSec(2024, 3, 5, 23, 59, 59)));
        QVERIFY(!isSameDay(localSec(2024, 3, 5, 23, 59, 59), localSec(2024, 3, 6)));
        QVERIFY(isSameMonth(localSec(2024, 3, 1), localSec(2024, 3, 31, 23)));
        // The same month number in another year does not count as the same month.
        QVERIFY(!isSameMonth(localSec(2024, 3, 1), localSec(2023, 3, 1)));
        QVERIFY(!isSameYear(localSec(2023, 12, 31, 23, 59, 59), localSec(2024, 1, 1)));
        QVERIFY(isSameDay2(local(2024, 3, 5, 1), local(2024, 3, 5, 22)));
    }

    void relativeDays()
    {
        // The clock source gives milliseconds, hence the factor. Half past midnight on 1 March of
        // a leap year puts yesterday on 29 February.
        kclock::setSource([] { return localSec(2024, 3, 1, 0, 30) * 1000; });
        // Later than the fixed clock but on the same date, so still today: dates are compared, not
        // elapsed time.
        QVERIFY(isToday(localSec(2024, 3, 1, 23)));
        QVERIFY(isYesterday(localSec(2024, 2, 29, 1)));
        QVERIFY(isTheDayBeforeYesterday(localSec(2024, 2, 28, 12)));
        QVERIFY(!isYesterday(localSec(2024, 3, 1)));
    }

    // Shortly after midnight following a spring clock change, 24 hours back is two days ago.
    void yesterdayAfterAClockChange()
    {
        // Has to come before the localSec calls below, which read the zone in force.
        ZoneScope zone("America/New_York");
        // 8 March 2026 lasts 23 hours there, so 24 hours before 00:30 on the 9th it is 23:30 on
        // the 7th. Taking off 86400 seconds would skip the 8th altogether.
        kclock::setSource([] { return localSec(2026, 3, 9, 0, 30) * 1000; });
        QVERIFY(isYesterday(localSec(2026, 3, 8, 12)));
        QVERIFY(isTheDayBeforeYesterday(localSec(2026, 3, 7, 12)));
        // Only 23 hours and 45 minutes earlier, yet two calendar days back.
        QVERIFY(!isYesterday(localSec(2026, 3, 7, 23, 45)));
    }

    void texts()
    {
        const qint64 t = localSec(2024, 3, 5, 8, 15, 7);
        QCOMPARE(format2Date(local(2024, 3, 5), QStringLiteral("/")), QStringLiteral("2024/03/05"));
        QCOMPARE(format2Date(local(2024, 3, 5), QStringLiteral("/"), false), QStringLiteral("03/05"));
        QCOMPARE(format2Date(local(2024, 3, 5)), QStringLiteral("2024-03-05"));
        QCOMPARE(time2Date(t), QStringLiteral("2024-03-05"));
        QCOMPARE(time2Date(t, QStringLiteral(".")), QStringLiteral("2024.03.05"));
        QCOMPARE(time2DateTime(t), QStringLiteral("2024-03-05 08:15:07"));
        QCOMPARE(time2DateTimeNoSecond(t), QStringLiteral("2024-03-05 08:15"));
        // With false the whole text is joined by hyphens, leaving no blank or colon in it.
        QCOMPARE(time2DateTimeNoSecond(t, false), QStringLiteral("2024-03-05-08-15"));
        QCOMPARE(time2ShortDate(t), QStringLiteral("03-05"));
        QCOMPARE(date2Short(local(2024, 12, 25)), QStringLiteral("12-25"));
        QCOMPARE(format2Time(local(2024, 3, 5, 8, 5)), QStringLiteral("08:05"));
        QCOMPARE(twoDigits(5), QStringLiteral("05"));
        // The width is a minimum: longer numbers are padded no further and never cut.
        QCOMPARE(twoDigits(123), QStringLiteral("123"));
        QCOMPARE(fourDigits(999), QStringLiteral("0999"));
        QCOMPARE(format2Date(local(999, 1, 2)), QStringLiteral("0999-01-02"));
    }

    void weekdayNames_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("name");
        // Monday comes first because 4 March 2024, the date the loop counts from, is a Monday.
        const char *names[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
        for (int i = 0; i < 7; ++i)
            QTest::newRow(names[i]) << QDate(2024, 3, 4).addDays(i) << QString::fromUtf8(names[i]);
    }
    void weekdayNames()
    {
        QFETCH(QDate, date);
        QTEST(getWeekInCN(QDateTime(date, QTime(12, 0))), "name");
    }

    void datePickerGoesThroughTheSeam()
    {
        QDateTime shown;
        // Stands in for the dialog: it notes the date it was opened with and answers at once with
        // midnight of that day.
        seams::setDatePicker([&](QObject *, const QDateTime &initial, seams::DatePicked done) {
            shown = initial;
            done(QDateTime(initial.date(), QTime(0, 0)));
        });
        QDateTime picked;
        showCupertinoDatePicker(nullptr, local(2024, 3, 5, 10), [&](const QDateTime &d) { picked = d; });
        QCOMPARE(shown, local(2024, 3, 5, 10));
        QCOMPARE(picked, local(2024, 3, 5));
        kclock::setSource([] { return localSec(2024, 6, 1, 9) * 1000; });
        // Without an initial date the picker opens at the clock's present time, which is why the
        // clock is fixed first.
        showCupertinoDatePicker(nullptr, std::nullopt, [](const QDateTime &) {});
        QCOMPARE(shown, local(2024, 6, 1, 9));
        // The stub holds references to this function's locals, so it must be gone before they are.
        // With no picker set the call returns without any answer.
        seams::setDatePicker({});
        bool called = false;
        showCupertinoDatePicker(nullptr, std::nullopt, [&](const QDateTime &) { called = true; });
        QVERIFY(!called);
    }

    void timeZoneOffsets()
    {
        QCOMPARE(DeviceUtils::getTimeZoneOffsetInSec(2024, 3), qint64(28800));
        // A year of 0 or -1 gives the fixed offset of 8 hours, 28800 seconds. daylightSavingZone
        // asks for year 0 again under New York time and gets the same.
        QCOMPARE(DeviceUtils::getTimeZoneOffsetInSec(0, 5), qint64(28800));
        QCOMPARE(DeviceUtils::getTimeZoneOffsetInSec(-1, -1), qint64(28800));
    }

    void daylightSavingZone()
    {
        useZone("America/New_York");
        // 10 March 2024 has 23 hours there: the clocks jump from 02:00 to 03:00.
        const qint64 noon = localSec(2024, 3, 10, 12);
        QCOMPARE(getStartOfDay(noon), qint64(1710046800)); // 05:00 UTC
        QCOMPARE(getEndOfDay(noon), qint64(1710129599));   // 03:59:59 UTC next day
        QCOMPARE(getEndOfDay(noon) - getStartOfDay(noon) + 1, qint64(23 * 3600));
        // Going back to Monday keeps noon on the wall clock, though only 143 hours lie between the
        // two instead of 144.
        QCOMPARE(getStartOfWeek(local(2024, 3, 10, 12)), local(2024, 3, 4, 12));
        QCOMPARE(DeviceUtils::getTimeZoneOffsetInSec(2023, 1), qint64(-18000));
        QCOMPARE(DeviceUtils::getTimeZoneOffsetInSec(2023, 7), qint64(-14400));
        // Month 0 still gives the winter offset of five hours.
        QCOMPARE(DeviceUtils::getTimeZoneOffsetInSec(2023, 0), qint64(-18000));
        QCOMPARE(DeviceUtils::getTimeZoneOffsetInSec(0, 7), qint64(28800));
        // A book month across the change keeps whole local days.
        const QList<qint64> r = BookConfig::getTimeRangeInSec(2024, 2, BookConfig(QStringLiteral("m15")));
        QCOMPARE(r.at(0), localSec(2024, 2, 15));
        QCOMPARE(r.at(1), localSec(2024, 3, 14, 23, 59, 59));
        QCOMPARE(r.at(1) - r.at(0) + 1, qint64(29 * 86400 - 3600));
        // Where the clocks jump at midnight the month's first day starts at 01:00, still in the
        // new offset; the offset is never 0.
        useZone("America/Asuncion");
        QCOMPARE(DeviceUtils::getTimeZoneOffsetInSec(2023, 10), qint64(-10800));
        QCOMPARE(DeviceUtils::getTimeZoneOffsetInSec(2023, 9), qint64(-14400));
        // Puts the process back into the zone eight hours ahead that timeZoneOffsets counts on.
        useZone("Asia/Shanghai");
        QCOMPARE(DeviceUtils::getTimeZoneOffsetInSec(2023, 7), qint64(28800));
    }
};

KELORA_TEST_MAIN(TestDateUtils)
#include "tst_date_utils.moc"
