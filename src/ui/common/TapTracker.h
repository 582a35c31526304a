#pragma once
#include <QApplication>
#include <QPoint>
#include <optional>
#include <utility>

// Tells a tap on a painted list from a drag (a pull to refresh, a scroll): a release far from its
// press ends a drag.
class TapTracker {
public:
    void press(const QPoint &pos) { m_pressed = pos; }
    // True when the release ends a tap; forgets the press either way.
    bool releaseIsTap(const QPoint &pos)
    {
        const std::optional<QPoint> pressed = std::exchange(m_pressed, std::nullopt);
        return !pressed || (pos - *pressed).manhattanLength() <= QApplication::startDragDistance();
    }

private:
    std::optional<QPoint> m_pressed;
};
