/*
 * Draws the small shapes and widgets that screens share: rounded fills, check boxes, cards,
 * dividers, arrows, bars and a round button, along with the text styles and bill colours beside
 * them. CardBox passes its radii through roundedPath to get its shape, and BottomPanel is a
 * CardBox with other corners and a shadow. Setters only store a value and call update(), so the
 * change shows at the next paint event. Paint events read theme colours from AppTheme::current()
 * at that moment; a colour that was never set is invalid and falls back to the theme's.
 */
#include "ui/common/Decorations.h"

#include "core/config/UserApiConfigs.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/common/Icons.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPixmapCache>
#include <QVBoxLayout>

namespace base {
// The values are in the order top left, top right, bottom left, bottom right, so the left side is
// the first and third value and the right side the second and fourth.
CornerRadii buildRoundCorner(bool onlyTop, bool onlyBottom, bool onlyLeft, bool onlyRight, qreal size)
{
    if (onlyTop)
        return {size, size, 0, 0};
    if (onlyBottom)
        return {0, 0, size, size};
    if (onlyLeft)
        return {size, 0, size, 0};
    if (onlyRight)
        return {0, size, 0, size};
    return {size, size, size, size};
}

// Walks clockwise from the end of the top-left corner. The radii are not limited here, so two
// radii on one side must fit into its length.
QPainterPath roundedPath(const QRectF &r, const CornerRadii &c)
{
    QPainterPath p;
    p.moveTo(r.left() + c.topLeft, r.top());
    p.lineTo(r.right() - c.topRight, r.top());
    // The arc's square has twice the radius as its side, and a negative sweep runs clockwise. With
    // a 100 wide rectangle at 0,0 and radius 8, the square spans x 84 to 100 and the arc goes from
    // (92, 0) to (100, 8). A zero radius needs no arc, since the line already ends in the corner.
    if (c.topRight > 0)
        p.arcTo(QRectF(r.right() - 2 * c.topRight, r.top(), 2 * c.topRight, 2 * c.topRight), 90, -90);
    p.lineTo(r.right(), r.bottom() - c.bottomRight);
    if (c.bottomRight > 0)
        p.arcTo(QRectF(r.right() - 2 * c.bottomRight, r.bottom() - 2 * c.bottomRight, 2 * c.bottomRight, 2 * c.bottomRight), 0, -90);
    p.lineTo(r.left() + c.bottomLeft, r.bottom());
    if (c.bottomLeft > 0)
        p.arcTo(QRectF(r.left(), r.bottom() - 2 * c.bottomLeft, 2 * c.bottomLeft, 2 * c.bottomLeft), 270, -90);
    p.lineTo(r.left(), r.top() + c.topLeft);
    if (c.topLeft > 0)
        p.arcTo(QRectF(r.left(), r.top(), 2 * c.topLeft, 2 * c.topLeft), 180, -90);
    p.closeSubpath();
    return p;
}

void paintRoundedFill(QPainter &p, const QRect &r, qreal radius, const QColor &color)
{
    // An empty size would give a null pixmap, which cannot be painted on.
    if (r.isEmpty() || color.alpha() == 0)
        return;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The position is left out of the key, so equal cells share one pixmap wherever they lie. The
    // colour goes in with its alpha, as eight hex digits.
    const QString key = QStringLiteral("kl-rounded-fill:%1x%2:%3:%4:%5")
                            .arg(r.width())
                            .arg(r.height())
                            .arg(radius)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(dpr);
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        // The pixmap is sized in device pixels, 150x45 for a 100x30 cell at ratio 1.5; setting the
        // ratio on it lets the drawing below use logical coordinates.
        pm = QPixmap((QSizeF(r.size()) * dpr).toSize());
        pm.setDevicePixelRatio(dpr);
        // A new pixmap has undefined content, and the area outside the corners must let the
        // background through.
        pm.fill(Qt::transparent);
        QPainter shape(&pm);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.setPen(Qt::NoPen);
        shape.setBrush(color);
        shape.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(r.size())), radius, radius);
        // Painting has to end before the pixmap is shared with the cache. The local copy is drawn
        // below, so an entry the cache refuses only costs a new drawing next time.
        shape.end();
        QPixmapCache::insert(key, pm);
    }
    p.drawPixmap(r.topLeft(), pm);
}

