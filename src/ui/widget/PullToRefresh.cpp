/*
 * Watches the events of a scroll area's viewport and turns a pull beyond the top into one
 * callback. Wheel steps add up in m_wheel, drags are measured from m_pressY, and both end in
 * fire(), where m_fired stops a repeat. Events are only observed, so the list still scrolls as
 * usual.
 */
#include "ui/widget/PullToRefresh.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
constexpr int kWheelThreshold = 360; // three notches
constexpr int kDragThreshold = 80;
} // namespace

PullToRefresh::PullToRefresh(QScrollArea *area, std::function<void()> onPull)
    : QObject(area), m_area(area), m_onPull(std::move(onPull))
{
    area->viewport()->installEventFilter(this);
}

bool PullToRefresh::atTop() const
{
    return m_area->verticalScrollBar()->value() <= m_area->verticalScrollBar()->minimum();
}

void PullToRefresh::fire()
{
    if (m_fired)
        return;
    m_fired = true;
    if (m_onPull)
        m_onPull();
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Wheel: {
        const int dy = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (dy > 0 && atTop()) {
            m_wheel += dy;
            // A wheel has no release to end the pull, so the sum and m_fired are cleared right
            // after firing.
            if (m_wheel >= kWheelThreshold) {
                fire();
                m_wheel = 0;
                m_fired = false;
            }
        } else {
            m_wheel = 0;
        }
        break;
    }
    case QEvent::MouseButtonPress:
        // -1 marks a press away from the top, and that drag cannot fire. A press at y 30 fires
        // from y 110 on.
        m_pressY = atTop() ? int(static_cast<QMouseEvent *>(event)->position().y()) : -1;
        m_fired = false;
        break;
    case QEvent::MouseMove:
        if (m_pressY >= 0 && static_cast<QMouseEvent *>(event)->position().y() - m_pressY >= kDragThreshold)
            fire();
        break;
    case QEvent::MouseButtonRelease:
        m_pressY = -1;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
