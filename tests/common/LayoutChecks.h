#pragma once
// Whether a screen shows its controls and amounts whole at the window size it has: for layout
// tests that open a page at a small, a middle and a wide window.
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace layoutcheck {

// The part of the widget a person can see, in the window's coordinates: its rectangle cut by
// every parent it lies in (a scroll area's viewport included) and by the window. Empty when the
// widget is hidden.
QRect shownRect(const QWidget *w);
// An empty text when the widget is shown whole within its window; otherwise what is wrong with
// it ("hidden", "cut to ...").
QString notWhole(const QWidget *w);
// Whether the text holds an amount of money ("1,234.56", "-15.00", "+3.5w").
bool isMoneyText(const QString &text);
// The amounts under root that are drawn cut: a one-line label whose text is wider than the room
// it has, an eliding label that shows less than its text, a painted cell whose "shownValue"
// differs from its "value", or a label cut across by its parent. Paints root first so painted
// cells report what they drew. One description per amount.
QStringList cutMoneyTexts(QWidget *root);
// What lies under a floating button (the round add button, or a widget marked with the property
// "floatingButton") under root: the shown part of a scrolled list's content, a label, a text button or a chart. One
// description per overlap; empty when every button lies clear.
QStringList underFloatingButtons(QWidget *root);

} // namespace layoutcheck
