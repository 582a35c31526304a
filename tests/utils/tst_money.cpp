/*
 * Checks how amounts become text and typed text becomes amounts: plain formatting, signs and
 * currency, short chart figures, parsing, and the limits on what can be typed. The formatter's
 * locale and two user switches are shared by the whole process and steer most results. init
 * therefore resets them before every test and data row, and a test that needs another locale or
 * switch sets it before it formats.
 */
#include "common/TestMain.h"

#include "core/config/UserApiConfigs.h"
#include "core/kv/KV.h"
#include "utils/date_utils.h"
#include "utils/money/KLMoneyFormatter.h"
#include "utils/money/PrecisionLimitFormatter.h"
#include "utils/money/PrecisionLimitValidator.h"

#include <cmath>
#include <limits>

using date_utils::formatChartValue;
using date_utils::formatMoney;

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(KV::init()); }
    void init()
    {
        // The starting point for every row: Chinese locale, no digit grouping and no common
        // currency sign. Tests that name no locale or switch rely on it.
        KLMoneyFormatter::useLocale(QLocale(QStringLiteral("zh_CN")));
        UserApiConfigs::updateUserSwitch(QStringLiteral("thousands"), 0);
        UserApiConfigs::updateUserSwitch(QStringLiteral("mcurrency"), 0);
    }

    void localeSymbols_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("hint");
        QTest::newRow("zh_CN") << "zh_CN" << "zh_CN" << "." << "," << "0.00";
        QTest::newRow("en_US") << "en_US" << "en_US" << "." << "," << "0.00";
        // German swaps the two signs, and the hint for an empty field follows with a comma.
        QTest::newRow("de_DE") << "de_DE" << "de_DE" << "," << "." << "0,00";
    }
    void localeSymbols()
    {
        QFETCH(QString, locale);
        KLMoneyFormatter::useLocale(QLocale(locale));
        QTEST(KLMoneyFormatter::getLocalCode().value_or(QString()), "code");
        QTEST(KLMoneyFormatter::decimalSeparator(), "decimal");
        QTEST(KLMoneyFormatter::thousandSeparator(), "group");
        QTEST(KLMoneyFormatter::getEmptyMoneyHint(), "hint");
        QVERIFY(KLMoneyFormatter::debugInfo().startsWith(QStringLiteral("DECIMAL_SEP=")));
    }

    void cLocaleFallsBack()
    {
        KLMoneyFormatter::useLocale(QLocale::c());
        // The C locale names no country or language, so there is no code to give, yet a decimal
        // sign must still be available.
        QVERIFY(!KLMoneyFormatter::getLocalCode().has_value());
        QCOMPARE(KLMoneyFormatter::decimalSeparator(), QStringLiteral("."));
    }

    void format_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("decimals");
        QTest::addColumn<bool>("keepInt");
        QTest::addColumn<bool>("thousands");
        QTest::addColumn<QString>("text");
        QTest::newRow("de thousands") << "de_DE" << 1234.5 << qint64(2) << false << true << "1.234,50";
        QTest::newRow("de plain") << "de_DE" << 1234.5 << qint64(2) << false << false << "1234,50";
        QTest::newRow("en millions") << "en_US" << 1234567.891 << qint64(2) << false << true << "1,234,567.89";
        // 0.125 is an exact tie and goes up. The double for 1.005 in the next row lies just below
        // the half and goes down.
        QTest::newRow("half up") << "en_US" << 0.125 << qint64(2) << false << false << "0.13";
        QTest::newRow("below half") << "en_US" << 1.005 << qint64(2) << false << false << "1.00";
        // Rounding lengthens the number from three digits to four, so grouping has to work on the
        // rounded digits.
        QTest::newRow("carry") << "en_US" << 999.999 << qint64(2) << false << true << "1,000.00";
        QTest::newRow("keep int") << "en_US" << 100.0 << qint64(2) << true << false << "100";
        // Keeping integers short applies to whole values only; with a fraction both decimals stay,
        // giving 100.50 and not 100.5.
        QTest::newRow("keep int fraction") << "en_US" << 100.5 << qint64(2) << true << false << "100.50";
        QTest::newRow("no decimals") << "en_US" << 12.6 << qint64(0) << false << false << "13";
        // Binary arithmetic leaves about -0.00000000000000006 here. It rounds to zero, and the
        // minus must go with it.
        QTest::newRow("negative leftover")
            << "en_US" << (0.3 - (0.1 + 0.2)) << qint64(2) << false << false << "0.00";
        QTest::newRow("negative cent") << "en_US" << -0.01 << qint64(2) << false << false << "-0.01";
        // Six digits split evenly into threes, so no separator may appear in front of the first
        // group.
        QTest::newRow("three groups exact") << "zh_CN" << 100000.0 << qint64(1) << false << true << "100,000.0";
    }
    void format()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(qint64, decimals);
        QFETCH(bool, keepInt);
        QFETCH(bool, thousands);
        KLMoneyFormatter::useLocale(QLocale(locale));
        QTEST(KLMoneyFormatter::format(value, decimals, keepInt, thousands), "text");
    }

    // However large the figure, the text is that figure: its digits read back as the very value
    // given (the shortest digits that do, so no digits made up by the binary rounding beyond
    // 2^53), never a wrapped or cut number; no figure at all is no number either.
    void formatNeverPrintsAnotherNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("thousands");
        QTest::addColumn<QString>("text");
        // Above 2^53 not every whole number has a double of its own, and 2^63 and 2^64 lie just
        // past the signed and unsigned 64-bit integers, where a conversion through such a type
        // would fail.
        const double two53 = 9007199254740992.0, two63 = 9223372036854775808.0, two64 = 18446744073709551616.0;
        QTest::newRow("1e13") << 1e13 << false << "10000000000000.00";
        QTest::newRow("1e13 and a half") << 1e13 + 0.5 << false << "10000000000000.50";
        QTest::newRow("-1e13") << -1e13 << true << "-10,000,000,000,000.00";
        QTest::newRow("2^53") << two53 << false << "9007199254740992.00";
        QTest::newRow("2^53 + 2") << two53 + 2 << false << "9007199254740994.00";
        // The true value is 9223372036854775808. The shortest digits that still name this double
        // are 9223372036854776, and zeros fill the remaining places.
        QTest::newRow("2^63") << two63 << false << "9223372036854776000.00";
        QTest::newRow("-2^63") << -two63 << false << "-9223372036854776000.00";
        QTest::newRow("2^64") << two64 << false << "18446744073709552000.00";
        QTest::newRow("2^64 grouped") << two64 << true << "18,446,744,073,709,552,000.00";
        QTest::newRow("1e22") << 1e22 << false << "10000000000000000000000.00";
        QTest::newRow("1e13 times 1e13") << 1e13 * 1e13 << false << "100000000000000000000000000.00";
        QTest::newRow("1e300") << 1e300 << false << QStringLiteral("1") + QString(300, QLatin1Char('0')) + QStringLiteral(".00");
        QTest::newRow("-1e300") << -1e300 << false << QStringLiteral("-1") + QString(300, QLatin1Char('0')) + QStringLiteral(".00");
        // Seventeen significant digits and 292 zeros make the 309 digits of the largest double.
        QTest::newRow("largest double") << std::numeric_limits<double>::max() << false
                                        << QStringLiteral("17976931348623157") + QString(292, QLatin1Char('0')) + QStringLiteral(".00");
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false << "--";
        QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity() << true << "--";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << false << "--";
    }
    void formatNeverPrintsAnotherNumber()
    {
        QFETCH(double, value);
        QFETCH(bool, thousands);
        // Fixes the comma as grouping sign, which the reading back below relies on when it strips
        // commas.
        KLMoneyFormatter::useLocale(QLocale(QStringLiteral("en_US")));
        const QString text = KLMoneyFormatter::format(value, 2, false, thousands);
        QTEST(text, "text");
        // The dashes shown for infinity and NaN cannot be read back, so the text check is all
        // there is for them.
        if (!std::isfinite(value))
            return;
        bool ok = false;
        QCOMPARE(QLocale::c().toDouble(QString(text).remove(QLatin1Char(',')), &ok), value);
        QVERIFY(ok);
        // And with the currency sign and the sign of a spending, as the pages show it.
        QCOMPARE(formatMoney(value, 0, QStringLiteral("$"), 2, false, thousands),
                 QStringLiteral("-$") + QString(text).remove(QLatin1Char('-')));
    }

    void moneyWithSigns_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("type");
        QTest::addColumn<bool>("keepInt");
        QTest::addColumn<QString>("text");
        // Type 0 puts a minus in front, type 1 a plus, and the other types here, -1 and 2,
        // nothing. The sign stands before the currency sign.
        QTest::newRow("spend") << 1234.5 << qint64(0) << false << "-¥1,234.50";
        QTest::newRow("income") << 1234.5 << qint64(1) << false << "+¥1,234.50";
        QTest::newRow("no type") << 1234.5 << qint64(-1) << false << "¥1,234.50";
        // A negative amount overrides the plus of its type and shows one minus only.
        QTest::newRow("negative wins") << -3.0 << qint64(1) << false << "-¥3.00";
        QTest::newRow("zero keeps type sign") << 0.0 << qint64(0) << false << "-¥0.00";
        // Without a type sign a negative zero must look like plain zero.
        QTest::newRow("negative zero") << -0.0 << qint64(-1) << false << "¥0.00";
        QTest::newRow("leftover below a cent") << (0.3 - (0.1 + 0.2)) << qint64(-1) << false << "¥0.00";
        // What rounds to zero is treated as zero, so the type's plus stands and the tiny minus
        // does not override it.
        QTest::newRow("leftover keeps type sign") << (0.3 - (0.1 + 0.2)) << qint64(1) << false << "+¥0.00";
        QTest::newRow("keep int") << 100.0 << qint64(-1) << true << "¥100";
        QTest::newRow("transfer") << 8.0 << qint64(2) << false << "¥8.00";
    }
    void moneyWithSigns()
    {
        QFETCH(double, value);
        QFETCH(qint64, type);
        QFETCH(bool, keepInt);
        QTEST(formatMoney(value, type, QStringLiteral("¥"), 2, keepInt, true), "text");
    }

    void thousandsFollowTheSetting()
    {
        // With no grouping argument the user's switch decides, and init has set it to 0.
        QCOMPARE(formatMoney(1234.5), QStringLiteral("1234.50"));
        UserApiConfigs::updateUserSwitch(QStringLiteral("thousands"), 1);
        QCOMPARE(formatMoney(1234.5), QStringLiteral("1,234.50"));
        // A missing amount is written as zero and still gets the sign of its type.
        QCOMPARE(formatMoney(std::nullopt, 1), QStringLiteral("+0.00"));
        KLMoneyFormatter::useLocale(QLocale(QStringLiteral("de_DE")));
        // The switch set above is still on, so German grouping applies; the negative amount again
        // wins over type 1.
        QCOMPARE(formatMoney(-1234.5, 1, QStringLiteral("€")), QStringLiteral("-€1.234,50"));
    }

    void chartValues_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("forceInt");
        QTest::addColumn<bool>("keepInt");
        QTest::addColumn<QString>("text");
        QTest::newRow("999") << 999.0 << false << false << "999.0";
        // From 1000 the value is divided by 1000 and marked k: 1.234 becomes 1.2k.
        QTest::newRow("1234") << 1234.0 << false << false << "1.2k";
        // From 10000 the unit is w, ten thousand, so 15000 gives 1.5w and not 15.0k.
        QTest::newRow("15000") << 15000.0 << false << false << "1.5w";
        // The unit is chosen by size without the sign, and the minus is kept.
        QTest::newRow("-25000") << -25000.0 << false << false << "-2.5w";
        QTest::newRow("1234 keepInt") << 1234.0 << false << true << "1.2k";
        // The test for a whole number is made on the divided value: 2000 becomes 2 and drops its
        // decimal, while 1234 becomes 1.2 and keeps it.
        QTest::newRow("2000 keepInt") << 2000.0 << false << true << "2k";
        // Forced to a whole number the value rounds to 1000, but the unit was settled by 999.6, so
        // no k appears.
        QTest::newRow("999.6 forced") << 999.6 << true << false << "1000.0";
    }
    void chartValues()
    {
        QFETCH(double, value);
        QFETCH(bool, forceInt);
        QFETCH(bool, keepInt);
        QTEST(formatChartValue(value, 1, forceInt, keepInt), "text");
    }

    void chartValueCarriesCommonSign()
    {
        UserApiConfigs::updateUserSwitch(QStringLiteral("mcurrency"), 1);
        // Only the switch has changed, so it alone brings in the currency sign.
        QCOMPARE(formatChartValue(1500), QStringLiteral("¥1.5k"));
        UserApiConfigs::updateUserSwitch(QStringLiteral("mcurrency"), 0);
        QCOMPARE(formatChartValue(1500), QStringLiteral("1.5k"));
    }

    void parsing_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("def");
        QTest::addColumn<double>("value");
        // Empty text counts as zero and does not fall back to the default, which is -1 here so
        // that the two can be told apart.
        QTest::newRow("empty") << "en_US" << "" << -1.0 << 0.0;
        QTest::newRow("letters") << "en_US" << "abc" << -1.0 << -1.0;
        QTest::newRow("grouped with blanks") << "en_US" << "  1,234.5 " << -1.0 << 1234.5;
        // The same characters mean other things in each locale: here the point groups and the
        // comma starts the decimals.
        QTest::newRow("german") << "de_DE" << "1.234,5" << -1.0 << 1234.5;
        QTest::newRow("german plain") << "de_DE" << "12,75" << -1.0 << 12.75;
        QTest::newRow("signed exponent") << "en_US" << "-1.5e2" << 0.0 << -150.0;
        QTest::newRow("NaN is no number") << "en_US" << "NaN" << -1.0 << -1.0;
        QTest::newRow("Infinity is no number") << "en_US" << "Infinity" << -1.0 << -1.0;
        QTest::newRow("inf is no number") << "en_US" << "-inf" << -1.0 << -1.0;
        // Too large for a double, so it would turn into infinity; the default is returned, as for
        // the words NaN and Infinity.
        QTest::newRow("overflow is no number") << "en_US" << "1e999" << -1.0 << -1.0;
        QTest::newRow("two points") << "en_US" << "1.2.3" << -1.0 << -1.0;
    }
    void parsing()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(double, def);
        KLMoneyFormatter::useLocale(QLocale(locale));
        QTEST(KLMoneyFormatter::string2Double(text, def), "value");
    }

    void precisionLimit_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<int>("decimal");
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("shown");
        // A separator typed first gets its leading zero.
        QTest::newRow("lone point") << "." << 2 << "" << "." << "0.";
        QTest::newRow("lone minus") << "." << 2 << "" << "-" << "-";
        // After a minus the separator is refused and the old text stays; no zero is put in.
        QTest::newRow("minus point") << "." << 2 << "-" << "-." << "-";
        // An edit that breaks a rule is undone as a whole: the third decimal is refused and the
        // old text is shown again.
        QTest::newRow("three decimals") << "." << 2 << "12.34" << "12.345" << "12.34";
        QTest::newRow("two decimals") << "." << 2 << "12.3" << "12.34" << "12.34";
        QTest::newRow("two points") << "." << 2 << "1.2" << "1.2." << "1.2";
        // A second leading zero is refused, also after a minus, but a zero followed by another
        // digit, as in 05, is let through.
        QTest::newRow("double zero") << "." << 2 << "0" << "00" << "0";
        QTest::newRow("minus double zero") << "." << 2 << "-0" << "-00" << "-0";
        QTest::newRow("zero") << "." << 2 << "" << "0" << "0";
        QTest::newRow("05") << "." << 2 << "0" << "05" << "05";
        QTest::newRow("-5") << "." << 2 << "-" << "-5" << "-5";
        QTest::newRow("0.5") << "." << 2 << "0." << "0.5" << "0.5";
        QTest::newRow("emptied") << "." << 2 << "5" << "" << "";
        QTest::newRow("comma decimals") << "," << 2 << "1,2" << "1,25" << "1,25";
        // A point is accepted even where the comma is the locale's separator.
        QTest::newRow("point under comma") << "," << 2 << "1.2" << "1.25" << "1.25";
        QTest::newRow("lone comma") << "," << 2 << "" << "," << "0,";
        QTest::newRow("eight decimals") << "." << 8 << "1.2345678" << "1.23456789" << "1.23456789";
        QTest::newRow("nine decimals") << "." << 8 << "1.23456789" << "1.234567891" << "1.23456789";
        QTest::newRow("separator last") << "." << 8 << "5" << "5." << "5.";
    }
    void precisionLimit()
    {
        QFETCH(QString, separator);
        QFETCH(int, decimal);
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        // The formatter takes its separator from the locale, so the column is turned into a locale
        // that uses it.
        KLMoneyFormatter::useLocale(QLocale(separator == QLatin1String(",") ? QStringLiteral("de_DE") : QStringLiteral("en_US")));
        PrecisionLimitFormatter f(decimal);
        QTEST(f.filter(oldText, newText), "shown");
    }

    void precisionLimitValues()
    {
        KLMoneyFormatter::useLocale(QLocale(QStringLiteral("en_US")));
        PrecisionLimitFormatter f(2);
        const TextEditingValue old{QStringLiteral("12.34"), 2, 2, -1, -1};
        // A refused edit gives back the complete old value with its positions, not just its text.
        QCOMPARE(f.formatEditUpdate(old, TextEditingValue::collapsedAtEnd(QStringLiteral("12.345"))), old);
        const TextEditingValue point = f.formatEditUpdate(TextEditingValue::empty(),
                                                          TextEditingValue{QStringLiteral("."), 1, 1, 0, 1});
        // Where the text is corrected, the positions of the typed value no longer fit and are
        // replaced by a caret at the end.
        QCOMPARE(point, TextEditingValue::collapsedAtEnd(QStringLiteral("0.")));
        QCOMPARE(f.formatEditUpdate(old, TextEditingValue::collapsedAtEnd(QString())), TextEditingValue::empty());

        const auto limits = KLMoneyFormatter::getInputFormatterForMoney(8, 20);
        QCOMPARE(limits.size(), size_t(2));
        // Order matters: the limit on decimals comes first and the limit on length second. The
        // casts here would give null if the two changed places.
        QCOMPARE(dynamic_cast<PrecisionLimitFormatter *>(limits[0].get())->decimal, 8);
        QCOMPARE(dynamic_cast<LengthLimitingFormatter *>(limits[1].get())->maxLength, 20);
        const auto defaults = KLMoneyFormatter::getInputFormatterForMoney();
        const TextEditingValue longer = TextEditingValue::collapsedAtEnd(QStringLiteral("1234567890123"));
        // Thirteen characters exceed the default length. The edit is refused outright and not cut
        // down to fit.
        QCOMPARE(defaults[1]->formatEditUpdate(old, longer), old);
    }

    void validatorForLineEdits()
    {
        KLMoneyFormatter::useLocale(QLocale(QStringLiteral("en_US")));
        PrecisionLimitValidator v(2);
        QString text = QStringLiteral("12.345");
        int pos = 6;
        // A validator sees only the new text and has no old one to return, so it answers Invalid
        // where the formatter would restore.
        QCOMPARE(v.validate(text, pos), QValidator::Invalid);
        text = QStringLiteral(".");
        pos = 1;
        // The validator may rewrite its arguments: the lone point becomes "0." and the caret moves
        // from 1 to 2, behind the added zero.
        QCOMPARE(v.validate(text, pos), QValidator::Acceptable);
        QCOMPARE(text, QStringLiteral("0."));
        QCOMPARE(pos, 2);
        text = QStringLiteral("-5.1");
        pos = 4;
        QCOMPARE(v.validate(text, pos), QValidator::Acceptable);
        QCOMPARE(text, QStringLiteral("-5.1"));
        text = QStringLiteral("007");
        // Starts with two zeros, which the formatter refuses as well.
        QCOMPARE(v.validate(text, pos), QValidator::Invalid);
    }
};

KELORA_TEST_MAIN(TestMoney)
#include "tst_money.moc"
