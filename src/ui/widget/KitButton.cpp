/*
 * Paints a button by hand on top of QAbstractButton, which supplies clicking, focus and the
 * pressed state. Setters store a value and ask for a repaint or a new layout; sizeHint and
 * paintEvent then both measure with labelFont and trailingWidth, so the reserved width and the
 * drawn content agree. Clicks from the mouse and from Enter meet in one lambda, which drops them
 * while loading and otherwise emits activated.
 */
#include "ui/widget/KitButton.h"

#include "ui/theme/AppTheme.h"
#include "ui/widget/ActivityIndicator.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

KitButton::KitButton(const QString &text, Kind kind, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The button stays enabled while loading, so clicked still fires then; activated is the
    // filtered signal to connect to.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_loading)
            emit activated();
    });
    // Unset colours are looked up at paint time, so a repaint is enough to follow a new theme.
    connect(AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

void KitButton::setFill(const QColor &c) { m_fill = c; update(); }
void KitButton::setTextColor(const QColor &c) { m_text = c; update(); }
void KitButton::setOutlineColor(const QColor &c) { m_outline = c; update(); }
void KitButton::setRadius(qreal r) { m_radius = r; update(); }
void KitButton::setPaddings(int h, int v) { m_padH = h; m_padV = v; updateGeometry(); }
void KitButton::setTextPixelSize(int px) { m_px = px; updateGeometry(); }
void KitButton::setTextWeight(int w)
{
    m_weight = w;
    updateGeometry(); // bold text is wider
    update();
}
void KitButton::setLeadingIcon(KIcon icon) { m_icon = icon; updateGeometry(); }
void KitButton::setTrailingIcon(KIcon icon) { m_trailing = icon; updateGeometry(); }
void KitButton::setKeepTrailingIconPlace(bool on)
{
    m_keepTrailingPlace = on;
    updateGeometry();
}
void KitButton::setMinHeight(int h) { m_minHeight = h; updateGeometry(); }

void KitButton::setLoading(bool on)
{
    if (m_loading == on)
        return;
    m_loading = on;
    // Created on first use, then kept and only hidden between loads.
    if (on && !m_spinner) {
        m_spinner = new ActivityIndicator(20, this);
    }
    if (m_spinner) {
        m_spinner->setColor(m_text.isValid() ? m_text : AppTheme::current().raisedText);
        m_spinner->move((width() - 20) / 2, (height() - 20) / 2);
        m_spinner->setVisible(on);
    }
    update();
}

QFont KitButton::labelFont() const
{
    QFont f = font();
    f.setPixelSize(m_px);
    f.setWeight(static_cast<QFont::Weight>(m_weight));
    return f;
}

int KitButton::trailingWidth() const
{
    // A 2 px gap, then the 20 px icon (or its empty place).
    return m_trailing != KIcon::None || m_keepTrailingPlace ? 2 + 20 : 0;
}

QSize KitButton::sizeHint() const
{
    const QFontMetrics fm(labelFont());
    int w = fm.horizontalAdvance(text()) + 2 * m_padH;
    if (m_icon != KIcon::None)
        w += m_px + 4;
    w += trailingWidth();
    const int h = qMax(m_minHeight, fm.height() + 2 * m_padV);
    // At least as wide as high: with 10 px of text, paddings of 4 and 6 and a font height of 18, w
    // is 18 and h is 30, giving 30 by 30.
    return {qMax(w, h), h};
}

QSize KitButton::minimumSizeHint() const { return sizeHint(); }

void KitButton::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so that the 1 px outline, centred on the path, stays inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, m_radius, m_radius);
    QColor fg = m_text;
    if (m_kind == Kind::Filled) {
        QColor fill = m_fill.isValid() ? m_fill : t.raisedFill;
        if (!isEnabled())
            fill = t.disabledColor;
        p.fillPath(path, fill);
        if (!fg.isValid())
            fg = t.raisedText;
    } else if (m_kind == Kind::Outlined) {
        p.setPen(QPen(m_outline.isValid() ? m_outline : t.outlinedBorder, 1));
        p.drawPath(path);
        if (!fg.isValid())
            fg = t.outlinedText;
    } else if (!fg.isValid()) {
        fg = t.textButtonText;
    }
    if (m_hover || isDown()) {
        // The veil is white on a filled surface and the text colour elsewhere; a pressed filled
        // button darkens instead.
        QColor h = (m_kind == Kind::Filled) ? QColor(255, 255, 255) : fg;
        h.setAlphaF(isDown() ? 0.18 : 0.08);
        if (m_kind == Kind::Filled && isDown())
            h = QColor(0, 0, 0, 30);
        p.fillPath(path, h);
    }
    // Centred again here because the widget may have been resized since setLoading placed the
    // spinner.
    if (m_spinner)
        m_spinner->move((width() - 20) / 2, (height() - 20) / 2);
    // Only the label and icons are left out. sizeHint does not look at m_loading, so the button
    // keeps its size.
    if (m_loading)
        return;
    p.setPen(isEnabled() ? fg : t.disabledColor);
    p.setFont(labelFont());
    const QFontMetrics fm(labelFont());
    const int textW = fm.horizontalAdvance(text());
    int contentW = textW + (m_icon != KIcon::None ? m_px + 4 : 0) + trailingWidth();
    // Icons and label are centred as one block: at width 200, with 60 px of text and a 15 px
    // leading icon, contentW is 79, the icon starts at 60.5 and the text at 79.5.
    qreal x = (width() - contentW) / 2.0;
    if (m_icon != KIcon::None) {
        icons::paint(p, QRectF(x, (height() - m_px) / 2.0, m_px, m_px), m_icon, fg);
        x += m_px + 4;
    }
    p.drawText(QRectF(x, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (m_trailing != KIcon::None)
        icons::paint(p, QRectF(x + textW + 2, (height() - 20) / 2.0, 20, 20), m_trailing, fg);
}

void KitButton::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void KitButton::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

void KitButton::keyPressEvent(QKeyEvent *e)
{
    // Enter presses the focused button, as on any desktop dialog. Only a fresh press: the repeats
    // of a held Enter would answer the question its first press opened.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        if (!e->isAutoRepeat())
            click();
        // Swallows the repeats too, so they do not reach the base class.
        return;
    }
    QAbstractButton::keyPressEvent(e);
}
