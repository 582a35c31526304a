#pragma once
#include <QList>
#include <QWidget>

class QTimer;

// Frame-rate graph for developers: 120 x 40, the last 15 s sampled every 0.5 s on a scale up to
// 120 frames per second, with the latest figure as text. It counts the window's repaints.
class FpsOverlay : public QWidget {
    Q_OBJECT
public:
    explicit FpsOverlay(QWidget *window);
    const QList<double> &samples() const { return m_samples; }

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sample();
    QWidget *m_window;
    QTimer *m_timer;
    int m_frames = 0;
    QList<double> m_samples;
};
