#pragma once
#include <QString>

// A field value as text fields exchange it: the text, the selection and the composing range.
struct TextEditingValue {
    QString text;
    int selectionBase = -1;
    int selectionExtent = -1;
    int composingStart = -1;
    int composingEnd = -1;

    static TextEditingValue empty() { return {}; }
    static TextEditingValue collapsedAtEnd(const QString &text)
    {
        return TextEditingValue{text, int(text.size()), int(text.size()), -1, -1};
    }
    bool operator==(const TextEditingValue &o) const = default;
};

// Decides what a text field shows after an edit: the new value, the old one (refused) or a
// replacement. The interface applies it to its fields.
class InputFormatter {
public:
    virtual ~InputFormatter() = default;
    virtual TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                              const TextEditingValue &newValue) const = 0;
};

// Keeps at most maxLength characters (UTF-16 units); a longer edit is refused.
class LengthLimitingFormatter : public InputFormatter {
public:
    explicit LengthLimitingFormatter(int maxLength) : maxLength(maxLength) {}
    const int maxLength;
    TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                      const TextEditingValue &newValue) const override
    {
        return newValue.text.size() > maxLength ? oldValue : newValue;
    }
};
