/*
 * Writes and reads amounts with one shared set of number symbols. The set is filled from the
 * system locale at first use, through ensure(), and useLocale replaces it in place. format rounds
 * the fraction apart from the whole part and joins both with the symbols; string2Double goes the
 * other way, reducing the text to plain C notation before parsing it.
 */
#include "utils/money/KLMoneyFormatter.h"

#include "utils/logger.h"
#include "utils/money/PrecisionLimitFormatter.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// code and locale change together: without a code the locale is the C locale.
struct Symbols {
    bool ready = false;
    QLocale locale = QLocale::c();
    std::optional<QString> code;
    QString decimal = QStringLiteral(".");
    QString group;
};

Symbols &symbols()
{
    static Symbols s;
    return s;
}

void load(const QLocale &source)
{
    Symbols &s = symbols();
    s.ready = true;
    s.code.reset();
    s.locale = QLocale::c();
    if (source.language() != QLocale::C && source.language() != QLocale::AnyLanguage) {
        const QString lang = QLocale::languageToCode(source.language());
        const QString full = lang + QLatin1Char('_') + QLocale::territoryToCode(source.territory());
        const QLocale withCountry(full);
        // QLocale does not fail on a name it has no data for but falls back to another locale, so
        // the language is compared to notice that. The language with its territory is tried first
        // ("de_DE"), then the language alone ("de").
        if (withCountry.language() == source.language()) {
            s.code = full;
            s.locale = withCountry;
        } else {
            const QLocale langOnly(lang);
            if (langOnly.language() == source.language()) {
                s.code = lang;
                s.locale = langOnly;
            }
        }
    }
    s.decimal = s.locale.decimalPoint();
    if (s.decimal.isEmpty())
        s.decimal = QStringLiteral(".");
    s.group = s.locale.groupSeparator();
}

// Loading writes the shared symbols without a lock, so it must not run while another thread
// formats or parses.
const Symbols &ensure()
{
    if (!symbols().ready)
        load(QLocale::system());
    return symbols();
}

// The digits of a whole number of any size: its shortest digits that read back as the same
// double, then zeros up to the units. So exact up to 2^53, and above it no digits made up by the
// binary rounding (1e23 reads 100000000000000000000000, not the 99999999999999991611392 that its
// double holds exactly, nor a number cut to 64 bits).
QString wholeDigits(double whole)
{
    char buf[64];
    // whole must be finite, not negative and without a fraction. 1234567 is written as
    // 1.234567e+06: seven digits and 6 + 1 = 7 places, so no zeros follow. 1e+23 has one digit and
    // 24 places, so 23 zeros follow.
    const auto res = std::to_chars(buf, buf + sizeof buf, whole, std::chars_format::scientific);
    const std::string text(buf, res.ptr);
    const size_t e = text.find('e');
    QString digits;
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            digits += QLatin1Char(text[i]);
    const qsizetype units = std::atoi(text.c_str() + e + 1) + 1;
    if (units > digits.size())
        digits += QString(units - digits.size(), QLatin1Char('0'));
    return digits;
}

QString groupDigits(double whole, const QString &sep)
{
    QString digits = wholeDigits(whole);
    if (sep.isEmpty())
        return digits;
    // Working from the right keeps the positions still to come valid, and i > 0 prevents a leading
    // separator: 1234567 is cut at 4, then at 1, while 123456 is cut at 3 only.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, sep);
    return digits;
}

} // namespace

std::optional<QString> KLMoneyFormatter::getLocalCode() { return ensure().code; }
QLocale KLMoneyFormatter::formatter() { return ensure().locale; }
QString KLMoneyFormatter::decimalSeparator() { return ensure().decimal; }
QString KLMoneyFormatter::thousandSeparator() { return ensure().group; }

void KLMoneyFormatter::useLocale(const QLocale &locale) { load(locale); }

QString KLMoneyFormatter::format(double value, qint64 decimals, bool keepInt, bool withThousands)
{
    const Symbols &s = ensure();
    // No figure at all: nothing that reads as an amount.
    if (!std::isfinite(value))
        return QStringLiteral("--");
    const bool negative = value < 0;
    const double v = std::fabs(value);
    double whole = std::trunc(v);
    const qint64 digits = (keepInt && v == whole) ? 0 : std::max<qint64>(decimals, 0);
    const double scale = std::pow(10.0, double(digits));
    double scaled = std::round((v - whole) * scale);
    // Rounding can fill the fraction, which then carries into the whole part: 1.996 at two digits
    // gives 99.6, rounded to 100, so 2 and 0, shown as 2.00. With no digits the scale is 1, and
    // 2.5 becomes 3 the same way.
    if (scaled >= scale) {
        whole += 1;
        scaled -= scale;
    }
    const QString fraction = digits > 0 ? QString::number(qint64(scaled)).rightJustified(int(digits), QLatin1Char('0'))
                                        : QString();
    QString text = groupDigits(whole, withThousands ? s.group : QString());
    if (digits > 0)
        text += s.decimal + fraction;
    // A leftover below the last shown digit (0.1 + 0.2 - 0.3) is no negative amount.
    return negative && (whole > 0 || scaled > 0) ? QStringLiteral("-") + text : text;
}

double KLMoneyFormatter::string2Double(const QString &text, double defValue)
{
    // Empty text is zero, not bad text, so defValue does not apply to it.
    if (text.isEmpty())
        return 0.0;
    return _parseCompat(text, defValue);
}

double KLMoneyFormatter::_parseCompat(const QString &text, double defValue)
{
    const Symbols &s = ensure();
    QString t = text;
    // Grouping has to go before the decimal separator becomes ".": in German "1.234,56" turns into
    // "1234,56" and then "1234.56". The other way round, the new point would be removed as
    // grouping.
    if (!s.group.isEmpty())
        t.remove(s.group);
    if (s.decimal != QLatin1String(".") && t.contains(s.decimal))
        t.replace(s.decimal, QStringLiteral("."));
    t = t.trimmed();
    QLocale plain = QLocale::c();
    // A comma still here is neither separator of the locale; the C locale would otherwise take it
    // as grouping and could read "1,234" as 1234.
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double d = plain.toDouble(t, &ok);
    // NaN and infinities are no amounts.
    if (!ok || !std::isfinite(d)) {
        logger::d(QStringLiteral("string2Double: not a number: ") + text);
        return defValue;
    }
    return d;
}

QString KLMoneyFormatter::getEmptyMoneyHint() { return QStringLiteral("0") + decimalSeparator() + QStringLiteral("00"); }

std::vector<std::shared_ptr<InputFormatter>> KLMoneyFormatter::getInputFormatterForMoney(int decimal, int length)
{
    // The length counts the whole text, so a minus and the separator use up places too.
    return {std::make_shared<PrecisionLimitFormatter>(decimal), std::make_shared<LengthLimitingFormatter>(length)};
}

QString KLMoneyFormatter::debugInfo()
{
    const Symbols &s = ensure();
    // Language and country are the system's, and can differ from the symbols after useLocale.
    const QLocale sys = QLocale::system();
    return QStringLiteral("DECIMAL_SEP=") + s.decimal + QStringLiteral(" GROUP_SEP=") + s.group
        + QStringLiteral(" code=") + s.code.value_or(QStringLiteral("null")) + QStringLiteral(" lang=")
        + QLocale::languageToCode(sys.language()) + QStringLiteral(" country=")
        + QLocale::territoryToCode(sys.territory());
}
