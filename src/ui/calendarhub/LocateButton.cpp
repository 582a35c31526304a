#include "ui/calendarhub/LocateButton.h"

#include "ui/theme/AppTheme.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

LocateButton::LocateButton(QWidget *parent)
    : IconButton(KIcon::None, parent)
    , m_effect(new QGraphicsOpacityEffect(this))
    , m_fade(new QPropertyAnimation(m_effect, "opacity", this))
{
    m_effect->setOpacity(1.0);
    setGraphicsEffect(m_effect);
    m_fade->setDuration(250);
}

qreal LocateButton::opacity() const { return m_effect->opacity(); }

void LocateButton::setShown(bool shown, bool animate)
{
    if (shown == m_shown && m_fade->state() != QAbstractAnimation::Running)
        return;
    m_shown = shown;
    setEnabled(shown);
    setFocusPolicy(shown ? Qt::TabFocus : Qt::NoFocus);
    m_fade->stop();
    if (!animate) {
        m_effect->setOpacity(shown ? 1.0 : 0.0);
        return;
    }
    m_fade->setStartValue(m_effect->opacity());
    m_fade->setEndValue(shown ? 1.0 : 0.0);
    m_fade->start();
}

void LocateButton::paintEvent(QPaintEvent *e)
{
    IconButton::paintEvent(e); // hover and press tint
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pin: a circle narrowing to a point below, with a hole in its head.
    const qreal s = 20.0 / 24.0;
    const QPointF o(width() / 2.0 - 10, height() / 2.0 - 10);
    auto pt = [&](qreal x, qreal y) { return o + QPointF(x * s, y * s); };
    QPainterPath pin;
    pin.moveTo(pt(12, 22));
    pin.cubicTo(pt(7, 16.5), pt(4.5, 13), pt(4.5, 9.5));
    pin.arcTo(QRectF(pt(4.5, 2), pt(19.5, 17)), 180, -180);
    pin.cubicTo(pt(19.5, 13), pt(17, 16.5), pt(12, 22));
    pin.closeSubpath();
    p.setPen(QPen(t.textMain, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(pin);
    p.drawEllipse(QRectF(pt(9.5, 7), pt(14.5, 12)));
}
