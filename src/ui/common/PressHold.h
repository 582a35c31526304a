#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

// Tells a held press from a tap: a press held for kHoldMs runs onHold once, and the release that
// ends it is then no tap.
class PressHold : public QObject {
public:
    static constexpr int kHoldMs = 500;

    explicit PressHold(std::function<void()> onHold, QObject *parent = nullptr)
        : QObject(parent), m_onHold(std::move(onHold))
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(kHoldMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_held = true;
            if (m_onHold)
                m_onHold();
        });
    }

    void press()
    {
        m_held = false;
        m_timer.start();
    }
    // True when the release ends a tap: the hold had not fired yet.
    bool release()
    {
        m_timer.stop();
        const bool tap = !m_held;
        m_held = false;
        return tap;
    }

private:
    std::function<void()> m_onHold;
    QTimer m_timer;
    bool m_held = false;
};
