/*
 * Supplies the building blocks of the plan pages: themed labels, status badges, cards, form rows,
 * amount cells and icon buttons. The paint methods read the current theme on each call, whereas a
 * colour set through a style sheet has to be written again when the theme changes, as ValueRow
 * does. TapCard and ValueRow take a function and run it when the left button is released inside
 * them, while KitIconButton relies on the click signal of its base class.
 */
#include "ui/cycle/CycleViews.h"

#include "texts/S.h"
#include "ui/common/Decorations.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/icons/KitIcons.h"
#include "ui/widget/OptionRows.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>

namespace cycle_views {

// The style is passed as a function of the theme, not as a finished value, and StyledLabel
// evaluates it. Wrapping is on by default; a caller that needs a single line switches it off
// afterwards.
QLabel *label(const QString &text, std::function<TextStyle(const Theme &)> role, QWidget *parent)
{
    auto *l = new StyledLabel(text, std::move(role), parent);
    l->setWordWrap(true);
    return l;
}

TextStyle hint(const Theme &t) { return t.bodySmall.withColor(t.hintColor); }
TextStyle bold(const Theme &t, int size) { return t.bodyMedium.withSize(size).withWeight(700); }

// Status 0 has a text of its own only for a task; for a plan it falls through to the default, like
// an unknown value.
QString statusText(qint64 status, bool task)
{
    switch (status) {
    case 1: return S::status_ing();
    case -1: return S::status_done();
    case -3: return S::status_error();
    case 0:
        if (task)
            return S::status_suspend();
        [[fallthrough]];
    default: return S::status_none();
    }
}

// The cases mirror statusText, so a new status needs an entry in both. Status -3 takes the default
// colour here although it has its own text there.
QColor statusColor(qint64 status, bool task)
{
    switch (status) {
    case 1: return QColor(0x25, 0xB8, 0x7A);
    case -1: return QColor(0x9E, 0x9E, 0x9E);
    case 0:
        if (task)
            return QColor(0xFF, 0x91, 0x38);
        [[fallthrough]];
    default: return QColor(0xEB, 0x59, 0x5E);
    }
}

QWidget *buildStatusBadge(qint64 status, bool task, QWidget *parent)
{
    auto *b = new StatusBadgeWidget(statusText(status, task), statusColor(status, task), parent);
    b->setObjectName(QStringLiteral("statusBadge"));
    return b;
}

TapCard::TapCard(std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    auto *outer = new QVBoxLayout(this);
    // These margins equal the inset that paintEvent uses for the rounded card. There is none at
    // the bottom, so stacked cards are spaced by the top margin of the next one.
    outer->setContentsMargins(12, 12, 12, 0);
    auto *inner = new QWidget(this);
    outer->addWidget(inner);
    m_body = new QVBoxLayout(inner);
    m_body->setContentsMargins(12, 12, 12, 12);
    m_body->setSpacing(0);
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
}

void TapCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect().adjusted(12, 12, -12, 0)), 8, 8);
    p.fillPath(path, AppTheme::current().cardColor);
}

