/*
 * Judges the whole text after an edit and lets it stand, returns the old value or puts a
 * replacement in its place. The lone sign and lone separator are settled first; the other rules
 * then see the text without its minus.
 */
#include "utils/money/PrecisionLimitFormatter.h"

#include "utils/money/KLMoneyFormatter.h"

bool PrecisionLimitFormatter::ensureSeparator(const QString &text, const QString &separator) const
{
    const qsizetype first = text.indexOf(separator);
    if (first < 0)
        return true;
    if (first != text.lastIndexOf(separator))
        return false;
    return text.size() - first - 1 <= decimal;
}

TextEditingValue PrecisionLimitFormatter::formatEditUpdate(const TextEditingValue &oldValue,
                                                           const TextEditingValue &newValue) const
{
    QString separator = KLMoneyFormatter::decimalSeparator();
    if (separator.isEmpty())
        separator = QStringLiteral(".");
    const QString &text = newValue.text;
    // Must come before the minus is stripped: a lone "-" would then count as empty and be cleared,
    // and no negative amount could be typed.
    if (text == QLatin1String("-"))
        return newValue;
    if (text == separator)
        return TextEditingValue::collapsedAtEnd(QStringLiteral("0") + separator);
    const QString t = text.startsWith(QLatin1Char('-')) ? text.mid(1) : text;
    if (t.isEmpty())
        return TextEditingValue::empty();
    if (!ensureSeparator(t, separator))
        return oldValue;
    // Only a lone separator gets its zero; ".5" and "-." are refused.
    if (t.startsWith(separator))
        return oldValue;
    if (t.startsWith(QLatin1String("00")))
        return oldValue;
    return newValue;
}

QString PrecisionLimitFormatter::filter(const QString &oldText, const QString &newText) const
{
    return formatEditUpdate(TextEditingValue::collapsedAtEnd(oldText), TextEditingValue::collapsedAtEnd(newText)).text;
}
