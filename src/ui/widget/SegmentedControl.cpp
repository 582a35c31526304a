/*
 * Paints a segmented control by hand and leaves only the segments' contents to child widgets.
 * m_value is the chosen index, and m_thumbX is the thumb's left edge in pixels, which lags behind
 * while a slide runs. Taps and arrow keys pick an index, pass it to setGroupValue() to move the
 * thumb, and then report it to the owner. Layout, hit test and painting share segmentWidth(), so
 * they agree on where a segment lies.
 */
#include "ui/widget/SegmentedControl.h"

#include "ui/theme/AppTheme.h"
#include "ui/widget/KitAnimations.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int kTrackPad = 2;
constexpr int kMinHeight = 32;
constexpr qreal kTrackRadius = 9;
constexpr qreal kThumbRadius = 7;
} // namespace

CupertinoSegmentedControlItemWidget::CupertinoSegmentedControlItemWidget(const QString &text, QWidget *parent)
    : StyledLabel(text, [](const Theme &t) { return t.bodyMedium.withSize(13).withWeight(500); }, parent)
{
    setContentsMargins(12, 0, 12, 0);
    setAlignment(Qt::AlignCenter);
}

// Takes the given widgets over as children. The start value is clamped: 5 with three segments
// becomes 2, and an empty list gives 0.
CupertinoSlidingSegmentedControl::CupertinoSlidingSegmentedControl(const QList<QWidget *> &children, int groupValue,
                                                                   std::function<void(int)> onValueChanged, QWidget *parent)
    : QWidget(parent)
    , m_value(qBound(0, groupValue, qMax(0, int(children.size()) - 1)))
    , m_onValueChanged(std::move(onValueChanged))
{
    for (QWidget *c : children) {
        c->setParent(this);
        // Segments let mouse events through, so the control itself gets the release and finds the
        // segment from x.
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_children.append(c);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    connect(AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

qreal CupertinoSlidingSegmentedControl::segmentWidth() const
{
    // At 304 px, three segments are (304 - 4) / 3 = 100 wide each, and segment 1 starts at x 102.
    return m_children.isEmpty() ? 0.0 : qreal(width() - 2 * kTrackPad) / m_children.size();
}

QRect CupertinoSlidingSegmentedControl::segmentRect(int index) const
{
    const qreal w = segmentWidth();
    return QRectF(kTrackPad + index * w, kTrackPad, w, height() - 2 * kTrackPad).toRect();
}

QSize CupertinoSlidingSegmentedControl::sizeHint() const
{
    int widest = 0;
    int tallest = 0;
    // A destroyed child reads as null but keeps its place in the list, so its segment remains.
    for (const QPointer<QWidget> &c : m_children) {
        if (!c)
            continue;
        widest = qMax(widest, c->sizeHint().width());
        tallest = qMax(tallest, c->sizeHint().height());
    }
    // Equal segments, each as wide as the widest label.
    return {int(m_children.size()) * widest + 2 * kTrackPad, qMax(kMinHeight, tallest + 8 + 2 * kTrackPad)};
}

void CupertinoSlidingSegmentedControl::placeChildren()
{
    for (int i = 0; i < m_children.size(); ++i)
        if (QWidget *c = m_children.at(i))
            c->setGeometry(segmentRect(i));
}

void CupertinoSlidingSegmentedControl::resizeEvent(QResizeEvent *)
{
    // The thumb is kept in pixels, so a new width needs a new position for the same value.
    if (!m_anim || m_anim->state() != QAbstractAnimation::Running)
        m_thumbX = kTrackPad + m_value * segmentWidth();
    placeChildren();
}

void CupertinoSlidingSegmentedControl::setGroupValue(int index)
{
    // An index out of range is ignored here, not clamped as in the constructor.
    if (index < 0 || index >= m_children.size() || index == m_value)
        return;
    m_value = index;
    moveThumbTo(index);
}

void CupertinoSlidingSegmentedControl::moveThumbTo(int index)
{
    const qreal target = kTrackPad + index * segmentWidth();
    // Without a slide the thumb jumps. A running slide is stopped first, or its next step would
    // overwrite m_thumbX.
    if (!kit_anim::enabled() || !isVisible()) {
        if (m_anim)
            m_anim->stop();
        m_thumbX = target;
        update();
        return;
    }
    if (!m_anim) {
        m_anim = new QVariantAnimation(this);
        m_anim->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_thumbX = v.toReal();
            update();
        });
    }
    m_anim->stop();
    m_anim->setDuration(kit_anim::kDurationMs);
    // Starting from the thumb's present place keeps it from jumping when the choice changes in
    // mid-slide.
    m_anim->setStartValue(m_thumbX);
    m_anim->setEndValue(target);
    m_anim->start();
}

void CupertinoSlidingSegmentedControl::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()) || m_children.isEmpty())
        return;
    // The clamp covers the padding: at 304 px with three segments, x 303 gives 301 / 100 = 3,
    // taken back to 2. An empty control has returned above, so the width is not divided by zero
    // segments.
    const int index = qBound(0, int((e->position().x() - kTrackPad) / segmentWidth()), int(m_children.size()) - 1);
    if (index == m_value)
        return;
    setGroupValue(index);
    // m_value is already new here, so a handler that reads groupValue() sees the index it is
    // given.
    if (m_onValueChanged)
        m_onValueChanged(index);
}

