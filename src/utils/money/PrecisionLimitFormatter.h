#pragma once
#include "utils/money/InputFormatter.h"

// Money input: at most `decimal` digits after the locale's decimal separator, one separator,
// a lone "-" allowed, a lone separator becomes "0" + separator, no leading "00".
class PrecisionLimitFormatter : public InputFormatter {
public:
    explicit PrecisionLimitFormatter(int decimal) : decimal(decimal) {}
    const int decimal;

    TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                      const TextEditingValue &newValue) const override;
    // At most one separator and at most `decimal` characters after it.
    bool ensureSeparator(const QString &text, const QString &separator) const;
    // The same decision on plain texts: the text to show after the edit.
    QString filter(const QString &oldText, const QString &newText) const;
};
