#include "ui/calendarhub/LocateButton.h"

#include "ui/theme/AppTheme.h"
#include "ui/widget/OpacityFade.h"

#include <QPainter>
#include <QPainterPath>

LocateButton::LocateButton(QWidget *parent)
    : IconButton(KIcon::None, parent), m_fade(new OpacityFade(this, false))
{
}

qreal LocateButton::opacity() const { return m_fade->opacity(); }
bool LocateButton::isShown() const { return m_fade->isShown(); }

void LocateButton::setShown(bool shown, bool animate)
{
    // Faded out, it keeps its place in the bar but takes no clicks or focus.
    setEnabled(shown);
    setFocusPolicy(shown ? Qt::TabFocus : Qt::NoFocus);
    m_fade->setShown(shown, animate);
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
