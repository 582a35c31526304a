/*
 * Paints categories by hand: paintCategoryIcon draws the icon, and the cells and rows lay the
 * name, background and handles around it. Colours and fonts are read from the current theme at
 * each paint, so a theme change needs a repaint but no rebuild. A picture that is not available
 * yet is asked for during painting, and the first character of the name stands in until the loader
 * repaints the widget. Clicks leave through signals or, for CategoryManageItem, through the
 * callbacks given to its constructor.
 */
#include "ui/category/CategoryItem.h"

#include "core/functions.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/theme/AppTheme.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace category_item {

// White is meant for a glyph on the filled disc of a selected icon. Without a disc,
// paintCategoryIcon picks the selection colour itself and asks here only for the unselected
// colour.
QColor getCategoryIconColor(bool selected)
{
    if (selected)
        return Qt::white;
    const Theme &t = AppTheme::current();
    return t.dark ? t.titleMedium.color : t.bodySmall.color;
}

QColor getCategoryIconBgColor(bool selected, const QColor &selectedColor)
{
    const Theme &t = AppTheme::current();
    // An invalid selectedColor, which is what a default QColor() is, means the theme's secondary
    // colour. The same fallback is repeated wherever a selection colour is used, so the disc,
    // glyph, badge dots and label match.
    if (selected)
        return selectedColor.isValid() ? selectedColor : t.secondary;
    QColor c = t.hintColor;
    c.setAlphaF(0.1);
    return c;
}

namespace {

// A single-colour picture drawn in one colour.
QPixmap tinted(const QPixmap &src, const QColor &color)
{
    // The copy keeps the source's pixel size and its device pixel ratio; without the ratio, a
    // picture made for a dense screen would be drawn at the wrong size. A new pixmap has undefined
    // content, hence the transparent fill before painting.
    QPixmap out(src.size());
    out.setDevicePixelRatio(src.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(0, 0, src);
    // SourceIn keeps the alpha already in the pixmap and takes only the colour from the fill.
    // Transparent parts stay transparent and soft edges stay soft, but a picture with an opaque
    // background would become a plain block of colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

} // namespace

// Tries the sources in a fixed order: symbol, then picture, then first character. The painter's
// state is saved and restored around everything, so callers keep their own pen, brush and font.
void paintCategoryIcon(QPainter &p, const QRectF &box, QWidget *widget, const std::optional<QString> &name,
                       const std::optional<QString> &icon, bool selected, const QColor &selectedColor, bool withBg,
                       bool withSub, KIcon symbol)
{
    const Theme &t = AppTheme::current();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (withBg) {
        p.setPen(Qt::NoPen);
        p.setBrush(getCategoryIconBgColor(selected, selectedColor));
        p.drawEllipse(box);
    }
    // With a disc the glyph contrasts with it; without one the selection colour moves to the glyph
    // itself, since white could vanish on a light background.
    const QColor fg = withBg ? getCategoryIconColor(selected)
                             : (selected ? (selectedColor.isValid() ? selectedColor : t.secondary)
                                         : getCategoryIconColor(false));
    // The glyph takes the middle 60 % of the box: a 34 px box gives a 20.4 px square, 6.8 px in
    // from each side.
    const qreal inner = box.width() * 0.6;
    const QRectF innerBox(box.center().x() - inner / 2, box.center().y() - inner / 2, inner, inner);
    bool drawn = false;
    if (symbol != KIcon::None) {
        icons::paint(p, innerBox, symbol, fg, 1.8);
        drawn = true;
    } else if (icon && !icon->isEmpty()) {
        const QUrl url(*icon);
        // An address that is refused here leaves drawn false, so the character is painted instead.
        if (NetImageLoader::isAllowedUrl(url)) {
            const qreal dpr = widget ? widget->devicePixelRatioF() : 1.0;
            // The picture is requested in device pixels: 20.4 px at a ratio of 2 asks for 41 x 41.
            // Setting the ratio on the result brings it back to its logical size when it is drawn.
            const QSize px = (innerBox.size() * dpr).toSize();
            QPixmap pic = NetImageLoader::instance()->pixmap(url, px, NetImageLoader::Fit::Contain);
            if (!pic.isNull()) {
                pic.setDevicePixelRatio(dpr);
                p.drawPixmap(innerBox.topLeft(), tinted(pic, fg));
                drawn = true;
            } else if (widget) {
                // Without a widget there is nothing to repaint, so such a caller shows the
                // character until it paints again by itself.
                NetImageLoader::instance()->repaintWhenReady(url, widget);
            }
        }
    }
    if (!drawn) {
        // A 34 px high box gives a 14 px character; the lower limit of 10 px keeps small icons
        // readable.
        QFont f = pixelFont(qMax(10, int(box.height() * 0.42)), 700);
        p.setFont(f);
        p.setPen(fg);
        p.drawText(box, Qt::AlignCenter, functions::getCategoryFirstChar(name));
    }
    if (withSub) {
        // The badge reaches a fifth of its width past the box on the right and bottom. For a 34 px
        // box it is 13.6 px wide and sticks out 2.7 px.
        const qreal d = box.width() * 0.4;
        const QRectF badge(box.right() - d * 0.8, box.bottom() - d * 0.8, d, d);
        p.setPen(Qt::NoPen);
        p.setBrush(t.cardColor);
        p.drawEllipse(badge);
        // Three small dots: "this one has children".
        p.setBrush(selected ? (selectedColor.isValid() ? selectedColor : t.secondary) : t.hintColor);
        // The dots scale with the badge but never go below a radius of 1 px; a 13.6 px badge gives
        // about 1.2 px.
        const qreal r = qMax<qreal>(1.0, d * 0.09);
        for (int i = -1; i <= 1; ++i)
            p.drawEllipse(QPointF(badge.center().x() + i * d * 0.24, badge.center().y()), r, r);
    }
    p.restore();
}

// The area is returned without a parent or a content widget, so the caller must supply both.
QScrollArea *plainScrollArea()
{
    auto *s = new QScrollArea;
    s->setWidgetResizable(true);
    s->setFrameShape(QFrame::NoFrame);
    s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The three selectors cover the area, its viewport and the content widget; any one of them
    // left opaque would hide the page behind it.
    s->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget "
                                    "{ background: transparent; border: none; }"));
    s->viewport()->setAutoFillBackground(false);
    return s;
}

} // namespace category_item

