#include "ui/common/Icons.h"

#include "ui/theme/AppTheme.h"

#include <QPainter>
#include <QPainterPath>

namespace icons {
void paint(QPainter &p, const QRectF &box, KIcon icon, const QColor &color, qreal stroke)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, stroke * box.width() / 20.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal s = box.width() / 24.0;
    auto pt = [&](qreal x, qreal y) { return QPointF(box.left() + x * s, box.top() + y * s); };
    QPainterPath path;
    switch (icon) {
    case KIcon::None: break;
    case KIcon::ChevronRight:
        path.moveTo(pt(9, 6));
        path.lineTo(pt(15, 12));
        path.lineTo(pt(9, 18));
        break;
    case KIcon::ChevronLeft:
    case KIcon::Back:
        path.moveTo(pt(15, 5));
        path.lineTo(pt(8, 12));
        path.lineTo(pt(15, 19));
        break;
    case KIcon::Close:
        path.moveTo(pt(6.5, 6.5));
        path.lineTo(pt(17.5, 17.5));
        path.moveTo(pt(17.5, 6.5));
        path.lineTo(pt(6.5, 17.5));
        break;
    case KIcon::Add:
        path.moveTo(pt(12, 5));
        path.lineTo(pt(12, 19));
        path.moveTo(pt(5, 12));
        path.lineTo(pt(19, 12));
        break;
    case KIcon::Refresh: {
        const QRectF arc(pt(5, 5), pt(19, 19));
        path.arcMoveTo(arc, 60);
        path.arcTo(arc, 60, 300);
        const QPointF tip = pt(12 + 7 * 0.5, 12 - 7 * 0.866);
        path.moveTo(tip + QPointF(-3.2 * s, -1.2 * s));
        path.lineTo(tip);
        path.lineTo(tip + QPointF(0.6 * s, 3.4 * s));
        break;
    }
    case KIcon::Calendar:
        path.addRoundedRect(QRectF(pt(4, 6), pt(20, 20)), 2 * s, 2 * s);
        path.moveTo(pt(4, 10));
        path.lineTo(pt(20, 10));
        path.moveTo(pt(8, 4));
        path.lineTo(pt(8, 7));
        path.moveTo(pt(16, 4));
        path.lineTo(pt(16, 7));
        break;
    case KIcon::Check:
        path.moveTo(pt(5, 12.5));
        path.lineTo(pt(10, 17));
        path.lineTo(pt(19, 7));
        break;
    case KIcon::Chart:
        path.moveTo(pt(6, 19));
        path.lineTo(pt(6, 12));
        path.moveTo(pt(12, 19));
        path.lineTo(pt(12, 6));
        path.moveTo(pt(18, 19));
        path.lineTo(pt(18, 10));
        break;
    case KIcon::Camera:
        // Body with the viewfinder bump, and the lens.
        path.moveTo(pt(4, 9));
        path.lineTo(pt(8, 9));
        path.lineTo(pt(9.5, 6));
        path.lineTo(pt(14.5, 6));
        path.lineTo(pt(16, 9));
        path.lineTo(pt(20, 9));
        path.lineTo(pt(20, 19));
        path.lineTo(pt(4, 19));
        path.closeSubpath();
        path.addEllipse(pt(12, 13.5), 3.2 * s, 3.2 * s);
        break;
    }
    p.drawPath(path);
    p.restore();
}
} // namespace icons

IconButton::IconButton(KIcon icon, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void IconButton::setIcon(KIcon icon)
{
    m_icon = icon;
    update();
}
void IconButton::setIconColor(const QColor &c)
{
    m_color = c;
    update();
}
void IconButton::setBackground(const QColor &c)
{
    m_bg = c;
    update();
}
void IconButton::setIconSize(int px)
{
    m_iconSize = px;
    updateGeometry();
}
void IconButton::setPadding(int px)
{
    m_padding = px;
    updateGeometry();
}

QSize IconButton::sizeHint() const
{
    const int d = m_iconSize + 2 * m_padding;
    return {d, d};
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme &t = AppTheme::current();
    const int d = qMin(width(), height());
    const QRectF circle((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    if (m_bg.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_bg);
        p.drawEllipse(circle);
    }
    if (m_hover || isDown()) {
        QColor h = t.textMain;
        h.setAlphaF(isDown() ? 0.12 : 0.06);
        p.setPen(Qt::NoPen);
        p.setBrush(h);
        p.drawEllipse(circle);
    }
    const QColor c = m_color.isValid() ? m_color : t.textMain;
    const QRectF box(width() / 2.0 - m_iconSize / 2.0, height() / 2.0 - m_iconSize / 2.0, m_iconSize, m_iconSize);
    icons::paint(p, box, m_icon, isEnabled() ? c : t.disabledColor);
}

void IconButton::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}
void IconButton::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}
