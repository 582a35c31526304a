#pragma once
#include <QPalette>
#include <QScrollArea>
#include <QWidget>

namespace base {

// Shows body in the scroll area in place of the one before, which the event loop deletes (a tap
// handler of it may still be running). A body made after its page joined the window keeps the
// toolkit's default palette (a light body behind dark cards, black texts): from here it takes
// the window's, and follows the theme.
inline void replaceScrollBody(QScrollArea *scroll, QWidget *body)
{
    QWidget *old = scroll->takeWidget();
    scroll->setWidget(body);
    body->setPalette(QPalette());
    if (old)
        old->deleteLater();
}

} // namespace base
