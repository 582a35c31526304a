#pragma once
#include <QValidator>

// The input filter of money fields: the money formatters of core (precision limit, then length
// limit) decide each edit; before them every character an amount cannot hold is refused (digits,
// one locale decimal separator and, unless the amount has no sign, a leading "-"), since a
// desktop keyboard can type letters into any field. A refused edit leaves the field as it was.
class MoneyValidator : public QValidator {
    Q_OBJECT
public:
    explicit MoneyValidator(int decimals = 2, int maxLength = 12, QObject *parent = nullptr);
    // An amount that has no sign refuses the "-" as well.
    void setUnsigned(bool on) { m_unsigned = on; }
    // The longest text accepted; a field raises it to hold a longer amount the program set.
    void setMaxLength(int maxLength) { m_maxLength = maxLength; }
    int maxLength() const { return m_maxLength; }
    State validate(QString &input, int &pos) const override;

private:
    int m_decimals;
    int m_maxLength;
    bool m_unsigned = false;
};
