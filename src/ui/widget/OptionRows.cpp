/*
 * Builds the rows, labels, switches and buttons of settings-style pages. The row classes copy
 * their options, lay out their labels once in the constructor and leave the background to
 * paintRowBackground, so that stacked rows read as one card. The painted text widgets measure with
 * the same pixel size in sizeHint and paintEvent. Taps end in callbacks given at construction;
 * SwitchButton only reports the tapped segment and leaves moving the mark to its owner, through
 * setSelectedIndex.
 */
#include "ui/widget/OptionRows.h"

#include "ui/base/textformatter/MoneyValidator.h"
#include "ui/common/Decorations.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "utils/date_utils.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
QColor alpha(QColor c, double a)
{
    c.setAlphaF(a);
    return c;
}

// The divider lies on the row's own bottom pixel, so it adds no height. A last row gets rounded
// corners and no line; passing divider as false drops the line but keeps the corners square.
void paintRowBackground(QWidget *w, bool last, bool hover, bool divider = true)
{
    const Theme &t = AppTheme::current();
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    const base::CornerRadii corners = last ? base::buildRoundCorner(false, true) : base::CornerRadii{};
    const QPainterPath path = base::roundedPath(w->rect(), corners);
    p.fillPath(path, t.cardColor);
    // Filling the same path keeps the tint inside the rounded corners of a last row.
    if (hover)
        p.fillPath(path, alpha(t.textMain, 0.035));
    if (divider && !last) {
        // Without antialiasing the line stays sharp. It starts at the rows' left margin and runs
        // to the edge: in a row 300 px wide it covers 16 to 300.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRectF(16, w->height() - 1, w->width() - 16, 1), t.dividerColor);
    }
}
} // namespace

OptionItem::OptionItem(const Options &o, QWidget *parent)
    : QWidget(parent)
    , m_o(o)
{
    if (o.onTap)
        setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new StyledLabel(o.title, roles::bodyMedium, this));
    if (!o.subTitle.isEmpty()) {
        // A long subtitle wraps instead of widening the row past a phone's screen.
        auto *sub = new StyledLabel(o.subTitle, roles::bodySmall, this);
        sub->setWordWrap(true);
        texts->addWidget(sub);
    }
    // The stretch gives the spare width to the texts and so pushes the trailing part to the end.
    row->addLayout(texts, 1);
    if (o.trailingWidget) {
        row->addWidget(o.trailingWidget);
    } else {
        // A long value is cut rather than widening the row past the screen.
        auto *tl = new ElidedLabel(o.trailingText, roles::hint, this);
        // Keeps the label at least one text line high, whatever the value is.
        tl->setMinimumHeight(tl->fontMetrics().height());
        row->addWidget(tl);
    }
}

// The last and the ordinary look differ in paint only, so a repaint is enough and no new layout is
// asked for.
void OptionItem::setLastInGroup(bool last)
{
    if (m_o.lastInGroup == last)
        return;
    m_o.lastInGroup = last;
    update();
}

// The tint needs a callback as well as the pointer, so a row that does nothing on a tap does not
// light up.
void OptionItem::paintEvent(QPaintEvent *) { paintRowBackground(this, m_o.lastInGroup, m_hover && m_o.onTap); }

void OptionItem::mouseReleaseEvent(QMouseEvent *e)
{
    // As in ListTitleRow, a release outside the row does not count as a tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_o.onTap)
        m_o.onTap();
}

void OptionItem::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void OptionItem::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

OptionGroup::OptionGroup(const QString &title, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    // The top margin is the 12 px gap above the card plus 8 px inside it. paintEvent starts the
    // card at the same 12, so the two must change together.
    row->setContentsMargins(16, 12 + 8, 16, 8);
    row->addWidget(new StyledLabel(title, [](const Theme &t) { return t.bodyMedium.withWeight(700); }, this), 1);
    if (trailing)
        row->addWidget(trailing);
}

void OptionGroup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The top 12 px stay unpainted and show what lies behind as the gap between groups: a header
    // 56 px high has a card of 44.
    const QRectF card(0, 12, width(), height() - 12);
    p.fillPath(base::roundedPath(card, base::buildRoundCorner(true)), AppTheme::current().cardColor);
}

