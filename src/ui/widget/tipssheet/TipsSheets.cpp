/*
 * Builds the content of tips sheets: a header with a close button, a body of text or rows, and
 * filled buttons at the bottom. The list sheets work in two steps: the base constructor only
 * stores title and buttons, then the subclass makes its row widgets and hands them to setRows,
 * which lays out header, scroll area, rows and buttons. From then on the base answers size
 * questions from the header and the scrolled body. Callbacks may be empty; apart from the header's
 * close button, closing the sheet is left to them.
 */
#include "ui/widget/tipssheet/TipsSheets.h"

#include "texts/S.h"
#include "ui/base/Overlay.h"
#include "ui/common/Icons.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/netimage/NetImageView.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Desktop systems end every tips sheet with a further gap.
constexpr int kPcBottomGap = 24;
// Tile pictures: a two-line list row's leading size.
constexpr int kTileIconSize = 36;

// The colours are read from the theme at each paint, so a repaint after a theme change shows the
// new ones without any stored state.
class NumberBadge : public QWidget {
public:
    NumberBadge(int n, QWidget *parent)
        : QWidget(parent)
        , m_n(n)
    {
        // The ellipse fills the whole rect, so the equal fixed sides are what keep it a circle.
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = t.bodySmall.color;
        c.setAlphaF(0.8);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(rect());
        QFont f = font();
        f.setPixelSize(12);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(t.onSecondary);
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_n));
    }

private:
    int m_n;
};
} // namespace

// Without a subtitle no second label is made, so the header is lower then and the title stays
// centred beside the close button.
SimpleSheetHeaderWidget::SimpleSheetHeaderWidget(const QString &title, const std::optional<QString> &subtitle, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new StyledLabel(title, [](const Theme &t) { return t.bodyMedium.withWeight(700); }, this));
    if (subtitle)
        texts->addWidget(new StyledLabel(*subtitle, roles::bodySmall, this));
    // Stretch 1 gives the texts all the spare width, which holds the close button at the far end.
    row->addLayout(texts, 1);
    auto *close = new IconButton(KIcon::Close, this);
    close->setObjectName(QStringLiteral("sheetClose"));
    close->setIconSize(20);
    close->setPadding(4);
    AppTheme::follow(close, [close](const Theme &t) {
        close->setIconColor(t.hintColor);
        close->setBackground(t.canvasColor);
    });
    close->setToolTip(S::common_close());
    connect(close, &QAbstractButton::clicked, this, [this] { closeOverlayOf(this); });
    row->addWidget(close);
}

void SimpleSheetHeaderWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The line takes the last pixel row, inside the layout's 12 px bottom margin, so the labels
    // and the button do not cover it.
    p.fillRect(QRectF(0, height() - 1, width(), 1), AppTheme::current().dividerColor);
}

// The button is reachable through button() so that callers can name or restyle it after
// construction, as setRows does.
SimpleSheetConfirmButtonWidget::SimpleSheetConfirmButtonWidget(const QString &text, std::function<void()> onPressed,
                                                               const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_button(new KitButton(text, KitButton::Kind::Filled, this))
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(16, 0, 16, 0);
    m_button->setRadius(8);
    m_button->setMinHeight(42);
    // An invalid colour, the default argument, means the button keeps the fill of its own kind.
    if (color.isValid())
        m_button->setFill(color);
    // The handler holds its own copy of the callback, so the caller's may go away. The test
    // matters because calling an empty std::function throws.
    connect(m_button, &KitButton::activated, this, [onPressed] {
        if (onPressed)
            onPressed();
    });
    l->addWidget(m_button);
}

