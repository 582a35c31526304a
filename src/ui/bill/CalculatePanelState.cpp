/*
 * Turns key codes, whether from clicks or hardware keys, into edits of one text, m_expression, and
 * works out its value. onCellTap is the hub: it splits the text at its operator, lets pressDigit
 * or addOption make the edit, and then reports the new value and text. The two save codes instead
 * evaluate, reset the text to "0" and call the save callback without a report. A refused key
 * leaves the text as it was and reports nothing. The limits on digits apply to each amount on its
 * own, not to the whole text.
 */
#include "ui/bill/CalculatePanelState.h"

#include "core/functions.h"
#include "texts/S.h"
#include "ui/base/Monotonic.h"
#include "utils/Decimal.h"
#include "utils/logger.h"
#include "utils/money/KLMoneyFormatter.h"

namespace {

QString sep()
{
    const QString s = KLMoneyFormatter::decimalSeparator();
    return s.isEmpty() ? QStringLiteral(".") : s;
}

QString withoutGrouping(QString text)
{
    const QString g = KLMoneyFormatter::thousandSeparator();
    // If both separators were the same, removing the grouping one would delete the decimal point
    // as well.
    if (!g.isEmpty() && g != sep())
        text.remove(g);
    return text;
}

double parsePiece(const QString &piece)
{
    return KLMoneyFormatter::string2Double(piece.trimmed(), 0.0);
}

// Native digits (Arabic, Bengali, ...) written as 0-9: the amount reader and the digit keys
// work on ASCII digits, and the text must keep reading as the amount it shows.
QString asciiDigits(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Goes by code points, not UTF-16 units, because the digits of some scripts take two units.
    for (const char32_t c : text.toUcs4()) {
        const int d = QChar::digitValue(c);
        if (d >= 0)
            out += QChar(u'0' + d);
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

// The value written by the locale's number format with grouping and at most three decimals.
QString formatOperand(double v)
{
    QString s = asciiDigits(KLMoneyFormatter::formatter().toString(v, 'f', 3));
    const QString d = sep();
    // Zeros are cut only behind a separator, as 100 would otherwise shrink to 1. With "." and ","
    // as separators, 1234.5 goes from "1,234.500" to "1,234.5", and 12 from "12.000" to "12".
    if (s.contains(d)) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(d))
            s.chop(d.size());
    }
    return s;
}

} // namespace

CalculatePanelState::CalculatePanelState(SaveCallback onSave, ValueChanged onValueChanged, double initValue)
    : m_onSave(std::move(onSave)), m_onValueChanged(std::move(onValueChanged))
{
    // A start value of zero or less leaves the text at "0". Otherwise one decimal always stays:
    // 12.5 gives "12.5" and 12 gives "12.0".
    if (initValue > 0) {
        m_expression = QString::number(initValue, 'f', 2);
        while (m_expression.endsWith(QLatin1Char('0')) && !m_expression.endsWith(QStringLiteral(".0")))
            m_expression.chop(1);
    }
}

double CalculatePanelState::calculateValue(const QString &text)
{
    if (text.isEmpty())
        return 0;
    double result;
    auto evalWith = [&](QChar op) {
        const QStringList pieces = text.split(op);
        const double a = parsePiece(pieces.value(0));
        // value(1) is empty when nothing follows the operator, so "12+" counts as 12 while the
        // second amount is still to come.
        const QString b = pieces.value(1);
        if (b.isEmpty())
            return a;
        // In cents, as every amount: 12.34+5.67 is 18.01, not the double next to it.
        return op == QLatin1Char('+') ? Decimal::add(a, parsePiece(b)) : Decimal::sub(a, parsePiece(b));
    };
    if (text.contains(QLatin1Char('+')))
        result = evalWith(QLatin1Char('+'));
    else if (text.contains(QLatin1Char('-')))
        result = evalWith(QLatin1Char('-'));
    else
        result = parsePiece(text);
    // An amount has no sign here, so "5-8" gives 0.
    return result < 0 ? 0 : result;
}

bool CalculatePanelState::isDigitCode(int code)
{
    // Leaves ten codes: 0 to 2, 4 to 6, 8 to 10 and kZero. digitOf subtracts the function keys
    // passed on the way, so code 9 is 9 - 2 + 1 = 8.
    return code >= 0 && code <= 15 && code != kBackspace && code != kMinus && code != kPlus && code != kSaveAgain
        && code != kSeparator && code != kSave;
}

