#pragma once
#include <QValidator>

// The input filter of money fields. Besides the amount rules (at most one decimal separator of the
// locale, at most `decimals` digits after it, a lone "-" may stand, a lone separator becomes "0"
// and the separator, no leading "00"), it refuses every character an amount cannot hold: a desktop
// keyboard can type letters into any field. Refused edits leave the field as it was.
class MoneyValidator : public QValidator {
    Q_OBJECT
public:
    // separator: empty = the locale's decimal separator ("." when it gives none).
    explicit MoneyValidator(int decimals = 2, int maxLength = 12, const QString &separator = QString(),
                            QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;
    QString separator() const { return m_sep; }

    // Whether text has at most one separator and at most `decimals` characters after it.
    bool ensureSeparator(const QString &text) const;

private:
    int m_decimals;
    int m_maxLength;
    QString m_sep;
};