using namespace category_item;

// CategoryIconView

CategoryIconView::CategoryIconView(const std::optional<QString> &name, const std::optional<QString> &icon,
                                   int iconSize, bool withBg, bool withSub, QWidget *parent)
    : QWidget(parent), m_name(name), m_icon(icon), m_size(iconSize), m_withBg(withBg), m_withSub(withSub)
{
    setFixedSize(iconSize, iconSize);
    // Lets clicks pass through to the widget underneath, so the icon can sit inside a clickable
    // parent.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CategoryIconView::setCategory(const std::optional<QString> &name, const std::optional<QString> &icon)
{
    m_name = name;
    m_icon = icon;
    update();
}

void CategoryIconView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The half pixel inset keeps the antialiased rim of the disc inside the widget.
    paintCategoryIcon(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), this, m_name, m_icon, false, QColor(),
                      m_withBg, m_withSub);
}

// CategoryItemCell

CategoryItemCell::CategoryItemCell(const Options &o, QWidget *parent) : QAbstractButton(parent), m_o(o)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(m_o.name.value_or(QString()));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The timer runs from press to release. If it fires first, m_held marks the press as used up,
    // which makes mouseReleaseEvent drop the click. The flag is set and the button raised before
    // the signal, so listeners find the cell in its final state.
    m_hold.setSingleShot(true);
    m_hold.setInterval(500);
    connect(&m_hold, &QTimer::timeout, this, [this] {
        m_held = true;
        setDown(false);
        emit longPressed();
    });
}

// The vertical size policy is Fixed, so the height comes from sizeHint(); updateGeometry() makes
// the layout ask for it again.
void CategoryItemCell::setHeight(int h)
{
    m_o.height = h;
    updateGeometry();
}

