/*
 * Keeps one integer within a range and lets the user turn it. Wheel, drag, click and arrow keys
 * all become whole steps that go through setValue, the one place that clamps, repaints and emits.
 * Wheel and drag movement is summed first, so small movements are not lost.
 */
#include "ui/widget/picker/WheelColumn.h"

#include "ui/theme/AppTheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

WheelColumn::WheelColumn(int minimum, int maximum, int value, QWidget *parent)
    : QWidget(parent)
    , m_min(minimum)
    , m_max(maximum)
    , m_value(qBound(minimum, value, maximum))
    , m_floor(minimum)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::SizeVerCursor);
}

void WheelColumn::setValue(int v)
{
    v = qBound(qMax(m_min, m_floor), v, m_max);
    // Turning against an end of the range stops here, so listeners hear only real changes.
    if (v == m_value)
        return;
    m_value = v;
    update();
    emit valueChanged(v);
}

void WheelColumn::setFloor(int floor)
{
    m_floor = floor;
    // Raising the floor above the value moves the value up and emits valueChanged; lowering it
    // later does not bring the old value back.
    if (m_value < floor)
        setValue(floor);
    update();
}

void WheelColumn::step(int delta) { setValue(m_value + delta); }

void WheelColumn::setRowHeight(int px)
{
    // The minimum also keeps the half-row drag step above zero, without which the loop in
    // mouseMoveEvent would not end.
    m_row = qMax(12, px);
    updateGeometry();
    update();
}

void WheelColumn::setZeroPadded(bool on)
{
    m_zeroPadded = on;
    update();
}

void WheelColumn::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int mid = height() / 2;
    QColor band = t.textMain;
    band.setAlphaF(0.06);
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRoundedRect(QRectF(2, mid - m_row / 2.0, width() - 4, m_row), 8, 8);
    QFont f = font();
    for (int off = -3; off <= 3; ++off) {
        const int v = m_value + off;
        if (v < m_min || v > m_max)
            continue;
        const qreal y = mid + off * m_row - m_row / 2.0;
        f.setPixelSize(off == 0 ? 20 : 17);
        p.setFont(f);
        QColor c = (v < m_floor) ? t.disabledColor : t.textMain;
        // Neighbours fade to 0.40, 0.25 and then 0.15 of their colour's own opacity.
        c.setAlphaF(c.alphaF() * (off == 0 ? 1.0 : qMax(0.15, 0.55 - 0.15 * qAbs(off))));
        p.setPen(c);
        p.drawText(QRectF(0, y, width(), m_row), Qt::AlignCenter, QStringLiteral("%1").arg(v, m_zeroPadded ? 2 : 0, 10, QLatin1Char('0')));
    }
}

void WheelColumn::wheelEvent(QWheelEvent *e)
{
    m_wheelAccum += e->angleDelta().y();
    // One wheel notch is 120 units. Three touchpad events of 50 make one step and leave 30 for the
    // next event.
    while (qAbs(m_wheelAccum) >= 120) {
        step(m_wheelAccum > 0 ? -1 : 1);
        m_wheelAccum += m_wheelAccum > 0 ? -120 : 120;
    }
    e->accept();
}

void WheelColumn::mousePressEvent(QMouseEvent *e)
{
    m_pressY = int(e->position().y());
    m_dragAccum = 0;
    m_dragged = false;
}

void WheelColumn::mouseMoveEvent(QMouseEvent *e)
{
    if (m_pressY < 0)
        return;
    const int dy = int(e->position().y()) - m_pressY;
    m_pressY = int(e->position().y());
    m_dragAccum += dy;
    // Half a row of travel is one step: with 40 px rows, dragging down 50 px lowers the value by 2
    // and leaves 10 px.
    while (qAbs(m_dragAccum) >= m_row / 2) {
        m_dragged = true;
        step(m_dragAccum > 0 ? -1 : 1);
        m_dragAccum += m_dragAccum > 0 ? -m_row / 2 : m_row / 2;
    }
}

void WheelColumn::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_dragged) {
        // A press that never reached a drag step is a click: at y 150 in a 200 px column with 40
        // px rows, 1.25 rounds to 1 row below the middle.
        const int off = qRound((e->position().y() - height() / 2.0) / m_row);
        if (off != 0)
            step(off);
    }
    m_pressY = -1;
}

void WheelColumn::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Up)
        step(-1);
    else if (e->key() == Qt::Key_Down)
        step(1);
    else
        QWidget::keyPressEvent(e);
}
