#include "ui/base/textformatter/MoneyValidator.h"

#include <QLocale>

MoneyValidator::MoneyValidator(int decimals, int maxLength, const QString &separator, QObject *parent)
    : QValidator(parent)
    , m_decimals(decimals)
    , m_maxLength(maxLength)
    , m_sep(separator)
{
    if (m_sep.isEmpty()) {
        m_sep = QLocale().decimalPoint();
        if (m_sep.isEmpty())
            m_sep = QStringLiteral(".");
    }
}

bool MoneyValidator::ensureSeparator(const QString &text) const
{
    const int first = text.indexOf(m_sep);
    if (first < 0)
        return true;
    if (first != text.lastIndexOf(m_sep))
        return false;
    return text.size() - first - m_sep.size() <= m_decimals;
}

QValidator::State MoneyValidator::validate(QString &input, int &pos) const
{
    if (input.isEmpty() || input == QLatin1String("-"))
        return Intermediate;
    if (input == m_sep) {
        input = QStringLiteral("0") + m_sep;
        pos = int(input.size());
        return Intermediate;
    }
    if (m_maxLength > 0 && input.size() > m_maxLength)
        return Invalid;
    const QString t = input.startsWith(QLatin1Char('-')) ? input.mid(1) : input;
    // only digits and the separator after the optional sign
    QString rest = t;
    rest.remove(m_sep);
    for (const QChar c : std::as_const(rest))
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return Invalid;
    if (t.isEmpty())
        return Intermediate;
    if (!ensureSeparator(t))
        return Invalid;
    if (t.startsWith(m_sep))
        return Invalid;
    if (t.startsWith(QLatin1String("00")))
        return Invalid;
    return t.endsWith(m_sep) ? Intermediate : Acceptable;
}
