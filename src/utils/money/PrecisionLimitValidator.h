#pragma once
#include "utils/money/PrecisionLimitFormatter.h"

#include <QValidator>

// PrecisionLimitFormatter for line edits: an edit the formatter refuses is Invalid (the field
// keeps its text), a replacement ("." -> "0.") is written back with the caret at its end.
class PrecisionLimitValidator : public QValidator {
public:
    explicit PrecisionLimitValidator(int decimal = 2, QObject *parent = nullptr)
        : QValidator(parent), formatter(decimal)
    {
    }
    const PrecisionLimitFormatter formatter;

    State validate(QString &input, int &pos) const override
    {
        const TextEditingValue typed{input, pos, pos, -1, -1};
        const TextEditingValue refused{QStringLiteral("\x01"), -1, -1, -1, -1};
        const TextEditingValue shown = formatter.formatEditUpdate(refused, typed);
        if (shown == refused)
            return Invalid;
        if (shown.text != input) {
            input = shown.text;
            pos = int(input.size());
        }
        return Acceptable;
    }
};
