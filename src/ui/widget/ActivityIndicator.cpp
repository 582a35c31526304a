/*
 * Turns a spinner by letting a timer, which runs only between the show and hide events, advance
 * one step counter from which each paint works out the opacity of every spoke.
 */
#include "ui/widget/ActivityIndicator.h"

#include "ui/theme/AppTheme.h"

#include <QPainter>
#include <QTimer>
#include <QtMath>

ActivityIndicator::ActivityIndicator(int size, QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 80 ms make one turn in 0.96 s.
        m_step = (m_step + 1) % 12;
        update();
    });
}

void ActivityIndicator::setColor(const QColor &c)
{
    m_color = c;
    update();
}

bool ActivityIndicator::isSpinning() const { return m_timer->isActive(); }

void ActivityIndicator::showEvent(QShowEvent *) { m_timer->start(); }
void ActivityIndicator::hideEvent(QHideEvent *) { m_timer->stop(); }

void ActivityIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = m_color.isValid() ? m_color : AppTheme::current().onSurface;
    const qreal r = width() / 2.0;
    p.translate(r, r);
    const qreal w = qMax<qreal>(1.5, width() / 10.0);
    for (int i = 0; i < 12; ++i) {
        QColor c = base;
        // Steps since the head passed spoke i; adding 12 keeps the remainder from going negative.
        // Age 0 is opaque, age 10 gives 0.25, and age 11 would give 0.175 and is held at 0.18.
        const int age = (m_step - i + 12) % 12;
        c.setAlphaF(qMax(0.18, 1.0 - age / 12.0 * 0.9));
        QPen pen(c, w, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.save();
        p.rotate(i * 30.0);
        p.drawLine(QPointF(0, -r * 0.5), QPointF(0, -r * 0.92));
        p.restore();
    }
}
