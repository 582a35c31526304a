/*
 * Sorts windows into layout classes by width and signals when the class may have changed. The
 * watcher filters events of its owner and of the owner's top-level window, moving the second
 * filter when the owner is reparented.
 */
#include "responsive/Responsive.h"

#include <QEvent>

QSizeF Responsive::windowSize(const QWidget *context)
{
    // Without a widget the size is invalid, -1 by -1, which layoutOf() counts as mobile.
    if (!context)
        return {};
    const QWidget *w = context->window();
    return QSizeF(w->size());
}

Responsive::Layout Responsive::layoutOf(const QSizeF &s)
{
    if (isDesktop(s))
        return Layout::Desktop;
    if (isTablet(s))
        return Layout::Tablet;
    return Layout::Mobile;
}

double Responsive::devicePixelRatio(const QWidget *c)
{
    static double kept = -1.0;
    if (kept > 0)
        return kept;
    kept = c ? c->devicePixelRatioF() : 1.0;
    return kept;
}

WindowSizeWatcher::WindowSizeWatcher(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
{
    owner->installEventFilter(this);
    rewatch();
}

void WindowSizeWatcher::rewatch()
{
    QWidget *w = m_owner->window();
    if (w == m_window)
        return;
    // The filter on the owner itself stays, as it reports later parent changes.
    if (m_window && m_window != m_owner)
        m_window->removeEventFilter(this);
    m_window = w;
    if (w != m_owner)
        w->installEventFilter(this);
}

bool WindowSizeWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // A new parent can mean a window of another width, with no resize to tell of it.
    if (watched == m_owner && event->type() == QEvent::ParentChange) {
        rewatch();
        emit windowResized();
    } else if (watched == m_window && event->type() == QEvent::Resize) {
        emit windowResized();
    } else if (watched == m_owner && m_owner->isWindow() && event->type() == QEvent::Resize) {
        emit windowResized();
    }
    return QObject::eventFilter(watched, event);
}
