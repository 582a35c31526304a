/*
 * Counts the update requests its window receives, turns the count into a rate on a timer and draws
 * the recent rates as a line. The event filter only counts and lets the event pass; the timer's
 * slot reads and clears the counter, so each sample covers one interval. The window must not be
 * null, as the constructor installs the filter on it.
 */
#include "ui/widget/FpsOverlay.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

namespace {
constexpr int kIntervalMs = 500;
constexpr int kSamples = 30; // 15 s
constexpr double kScale = 120.0;
} // namespace

FpsOverlay::FpsOverlay(QWidget *window)
    : QWidget(window)
    , m_window(window)
    , m_timer(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(120, 40);
    window->installEventFilter(this);
    m_timer->setInterval(kIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &FpsOverlay::sample);
    m_timer->start();
}

bool FpsOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::UpdateRequest)
        ++m_frames;
    return QWidget::eventFilter(watched, event);
}

void FpsOverlay::sample()
{
    // 30 requests within 500 ms make 60 per second.
    m_samples.append(m_frames * 1000.0 / kIntervalMs);
    m_frames = 0;
    while (m_samples.size() > kSamples)
        m_samples.removeFirst();
    update();
}

void FpsOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, 150));
    const double step = double(width()) / (kSamples - 1);
    QPolygonF line;
    for (int i = 0; i < m_samples.size(); ++i) {
        // The newest sample sits at the right edge, so a short history starts part of the way
        // across and grows to the left.
        const double x = (kSamples - m_samples.size() + i) * step;
        // 60 lies halfway, at y = 20 of 40. Higher rates than the scale stay on the top edge,
        // while the text shows them uncut.
        const double y = height() - qMin(m_samples[i], kScale) / kScale * height();
        line << QPointF(x, y);
    }
    p.setPen(QPen(QColor(0x25, 0xB8, 0x7A), 1.5));
    p.drawPolyline(line);
    QFont f = font();
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(Qt::white);
    const double last = m_samples.isEmpty() ? 0.0 : m_samples.last();
    p.drawText(rect().adjusted(4, 2, -4, -2), Qt::AlignTop | Qt::AlignLeft, QStringLiteral("%1 fps").arg(last, 0, 'f', 0));
}
