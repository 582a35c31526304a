/*
 * Supplies small screen parts that do not depend on one another. The struck-through text and the
 * badge paint themselves from values set at construction, while the page and the frame only
 * arrange other widgets. The frame follows the window as well as its own size. The button and
 * animation builders hand back objects that the caller must place or start, and the input check
 * keeps no state.
 */
#include "ui/widget/SmallViews.h"

#include "responsive/Responsive.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"

#include <QPainter>
#include <QPropertyAnimation>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

LineThrough::LineThrough(const QString &text, const QFont &font, const QColor &textColor, const QColor &lineColor,
                         qreal lineWidth, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_font(font)
    , m_textColor(textColor)
    , m_lineColor(lineColor)
    , m_lineWidth(lineWidth)
{
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag layouts would not ask heightForWidth(), and wrapped text could get the
    // height of a single line.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

// Drops characters from the end until the prefix fits, then measures what is left as the second
// line. Text 150 wide in a width of 100 gives about 100 and 50; text that fits gives its own width
// and 0.
QPair<qreal, qreal> LineThrough::lineLengths(qreal maxWidth) const
{
    const QFontMetricsF fm(m_font);
    auto width = [&](const QString &s) { return std::ceil(fm.horizontalAdvance(s)); };
    QString prefix = m_text;
    while (!prefix.isEmpty() && width(prefix) > maxWidth)
        prefix.chop(1);
    const QString rest = m_text.mid(prefix.size());
    return {width(prefix), rest.isEmpty() ? 0.0 : width(rest)};
}

int LineThrough::heightForWidth(int w) const
{
    const QFontMetrics fm(m_font);
    // The wrap flags are those of drawText() in paintEvent() and must stay the same, or the height
    // would not match the painted text.
    return fm.boundingRect(QRect(0, 0, qMax(1, w), 10000), Qt::TextWordWrap | Qt::TextWrapAnywhere, m_text).height();
}

QSize LineThrough::sizeHint() const
{
    const QFontMetrics fm(m_font);
    // The extra pixel covers rounding: an advance of 80.3 gives 81 here, and paintEvent() rounds
    // it up to 81, so the text still counts as one line.
    return {fm.horizontalAdvance(m_text) + 1, fm.height()};
}

void LineThrough::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal maxW = width();
    const qreal h = height();
    const QFontMetricsF fm(m_font);
    const qreal full = std::ceil(fm.horizontalAdvance(m_text));
    const auto [first, second] = lineLengths(maxW);
    QPen pen(m_lineColor, m_lineWidth, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // Text that does not fit is taken as two lines, each struck at the middle of its half: at a
    // height of 40, y 10 and 30. The strokes are drawn first, so the text lies over them.
    if (full > maxW) {
        p.drawLine(QPointF(0, h / 4), QPointF(first, h / 4));
        p.drawLine(QPointF(0, 3 * h / 4), QPointF(second, 3 * h / 4));
    } else {
        p.drawLine(QPointF(0, h / 2), QPointF(first, h / 2));
    }
    p.setFont(m_font);
    p.setPen(m_textColor);
    p.drawText(rect(), Qt::TextWordWrap | Qt::TextWrapAnywhere, m_text);
}

CircleBadge::CircleBadge(int size, const QColor &background, const QColor &iconColor, const QString &placeHolder, QWidget *parent)
    : QWidget(parent)
    , m_bg(background)
    , m_fg(iconColor)
    , m_text(placeHolder)
{
    setFixedSize(size, size);
}

void CircleBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_bg);
    p.drawEllipse(rect());
    if (m_text.isEmpty())
        return;
    QFont f = font();
    // A badge of 40 gives 16.8, cut to 16 px.
    f.setPixelSize(int(width() * 0.6 * 0.7));
    f.setWeight(QFont::ExtraBold);
    p.setFont(f);
    p.setPen(m_fg);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

QAbstractButton *makeKLButtonCommon(const QString &text, std::function<void()> onPressed)
{
    auto *b = new KitButton(text, KitButton::Kind::Filled);
    // The colours come from the theme in effect at this call.
    b->setFill(AppTheme::current().secondary);
    b->setTextColor(AppTheme::current().onSecondary);
    b->setRadius(4);
    QObject::connect(b, &KitButton::activated, b, [onPressed] {
        if (onPressed)
            onPressed();
    });
    return b;
}

LazyLoadEmptyPage::LazyLoadEmptyPage(const std::optional<QString> &title, bool centerTitle, QWidget *parent)
    : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    // An empty title still gets a bar; only an absent one leaves it out.
    if (title) {
        KLAppBar::Options o;
        o.title = *title;
        o.centerTitle = centerTitle;
        col->addWidget(new KLAppBar(o, this));
    }
    col->addStretch(1);
}

WidthResponsiveFrame::WidthResponsiveFrame(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    content->setParent(this);
    auto *watcher = new WindowSizeWatcher(this);
    // The window may change its layout class or orientation while this frame keeps its size, and
    // then no resize event comes. So the handler is run by hand with a null event, which it must
    // not read.
    connect(watcher, &WindowSizeWatcher::windowResized, this, [this] { resizeEvent(nullptr); });
}

double WidthResponsiveFrame::fraction() const
{
    const QSizeF s = Responsive::windowSize(this);
    switch (Responsive::layoutOf(s)) {
    case Responsive::Layout::Mobile: return 1.0;
    case Responsive::Layout::Tablet: return Responsive::isLandscape(s) ? 0.6 : 0.8;
    case Responsive::Layout::Desktop: return Responsive::isLandscape(s) ? 0.4 : 0.6;
    }
    return 1.0;
}

void WidthResponsiveFrame::resizeEvent(QResizeEvent *)
{
    // On a portrait tablet a frame 800 wide gives content 640 wide at x 80.
    const int w = int(width() * fraction());
    m_content->setGeometry((width() - w) / 2, 0, w, height());
}

namespace form_utils {
std::optional<QString> validateInput(const QString &value, const std::optional<QString> &emptyMessage,
                                     const QString &tooLongMessage, int maxLength)
{
    if (emptyMessage && value.isEmpty())
        return emptyMessage;
    const qsizetype n = value.trimmed().size();
    // Text of spaces alone counts as empty: it gets emptyMessage, or passes as valid when there is
    // none.
    if (n == 0)
        return emptyMessage;
    // Spaces at the ends do not count, and exactly maxLength still passes. The size is in UTF-16
    // units, so one emoji can count as two or more.
    if (n > maxLength)
        return tooLongMessage;
    return std::nullopt;
}
} // namespace form_utils

namespace AnimationUtils {
QPropertyAnimation *buildDropDownPanelAnim(QWidget *panel, int durationMs)
{
    // The panel must already have its final place and size, since both ends are read now: y 50 and
    // height 200 give a slide from -150 to 50. The panel owns the animation, which therefore goes
    // with it at the latest.
    auto *anim = new QPropertyAnimation(panel, "pos", panel);
    anim->setDuration(durationMs);
    anim->setStartValue(QPoint(panel->x(), panel->y() - panel->height()));
    anim->setEndValue(panel->pos());
    anim->setEasingCurve(QEasingCurve::InOutCubic);
    return anim;
}
} // namespace AnimationUtils
