#pragma once
#include <QObject>
#include <functional>

class QScrollArea;

// Pull-to-refresh on a scroll area: scrolling (wheel or drag) further up while the list is at its
// top, past a threshold, runs onPull once per pull.
class PullToRefresh : public QObject {
    Q_OBJECT
public:
    PullToRefresh(QScrollArea *area, std::function<void()> onPull);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool atTop() const;
    void fire();
    QScrollArea *m_area;
    std::function<void()> m_onPull;
    int m_wheel = 0;
    int m_pressY = -1;
    bool m_fired = false;
};