void CategoryItemCell::mousePressEvent(QMouseEvent *e)
{
    m_held = false;
    // With nobody connected to longPressed the timer never starts, so even a long press ends in an
    // ordinary click.
    if (e->button() == Qt::LeftButton && receivers(SIGNAL(longPressed())) > 0)
        m_hold.start();
    QAbstractButton::mousePressEvent(e);
}

void CategoryItemCell::mouseReleaseEvent(QMouseEvent *e)
{
    // Stopping first makes a release before 500 ms a plain click, with no late longPressed after
    // it.
    m_hold.stop();
    if (m_held) {
        // The hold has acted already: no click after it.
        m_held = false;
        // Repeated although the timer has already raised the button, because QAbstractButton can
        // press it again when the mouse moves during the hold. Returning without the base handler
        // is what suppresses clicked.
        setDown(false);
        e->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(e);
}

void CategoryItemCell::contextMenuEvent(QContextMenuEvent *e)
{
    // A context-menu request counts as a long press at once, with no wait. Cells without a
    // listener leave the event to the base class.
    if (receivers(SIGNAL(longPressed())) > 0) {
        emit longPressed();
        e->accept();
        return;
    }
    QAbstractButton::contextMenuEvent(e);
}

void CategoryItemCell::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown() || hasFocus()) {
        QColor ink = t.hintColor;
        ink.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    const int textH = 16;
    // The icon shrinks when the cell is too low for it, but not below 16 px. At the default height
    // of 64 it keeps 34 px and starts at y = 6, with the name at 42 to 58; at height 44 it drops
    // to 22 px and starts at y = 2.
    const qreal d = qMin<qreal>(m_o.iconSize, qMax(16, height() - textH - 6));
    const qreal top = qMax<qreal>(2, (height() - d - 2 - textH) / 2);
    const QRectF box((width() - d) / 2, top, d, d);
    paintCategoryIcon(p, box, this, m_o.name, m_o.icon, m_o.selected, m_o.selectedColor, m_o.withBg, m_o.withSub,
                      m_o.symbol);
    const QColor label = m_o.selected ? (m_o.selectedColor.isValid() ? m_o.selectedColor : t.secondary)
                                      : t.titleMedium.color;
    QFont f = pixelFont(getCategoryTextSize());
    p.setFont(f);
    p.setPen(label);
    const QRectF nameBox(2, box.bottom() + 2, width() - 4, textH);
    // Long names are shortened with an ellipsis to the width of nameBox, measured in the same font
    // that draws them.
    p.drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop,
               QFontMetrics(f).elidedText(m_o.name.value_or(QString()), Qt::ElideRight, int(nameBox.width())));
}

// CategorySortRow

CategorySortRow::CategorySortRow(const Category &category, bool withHandle, QWidget *parent)
    : QWidget(parent), m_category(category), m_withHandle(withHandle)
{
    setFixedHeight(56);
    setAccessibleName(category.name.value_or(QString()));
    if (withHandle)
        setCursor(Qt::ArrowCursor);
}

// With a handle only the last 56 px start a drag: in a 300 px row, x from 244 on. Without one the
// whole row counts as the handle. The same 56 px are kept free of text in paintEvent.
bool CategorySortRow::isOnHandle(const QPoint &pos) const
{
    return m_withHandle ? pos.x() >= width() - 56 : true;
}

void CategorySortRow::setDragging(bool on)
{
    m_dragging = on;
    update();
}

