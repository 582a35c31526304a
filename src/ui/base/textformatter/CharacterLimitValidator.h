#pragma once
#include <QString>
#include <QValidator>

// Limits a text field to a number of characters as a person counts them: code points, not the
// UTF-16 units that QLineEdit's own maxLength counts, which cuts an emoji in half. Of a typed or
// pasted text only what fits is kept, ending between two characters as they are shown (never
// inside a surrogate pair or an emoji sequence); the text around the edit stays as it was.
// One validator serves one field: it keeps that field's text to tell what an edit put in.
class CharacterLimitValidator : public QValidator {
    Q_OBJECT
public:
    explicit CharacterLimitValidator(int maxCharacters, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;

    // The number of code points; a lone half of a surrogate pair counts as one.
    static int characterCount(QStringView text);
    // The longest start of the text of at most max code points that ends between two shown
    // characters (grapheme clusters).
    static QString leftCharacters(const QString &text, int max);
    // The text without lone halves of surrogate pairs, which stand for no character.
    static QString withoutBrokenCharacters(const QString &text);

private:
    int m_max;
    mutable QString m_last;
};
