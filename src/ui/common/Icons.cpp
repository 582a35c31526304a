/*
 * Draws line icons as stroked vector paths and puts them on a flat round button. icons::paint maps
 * points from a 24-unit grid into the given box, gathers the icon into one path and strokes it
 * once. IconButton only keeps settings and the hover state; its paintEvent derives the colours
 * from them and the current theme, then hands the glyph to icons::paint.
 */
#include "ui/common/Icons.h"

#include "ui/theme/AppTheme.h"

#include <QPainter>
#include <QPainterPath>
#include <initializer_list>

namespace icons {
namespace {
// Open polylines on the icon's 24-unit grid.
using Polyline = std::initializer_list<QPointF>;

// Each polyline begins with moveTo, so separate strokes are not joined. The first point is read
// without a check: a polyline needs at least one.
template<typename ToBox>
void addPolylines(QPainterPath &path, std::initializer_list<Polyline> lines, ToBox pt)
{
    for (const Polyline &line : lines) {
        auto it = line.begin();
        path.moveTo(pt(it->x(), it->y()));
        for (++it; it != line.end(); ++it)
            path.lineTo(pt(it->x(), it->y()));
    }
}
} // namespace

void paint(QPainter &p, const QRectF &box, KIcon icon, const QColor &color, qreal stroke)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke is meant for a box 20 wide and grows with it: 1.8 becomes 3.6 in a box 40 wide.
    QPen pen(color, stroke * box.width() / 20.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Both axes scale by the width; the box height is not used, so callers should pass a square.
    const qreal s = box.width() / 24.0;
    auto pt = [&](qreal x, qreal y) { return QPointF(box.left() + x * s, box.top() + y * s); };
    QPainterPath path;
    switch (icon) {
    case KIcon::None: break;
    case KIcon::ChevronRight:
        addPolylines(path, {{{9, 6}, {15, 12}, {9, 18}}}, pt);
        break;
    case KIcon::ChevronLeft:
    case KIcon::Back:
        addPolylines(path, {{{15, 5}, {8, 12}, {15, 19}}}, pt);
        break;
    case KIcon::Close:
        addPolylines(path, {{{6.5, 6.5}, {17.5, 17.5}}, {{17.5, 6.5}, {6.5, 17.5}}}, pt);
        break;
    case KIcon::Add:
        addPolylines(path, {{{12, 5}, {12, 19}}, {{5, 12}, {19, 12}}}, pt);
        break;
    case KIcon::Refresh: {
        // The arc runs counter-clockwise from 60 to 360 degrees, radius 7 around (12, 12). The
        // arrowhead sits at its start, 12 + 7 * cos 60 and 12 - 7 * sin 60, about (15.5, 5.9); the
        // minus is there because y grows downwards.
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
        addPolylines(path, {{{4, 10}, {20, 10}}, {{8, 4}, {8, 7}}, {{16, 4}, {16, 7}}}, pt);
        break;
    case KIcon::Check:
        addPolylines(path, {{{5, 12.5}, {10, 17}, {19, 7}}}, pt);
        break;
    case KIcon::Chart:
        addPolylines(path, {{{6, 19}, {6, 12}}, {{12, 19}, {12, 6}}, {{18, 19}, {18, 10}}}, pt);
        break;
    case KIcon::Camera:
        // Body with the viewfinder bump, and the lens.
        addPolylines(path, {{{4, 9}, {8, 9}, {9.5, 6}, {14.5, 6}, {16, 9}, {20, 9}, {20, 19}, {4, 19}}}, pt);
        // Draws the left edge from (4, 19) back to (4, 9). It must come before the ellipse, which
        // starts a subpath of its own.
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
    // The largest centred circle that fits: a 50 by 36 button gets one 36 wide, starting at x = 7.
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
    // An unset colour falls back to the theme's text colour, read at each paint; a disabled button
    // ignores both.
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
