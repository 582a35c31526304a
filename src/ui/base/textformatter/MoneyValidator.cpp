#include "ui/base/textformatter/MoneyValidator.h"

#include "utils/money/KLMoneyFormatter.h"

namespace {
QString separator()
{
    const QString s = KLMoneyFormatter::decimalSeparator();
    return s.isEmpty() ? QStringLiteral(".") : s;
}

// Only what an amount can hold: digits, the separator, a "-" in front when signed.
bool onlyAmountCharacters(const QString &text, const QString &sep, bool withSign)
{
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++i;
        } else if (text.mid(i).startsWith(sep)) {
            i += sep.size();
        } else if (withSign && c == QLatin1Char('-') && i == 0) {
            ++i;
        } else {
            return false;
        }
    }
    return true;
}
} // namespace

MoneyValidator::MoneyValidator(int decimals, int maxLength, QObject *parent)
    : QValidator(parent)
    , m_decimals(decimals)
    , m_maxLength(maxLength)
{
}

QValidator::State MoneyValidator::validate(QString &input, int &pos) const
{
    const QString sep = separator();
    if (!onlyAmountCharacters(input, sep, !m_unsigned))
        return Invalid;
    // The formatters answer a refusal with the old value; a marker that no field can hold
    // tells a refusal apart from an accepted or replaced text.
    const TextEditingValue refused{QStringLiteral("\x01refused"), -1, -1, -1, -1};
    TextEditingValue value = TextEditingValue::collapsedAtEnd(input);
    value.selectionBase = value.selectionExtent = pos;
    for (const auto &f : KLMoneyFormatter::getInputFormatterForMoney(m_decimals, m_maxLength > 0 ? m_maxLength : 1 << 20)) {
        value = f->formatEditUpdate(refused, value);
        if (value.text == refused.text)
            return Invalid;
    }
    if (value.text != input) {
        input = value.text;
        pos = int(input.size());
    }
    if (input.isEmpty() || input == QLatin1String("-") || input.endsWith(sep))
        return Intermediate;
    return Acceptable;
}
