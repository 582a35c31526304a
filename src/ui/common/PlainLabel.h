#pragma once
#include <QLabel>

// A label for text that is not ours (names, remarks, server messages). QLabel's default AutoText
// renders a text that merely looks like markup as HTML (and an <img> in it loads a file).
inline QLabel *plainLabel(const QString &text = QString(), QWidget *parent = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A tooltip for text that is not ours. Tooltips take a text that looks like markup as HTML, so
// the text is escaped inside a rich-text wrapper and shows as written, spaces and all.
inline QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}
