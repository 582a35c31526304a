// The arithmetic of installment plans and repeating bills: splits, preview bills, next dates,
// rule and end texts. Runs in Asia/Shanghai unless a case switches zones.
#include "common/TestMain.h"
#include "common/ZoneScope.h"
#include "core/cycle/installment_utils.h"
#include "core/cycle/repeat_task_utils.h"

#include <QtTest>

namespace {

// Qt::LocalTime is resolved against the zone in force when the value is used, so the same
// arguments name a different instant inside a ZoneScope. Hour and minute default to midnight,
// which is what many expected dates rely on.
QDateTime local(int y, int m, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi), Qt::LocalTime);
}
// Plans keep their start as epoch seconds, so this is the form passed to startInSec and compared
// with bill times.
qint64 sec(int y, int m, int d, int h = 0, int mi = 0) { return local(y, m, d, h, mi).toSecsSinceEpoch(); }

// Starts from Installment::newInstance() and replaces six values, so everything else, the category
// included, keeps what newInstance() gives. The two type codes go through fromLatin1 and must stay
// plain ASCII. previewBills passes them empty and sets them afterwards from its QString columns.
Installment plan(double money, double fee, qint64 count, qint64 start, const char *left, const char *feeType)
{
    Installment p = Installment::newInstance();
    p.totalMoney = money;
    p.totalFee = fee;
    p.totalCount = count;
    p.startInSec = start;
    p.data->lefttype = QString::fromLatin1(left);
    p.data->feetype = QString::fromLatin1(feeType);
    return p;
}

// A null valuesJson leaves value as RepeatConfig constructs it, while "[]" stores an empty array.
// The two are different inputs: "day" works with the former, and nextRunNone covers the latter for
// the other types.
RepeatConfig rule(const char *type, const char *valuesJson)
{
    RepeatConfig c;
    c.type = QString::fromLatin1(type);
    if (valuesJson)
        c.value = Json::parse(valuesJson);
    return c;
}

} // namespace

