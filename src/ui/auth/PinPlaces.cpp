/*
 * Paints four places from a count of typed digits and a sideways shift. setCount and the shake
 * animation change this state and ask for a repaint; paintEvent works out the positions from it,
 * the style and the widget's size.
 */
#include "ui/auth/PinPlaces.h"

#include "ui/theme/AppTheme.h"
#include "ui/widget/KitAnimations.h"

#include <QVariantAnimation>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

PinPlaces::PinPlaces(const Style &style, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PinPlaces::setCount(int typed)
{
    // Counts outside 0 to 4 are clamped: 6 typed digits show as 4.
    m_count = qBound(0, typed, 4);
    update();
}

void PinPlaces::shake()
{
    // Counted before the animation test, so shakesStarted also grows when animations are off and
    // nothing moves.
    ++m_shakesStarted;
    if (!kit_anim::enabled())
        return;
    auto *anim = new QVariantAnimation(this);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(360);
    ++m_shakes;
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal t = v.toReal();
        // Three full swings (6 pi) whose reach falls from 10 px to 0 as t runs from 0 to 1. At t =
        // 1/12 the sine is 1, so the row stands about 9.2 px to the right.
        m_shift = 10.0 * (1.0 - t) * std::sin(t * 6.0 * M_PI);
        update();
    });
    connect(anim, &QVariantAnimation::finished, this, [this] {
        // A counter rather than a flag, since a second shake may start before the first has ended.
        --m_shakes;
        m_shift = 0;
        update();
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// The default style gives 4 * (24 + 0) = 96 by 24 px; a gap of 5 would give 4 * 34 = 136 px in
// width.
QSize PinPlaces::sizeHint() const { return {4 * (m_style.cell + 2 * m_style.gap), m_style.cell}; }

void PinPlaces::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int step = m_style.cell + 2 * m_style.gap;
    const qreal x0 = (width() - 4 * step) / 2 + m_shift;
    for (int i = 0; i < 4; ++i) {
        const QRectF cell(x0 + i * step + m_style.gap, (height() - m_style.cell) / 2.0, m_style.cell, m_style.cell);
        if (i < m_count) {
            if (m_style.checkMark) {
                p.setPen(Qt::NoPen);
                p.setBrush(t.secondary);
                p.drawEllipse(cell.adjusted(1, 1, -1, -1));
                QPen pen(t.onSecondary, 2);
                pen.setCapStyle(Qt::RoundCap);
                p.setPen(pen);
                QPainterPath tick;
                tick.moveTo(cell.left() + cell.width() * 0.28, cell.center().y());
                tick.lineTo(cell.left() + cell.width() * 0.45, cell.top() + cell.height() * 0.68);
                tick.lineTo(cell.left() + cell.width() * 0.74, cell.top() + cell.height() * 0.34);
                p.setBrush(Qt::NoBrush);
                p.drawPath(tick);
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(t.textMain);
                // A typed dot is three quarters of the open circle: 12 px for the default 16.
                const qreal d = m_style.openDiameter * 0.75;
                p.drawEllipse(QRectF(cell.center().x() - d / 2, cell.center().y() - d / 2, d, d));
            }
        } else {
            QColor c = m_style.useHintForOpen ? t.hintColor : QColor(0x9e, 0x9e, 0x9e);
            c.setAlphaF(c.alphaF() * m_style.openOpacity);
            p.setPen(QPen(c, 1.5));
            p.setBrush(Qt::NoBrush);
            const qreal d = m_style.openDiameter;
            p.drawEllipse(QRectF(cell.center().x() - d / 2, cell.center().y() - d / 2, d, d));
        }
    }
}