void TapCard::mouseReleaseEvent(QMouseEvent *e)
{
    // Qt sends the release to the widget that received the press, even when the pointer has left
    // it. The position check lets the user cancel a tap by dragging out.
    if (m_onTap && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        m_onTap();
}

ValueRow::ValueRow(const QString &title, const QString &subtitle, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    setMinimumHeight(52);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = label(title, [](const Theme &t) { return t.bodyMedium; }, this);
    m_title->setWordWrap(false);
    titles->addWidget(m_title);
    m_subtitle = label(subtitle, hint, this);
    // A hidden label takes no space in the layout, so a row without a subtitle shows just its
    // title.
    m_subtitle->setVisible(!subtitle.isEmpty());
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    m_value = new QLabel(this);
    m_value->setObjectName(QStringLiteral("value"));
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->setWordWrap(false);
    m_value->setMaximumWidth(kValueWidth);
    m_value->setTextFormat(Qt::PlainText);
    row->addWidget(m_value);
    m_trailing = new ArrowIndicator(this);
    row->addWidget(m_trailing);
    // This gives m_valueInk its first value and must come before a theme change can reach
    // applyValueInk: calling an empty std::function throws.
    setValue(std::nullopt);
    connect(AppTheme::instance(), &AppTheme::changed, m_value, [this] { applyValueInk(); });
}

void ValueRow::applyValueInk()
{
    m_value->setStyleSheet(QStringLiteral("color:%1").arg(m_valueInk(AppTheme::current()).name()));
}

void ValueRow::setValue(const std::optional<QString> &value, bool greyWhenEmpty)
{
    // The other overload may have left the label in rich text mode, where a value containing
    // markup characters would be parsed as HTML.
    m_value->setTextFormat(Qt::PlainText);
    m_value->setText(value ? *value : S::common_to_select());
    // The rule is stored instead of the resulting colour, so that a theme change can evaluate it
    // again. It captures its flags by value because it outlives this call.
    m_valueInk = [chosen = value.has_value(), greyWhenEmpty](const Theme &t) {
        return chosen ? t.secondary : (greyWhenEmpty ? t.hintColor : t.textMain);
    };
    applyValueInk();
}

void ValueRow::setValue(const QString &value, const QString &tail, const QColor &tailColor)
{
    const QFontMetrics fm(m_value->font());
    // The value gets 280 px minus the tail and a gap of 4, but at least 24: a tail of 100 px
    // leaves 176, while one of 270 px would leave 6 and is raised to 24. Cutting happens before
    // escaping, so an HTML entity is never split.
    const QString shown = fm.elidedText(value, Qt::ElideRight, qMax(24, kValueWidth - fm.horizontalAdvance(tail) - 4));
    m_value->setTextFormat(Qt::RichText);
    // arg() applies to the span alone, so a percent sign in the value is not taken for a
    // placeholder. Its two-argument form fills both places in one pass, which protects the tail in
    // the same way.
    m_value->setText(shown.toHtmlEscaped() + QStringLiteral("<span style=\"color:%1\">%2</span>")
                                                  .arg(tailColor.name(), tail.toHtmlEscaped()));
    m_valueInk = [](const Theme &t) { return t.secondary; };
    applyValueInk();
}

QString ValueRow::valueText() const
{
    if (m_value->textFormat() != Qt::RichText)
        return m_value->text();
    // Parsing the markup gives back the visible characters without tags or entities. A value that
    // was cut comes back with its ellipsis.
    QTextDocument doc;
    doc.setHtml(m_value->text());
    return doc.toPlainText();
}

void ValueRow::setTrailing(QWidget *w)
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    // The old widget must still be in the layout here, since the new one takes over its position;
    // it is deleted only afterwards. The widget passed in must therefore not be the current
    // trailing one.
    row->replaceWidget(m_trailing, w);
    delete m_trailing;
    m_trailing = w;
    w->setParent(this);
    w->show();
}

void ValueRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const Theme &t = AppTheme::current();
    p.fillRect(rect(), t.cardColor);
    p.fillRect(QRectF(16, height() - 0.5, width() - 16, 0.5), t.dividerColor);
}

void ValueRow::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_onTap && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        m_onTap();
}

void CardPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppTheme::current().cardColor);
}

QWidget *buildTips(const QStringList &lines, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("listTips"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(12, 12, 12, 96);
    col->setSpacing(8);
    for (const QString &line : lines)
        col->addWidget(label(line, hint, w));
    return w;
}

QWidget *moneyCell(const QString &amount, const QString &caption, Qt::Alignment align, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    QLabel *a = label(amount, [](const Theme &t) { return bold(t, 16); }, w);
    QLabel *c = label(caption, hint, w);
    a->setAlignment(align);
    c->setAlignment(align);
    col->addWidget(a);
    col->addWidget(c);
    return w;
}

KitIconButton::KitIconButton(const QString &asset, int iconSize, const QSize &size, QWidget *parent)
    : QAbstractButton(parent)
    , m_asset(asset)
    , m_iconSize(iconSize)
    , m_size(size)
{
    setProperty("iconAsset", asset);
    setMinimumSize(size);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

void KitIconButton::setIconColor(const QColor &c)
{
    m_color = c;
    update();
}

void KitIconButton::setCircle(const QColor &c)
{
    m_circle = c;
    update();
}

void KitIconButton::setOutlined(bool on)
{
    m_outlined = on;
    update();
}

void KitIconButton::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Pulling the box in by half a pixel keeps the 1 px outline, which is centred on its edge,
    // fully inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A default QColor is invalid and means "no circle". The icon colour uses the same test to
    // fall back to the theme's hint colour.
    if (m_circle.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_circle);
        // The shorter side sets the diameter: a 48 by 32 button has a box of 47 by 31 and gets a
        // centred circle of 31.
        const qreal d = qMin(box.width(), box.height());
        p.drawEllipse(QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d));
    }
    if (m_outlined) {
        p.setPen(QPen(isDown() ? t.secondary : t.dividerColor, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 6, 6);
    }
    const QPixmap pm = kit_icons::tinted(m_asset, QSize(m_iconSize, m_iconSize), m_color.isValid() ? m_color : t.hintColor,
                                         devicePixelRatioF());
    if (!pm.isNull())
        p.drawPixmap(QPointF((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0), pm);
}

QWidget *divider(QWidget *parent, int height)
{
    // Painted in the theme's colour each time, so it follows a theme switch while it is shown.
    auto *line = new Divider(Qt::Horizontal, parent);
    line->setFixedHeight(height);
    return line;
}

} // namespace cycle_views
