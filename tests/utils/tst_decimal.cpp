/*
 * Checks that the two-decimal helpers return exactly the double that the expected literal denotes.
 * Each arithmetic row carries its calculation as a function, which the test calls and passes to
 * compareExactly. Decimal and formatDouble do not round alike: 2.675 becomes 2.67 in the first and
 * 2.68 in the second, and both results are pinned.
 */
#include "common/TestMain.h"

#include "utils/Decimal.h"
#include "utils/date_utils.h"

#include <cmath>

// Needed so that a calculation can be stored in a QTest data column.
Q_DECLARE_METATYPE(std::function<double()>)

namespace {
// Exact comparison: the point of these helpers is the last bit.
void compareExactly(double actual, double expected)
{
    // QCOMPARE allows a small tolerance for doubles and would accept 0.30000000000000004 for 0.3.
    // Seventeen digits are enough to tell any two doubles apart in the message.
    QVERIFY2(actual == expected,
             qPrintable(QStringLiteral("got %1, want %2").arg(actual, 0, 'g', 17).arg(expected, 0, 'g', 17)));
}
} // namespace

class TestDecimal : public QObject {
    Q_OBJECT
private slots:
    void arithmetic_data()
    {
        QTest::addColumn<std::function<double()>>("op");
        QTest::addColumn<double>("expected");
        QTest::newRow("0.1 + 0.2") << std::function<double()>([] { return Decimal::add(0.1, 0.2); }) << 0.3;
        QTest::newRow("0.3 - 0.1") << std::function<double()>([] { return Decimal::sub(0.3, 0.1); }) << 0.2;
        QTest::newRow("10 - 3.333") << std::function<double()>([] { return Decimal::sub(10, 3.333); }) << 6.67;
        QTest::newRow("1.005 x 1 (below the half)") << std::function<double()>([] { return Decimal::multiple(1.005, 1); }) << 1.0;
        // The double nearest to 2.675 is slightly smaller than 2.675, so rounding its true value
        // goes down.
        QTest::newRow("2.675 x 1 (below the half)") << std::function<double()>([] { return Decimal::multiple(2.675, 1); }) << 2.67;
        // 0.125 has an exact binary form and is a real tie. Rounding to the even digit would give
        // 0.12.
        QTest::newRow("0.125 exact half up") << std::function<double()>([] { return Decimal::multiple(0.125, 1); }) << 0.13;
        QTest::newRow("0.375 exact half up") << std::function<double()>([] { return Decimal::multiple(0.375, 1); }) << 0.38;
        QTest::newRow("-0.125 half away from zero") << std::function<double()>([] { return Decimal::multiple(-0.125, 1); }) << -0.13;
        QTest::newRow("2.5 x 0.05") << std::function<double()>([] { return Decimal::multiple(2.5, 0.05); }) << 0.13;
        QTest::newRow("large") << std::function<double()>([] { return Decimal::add(123456789.125, 0); }) << 123456789.13;
        QTest::newRow("rate") << std::function<double()>([] { return Decimal::multiple(50, 14.14 / 100); }) << 7.07;
    }
    void arithmetic()
    {
        QFETCH(std::function<double()>, op);
        QFETCH(double, expected);
        compareExactly(op(), expected);
    }

    void negativeZero()
    {
        const double z = Decimal::add(-0.001, 0);
        QVERIFY(z == 0.0);
        // The comparison above holds for both zeros, so only the sign bit shows that the minus
        // survives rounding.
        QVERIFY(std::signbit(z));
    }

    void formatDouble_data()
    {
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        // Here the value is first multiplied by 100, and that product comes out as exactly 267.5,
        // a tie that rounds up to 268. For 1.005 the product stays just below 100.5, so it goes
        // down.
        QTest::newRow("2.675 (product exactly 267.5)") << 2.675 << 2.68;
        QTest::newRow("1.005 (product below the half)") << 1.005 << 1.0;
        QTest::newRow("-1.005") << -1.005 << -1.0;
        QTest::newRow("0.125") << 0.125 << 0.13;
        QTest::newRow("-0.125") << -0.125 << -0.13;
        QTest::newRow("12.3449") << 12.3449 << 12.34;
    }
    void formatDouble()
    {
        QFETCH(double, in);
        QFETCH(double, out);
        compareExactly(date_utils::formatDouble(in), out);
    }
};

KELORA_TEST_MAIN(TestDecimal)
#include "tst_decimal.moc"