// The tick has fixed offsets from the box edges: in an 18 px box at 0,0 it runs (4, 9), (7.5, 13),
// (14, 5). The painter's state is restored for the caller's next drawing.
void paintCheckBox(QPainter &p, const QRectF &box, bool checked, const Theme &t)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(checked ? t.secondary : t.hintColor, 1.5));
    p.setBrush(checked ? t.secondary : Qt::transparent);
    p.drawRoundedRect(box, 3, 3);
    if (checked) {
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(box.left() + 4, box.center().y()), QPointF(box.left() + 7.5, box.bottom() - 5));
        p.drawLine(QPointF(box.left() + 7.5, box.bottom() - 5), QPointF(box.right() - 4, box.top() + 5));
    }
    p.restore();
}

TextStyle buildHintTextStyle(const Theme &t, std::optional<QColor> color, std::optional<int> size)
{
    // With no override the whole small-body style is returned; with one, a default TextStyle gets
    // just colour and size.
    if (!color && !size)
        return t.bodySmall;
    TextStyle s;
    s.color = color.value_or(t.bodySmall.color);
    s.size = size.value_or(t.bodySmall.size);
    return s;
}

TextStyle buildMoneyBoldText(const QColor &color, int textSize)
{
    TextStyle s;
    s.color = color;
    s.size = textSize;
    s.weight = 700;
    return s;
}

// Width divided by height, so a larger value means a flatter chart: 700 px wide gives 175 high at
// 4.0 and 300 at 7/3. The desktop test comes first, and isIpad counts only when neither window
// test matches.
double getChartRatio(const QWidget *context, bool isIpad)
{
    const QSizeF s = Responsive::windowSize(context);
    if (Responsive::isDesktop(s))
        return 4.0;
    if (Responsive::isLandscape(s))
        return 3.2;
    if (isIpad)
        return 7.0 / 3.0;
    return 16.0 / 9.0;
}

bool isDarkTheme() { return AppTheme::current().dark; }

QColor inputBorderColor(const Theme &t, bool isError, bool isFocus)
{
    if (isError)
        return t.errorColor;
    if (isFocus) {
        QColor c = t.secondary;
        c.setAlphaF(0.6);
        return c;
    }
    return t.dark ? t.hintColor : t.dividerColor;
}

// The flag swaps red and green between the pairs 0/7 and 1/6: type 0 is red with the flag set,
// type 1 green. Types 5 and 20 ignore it, and other types take the body text colour. isDark comes
// from the caller, not from the theme passed in.
QColor getBillColor(const Theme &t, int type, bool flag, bool isDark)
{
    const QColor red = argb(isDark ? 0xFF99393D : 0xFFEB595E);
    const QColor green = argb(isDark ? 0xFF1A8256 : 0xFF25B87A);
    switch (type) {
    case 0:
    case 7: return flag ? red : green;
    case 1:
    case 6: return flag ? green : red;
    case 5: return argb(isDark ? 0xFF2B71C2 : 0xFF3792FA);
    case 20: return argb(isDark ? 0xFF757575 : 0xFF9E9E9E);
    default: return t.bodyLarge.color;
    }
}

QColor getBillColor(int type, bool isDark)
{
    return getBillColor(AppTheme::current(), type, UserApiConfigs::getMoneyColorFlag(), isDark);
}
} // namespace base

CardBox::CardBox(QWidget *parent)
    : QWidget(parent)
{
}

void CardBox::setCorners(const base::CornerRadii &c)
{
    m_corners = c;
    update();
}