// QtTest pairs each X_data slot with the slot X and runs X once per row, fetching the columns by
// name. A column's name and type therefore have to match the QFETCH in its partner exactly.
class TestSchedule : public QObject {
    Q_OBJECT
private slots:
    void split_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("left");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        // The pair reads as first share, then later share. For "first" and "rndf" a is the single
        // odd period and b the others: 33.34 + 2 * 33.33 = 100. For "last" and "rnd" the odd
        // period is b: 2 * 33.33 + 33.34 = 100.
        QTest::newRow("100/3 first") << 100.0 << qint64(3) << "first" << 33.34 << 33.33;
        QTest::newRow("100/3 rndf") << 100.0 << qint64(3) << "rndf" << 33.34 << 33.33;
        QTest::newRow("100/3 last") << 100.0 << qint64(3) << "last" << 33.33 << 33.34;
        QTest::newRow("100/3 rnd") << 100.0 << qint64(3) << "rnd" << 33.33 << 33.34;
        QTest::newRow("10/3 first") << 10.0 << qint64(3) << "first" << 3.34 << 3.33;
        // The common share is cut off, not rounded: 100 / 6 gives 16.66, five of them make 83.30,
        // and the first period takes the remaining 16.70.
        QTest::newRow("100/6 first") << 100.0 << qint64(6) << "first" << 16.70 << 16.66;
        // Here the common share is rounded instead: 16.67 * 5 = 83.35 leaves 16.65, so the odd
        // period can be smaller than the others.
        QTest::newRow("100/6 rndf") << 100.0 << qint64(6) << "rndf" << 16.65 << 16.67;
        // Rounding 0.017 up to 0.02 would put 0.18 into nine periods, more than the whole 0.17.
        // The split then uses the cut-off share 0.01, and the odd period gets 0.17 - 0.09 = 0.08.
        QTest::newRow("0.17/10 rndf falls back") << 0.17 << qint64(10) << "rndf" << 0.08 << 0.01;
        QTest::newRow("0.17/10 rnd falls back") << 0.17 << qint64(10) << "rnd" << 0.01 << 0.08;
        QTest::newRow("1200/12 first") << 1200.0 << qint64(12) << "first" << 100.0 << 100.0;
        QTest::newRow("1200/12 rnd") << 1200.0 << qint64(12) << "rnd" << 100.0 << 100.0;
        // An amount that divides evenly needs no odd period, so the type is not consulted. The
        // next row shows that the same unknown type yields two zeros once a remainder exists.
        QTest::newRow("even, unknown type") << 1200.0 << qint64(12) << "xx" << 100.0 << 100.0;
        QTest::newRow("uneven, unknown type") << 100.0 << qint64(3) << "xx" << 0.0 << 0.0;
        // One period takes the whole amount (B, the share of the periods that do not exist,
        // carries the truncation of 1.15 in doubles).
        QTest::newRow("count 1") << 1.15 << qint64(1) << "first" << 1.15 << 1.14;
        // Kept exactly as the server books it: 3.30 / 3 is just below 1.10 in doubles.
        QTest::newRow("3.30/3 first") << 3.30 << qint64(3) << "first" << 1.12 << 1.09;
    }
    void split()
    {
        QFETCH(double, total);
        QFETCH(qint64, count);
        QFETCH(QString, left);
        QFETCH(double, a);
        QFETCH(double, b);
        const QList<double> r = installment_utils::getInstallmentLeftValue(total, count, left);
        // QCOMPARE leaves the function on failure, so the size check also guards the two index
        // accesses below.
        QCOMPARE(r.size(), 2);
        // Shares come out of double arithmetic and rarely equal the decimal literal, hence the
        // tolerance far below one cent. The failure text prints 17 significant digits, enough to
        // tell neighbouring doubles apart.
        QVERIFY2(qAbs(r[0] - a) < 1e-9, qPrintable(QString::number(r[0], 'g', 17)));
        QVERIFY2(qAbs(r[1] - b) < 1e-9, qPrintable(QString::number(r[1], 'g', 17)));
    }

    void splitExactDoubles()
    {
        const QList<double> r = installment_utils::getInstallmentLeftValue(3.30, 3, QStringLiteral("rndf"));
        QCOMPARE(r[0], 1.0999999999999996);
        QCOMPARE(r[1], 1.1);
    }

    // Each row splits a principal of 100 and a fee of 10 over three periods. The lists hold the
    // expected parts per period, and their sums must stay 100 and 10.
    void previewBills_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("fee");
        QTest::addColumn<QList<double>>("principal");
        QTest::addColumn<QList<double>>("interest");
        QTest::newRow("first ave") << "first" << "ave" << QList<double>{33.34, 33.33, 33.33} << QList<double>{3.34, 3.33, 3.33};
        // With "ave" the fee is split by the principal's own type, so both odd cents land in the
        // same period: 3.33, 3.33, 3.34 beside 33.33, 33.33, 33.34.
        QTest::newRow("last ave") << "last" << "ave" << QList<double>{33.33, 33.33, 33.34} << QList<double>{3.33, 3.33, 3.34};
        // A fee type of "first" or "last" puts the whole fee of 10 into one bill and leaves the
        // others at 0, whatever the principal's type is.
        QTest::newRow("first first") << "first" << "first" << QList<double>{33.34, 33.33, 33.33} << QList<double>{10, 0, 0};
        QTest::newRow("first last") << "first" << "last" << QList<double>{33.34, 33.33, 33.33} << QList<double>{0, 0, 10};
        QTest::newRow("rnd last") << "rnd" << "last" << QList<double>{33.33, 33.33, 33.34} << QList<double>{0, 0, 10};
    }
    void previewBills()
    {
        QFETCH(QString, left);
        QFETCH(QString, fee);
        QFETCH(QList<double>, principal);
        QFETCH(QList<double>, interest);
        Installment p = plan(100, 10, 3, sec(2026, 1, 31, 10, 30), "", "");
        p.data->lefttype = left;
        p.data->feetype = fee;
        p.data->remark = QStringLiteral("手机");
        const QList<Bill> bills = installment_utils::generatePlanBills(p);
        QCOMPARE(bills.size(), 3);
        // The first bill keeps the start's 10:30, later ones fall at midnight. The 31st is clamped
        // to 28 February but returns on 31 March, because each date is counted from the start and
        // not from the bill before it.
        const QList<qint64> times{sec(2026, 1, 31, 10, 30), sec(2026, 2, 28), sec(2026, 3, 31)};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(*bills[i].time, times[i]);
            QCOMPARE(*bills[i].type, 0);
            QCOMPARE(*bills[i].status, 1);
            // The plan carries no category here, which gives -1; previewTextsAndCategory checks
            // the id taken from a category that is set.
            QCOMPARE(*bills[i].cateid, -1);
            QCOMPARE(*bills[i].remark, QStringLiteral("手机"));
            QVERIFY(qAbs(*bills[i].money - (principal[i] + interest[i])) < 1e-9);
            QString text = QStringLiteral("本金 ") + QString::number(principal[i], 'f', 2);
            // The interest part is left out when it is zero. In the row "first first" the second
            // bill reads just "本金 33.33", while the first one names both parts.
            if (interest[i] > 0)
                text += QStringLiteral(" + 利息 ") + QString::number(interest[i], 'f', 2);
            QCOMPARE(*bills[i].descinfo, text);
        }
    }

    void previewCapsAt120_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("shown");
        QTest::addColumn<double>("lastMoney");
        // 1000 / 150 is cut to 6.66. The remainder belongs to period 150, so bill 120 is an
        // ordinary one; showing the odd share there would misstate the plan.
        QTest::newRow("150 last: remainder beyond the preview") << qint64(150) << "last" << 120 << 6.66;
        // Here the preview ends exactly with the plan: 119 shares of 8.33 make 991.27, and the
        // last bill takes 8.73.
        QTest::newRow("120 last: remainder on the last") << qint64(120) << "last" << 120 << 1000.0 - 8.33 * 119;
        QTest::newRow("12 first") << qint64(12) << "first" << 12 << 83.33;
    }
    void previewCapsAt120()
    {
        QFETCH(qint64, count);
        QFETCH(QString, left);
        QFETCH(int, shown);
        QFETCH(double, lastMoney);
        Installment p = plan(1000, 50, count, sec(2026, 1, 15, 9), "", "last");
        p.data->lefttype = left;
        const QList<Bill> bills = installment_utils::generatePlanBills(p);
        QCOMPARE(bills.size(), shown);
        // The fee type is "last", so the fee of 50 sits in the plan's final period. It shows up in
        // the last bill only if the preview reaches that period; with 150 periods it lies beyond
        // the cap.
        const double lastInterest = count == shown ? 50.0 : 0.0;
        QVERIFY2(qAbs(*bills.last().money - lastMoney - lastInterest) < 1e-9,
                 qPrintable(QString::number(*bills.last().money, 'g', 17)));
        // For the capped plan not one of the shown bills may mention interest, since its whole fee
        // falls after them.
        if (count > 120)
            for (const Bill &b : bills)
                QVERIFY(!b.descinfo->contains(QStringLiteral("利息")));
    }

    void previewTextsAndCategory()
    {
        Installment p = plan(0, 0, 2, sec(2026, 1, 1), "first", "ave");
        Category c;
        c.id = 77;
        c.name = QStringLiteral("数码");
        p.data->category = c;
        const QList<Bill> bills = installment_utils::generatePlanBills(p);
        QCOMPARE(bills.size(), 2);
        QVERIFY(!bills[0].descinfo);  // neither principal nor interest: no text
        QCOMPARE(*bills[0].cateid, 77);
        // A principal without a fee gives text with the principal alone, written with two decimals
        // even for a whole amount.
        p = plan(100, 0, 2, sec(2026, 1, 1), "first", "ave");
        QCOMPARE(*installment_utils::generatePlanBills(p)[1].descinfo, QStringLiteral("本金 50.00"));
    }

    void periodDatesLeapYear()
    {
        // 31 January of a leap year: 29 February, then the 31st again where a month has it.
        const qint64 start = sec(2028, 1, 31, 8);
        // The second argument counts months from the start, so 1 is the second period. Counting
        // from the previous result instead would turn 31 January into 29 February and then 29
        // March, and the 31st would be lost.
        QCOMPARE(installment_utils::periodDate(start, 1).date(), QDate(2028, 2, 29));
        QCOMPARE(installment_utils::periodDate(start, 2).date(), QDate(2028, 3, 31));
        QCOMPARE(installment_utils::periodDate(start, 3).date(), QDate(2028, 4, 30));
        QCOMPARE(installment_utils::periodDate(start, 11).date(), QDate(2028, 12, 31));
        QCOMPARE(installment_utils::periodDate(start, 12).date(), QDate(2029, 1, 31));
        // Thirteen months on, the clamp uses the target year: February 2029 has 28 days, although
        // the start lies in a leap year.
        QCOMPARE(installment_utils::periodDate(start, 13).date(), QDate(2029, 2, 28));
        // The start's 08:00 is dropped for a later period, which agrees with the bill times
        // checked in previewBills.
        QCOMPARE(installment_utils::periodDate(start, 1).time(), QTime(0, 0));
    }

    void nextDueDate_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("next");
        QTest::newRow("before the day") << QDate(2026, 1, 15) << local(2026, 3, 10, 12) << QDate(2026, 3, 15);
        // The due day itself no longer counts: at noon on 15 March the next date is 15 April.
        // Compare the clamped rows further down, where today's number is still below the plan's
        // own day and today is returned.
        QTest::newRow("on the day") << QDate(2026, 1, 15) << local(2026, 3, 15, 12) << QDate(2026, 4, 15);
        QTest::newRow("after the day") << QDate(2026, 1, 15) << local(2026, 3, 20) << QDate(2026, 4, 15);
        QTest::newRow("year end") << QDate(2026, 1, 15) << local(2026, 12, 20) << QDate(2027, 1, 15);
        QTest::newRow("31st in April") << QDate(2026, 1, 31) << local(2026, 4, 10) << QDate(2026, 4, 30);
        // On the 30th of a 30-day month the 31st has not come yet: that day is still due.
        QTest::newRow("clamped day itself")
            << QDate(2026, 1, 31) << local(2026, 4, 30, 9) << QDate(2026, 4, 30);
        QTest::newRow("29th on 28 February")
            << QDate(2027, 1, 29) << local(2027, 2, 28, 9) << QDate(2027, 2, 28);
        // On the real 31st the period has come, so the result moves on to April and is clamped
        // there to the 30th.
        QTest::newRow("31st on the 31st") << QDate(2026, 1, 31) << local(2026, 3, 31) << QDate(2026, 4, 30);
        QTest::newRow("leap February") << QDate(2028, 1, 30) << local(2028, 2, 28) << QDate(2028, 2, 29);
        QTest::newRow("common February") << QDate(2027, 1, 30) << local(2027, 2, 27) << QDate(2027, 2, 28);
        QTest::newRow("start day itself") << QDate(2026, 5, 10) << local(2026, 5, 10, 18) << QDate(2026, 6, 10);
        // A plan that starts later is next due on its start.
        QTest::newRow("future start") << QDate(2026, 7, 31) << local(2026, 5, 1) << QDate(2026, 7, 31);
    }
    void nextDueDate()
    {
        QFETCH(QDate, start);
        QFETCH(QDateTime, now);
        QFETCH(QDate, next);
        // The start lies at 01:00 and not at midnight, so the time check below shows that the
        // result does not inherit the start's time of day.
        const QDateTime r = installment_utils::getInstallmentNextRepeatDate(start.startOfDay().toSecsSinceEpoch() + 3600, now);
        QCOMPARE(r.date(), next);
        QCOMPARE(r.time(), QTime(0, 0));
    }

    void dstZoneMidnights()
    {
        // Sao Paulo skipped midnight on 4 November 2018: the period still falls on that day.
        ZoneScope zone("America/Sao_Paulo");
        // Clocks there jumped from 00:00 to 01:00, so a plain midnight for 4 November names a time
        // that does not exist. Both functions must still deliver that calendar day, and periodDate
        // a valid value.
        const qint64 start = QDateTime(QDate(2018, 10, 4), QTime(10, 0), Qt::LocalTime).toSecsSinceEpoch();
        const QDateTime d = installment_utils::periodDate(start, 1);
        QVERIFY(d.isValid());
        QCOMPARE(d.date(), QDate(2018, 11, 4));
        QCOMPARE(installment_utils::getInstallmentNextRepeatDate(start, QDateTime(QDate(2018, 10, 20), QTime(9, 0), Qt::LocalTime)).date(),
                 QDate(2018, 11, 4));
        // A day step across the spring change is one calendar day, not 24 hours.
        ZoneScope ny("America/New_York");
        // That night has 23 hours. Adding 86400 seconds to 23:30 would end at 00:30 on 9 March, a
        // day too late and an hour off.
        const auto r = repeat_task_utils::getNextRepeatTime(rule("day", nullptr), QStringLiteral("2026-01-01"),
                                                             QDateTime(QDate(2026, 3, 7), QTime(23, 30), Qt::LocalTime));
        QVERIFY(r);
        QCOMPARE(r->date(), QDate(2026, 3, 8));
        QCOMPARE(r->time(), QTime(23, 30));
    }

    void nextRun_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("next");
        // 2026-01-14 is a Wednesday.
        QTest::newRow("day, past start") << "day" << "" << "2026-01-01" << local(2026, 1, 14, 10) << local(2026, 1, 15, 10);
        // Expected values carry a time on purpose. Day and week steps keep the clock time of now,
        // while a start that is still ahead gives its own midnight and counts as a run if it fits
        // the rule.
        QTest::newRow("day, future start counts it") << "day" << "" << "2026-01-17" << local(2026, 1, 14, 10) << local(2026, 1, 17);
        QTest::newRow("week [3] on Wed") << "week" << "[3]" << "2026-01-01" << local(2026, 1, 14, 10) << local(2026, 1, 21, 10);
        QTest::newRow("week [1,3,5] on Wed") << "week" << "[1,3,5]" << "2026-01-01" << local(2026, 1, 14, 10) << local(2026, 1, 16, 10);
        QTest::newRow("week [1] on Sun") << "week" << "[1]" << "2026-01-01" << local(2026, 1, 18, 10) << local(2026, 1, 19, 10);
        QTest::newRow("week as text") << "week" << "[\"5\"]" << "2026-01-01" << local(2026, 1, 14, 10) << local(2026, 1, 16, 10);
        QTest::newRow("week, future start on a match") << "week" << "[6]" << "2026-01-24" << local(2026, 1, 14, 10) << local(2026, 1, 24);
        // The value 32 stands for the last day of the month, whatever its number. A hit within the
        // current month keeps the time of now; one in a later month, as in the next row, is at
        // midnight.
        QTest::newRow("month [32] on 30 Jan") << "month" << "[32]" << "2026-01-01" << local(2026, 1, 30, 10) << local(2026, 1, 31, 10);
        QTest::newRow("month [32] on 31 Jan") << "month" << "[32]" << "2026-01-01" << local(2026, 1, 31, 10) << local(2026, 2, 28);
        QTest::newRow("month [32] leap") << "month" << "[32]" << "2028-01-01" << local(2028, 1, 31, 10) << local(2028, 2, 29);
        // Months without the day are skipped, as the rule's hint says.
        QTest::newRow("month [31] on 10 Apr") << "month" << "[31]" << "2026-01-01" << local(2026, 4, 10, 10) << local(2026, 5, 31);
        // A plain 30 is not clamped the way an installment is: February has no 30th, so the run
        // moves to 30 March.
        QTest::newRow("month [30] on 30 Jan") << "month" << "[30]" << "2026-01-01" << local(2026, 1, 30, 10) << local(2026, 3, 30);
        QTest::newRow("month [29] common Feb") << "month" << "[29]" << "2027-01-01" << local(2027, 1, 30) << local(2027, 3, 29);
        QTest::newRow("month [29] leap Feb") << "month" << "[29]" << "2028-01-01" << local(2028, 1, 30) << local(2028, 2, 29);
        QTest::newRow("month [5,20] on the 20th") << "month" << "[5,20]" << "2026-01-01" << local(2026, 1, 20, 10) << local(2026, 2, 5);
        QTest::newRow("month [5,20] on the 6th") << "month" << "[5,20]" << "2026-01-01" << local(2026, 1, 6, 10) << local(2026, 1, 20, 10);
        QTest::newRow("month [1] year end") << "month" << "[1]" << "2026-01-01" << local(2026, 12, 5, 10) << local(2027, 1, 1);
        QTest::newRow("month, future start") << "month" << "[15]" << "2026-03-15" << local(2026, 1, 20, 10) << local(2026, 3, 15);
        QTest::newRow("year [3-15] on 15 Mar") << "year" << "[\"3-15\"]" << "2026-01-01" << local(2026, 3, 15, 10) << local(2027, 3, 15);
        QTest::newRow("year [3-15] on 14 Mar") << "year" << "[\"3-15\"]" << "2026-01-01" << local(2026, 3, 14, 10) << local(2026, 3, 15);
        QTest::newRow("year two dates") << "year" << "[\"3-15\",\"12-1\"]" << "2026-01-01" << local(2026, 3, 20) << local(2026, 12, 1);
        // Neither 2026 nor 2027 has a 29 February left to offer, so the search has to look further
        // than the following year.
        QTest::newRow("year 2-29 waits for leap") << "year" << "[\"2-29\"]" << "2026-01-01" << local(2026, 3, 1) << local(2028, 2, 29);
        // The start counts for the year rule too.
        QTest::newRow("year, future start") << "year" << "[\"3-15\"]" << "2027-01-01" << local(2026, 3, 10) << local(2027, 3, 15);
        // Steps are counted from the start, not from now: 1, 16 and 31 January. A date that falls
        // on today is passed over in favour of the next one.
        QTest::newRow("bystep 15 on 16 Jan") << "bystep" << "[15]" << "2026-01-01" << local(2026, 1, 16, 8) << local(2026, 1, 31);
        QTest::newRow("bystep 15 on 15 Jan") << "bystep" << "[15]" << "2026-01-01" << local(2026, 1, 15, 23) << local(2026, 1, 16);
        QTest::newRow("bystep 15 on the start") << "bystep" << "[15]" << "2026-01-01" << local(2026, 1, 1, 8) << local(2026, 1, 16);
        QTest::newRow("bystep, future start") << "bystep" << "[15]" << "2026-02-10" << local(2026, 1, 16, 8) << local(2026, 2, 10);
        QTest::newRow("bystep 0 counts as 1") << "bystep" << "[0]" << "2026-01-01" << local(2026, 1, 16, 8) << local(2026, 1, 17);
        // 31 days have passed on 1 January, one full step of 30 and a bit, so two steps are taken:
        // 1 December plus 60 days is 30 January.
        QTest::newRow("bystep across a year") << "bystep" << "[30]" << "2025-12-01" << local(2026, 1, 1, 8) << local(2026, 1, 30);
    }
    void nextRun()
    {
        QFETCH(QString, type);
        QFETCH(QString, values);
        QFETCH(QString, start);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, next);
        // The byte arrays behind both pointers are temporaries that live until the end of this
        // statement. Keeping a constData() pointer in a variable first would leave it dangling
        // before rule() reads it. An empty column becomes a null pointer, since empty text is not
        // valid JSON.
        const RepeatConfig c = rule(type.toLatin1().constData(), values.isEmpty() ? nullptr : values.toUtf8().constData());
        const auto r = repeat_task_utils::getNextRepeatTime(c, start, now);
        QVERIFY(r);
        QCOMPARE(*r, next);
        // Holds for every row, whatever the rule type: no run may lie before the start date.
        QVERIFY(r->date() >= QDate::fromString(start, Qt::ISODate));
    }

    void nextRunNone_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("values");
        QTest::newRow("unknown") << "hour" << "[1]";
        QTest::newRow("empty week") << "week" << "[]";
        QTest::newRow("empty month") << "month" << "[]";
        QTest::newRow("empty year") << "year" << "[]";
        // An absent step gives no run at all, unlike a step of 0, which nextRun expects to act as
        // 1.
        QTest::newRow("empty step") << "bystep" << "[]";
        // No year has this date, so the search must give up after a bounded span, yet that span
        // has to be long enough for 29 February in nextRun.
        QTest::newRow("4-31 never comes") << "year" << "[\"4-31\"]";
    }
    void nextRunNone()
    {
        QFETCH(QString, type);
        QFETCH(QString, values);
        QVERIFY(!repeat_task_utils::getNextRepeatTime(rule(type.toLatin1().constData(), values.toUtf8().constData()),
                                                      QStringLiteral("2026-01-01"), local(2026, 1, 10)));
    }

    void descriptions_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("text");
        QTest::newRow("day") << "day" << "" << "每天";
        QTest::newRow("week") << "week" << "[1,3,5]" << "每周(周一,周三,周五)";
        // The month-end value 32 is shown as a word, the other days as plain numbers, in the order
        // of the list.
        QTest::newRow("month") << "month" << "[1,15,32]" << "每月(1,15,月末)";
        QTest::newRow("month end") << "month" << "[1,32]" << "每月(1,月末)";
        QTest::newRow("year") << "year" << "[\"3-15\",\"12-1\"]" << "每年(3-15,12-1)";
        QTest::newRow("bystep") << "bystep" << "[15]" << "每 15 天";
        // Without values the brackets are dropped too, so no empty pair is shown.
        QTest::newRow("empty month list") << "month" << "[]" << "每月";
    }
    void descriptions()
    {
        QFETCH(QString, type);
        QFETCH(QString, values);
        QFETCH(QString, text);
        QCOMPARE(repeat_task_utils::getRepeatDescription(
                     rule(type.toLatin1().constData(), values.isEmpty() ? nullptr : values.toUtf8().constData())),
                 text);
    }

    void endTexts()
    {
        QCOMPARE(repeat_task_utils::getRepeatEnd(std::nullopt), QStringLiteral("永不结束"));
        RepeatEnd e;
        e.count = 12;
        QCOMPARE(repeat_task_utils::getRepeatEnd(e), QStringLiteral("执行 12 次后结束"));
        // The same object is reused, so the count is taken back to -1 before the date is tried;
        // otherwise the 12 from the case above would still be set.
        e.count = -1;
        e.date = QStringLiteral("2025-06-30");
        QCOMPARE(repeat_task_utils::getRepeatEnd(e), QStringLiteral("在 2025-06-30 日后结束"));
        // A RepeatEnd that exists but has neither a positive count nor a date gets its own text
        // and is not treated like the absent one, which means no end.
        e.count = 0;
        e.date = QString();
        QCOMPARE(repeat_task_utils::getRepeatEnd(e), QStringLiteral("暂未支持"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc file has to be included after it;
// without that the meta-object that QtTest uses to find the slots is not linked in.
KELORA_TEST_MAIN(TestSchedule)
#include "tst_schedule.moc"
