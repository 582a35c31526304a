#pragma once
#include <QValidator>

// The input filter of money fields: the money formatters of core (precision limit, then length
// limit) decide each edit; before them every character an amount cannot hold is refused (digits,
// one locale decimal separator and a leading "-" only), since a desktop keyboard can type letters
// into any field. A refused edit leaves the field as it was.
class MoneyValidator : public QValidator {
    Q_OBJECT
public:
    explicit MoneyValidator(int decimals = 2, int maxLength = 12, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;

private:
    int m_decimals;
    int m_maxLength;
};
