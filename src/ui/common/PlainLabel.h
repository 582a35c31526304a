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