OptionEditItem::OptionEditItem(const Options &o, QWidget *parent)
    : QWidget(parent)
    , m_o(o)
    , m_field(new QLineEdit(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new StyledLabel(o.title, roles::bodyMedium, this));
    if (!o.subTitleText.isEmpty())
        texts->addWidget(new StyledLabel(o.subTitleText, roles::hint, this));
    row->addLayout(texts);
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_field->setPlaceholderText(o.hintText);
    m_field->setEnabled(o.isEnabled);
    QPalette pal = m_field->palette();
    pal.setColor(QPalette::Text, AppTheme::current().secondary);
    m_field->setPalette(pal);
    m_field->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::current().secondary.name()));
    if (o.isMoney) {
        auto *validator = new MoneyValidator(2, o.lengthLimit > 0 ? o.lengthLimit : 0, m_field);
        validator->setUnsigned(o.moneyWithoutSign);
        m_field->setValidator(validator);
        // Only a hint for on-screen keyboards; refusing wrong input is the validator's work.
        m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // The length limit is for typing: an amount the program puts in (a large stored balance)
        // is shown whole, and the field's own maxLength would cut it. The validator refuses
        // typing past the limit, or past the length of a longer amount the program set.
        if (o.lengthLimit > 0)
            connect(m_field, &QLineEdit::textChanged, this, [this, validator](const QString &text) {
                // Example with a limit of 10 in force: a stored amount of 14 characters raises the
                // validator's limit to 14. Deleting down to 12 lowers it to 12, so the removed
                // length cannot be typed back, and from 10 characters down it rests at 10.
                const int before = validator->maxLength();
                validator->setMaxLength(qMax(m_o.lengthLimit, int(text.size())));
                // A text within the previous limit needs no second judgement. Returning here also
                // spares the cursor, which setText would move to the end during ordinary typing.
                if (text.size() <= before)
                    return;
                // The field judged this text against the old limit and would let any later
                // edit through; setting it again has it judged against the new one.
                const QSignalBlocker quiet(m_field);
                // With the field's signals blocked, neither assignment runs this handler again,
                // and other listeners do not see the empty text in between.
                m_field->setText(QString());
                m_field->setText(text);
            });
    } else if (o.lengthLimit > 0) {
        // The field's own limit also cuts a text the program sets, unlike the money branch above.
        m_field->setMaxLength(o.lengthLimit);
    }
    row->addWidget(m_field, 1);
}

void OptionEditItem::paintEvent(QPaintEvent *) { paintRowBackground(this, m_o.lastInGroup, false); }

// Makes the whole row a target for the field: a press on the title or the margins puts the focus
// in it, unless the field is disabled.
void OptionEditItem::mousePressEvent(QMouseEvent *)
{
    if (m_field->isEnabled())
        m_field->setFocus(Qt::MouseFocusReason);
}

ListTileWithLongTrailing::ListTileWithLongTrailing(const Options &o, QWidget *parent)
    : QWidget(parent)
    , m_o(o)
{
    if (o.onTap)
        setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new StyledLabel(o.title, roles::bodyMedium, this));
    if (!o.subTitle.isEmpty())
        texts->addWidget(new StyledLabel(o.subTitle, roles::hint, this));
    row->addLayout(texts);
    row->addSpacing(12);
    // Given widgets win over the trailing text, and only the text brings the arrow. With neither,
    // a stretch keeps the title at the start.
    if (!o.trailingWidgets.isEmpty()) {
        row->addStretch(1);
        for (QWidget *w : o.trailingWidgets)
            row->addWidget(w);
    } else if (!o.trailing.isEmpty()) {
        // Cut with an ellipsis at paint time; a hover offers the whole value when it is cut.
        auto *t = new ElidedLabel(o.trailing,
                                  o.accentTrailing ? StyledLabel::Role([](const Theme &th) {
                                      return th.bodySmall.withColor(th.secondary);
                                  })
                                                   : StyledLabel::Role(roles::hint),
                                  this);
        t->setObjectName(QStringLiteral("trailingText"));
        t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setMinimumWidth(20);
        // An ignored width hint lets the layout squeeze the label below the width of its text,
        // down to the 20 px minimum; the stretch below hands it what the title leaves.
        t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(t, 1);
        auto *arrow = new ArrowIndicator(this);
        if (o.accentTrailing)
            arrow->setColor(AppTheme::current().secondary);
        row->addWidget(arrow);
        m_arrow = true;
    } else {
        row->addStretch(1);
    }
}