void CategorySortRow::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor bg = t.cardColor;
    // The dragged row moves away from the card colour in the direction visible in each theme:
    // lighter on dark, slightly darker on light.
    if (m_dragging)
        bg = t.dark ? bg.lighter(130) : bg.darker(106);
    p.fillRect(rect(), bg);
    p.fillRect(QRectF(0, height() - 1, width(), 1), t.dividerColor);
    const int s = getCategoryIconSize();
    const QRectF box(16, (height() - s) / 2.0, s, s);
    paintCategoryIcon(p, box, this, m_category.name, m_category.icon);
    p.setFont(t.bodyMedium.font());
    p.setPen(t.bodyMedium.color);
    // In a 300 px row with a handle the name runs from x = 62 to 244; without a handle it may go
    // on to 284.
    const int right = m_withHandle ? width() - 56 : width() - 16;
    p.drawText(QRectF(box.right() + 12, 0, right - box.right() - 12, height()), Qt::AlignVCenter | Qt::AlignLeft,
               m_category.name.value_or(QString()));
    if (m_withHandle) {
        // The drag handle: three short bars.
        p.setPen(QPen(t.hintColor, 2, Qt::SolidLine, Qt::RoundCap));
        // Centres the bars in the 56 px zone that isOnHandle accepts, so a change of that width
        // has to be made in both places.
        const qreal cx = width() - 28, cy = height() / 2.0;
        for (int i = -1; i <= 1; ++i)
            p.drawLine(QPointF(cx - 9, cy + i * 6), QPointF(cx + 9, cy + i * 6));
    }
}

// CategoryChooseRow

CategoryChooseRow::CategoryChooseRow(const Category &category, QWidget *parent)
    : QAbstractButton(parent), m_category(category)
{
    setFixedHeight(56);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(category.name.value_or(QString()));
    // The row paints its own text; the button text is set as well so that the name can be read
    // through text().
    setText(category.name.value_or(QString()));
}

void CategoryChooseRow::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor bg = t.cardColor;
    if (isDown() || underMouse())
        bg = t.dark ? bg.lighter(115) : bg.darker(104);
    p.fillRect(rect(), bg);
    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), t.dividerColor);
    const int s = getCategoryIconSize();
    const bool child = !m_category.isParent();
    // A child's icon starts where its parent's name does: 16 + 34 + 12 = 62 px.
    const qreal left = child ? 16 + s + 12 : 16;
    const QRectF box(left, (height() - s) / 2.0, s, s);
    paintCategoryIcon(p, box, this, m_category.name, m_category.icon);
    p.setFont(t.bodyMedium.font());
    p.setPen(t.bodyMedium.color);
    p.drawText(QRectF(box.right() + 12, 0, width() - box.right() - 28, height()), Qt::AlignVCenter | Qt::AlignLeft,
               m_category.name.value_or(QString()));
}

// CategoryManageItem

