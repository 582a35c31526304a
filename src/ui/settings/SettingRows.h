#pragma once
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class OptionItem;

// The rows of the settings screens, on the card colour: a switch row (a tap on the row or the
// switch runs onToggle; the page redraws the value), and an arrow row with a trailing text and
// optional marks.
namespace setting_rows {
OptionItem *switchRow(const QString &objectName, const QString &title, const QString &hint, bool value,
                      std::function<void()> onToggle, QWidget *parent);
OptionItem *arrowRow(const QString &objectName, const QString &title, const QString &trailingText,
                     std::function<void()> onTap, QWidget *parent, const QList<QWidget *> &marks = {},
                     const QString &hint = QString());
// The accessible label of a switch row: title, " ", on/off word, " ", the toggle hint.
QString semanticsText(const QString &label, bool value);
} // namespace setting_rows