void ListTileWithLongTrailing::paintEvent(QPaintEvent *)
{
    // This row has square corners and no hover tint; withDivider alone decides about the line.
    paintRowBackground(this, false, false, m_o.withDivider);
}

void ListTileWithLongTrailing::mouseReleaseEvent(QMouseEvent *e)
{
    if (rect().contains(e->position().toPoint()) && m_o.onTap)
        m_o.onTap();
}

HeaderItemWidget::HeaderItemWidget(const QString &title, const QString &value, QWidget *parent)
    : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(4);
    auto *t = new StyledLabel(title, roles::bodySmall, this);
    t->setAlignment(Qt::AlignCenter);
    auto *v = new StyledLabel(value, [](const Theme &th) { return base::buildMoneyBoldText(th.textMain); }, this);
    v->setAlignment(Qt::AlignCenter);
    col->addWidget(t);
    col->addWidget(v);
}

HeaderMoneyItemWidget::HeaderMoneyItemWidget(double money, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(4);
    // The amount is formatted once, here. amountText returns this formatted string, not the
    // number.
    m_amount = new StyledLabel(date_utils::formatMoney(money), [](const Theme &th) { return base::buildMoneyBoldText(th.textMain); }, this);
    m_amount->setAlignment(Qt::AlignCenter);
    auto *t = new StyledLabel(title, roles::hint, this);
    t->setAlignment(Qt::AlignCenter);
    col->addWidget(m_amount);
    col->addWidget(t);
}

QString HeaderMoneyItemWidget::amountText() const { return m_amount->text(); }

KLLabelWidget::KLLabelWidget(const QString &text, bool normalSize, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_normal(normalSize)
{
    // Fixed both ways, so in a layout sizeHint decides the real size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize KLLabelWidget::sizeHint() const
{
    QFont f = font();
    // Must pick the same pixel size as paintEvent, or the text no longer fits its box. The 4 px
    // added below leave 2 on each side of the centred text.
    f.setPixelSize(m_normal ? 15 : 10);
    const QFontMetrics fm(f);
    return {fm.horizontalAdvance(m_text) + 4, fm.height()};
}

void KLLabelWidget::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(t.hintColor, 0.2));
    p.drawRoundedRect(rect(), 2, 2);
    QFont f = font();
    f.setPixelSize(m_normal ? 15 : 10);
    p.setFont(f);
    p.setPen(t.hintColor);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

// The spaces are stored with the text, so they count in the measured width and shownText returns
// them: "Paid" is kept as " Paid ".
StatusBadgeWidget::StatusBadgeWidget(const QString &text, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_text(QStringLiteral(" ") + text + QStringLiteral(" "))
    , m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize StatusBadgeWidget::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(12);
    const QFontMetrics fm(f);
    // Leaves 8 px at each side and 4 above and below: a text measuring 40 by 15 gives a badge of
    // 56 by 23, which paintEvent rounds by half its height into a pill.
    return {fm.horizontalAdvance(m_text) + 16, fm.height() + 8};
}

void StatusBadgeWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    QFont f = font();
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

KLSwitchWidget::KLSwitchWidget(bool value, QWidget *parent)
    : QAbstractButton(parent)
{
    // Being checkable, the base class flips the state on a click, emits toggled and repaints; only
    // the drawing is left to this class.
    setCheckable(true);
    setChecked(value);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KLSwitchWidget::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal r = track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? t.secondary : (t.dark ? argb(0xFF39393D) : argb(0xFFE9E9EA)));
    p.drawRoundedRect(track, r, r);
    // The thumb keeps 2 px from the track's edge. At 41 by 25 the track runs from 0.5 to 40.5 and
    // is 24 high, so d is 20 and x is 2.5 when off and 18.5 when on.
    const qreal d = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    // Drawn before the white thumb and 0.6 px lower, so only a thin rim shows below it, as a
    // shadow.
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawEllipse(QRectF(x, track.top() + 2.6, d, d));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

ProcessButton::ProcessButton(const Options &o, QWidget *parent)
    : QWidget(parent)
    , m_o(o)
    , m_button(new KitButton(o.text, o.withElevation ? KitButton::Kind::Filled : KitButton::Kind::Text, this))
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // Colours not given stay unset so the button follows theme changes (accent fill, white text).
    if (o.withElevation) {
        if (o.bgColor.isValid())
            m_button->setFill(o.bgColor);
        if (o.textColor.isValid())
            m_button->setTextColor(o.textColor);
        m_button->setMinHeight(36);
    } else if (o.bgColor.isValid()) {
        // A flat button has no surface to fill, so bgColor colours its label instead; textColor
        // counts only with elevation.
        m_button->setTextColor(o.bgColor);
    }
    // A corner of zero or less means the 4 px default.
    m_button->setRadius(o.roundCorner > 0 ? o.roundCorner : 4);
    m_button->setPaddings(16, 8);
    if (o.fullWidth && o.withElevation)
        l->addWidget(m_button);
    else {
        // A flat button, or one not asked to fill the width, stays at the start with its own width
        // while the stretch takes the rest.
        l->addWidget(m_button);
        l->addStretch(1);
    }
    // A press must find two flags clear: the button's own, tested before activated is emitted, and
    // m_o.loading. setLoading of this class changes both together, so switch the state there
    // rather than on the inner button.
    connect(m_button, &KitButton::activated, this, [this] {
        if (!m_o.loading && m_o.onPressed)
            m_o.onPressed();
    });
    // Comes after the colours are set, because the button gives its spinner the text colour at the
    // moment loading is switched.
    m_button->setLoading(o.loading);
}

