/*
 * Draws and measures a pill-shaped button whose parts run from left to right: flag, label, tick.
 * sizeHint and paintEvent add up the same paddings, glyph sizes and gaps, so a change to one needs
 * the same change in the other, and tickRect repeats the tick's share for tooltips. Setters that
 * alter the width call updateGeometry so that the layout asks for the size again. The right margin
 * belongs to the widget's width but stays unpainted.
 */
#include "ui/bill/BillChips.h"

#include "ui/common/Icons.h"
#include "ui/theme/AppTheme.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {
constexpr int kHeight = 32;
constexpr int kPadH = 12;
constexpr int kMaxLabel = 150;
constexpr int kGlyph = 16;
} // namespace

BillChip::BillChip(const QString &label, QWidget *parent) : QAbstractButton(parent), m_label(label)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refreshA11y();
}

void BillChip::setLabel(const QString &label)
{
    m_label = label;
    refreshA11y();
    updateGeometry();
    update();
}

int BillChip::labelWidth() const
{
    if (m_label.isEmpty())
        return 0;
    // The spare pixel keeps rounding from eliding a label that fits: a measured 60 gives 61, while
    // 200 is held to 150.
    return qMin(kMaxLabel, QFontMetrics(labelFont()).horizontalAdvance(m_label) + 1);
}

QFont BillChip::labelFont() const
{
    // Measuring, eliding and painting share this font; if one of them used another, the label
    // would be cut early or overrun its room.
    QFont f = font();
    f.setPixelSize(14);
    f.setBold(m_bold);
    return f;
}

QString BillChip::shownLabel() const
{
    return QFontMetrics(labelFont()).elidedText(m_label, Qt::ElideRight, labelWidth());
}

void BillChip::setRightMargin(int m)
{
    m_rightMargin = m;
    updateGeometry();
}

void BillChip::setLook(const QColor &fill, const QColor &labelColor, bool bold)
{
    m_fill = fill;
    m_labelColor = labelColor;
    m_bold = bold;
    // Bold text is wider, so a change of look can change the size too.
    updateGeometry();
    update();
}

void BillChip::resetLook()
{
    // Invalid colours make paintEvent fall back to the theme's card and text colours and draw the
    // outline again.
    setLook(QColor(), QColor(), false);
}

void BillChip::setTrailingTick(bool on, const QString &tickTooltip)
{
    m_tick = on;
    m_tickTooltip = on ? tickTooltip : QString();
    updateGeometry();
    update();
}

QRect BillChip::tickRect() const
{
    if (!m_tick)
        return {};
    const int right = width() - m_rightMargin;
    // Covers the gap, the glyph and the right padding over the full height, 6 + 16 + 12 = 34 wide.
    // With a label room of 60 the chip is 106 wide and this starts at 72, exactly where the label
    // ends.
    return QRect(right - kPadH - kGlyph - 6, 0, kPadH + kGlyph + 6, height());
}

QString BillChip::toolTipAt(const QPoint &pos) const
{
    if (m_tick && !m_tickTooltip.isEmpty() && tickRect().contains(pos))
        return m_tickTooltip;
    return toolTip();
}

bool BillChip::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *he = static_cast<QHelpEvent *>(e);
        const QString text = toolTipAt(he->pos());
        if (text.isEmpty()) {
            // Returning true ends the event here, so a parent's tooltip does not appear over the
            // chip.
            QToolTip::hideText();
            return true;
        }
        // Each part keeps its tip while the pointer stays on it; moving across asks again.
        QRect area;
        if (m_tick && !m_tickTooltip.isEmpty())
            area = tickRect().contains(he->pos()) ? tickRect() : QRect(0, 0, tickRect().left(), height());
        QToolTip::showText(he->globalPos(), text, this, area);
        return true;
    }
    return QAbstractButton::event(e);
}

void BillChip::setFlagGlyph(bool on, const QColor &color)
{
    m_flag = on;
    m_flagColor = color;
    updateGeometry();
    update();
}

void BillChip::setSemanticsLabel(const QString &s)
{
    m_semantics = s;
    refreshA11y();
}

void BillChip::refreshA11y()
{
    setAccessibleName(m_semantics.isEmpty() ? m_label : m_semantics);
}

QSize BillChip::sizeHint() const
{
    const int text = labelWidth();
    // A label room of 60 gives 84; a flag adds 16 + 4 and a tick 16 + 6, so both make 126 before
    // the right margin. A flag without a label gets no gap.
    int w = 2 * kPadH + text;
    if (m_flag)
        w += kGlyph + (text ? 4 : 0);
    if (m_tick)
        w += kGlyph + 6;
    return {w + m_rightMargin, kHeight};
}

void BillChip::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the outline's stroke inside the widget.
    const QRectF box(0.5, 0.5, width() - m_rightMargin - 1.0, height() - 1.0);
    QPainterPath path;
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    // Only a chip without a fill of its own darkens while pressed.
    p.fillPath(path, m_fill.isValid() ? m_fill : (isDown() ? t.cardColor.darker(106) : t.cardColor));
    if (!m_fill.isValid()) {
        p.setPen(QPen(t.dividerColor, 0.8));
        p.drawPath(path);
    }
    qreal x = box.left() + kPadH;
    if (m_flag) {
        const QRectF g(x, box.center().y() - kGlyph / 2.0, kGlyph, kGlyph);
        QPainterPath flag;
        flag.moveTo(g.left() + 3, g.bottom() - 1);
        flag.lineTo(g.left() + 3, g.top() + 1);
        flag.lineTo(g.right() - 2, g.top() + 4);
        flag.lineTo(g.left() + 3, g.top() + 8);
        p.setPen(QPen(m_flagColor.isValid() ? m_flagColor : t.hintColor, 1.8, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.drawPath(flag);
        x += kGlyph + (m_label.isEmpty() ? 0 : 4);
    }
    if (!m_label.isEmpty()) {
        p.setFont(labelFont());
        p.setPen(m_labelColor.isValid() ? m_labelColor : t.textMain);
        // The same room that sizeHint reserved, so the tick drawn after it lands inside tickRect.
        const int room = labelWidth();
        p.drawText(QRectF(x, box.top(), room, box.height()), Qt::AlignVCenter | Qt::AlignLeft, shownLabel());
        x += room;
    }
    if (m_tick) {
        icons::paint(p, QRectF(x + 6, box.center().y() - kGlyph / 2.0, kGlyph, kGlyph), KIcon::Check,
                     m_labelColor.isValid() ? m_labelColor : t.textMain);
    }
}