void CalculatePanelState::setValue(const QString &text)
{
    m_expression = text == KLMoneyFormatter::getEmptyMoneyHint() ? QStringLiteral("0") : text;
}

void CalculatePanelState::onCellTap(int code)
{
    const QString s = sep();
    // A reference, so each assignment to t below edits the stored expression itself.
    QString &t = m_expression;

    const bool hasOp = t.size() >= 2 && (t.contains(QLatin1Char('+')) || t.contains(QLatin1Char('-')));
    const QString op = hasOp ? (t.contains(QLatin1Char('-')) ? QStringLiteral("-") : QStringLiteral("+")) : QString();
    const qsizetype opAt = hasOp ? t.indexOf(op) : -1;
    const QString left = hasOp ? t.left(opAt) : t;
    QString right = hasOp ? t.mid(opAt + 1) : QString();

    switch (code) {
    case kBackspace:
        if (t == QStringLiteral("0"))
            return;
        // Takes one character of whatever kind, so "12+" becomes "12" and the operator is gone. An
        // emptied text turns into "0", which the next digit replaces.
        t.chop(1);
        if (t.isEmpty())
            t = QStringLiteral("0");
        break;
    case kMinus:
        addOption(QStringLiteral("-"));
        break;
    case kPlus:
        addOption(QStringLiteral("+"));
        break;
    case kSaveAgain: {
        if (!m_canSaveAgain)
            return;
        const qint64 now = monotonic::nowMs();
        // Drops a repeat within 300 ms of the last accepted tap, so a double click saves once.
        // Dropped taps do not move the time, and the first tap passes because none is stored yet.
        if (m_lastSaveAgainMs && now - *m_lastSaveAgainMs < 300)
            return;
        m_lastSaveAgainMs = now;
        const double v = calculateValue(t);
        // The value is taken before the reset, and the reset comes before the callback, so a text
        // the callback sets through setValue is not overwritten.
        t = QStringLiteral("0");
        if (m_onSave)
            m_onSave(true, v);
        return;
    }
    case kSave: {
        const double v = calculateValue(t);
        t = QStringLiteral("0");
        if (m_onSave)
            m_onSave(false, v);
        return;
    }
    case kSeparator:
        // Each amount may have one separator of its own. After "12+" the key gives "12+0.", where
        // the separator is a point, and a second press changes nothing.
        if (hasOp) {
            if (!right.contains(s)) {
                right = right.isEmpty() ? QStringLiteral("0") + s : right + s;
                t = left + op + right;
            }
        } else if (!t.contains(s)) {
            t += s;
        }
        break;
    default:
        if (!isDigitCode(code))
            return;
        // A refused digit has already shown its toast and must not be reported as a change.
        if (!pressDigit(digitOf(code)))
            return;
        break;
    }
    report();
}

bool CalculatePanelState::pressDigit(int d)
{
    const QString s = sep();
    QString &t = m_expression;
    const QString digit = QString::number(d);
    // The flag picks the message: true when the whole number is too long, false when only the
    // decimals are full.
    auto refuse = [&](bool number) {
        functions::toast(number ? S::calculator_two_long_number() : S::calculator_two_long_digital());
        return false;
    };
    // True when a further digit does not fit into the amount text a.
    auto tooLong = [&](const QString &a, bool *number) {
        // Grouping separators must not count as digits: "1,234,567" holds seven and has room for
        // one more.
        const QString plain = withoutGrouping(a);
        if (plain.contains(s)) {
            // A digit after the separator goes to the decimals, which an integer part of 8
            // digits leaves no room for: the number is as long as it may be.
            const qsizetype at = plain.indexOf(s);
            if (at >= kMaxIntDigits) {
                *number = true;
                return true;
            }
            // In "12.34" the separator is at 2 and the size is 5, so 5 - 2 - 1 = 2 decimals are
            // there and a third is refused.
            if (plain.size() - at - s.size() >= kMaxDecimals) {
                *number = false;
                return true;
            }
            return false;
        }
        *number = true;
        return plain.size() >= kMaxIntDigits;
    };

    const bool hasOp = t.size() >= 2 && (t.contains(QLatin1Char('+')) || t.contains(QLatin1Char('-')));
    bool number = true;
    if (hasOp) {
        const QString op = t.contains(QLatin1Char('-')) ? QStringLiteral("-") : QStringLiteral("+");
        const qsizetype opAt = t.indexOf(op);
        const QString left = t.left(opAt);
        QString right = t.mid(opAt + 1);
        if (right.isEmpty()) {
            right = digit;
        } else {
            // Only the second amount can grow here, so the first is not checked again.
            if (tooLong(right, &number))
                return refuse(number);
            right += digit;
        }
        t = left + op + right;
        return true;
    }
    if (tooLong(t, &number))
        return refuse(number);
    const QString plain = withoutGrouping(t);
    if (plain == QStringLiteral("0")) {
        t = digit;  // "0" and digit 0 stays "0"
    } else if (plain.contains(s)) {
        t = plain + digit;
    } else {
        // Grouping separators left over from an erased operator are dropped, so the text keeps
        // evaluating to the number it shows.
        bool ok = false;
        // "1,234" and the digit 5 become 1234 * 10 + 5 = "12345". The length check above keeps the
        // product far from overflow, and a text that does not read as an integer just gets the
        // digit appended.
        const qint64 v = plain.toLongLong(&ok);
        t = ok ? QString::number(v * 10 + d) : plain + digit;
    }
    return true;
}