void ProcessButton::setLoading(bool on)
{
    m_o.loading = on;
    m_button->setLoading(on);
}

// A negative start index becomes 0, the first item.
SwitchButton::SwitchButton(const QStringList &items, int selectedIndex, std::function<void(int)> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_items(items)
    , m_selected(selectedIndex < 0 ? 0 : selectedIndex)
    , m_onChanged(std::move(onChanged))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// Does not run onChanged, so the owner can call it from inside that callback without a loop. The
// index is stored unchecked; one outside the items marks no segment.
void SwitchButton::setSelectedIndex(int i)
{
    m_selected = i;
    update();
}

QSize SwitchButton::sizeHint() const
{
    if (m_items.isEmpty())
        return {0, 0};
    QFont f = font();
    f.setPixelSize(12);
    const QFontMetrics fm(f);
    // 4 px at each end, then each text with 16 px on both sides: texts of 30 and 40 px give 8 + 62
    // + 72 = 142. The height likewise adds 4 px around the segment and 4 px inside it, above and
    // below.
    int w = 8;
    for (const QString &s : m_items)
        w += fm.horizontalAdvance(s) + 32;
    return {w, fm.height() + 8 + 8};
}

QRect SwitchButton::segmentRect(int i) const
{
    QFont f = font();
    f.setPixelSize(12);
    const QFontMetrics fm(f);
    // Adds up the same widths as sizeHint, so the two must change together: with texts of 30 and
    // 40 px, segment 1 starts at 4 + 62 = 66 and is 72 wide, which leaves 4 px before the edge at
    // 142. An index outside the items gives a null rectangle, which contains no point.
    int x = 4;
    for (int k = 0; k < m_items.size(); ++k) {
        const int w = fm.horizontalAdvance(m_items[k]) + 32;
        if (k == i)
            return QRect(x, 4, w, height() - 8);
        x += w;
    }
    return {};
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    if (m_items.isEmpty())
        return;
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(t.canvasColor);
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    QFont f = font();
    f.setPixelSize(12);
    for (int i = 0; i < m_items.size(); ++i) {
        const QRect r = segmentRect(i);
        const bool marked = i == m_selected;
        if (marked) {
            p.setPen(Qt::NoPen);
            p.setBrush(t.cardColor);
            p.drawRoundedRect(r, r.height() / 2.0, r.height() / 2.0);
        }
        // The bolder weight is used for drawing only. segmentRect measures with the widget's own
        // weight, so the segments keep their places when the mark moves.
        f.setWeight(marked ? QFont::DemiBold : QFont::Normal);
        p.setFont(f);
        p.setPen(marked ? t.bodyLarge.color : t.titleSmall.color);
        p.drawText(r, Qt::AlignCenter, m_items[i]);
    }
}

// Reports a tap without touching m_selected, and reports the marked segment too. Segments do not
// overlap, so one release matches at most one of them, and the 4 px rim around them matches none.
void SwitchButton::mouseReleaseEvent(QMouseEvent *e)
{
    for (int i = 0; i < m_items.size(); ++i)
        if (segmentRect(i).contains(e->position().toPoint()) && m_onChanged)
            m_onChanged(i);
}