void CardBox::setColor(const QColor &c)
{
    m_color = c;
    update();
}

void CardBox::setBottomDivider(bool on)
{
    m_bottomDivider = on;
    update();
}

void CardBox::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(base::roundedPath(rect(), m_corners), m_color.isValid() ? m_color : t.cardColor);
    if (m_bottomDivider) {
        // Without antialiasing the one-pixel line keeps hard edges.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRectF(0, height() - 1, width(), 1), t.dividerColor);
    }
}

BottomPanel::BottomPanel(QWidget *parent) : CardBox(parent)
{
    setCorners(base::buildRoundCorner(true));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    QColor c = AppTheme::current().hintColor;
    c.setAlphaF(0.5);
    shadow->setColor(c);
    shadow->setBlurRadius(5);
    // With no offset the blur spreads evenly to all sides. The widget owns the effect once it is
    // set.
    shadow->setOffset(0, 0);
    setGraphicsEffect(shadow);
}

Divider::Divider(Qt::Orientation o, QWidget *parent)
    : QWidget(parent)
    , m_o(o)
{
    if (o == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppTheme::current().dividerColor);
}

ArrowIndicator::ArrowIndicator(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(20, 20);
}

void ArrowIndicator::setColor(const QColor &c)
{
    m_color = c;
    update();
}

void ArrowIndicator::setPointingDown(bool down)
{
    m_down = down;
    update();
}

void ArrowIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_down) {
        // Turns about the centre (10, 10) instead of the origin, so the chevron stays inside the
        // widget: the point (20, 10) lands on (10, 20).
        p.translate(10, 10);
        p.rotate(90);
        p.translate(-10, -10);
    }
    icons::paint(p, QRectF(0, 0, 20, 20), KIcon::ChevronRight, m_color.isValid() ? m_color : AppTheme::current().hintColor);
}

// The fraction is clamped, so 1.3 gives a full bar and a negative value an empty one.
LinearPercentView::LinearPercentView(double fraction, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_fraction(qBound(0.0, fraction, 1.0))
    , m_color(color)
{
    setFixedHeight(4);
}

void LinearPercentView::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor track = t.hintColor;
    track.setAlphaF(0.15);
    // One clip rounds the track and the fill together; at 0.25 a 120 px bar is filled for 30 px,
    // with a straight edge where the fill stops.
    QPainterPath clip;
    clip.addRoundedRect(rect(), 2, 2);
    p.setClipPath(clip);
    p.fillRect(rect(), track);
    p.fillRect(QRectF(0, 0, width() * m_fraction, height()), m_color.isValid() ? m_color : t.secondary);
}

QWidget *buildDefaultEmpty(const QString &text, QWidget *parent)
{
    auto *l = new StyledLabel(text.isEmpty() ? S::common_no_data() : text, roles::hint, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setContentsMargins(16, 24, 16, 24);
    return l;
}

FabButton::FabButton(const QString &tooltip, QWidget *parent)
    : QAbstractButton(parent)
{
    setToolTip(tooltip);
    // The button paints an icon and has no text, so screen readers get the tooltip as its name.
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(56, 56);
}

void FabButton::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves a 50 px disc in the 56 px widget, with more room below than above for the shadow.
    const QRectF c = QRectF(rect()).adjusted(3, 2, -3, -4);
    p.setPen(Qt::NoPen);
    // Three faint ellipses, the largest first, overlap into a shadow that is darkest next to the
    // disc. The largest ends at 55.6 px, still inside the widget.
    for (int i = 3; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 14));
        p.drawEllipse(c.adjusted(-i * 0.7, -i * 0.3 + 1.5, i * 0.7, i * 0.7 + 1.5));
    }
    p.setBrush(isDown() ? t.secondary.darker(112) : t.secondary);
    p.drawEllipse(c);
    icons::paint(p, QRectF(c.center().x() - 12, c.center().y() - 12, 24, 24), KIcon::Add, t.onSecondary, 2.2);
}