void CupertinoSlidingSegmentedControl::keyPressEvent(QKeyEvent *e)
{
    int next = m_value;
    if (e->key() == Qt::Key_Left)
        next = m_value - 1;
    else if (e->key() == Qt::Key_Right)
        next = m_value + 1;
    else
        return QWidget::keyPressEvent(e);
    // The arrows stop at the ends and do not wrap round.
    if (next < 0 || next >= m_children.size())
        return;
    setGroupValue(next);
    if (m_onValueChanged)
        m_onValueChanged(next);
}

void CupertinoSlidingSegmentedControl::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // iOS fills: the track in a translucent grey, the thumb white (light) or raised grey (dark).
    p.setPen(Qt::NoPen);
    p.setBrush(t.dark ? QColor(0x76, 0x76, 0x80, 0x3D) : QColor(0x76, 0x76, 0x80, 0x1F));
    p.drawRoundedRect(QRectF(rect()), kTrackRadius, kTrackRadius);
    if (m_children.isEmpty())
        return;
    const qreal w = segmentWidth();
    // Separators between segments that touch neither side of the thumb.
    QColor sep(0x8E, 0x8E, 0x93, 0x4D);
    for (int i = 1; i < m_children.size(); ++i) {
        const qreal x = kTrackPad + i * w;
        // The margin of 0.6 also covers a moving thumb: with w 100 and the thumb halfway at 52,
        // its edges 52 and 152 are each 50 from the separators at 102 and 202, and both stay
        // hidden.
        if (qAbs(x - m_thumbX) < w * 0.6 || qAbs(x - (m_thumbX + w)) < w * 0.6)
            continue;
        p.fillRect(QRectF(x - 0.5, height() * 0.25, 1, height() * 0.5), sep);
    }
    const QRectF thumb(m_thumbX, kTrackPad, w, height() - 2 * kTrackPad);
    p.setBrush(QColor(0, 0, 0, t.dark ? 0 : 0x14));
    p.drawRoundedRect(thumb.translated(0, 1), kThumbRadius, kThumbRadius);
    p.setBrush(t.dark ? QColor(0x63, 0x63, 0x66) : QColor(Qt::white));
    p.drawRoundedRect(thumb, kThumbRadius, kThumbRadius);
    if (hasFocus()) {
        p.setPen(QPen(t.secondary, 1.5));
        p.setBrush(Qt::NoBrush);
        // The inset is half the 1.5 px pen, so the ring is not cut off at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), kTrackRadius, kTrackRadius);
    }
}