namespace {

// The clickable head of a management block. It only shows the expanded state it was built with; a
// click is passed on by CategoryManageItem and does not turn the arrow.
class ManageHeadRow : public QAbstractButton {
public:
    ManageHeadRow(const Category &c, bool expanded) : m_c(c), m_expanded(expanded)
    {
        setFixedHeight(56);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(c.name.value_or(QString()));
        setText(c.name.value_or(QString()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown() || underMouse()) {
            QColor ink = t.hintColor;
            ink.setAlphaF(0.06);
            p.fillRect(rect(), ink);
        }
        const QRectF arrow(12, (height() - 24) / 2.0, 24, 24);
        p.save();
        // QPainter rotates about the origin, so the origin moves to the arrow's centre first. A
        // quarter turn makes the right-pointing chevron point down, and restore() undoes both
        // before the icon is drawn.
        p.translate(arrow.center());
        if (m_expanded)
            p.rotate(90);
        icons::paint(p, QRectF(-8, -8, 16, 16), KIcon::ChevronRight, t.hintColor, 1.8);
        p.restore();
        const int s = getCategoryIconSize();
        const QRectF box(arrow.right() + 4, (height() - s) / 2.0, s, s);
        // Drawn without the disc; the badge appears only for a category that has children, even
        // while the block is collapsed.
        paintCategoryIcon(p, box, this, m_c.name, m_c.icon, false, QColor(), false, m_c.getSubListCount() > 0);
        p.setFont(t.bodyMedium.font());
        p.setPen(t.bodyMedium.color);
        p.drawText(QRectF(box.right() + 12, 0, width() - box.right() - 12 - 48, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, m_c.name.value_or(QString()));
    }

private:
    Category m_c;
    bool m_expanded;
};

// A separate button beside the head row, so pressing it does not trigger the row's click.
class MoreButton : public QAbstractButton {
public:
    MoreButton()
    {
        setFixedSize(48, 48);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(S::common_more());
        setToolTip(S::common_more());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown() || underMouse()) {
            QColor ink = t.hintColor;
            ink.setAlphaF(0.12);
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawEllipse(QRectF(rect()).adjusted(6, 6, -6, -6));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(t.hintColor);
        const QPointF c = QRectF(rect()).center();
        for (int i = -1; i <= 1; ++i)
            p.drawEllipse(QPointF(c.x(), c.y() + i * 6), 2, 2);
    }
};

} // namespace

// Decided by the size of the window, not of the widget, with desktop tested before tablet.
int categorySubListColumns(const QWidget *context)
{
    const QSizeF s = Responsive::windowSize(context);
    if (Responsive::isDesktop(s))
        return 12;
    if (Responsive::isTablet(s))
        return 6;
    return 5;
}

// Builds the block for one fixed state. There is no way to expand it afterwards, so a change of
// state or of the children needs a new item.
CategoryManageItem::CategoryManageItem(const Category &category, bool expanded, const Actions &actions, int columns,
                                       QWidget *parent)
    : QWidget(parent), m_category(category), m_expanded(expanded)
{
    auto *col = new QVBoxLayout(this);
    // The 1 px top margin leaves room for the divider that paintEvent draws there.
    col->setContentsMargins(0, 1, 0, 0);
    col->setSpacing(0);
    auto *headLine = new QHBoxLayout;
    headLine->setContentsMargins(0, 0, 4, 0);
    headLine->setSpacing(0);
    m_head = new ManageHeadRow(category, expanded);
    m_more = new MoreButton;
    headLine->addWidget(m_head, 1);
    headLine->addWidget(m_more);
    col->addLayout(headLine);
    // The handlers hold copies of the category and the callbacks, because the constructor's
    // references may be gone when a click comes. An unset callback makes the click do nothing.
    const Category c = category;
    connect(m_head, &QAbstractButton::clicked, this, [actions, c] {
        if (actions.onTap)
            actions.onTap(c);
    });
    connect(m_more, &QAbstractButton::clicked, this, [actions, c] {
        if (actions.onMore)
            actions.onMore(c);
    });
    // A collapsed block creates no grid; m_grid stays null, and childCells() then returns an empty
    // list.
    if (!expanded)
        return;
    m_grid = new QWidget;
    auto *grid = new QGridLayout(m_grid);
    grid->setContentsMargins(24, 0, 8, 8);
    grid->setSpacing(0);
    // Equal stretch for every column, including empty ones, keeps cells the same width when the
    // last row is short. columns must be above zero, as it is also the divisor below.
    for (int k = 0; k < columns; ++k)
        grid->setColumnStretch(k, 1);
    int i = 0;
    if (category.subList) {
        for (const Category &child : *category.subList) {
            CategoryItemCell::Options o;
            o.name = child.name;
            o.icon = child.icon;
            o.withBg = false;
            auto *cell = new CategoryItemCell(o);
            connect(cell, &QAbstractButton::clicked, this, [actions, c, child] {
                if (actions.onChild)
                    actions.onChild(c, child);
            });
            grid->addWidget(cell, i / columns, i % columns);
            ++i;
        }
    }
    CategoryItemCell::Options add;
    add.name = QStringLiteral("添加子类");
    add.symbol = KIcon::Add;
    auto *addCell = new CategoryItemCell(add);
    connect(addCell, &QAbstractButton::clicked, this, [actions, c] {
        if (actions.onAddChild)
            actions.onAddChild(c);
    });
    // i now equals the number of children, so the add cell takes the next free place: after 7
    // children in 5 columns that is row 1, column 2. With no children it is the first cell.
    grid->addWidget(addCell, i / columns, i % columns);
    col->addWidget(m_grid);
}

QList<CategoryItemCell *> CategoryManageItem::childCells() const
{
    return m_grid ? m_grid->findChildren<CategoryItemCell *>() : QList<CategoryItemCell *>();
}

void CategoryManageItem::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.fillRect(rect(), t.cardColor);
    p.fillRect(QRectF(0, 0, width(), 1), t.dividerColor);
}