void CalculatePanelState::addOption(const QString &op)
{
    QString &t = m_expression;
    // A second operator in a row replaces the first: "12+" and then minus gives "12-".
    if (t.endsWith(QLatin1Char('+')) || t.endsWith(QLatin1Char('-'))) {
        t.chop(1);
        t += op;
        return;
    }
    // A finished sum is folded into its result before the new operator, so the text holds one
    // operator at most: "12.34+5.67" and then plus gives "18.01+". A result of 0 becomes plain "0"
    // and takes no operator.
    const double v = calculateValue(t);
    t = v > 0 ? formatOperand(v) + op : QStringLiteral("0");
    logger::d(QStringLiteral("=======_onAddOptionEND string=") + t);
}

void CalculatePanelState::onLongPressDelete()
{
    m_expression = QStringLiteral("0");
    if (m_onValueChanged)
        m_onValueChanged(0, m_expression);
}

void CalculatePanelState::report()
{
    if (m_onValueChanged)
        m_onValueChanged(calculateValue(m_expression), m_expression);
}

int CalculatePanelState::codeForKey(int key, const QString &text, bool keypad)
{
    switch (key) {
    case Qt::Key_0:
        return kZero;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
        // Qt's digit keys are consecutive, but the codes skip 3 and 7, which are backspace and
        // minus. Each run of three therefore has its own offset: Key_3 gives 2, Key_5 gives 5 and
        // Key_9 gives 10.
        return key - Qt::Key_1;
    case Qt::Key_4:
    case Qt::Key_5:
    case Qt::Key_6:
        return key - Qt::Key_4 + 4;
    case Qt::Key_7:
    case Qt::Key_8:
    case Qt::Key_9:
        return key - Qt::Key_7 + 8;
    case Qt::Key_Plus:
        return kPlus;
    case Qt::Key_Equal:
        return keypad ? kPlus : -1;
    case Qt::Key_Minus:
        return kMinus;
    case Qt::Key_Period:
        return kSeparator;
    case Qt::Key_Comma:
        // The number-pad decimal key sends a comma on layouts with a decimal comma (German); where
        // the amount is written with a decimal comma the main-row comma is that key too.
        return keypad || KLMoneyFormatter::decimalSeparator() == QLatin1String(",") ? kSeparator : -1;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kSave;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return kBackspace;
    default:
        break;
    }
    // The ideographic full stop a Chinese input method types for ".".
    if (text == QString(QChar(0x3002)))
        return kSeparator;
    // Any other key that types the locale's decimal separator.
    if (!text.isEmpty() && text == KLMoneyFormatter::decimalSeparator())
        return kSeparator;
    return -1;
}

bool CalculatePanelState::onKeyboardInput(int key, const QString &text, bool keypad, bool pressed)
{
    // Only presses act; a release returns false, as does a key that stands for no cell, so the
    // caller can tell that it was not used.
    if (!pressed)
        return false;
    const int code = codeForKey(key, text, keypad);
    if (code < 0)
        return false;
    onCellTap(code);
    // True even when the tap changed nothing, such as a refused digit, because the key did belong
    // to the keypad.
    return true;
}
