#pragma once
#include <QMouseEvent>
#include <QWidget>
#include <functional>
#include <utility>

// A Base widget with the pointing-hand cursor that runs onTap when the left button is released.
// InsideOnly: only a release over the widget counts (a press dragged off it cancels the tap).
template <class Base, bool InsideOnly = true>
class Tappable : public Base {
public:
    template <class... Args>
    explicit Tappable(std::function<void()> onTap, Args &&...args)
        : Base(std::forward<Args>(args)...), m_onTap(std::move(onTap))
    {
        this->setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && (!InsideOnly || this->rect().contains(e->position().toPoint()))
            && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};
