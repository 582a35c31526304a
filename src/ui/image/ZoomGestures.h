#pragma once
#include <QGestureEvent>
#include <QPinchGesture>
#include <QWheelEvent>
#include <optional>

namespace zoom_gestures {

// The zoom factor of one wheel turn: `step` away from the user, 1/step towards.
inline double wheelFactor(const QWheelEvent *e, double step)
{
    return e->angleDelta().y() > 0 ? step : 1 / step;
}

// The scale factor of a pinch gesture event; none for any other event.
inline std::optional<qreal> pinchScale(QEvent *e)
{
    if (e->type() != QEvent::Gesture)
        return std::nullopt;
    auto *g = static_cast<QGestureEvent *>(e);
    if (auto *pinch = static_cast<QPinchGesture *>(g->gesture(Qt::PinchGesture)))
        return pinch->scaleFactor();
    return std::nullopt;
}

} // namespace zoom_gestures