// The callback gets the sheet itself, so the caller can close or inspect it without having kept a
// pointer.
SimpleTipsSheet::SimpleTipsSheet(const QString &title, const QString &message, const QString &confirmText,
                                 std::function<void(SimpleTipsSheet *)> onConfirm, QWidget *parent)
    : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, kPcBottomGap);
    col->setSpacing(0);
    col->addWidget(new SimpleSheetHeaderWidget(title, std::nullopt, this));
    // The label starts empty so that the rich text format is set before any message text reaches
    // it.
    auto *msg = new StyledLabel(QString(), [](const Theme &t) { return t.bodyMedium.withColor(t.bodySmall.color); }, this);
    msg->setTextFormat(Qt::RichText);
    // Escape first, then turn line ends into breaks; the other way round the breaks would be
    // escaped and shown as text. For example "a<b", a line end and "c" become "a&lt;b<br>c". The
    // div is there for the 160% line height, which plain text cannot carry.
    msg->setText(QStringLiteral("<div style=\"line-height:160%\">%1</div>").arg(message.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
    msg->setWordWrap(true);
    msg->setContentsMargins(16, 12, 16, 12);
    col->addWidget(msg);
    col->addWidget(new SimpleSheetConfirmButtonWidget(confirmText, [this, onConfirm] {
        if (onConfirm)
            onConfirm(this);
    }, QColor(), this));
}

// No layout exists yet and m_body is null, so the size methods fall back to QWidget until setRows
// has run.
BaseTipsListSheet::BaseTipsListSheet(const QString &title, const Buttons &buttons, QWidget *parent)
    : QWidget(parent)
    , m_buttons(buttons)
    , m_title(title)
{
}

// Call it once: it installs the sheet's layout, and a widget accepts only one. The rows go over to
// the body, which owns and deletes them from then on.
void BaseTipsListSheet::setRows(const QList<QWidget *> &rows)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *header = new SimpleSheetHeaderWidget(m_title, std::nullopt, this);
    col->addWidget(header);
    col->addSpacing(12);
    auto *area = new QScrollArea(this);
    // The body follows the viewport's width, so long texts wrap; with the horizontal bar off, text
    // that did not wrap would be cut.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget below takes ownership of it.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("kitScrollBody"));
    auto *bl = new QVBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(0);
    for (QWidget *r : rows)
        bl->addWidget(r);
    bl->addSpacing(12);
    const Theme &t = AppTheme::current();
    // Cancel needs a text that is set and not empty, while confirm appears for any text that is
    // set.
    if (m_buttons.cancelText && !m_buttons.cancelText->isEmpty()) {
        auto *cancel = new SimpleSheetConfirmButtonWidget(*m_buttons.cancelText, m_buttons.onCancel, t.hintColor, body);
        cancel->button()->setObjectName(QStringLiteral("tipsCancel"));
        bl->addWidget(cancel);
        bl->addSpacing(8);
    }
    if (m_buttons.confirmText) {
        // Confirm goes through a lambda because its callback wants the sheet as argument; cancel
        // takes none and is passed on directly.
        auto *confirm = new SimpleSheetConfirmButtonWidget(*m_buttons.confirmText, [this] {
            if (m_buttons.onConfirm)
                m_buttons.onConfirm(this);
        }, QColor(), body);
        confirm->button()->setObjectName(QStringLiteral("tipsConfirm"));
        bl->addWidget(confirm);
    }
    bl->addSpacing(kPcBottomGap);
    // When the panel is taller than the content, the stretch takes the surplus, so rows and
    // buttons stay together at the top.
    bl->addStretch(1);
    area->setWidget(body);
    area->viewport()->setAutoFillBackground(false);
    col->addWidget(area, 1);
    m_header = header;
    m_body = body;
    // The size methods give different answers now that m_body is set, so the parent layout has to
    // ask again.
    updateGeometry();
}

// The sheet asks for the height of all its rows; the panel may give it less, and then the list
// scrolls under the header.
bool BaseTipsListSheet::hasHeightForWidth() const
{
    return m_body != nullptr;
}

// The 12 is the gap setRows puts between header and body, so change both together. With a header
// of 50 and a body of 400 at this width, the result is 50 + 12 + 400 = 462.
int BaseTipsListSheet::heightForWidth(int width) const
{
    if (!m_body)
        return QWidget::heightForWidth(width);
    const int body =
        m_body->hasHeightForWidth() ? m_body->heightForWidth(width) : m_body->sizeHint().height();
    return m_header->sizeHint().height() + 12 + body;
}

QSize BaseTipsListSheet::sizeHint() const
{
    const QSize base = QWidget::sizeHint();
    if (!m_body)
        return base;
    // Only the width comes from the layout. Its height would rest on the scroll area's hint, which
    // Qt caps, so a long list would ask for too little; the body's own hint has no such cap.
    return {base.width(), m_header->sizeHint().height() + 12 + m_body->sizeHint().height()};
}

IndexTipsListSheet::IndexTipsListSheet(const QString &title, const QStringList &items, const Buttons &buttons, QWidget *parent)
    : BaseTipsListSheet(title, buttons, parent)
{
    QList<QWidget *> rows;
    for (int i = 0; i < items.size(); ++i) {
        // Rows start without a parent; setRows gives them one when it adds them to the body's
        // layout.
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(16, 8, 16, 8);
        h->setSpacing(12);
        // Badges count from 1 and stay at the top, level with the first line when the text wraps.
        h->addWidget(new NumberBadge(i + 1, row), 0, Qt::AlignTop);
        auto *text = new StyledLabel(items.at(i), [](const Theme &t) { return t.bodyMedium.withColor(t.bodySmall.color); }, row);
        // Object names count from 0, so "tipsRow0" is the row with badge 1.
        text->setObjectName(QStringLiteral("tipsRow%1").arg(i));
        text->setWordWrap(true);
        h->addWidget(text, 1);
        rows << row;
    }
    setRows(rows);
}

TileTipsListSheet::TileTipsListSheet(const QString &title, const QList<TileItem> &items, const Buttons &buttons, QWidget *parent)
    : BaseTipsListSheet(title, buttons, parent)
{
    QList<QWidget *> rows;
    for (const TileItem &item : items) {
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(16, 8, 16, 8);
        h->setSpacing(16);
        // Without an icon no space is reserved, so the texts of such a row start at the left
        // margin, not in line with those of rows that have a picture.
        if (!item.icon.isEmpty()) {
            auto *pic = new NetImageView(QUrl(item.icon), QSize(kTileIconSize, kTileIconSize), NetImageLoader::Fit::Contain, 0, row);
            pic->setObjectName(QStringLiteral("tileIcon"));
            h->addWidget(pic, 0, Qt::AlignVCenter);
        }
        auto *v = new QVBoxLayout;
        v->setSpacing(2);
        v->addWidget(new StyledLabel(item.title, [](const Theme &t) { return t.bodyMedium.withWeight(500); }, row));
        auto *text = new StyledLabel(item.text, roles::bodySmall, row);
        text->setWordWrap(true);
        v->addWidget(text);
        h->addLayout(v, 1);
        rows << row;
    }
    setRows(rows);
}
