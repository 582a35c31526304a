#include "ui/book/BookItems.h"
#include "ui/common/billrow/BillRowPainter.h"

#include "book/BookManager.h"
#include "core/Configs.h"
#include "core/functions.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/account/avatar/RandomAvatarGenerator.h"
#include "ui/common/Decorations.h"
#include "ui/common/Icons.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/theme/AppTheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace book_glyphs {

void moreVert(QPainter &p, const QRectF &b, const QColor &c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const qreal r = b.width() * 0.09;
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(b.center().x(), b.top() + b.height() * (0.25 + 0.25 * i)), r, r);
    p.restore();
}

// The tick is built from fractions of the box, so it keeps its place in the circle at any size.
// Its colour depends on the lightness of c: white has 255, above 128, and gets a translucent black
// tick; a dark circle gets a white one.
void checkCircle(QPainter &p, const QRectF &b, const QColor &c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(b.adjusted(1, 1, -1, -1));
    QPainterPath tick;
    tick.moveTo(b.left() + b.width() * 0.28, b.top() + b.height() * 0.52);
    tick.lineTo(b.left() + b.width() * 0.44, b.top() + b.height() * 0.67);
    tick.lineTo(b.left() + b.width() * 0.73, b.top() + b.height() * 0.36);
    p.restore();
    // The tick in a tone that reads on the circle.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.lightness() > 128 ? QColor(0, 0, 0, 140) : QColor(255, 255, 255), b.width() * 0.11,
                  Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    p.restore();
}

// The two arcs share their end points on the middle line. A quadratic curve gets only halfway to
// its control point, so these lie 0.6 heights of the inner box outside it: 1.1 heights from the
// middle, which makes each lid peak at 0.55, just past the edge at 0.5.
void eyeOff(QPainter &p, const QRectF &b, const QColor &c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath eye;
    const QRectF e = b.adjusted(b.width() * 0.08, b.height() * 0.25, -b.width() * 0.08, -b.height() * 0.25);
    eye.moveTo(e.left(), e.center().y());
    eye.quadTo(e.center().x(), e.top() - e.height() * 0.6, e.right(), e.center().y());
    eye.quadTo(e.center().x(), e.bottom() + e.height() * 0.6, e.left(), e.center().y());
    p.drawPath(eye);
    p.drawEllipse(b.center(), b.width() * 0.12, b.width() * 0.12);
    p.drawLine(QPointF(b.left() + b.width() * 0.15, b.top() + b.height() * 0.15),
               QPointF(b.right() - b.width() * 0.15, b.bottom() - b.height() * 0.15));
    p.restore();
}

void help(QPainter &p, const QRectF &b, const QColor &c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, qMax<qreal>(1.2, b.width() / 13)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(b.adjusted(1, 1, -1, -1));
    QFont f = pixelFont(qMax(8, int(b.height() * 0.62)), 700);
    p.setFont(f);
    p.drawText(b, Qt::AlignCenter, QStringLiteral("?"));
    p.restore();
}

void paintCover(QPainter &p, QWidget *w, const QRectF &box, qreal radius, const Book &book)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(path);
    if (book.isPureCover()) {
        p.fillPath(path, AppTheme::current().cardColor);
    } else {
        const QUrl url(book.getCover());
        // The picture is requested in device pixels, so it stays sharp on dense screens: a 42 px
        // box at a ratio of 2 asks for 84 by 84. The lower limit of 1 keeps a collapsed box from
        // asking for an empty size.
        const double dpr = Responsive::devicePixelRatio(w);
        const QSize px(qMax(1, int(box.width() * dpr)), qMax(1, int(box.height() * dpr)));
        const QPixmap pm = NetImageLoader::instance()->pixmap(url, px, NetImageLoader::Fit::Cover);
        if (!pm.isNull()) {
            p.drawPixmap(box, pm, QRectF(pm.rect()));
        } else {
            // Loading or no picture: the accent gradient the home header uses stands in.
            const Theme &t = AppTheme::current();
            QLinearGradient g(box.topLeft(), box.bottomRight());
            g.setColorAt(0, t.dark ? QColor(0x1F, 0x4E, 0x8C) : QColor(0x4A, 0x9D, 0xFF));
            g.setColorAt(1, t.dark ? QColor(0x2B, 0x2F, 0x6E) : QColor(0x6C, 0x63, 0xF0));
            p.fillPath(path, g);
            // Once the picture has arrived, the repaint takes the pixmap branch; without this call
            // the gradient would stay until something else repainted w.
            NetImageLoader::instance()->repaintWhenReady(url, w);
        }
    }
    p.restore();
}

// The grey disc goes down first, so it also shows behind a picture with transparent parts. A
// missing avatar reaches loadUrl() as an empty string; if the loader does not accept the resulting
// URL, neither a picture nor a repaint is asked for.
void paintAvatar(QPainter &p, QWidget *w, const QRectF &circle, const std::optional<QString> &avatar)
{
    QPainterPath path;
    path.addEllipse(circle);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, QColor(0xE0, 0xE0, 0xE0));
    const QUrl url = RandomAvatarGenerator::loadUrl(avatar.value_or(QString()));
    if (NetImageLoader::isAllowedUrl(url)) {
        const int px = qMax(1, int(circle.width() * Responsive::devicePixelRatio(w)));
        const QPixmap pm = NetImageLoader::instance()->pixmap(url, QSize(px, px), NetImageLoader::Fit::Cover);
        if (!pm.isNull()) {
            p.setClipPath(path);
            p.drawPixmap(circle, pm, QRectF(pm.rect()));
        } else {
            NetImageLoader::instance()->repaintWhenReady(url, w);
        }
    }
    p.restore();
}

} // namespace book_glyphs

// ---- BookItemWidget

BookItemWidget::BookItemWidget(const Options &o, QWidget *parent) : QWidget(parent), m_o(o)
{
    setObjectName(QStringLiteral("bookItem_") + QString::number(o.book.bookid.value_or(0)));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(o.book.name.value_or(QString()));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

int BookItemWidget::inset() const { return Configs::isIpad ? 24 : 12; }

// The tap area is larger than the dots and reaches the right edge. With an inset of 12 it is 36 by
// 32 px, starting 4 px below the top, around dots drawn in a 20 px box. paintEvent() places the
// dots with the same inset(), so both must change together. Without a corner action it is empty.
QRect BookItemWidget::moreRect() const
{
    if (!m_o.onMoreClick)
        return {};
    const int pad = inset();
    const int s = 20;
    return QRect(width() - pad - s - 4, 4, s + pad + 4, s + pad);
}

QString BookItemWidget::memberCountText() const
{
    const qint64 n = m_o.book.membercount.value_or(1);
    return n >= 2 ? QString::number(n) : QString();
}

// Paints from back to front: cover, outline of a plain card, veil, text, a second veil if chosen,
// then the dots and the check mark, which stay undimmed because they come after it.
void BookItemWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme &t = AppTheme::current();
    const qreal radius = m_o.largeCorners ? 12 : 8;
    const QRectF box = QRectF(rect());
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    const bool pure = m_o.book.isPureCover();
    book_glyphs::paintCover(p, this, box, radius, m_o.book);
    if (pure) {
        // The plain card gets a thin outline so it stands out from the page.
        p.setPen(QPen(t.dividerColor, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    const QColor veil = pure ? QColor(0, 0, 0, 0x10) : QColor(0, 0, 0, 0x50);
    p.fillPath(path, veil);
    const QColor itemColor = pure ? t.bodyLarge.color : QColor(Qt::white);
    // Sizes follow the cell, so the small cells of a narrow filter column stay readable; a
    // phone-sized cell gets the full sizes.
    const int h = height();
    // A 100 px high cell with an inset of 12 gets padding 12, check mark 22 and icon 16, all at
    // their upper limits. A 30 px cell gets padding 5, check mark 16 and icon 10, the last held up
    // by its lower limit, since 30% would be 9.
    const int pad = qMin(inset(), qMax(4, h / 6));
    const int checkSize = qBound(14, int(h * 0.55), 22);
    const int iconSize = qBound(10, int(h * 0.3), 16);
    // Name, and the member count of a shared book under it, centred in the room the check mark
    // and the corner button leave.
    const bool checkBeside = m_o.isChecked && m_o.checkCentered;
    // A check mark beside the name takes room on the right alone, so the name moves left. A corner
    // button instead takes 12 px on both sides, which keeps the name in the middle: a 200 px cell
    // with padding 12 leaves it 152 px.
    const qreal side = !checkBeside && m_o.onMoreClick ? 12 : 0;
    const qreal right = checkBeside ? checkSize + 4 : 0;
    const QRectF nameArea(pad + side, 0, qMax<qreal>(1, width() - 2 * (pad + side) - right), h);
    const QString name = m_o.book.name.value_or(QString());
    QFont nf = pixelFont(qBound(11, int(h * 0.4), 16), 600);
    const QFontMetrics fm(nf);
    const QString shown = fm.elidedText(name, Qt::ElideRight, int(nameArea.width()));
    p.setFont(nf);
    p.setPen(itemColor);
    const QString count = memberCountText();
    if (count.isEmpty()) {
        p.drawText(nameArea, Qt::AlignCenter, shown);
    } else {
        const qreal top = (h - (fm.height() + 2 + iconSize)) / 2.0;
        p.drawText(QRectF(nameArea.left(), top, nameArea.width(), fm.height()), Qt::AlignCenter, shown);
        QFont cf = pixelFont(qBound(9, iconSize * 3 / 4, 12));
        const int cw = QFontMetrics(cf).horizontalAdvance(count);
        const qreal rowW = iconSize + 2 + cw;
        const qreal x = nameArea.center().x() - rowW / 2;
        const qreal y = top + fm.height() + 2;
        bill_item::paintPeopleIcon(p, QRectF(x, y, iconSize, iconSize), itemColor);
        p.setFont(cf);
        p.setPen(itemColor);
        p.drawText(QRectF(x + iconSize + 2, y, cw + 2, iconSize), Qt::AlignVCenter | Qt::AlignLeft, count);
    }
    if (m_o.isChecked)
        p.fillPath(path, veil);
    if (m_o.onMoreClick) {
        QColor c = itemColor;
        c.setAlphaF(0.8);
        book_glyphs::moreVert(p, QRectF(width() - inset() - 20, inset(), 20, 20), c);
    }
    if (m_o.isChecked) {
        const int sz = checkSize;
        const QRectF r = m_o.checkCentered ? QRectF(width() - pad - sz, (h - sz) / 2.0, sz, sz)
                                           : QRectF(width() - pad - sz, h - pad - sz, sz, sz);
        book_glyphs::checkCircle(p, r, itemColor);
    }
}

// A release outside the cell is ignored, so sliding off cancels the tap. The corner area is tested
// first, which lets the corner action work on a hidden or current book although the cell itself
// refuses them. Unless alwaysClickable is set, a hidden book gives a toast and the current one is
// ignored silently; a missing visible value counts as shown.
void BookItemWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
        return;
    if (m_o.onMoreClick && moreRect().contains(e->position().toPoint())) {
        m_o.onMoreClick(m_o.book);
        return;
    }
    if (!m_o.alwaysClickable) {
        if (m_o.book.visible.value_or(1) != 1) {
            functions::toast(S::book_hide_can_not_select());
            return;
        }
        if (BookManager::instance().isCurrentBook(m_o.book.bookid.value_or(-1)))
            return;
    }
    if (m_o.onClick)
        m_o.onClick(m_o.book);
}

// ---- BookItemForChooseWidget

BookItemForChooseWidget::BookItemForChooseWidget(const Book &book, bool isChecked,
                                                 std::function<void(const Book &)> onChoose, QWidget *parent)
    : QWidget(parent)
    , m_book(book)
    , m_checked(isChecked)
    , m_onChoose(std::move(onChoose))
{
    setObjectName(QStringLiteral("chooseBook_") + QString::number(book.bookid.value_or(0)));
    setAccessibleName(book.name.value_or(QString()));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString BookItemForChooseWidget::subtitleOf(const Book &book)
{
    QString s;
    if (book.visible.value_or(1) != 1)
        s += S::common_hidden();
    // The dereference holds because a missing count is read as 1 and so fails the test.
    if (book.membercount.value_or(1) > 1)
        s += S::member_count() + QStringLiteral(": ") + QString::number(*book.membercount);
    return s;
}

void BookItemForChooseWidget::_onChoose()
{
    if (m_onChoose)
        m_onChoose(m_book);
}

void BookItemForChooseWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme &t = AppTheme::current();
    const QRectF cover(16, (height() - 42) / 2.0, 42, 42);
    if (m_book.isPureCover()) {
        QPainterPath path;
        path.addRoundedRect(cover, 6, 6);
        p.fillPath(path, QColor(0xE0, 0xE0, 0xE0));
    } else {
        book_glyphs::paintCover(p, this, cover, 6, m_book);
    }
    const QString sub = subtitleOf(m_book);
    // Text starts at 74 px. The radio mark is 20 px wide and ends 16 px from the right edge, so
    // reserving 44 px leaves a gap of 8 before it.
    const int textX = 16 + 42 + 16;
    const int radioW = 44;
    const QRect textBox(textX, 0, width() - textX - radioW, height());
    QFont tf = pixelFont(16);
    p.setFont(tf);
    p.setPen(t.textMain);
    const QString name = QFontMetrics(tf).elidedText(m_book.name.value_or(QString()), Qt::ElideRight, textBox.width());
    if (sub.isEmpty()) {
        p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, name);
    } else {
        // The two lines meet just under the middle: in a 64 px row the name sits on y = 34 and the
        // second line starts there.
        p.drawText(textBox.adjusted(0, 0, 0, -height() / 2 + 2), Qt::AlignBottom | Qt::AlignLeft, name);
        p.setFont(t.bodySmall.font());
        p.setPen(t.bodySmall.color);
        p.drawText(textBox.adjusted(0, height() / 2 + 2, 0, 0), Qt::AlignTop | Qt::AlignLeft, sub);
    }
    // The radio mark.
    const QRectF radio(width() - 16 - 20, (height() - 20) / 2.0, 20, 20);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(m_checked ? t.secondary : t.hintColor, 2));
    p.drawEllipse(radio.adjusted(1, 1, -1, -1));
    if (m_checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.secondary);
        p.drawEllipse(radio.center(), 5, 5);
    }
}

void BookItemForChooseWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        _onChoose();
}

// ---- BookMemberForChoose

BookMemberForChoose::BookMemberForChoose(const BookMember &member, bool isChecked, std::function<void()> onTap,
                                         QWidget *parent)
    : QWidget(parent)
    , m_member(member)
    , m_checked(isChecked)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("memberCell_") + member.id.value_or(QString()));
    setAccessibleName(member.name.value_or(QString()));
    setCursor(Qt::PointingHandCursor);
}

QRectF BookMemberForChoose::avatarRect() const
{
    // Narrow grids (five columns on a phone) get a smaller circle rather than a clipped one.
    const qreal d = qMin<qreal>(kAvatar, width());
    return QRectF((width() - d) / 2.0, 0, d, d);
}

QSize BookMemberForChoose::sizeHint() const
{
    return {kAvatar, kAvatar + 2 + QFontMetrics(AppTheme::current().bodySmall.font()).height()};
}

void BookMemberForChoose::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme &t = AppTheme::current();
    const QRectF circle = avatarRect();
    book_glyphs::paintAvatar(p, this, circle, m_member.avatar);
    if (m_checked) {
        QPainterPath path;
        path.addEllipse(circle);
        p.fillPath(path, QColor(0, 0, 0, 0xA0));
        const qreal s = circle.width() * 0.45;
        icons::paint(p, QRectF(circle.center().x() - s / 2, circle.center().y() - s / 2, s, s), KIcon::Check,
                     QColor(Qt::white), 2.0);
    }
    QFont f = t.bodySmall.font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(t.bodySmall.color);
    const QFontMetrics fm(f);
    const QRectF nameBox(0, circle.bottom() + 2, width(), fm.height());
    p.drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop,
               fm.elidedText(m_member.name.value_or(QString()), Qt::ElideRight, width()));
}

void BookMemberForChoose::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
        m_onTap();
}

// ---- BookGrid

BookGrid::BookGrid(QWidget *parent) : QWidget(parent)
{
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells layouts, together with hasHeightForWidth(), that the height follows from the width, so
    // they ask heightForWidth() and do not rely on sizeHint() alone.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

// Takes ownership of the new cells and deletes the old ones at once, so pointers from an earlier
// cells() call are dead afterwards and no old cell may be in the new list. Column count and ratio
// are divisors later, so 0 columns become 1 and a ratio of 0 or less becomes 2. Set a different
// spacing before this call.
void BookGrid::setCells(const QList<QWidget *> &cells, int columns, double ratio)
{
    qDeleteAll(m_cells);
    m_cells = cells;
    m_columns = qMax(1, columns);
    m_ratio = ratio > 0 ? ratio : 2.0;
    for (QWidget *c : m_cells) {
        c->setParent(this);
        c->show();
    }
    updateGeometry();
    // If the new cells need the same room as the old, the grid keeps its size and no resize event
    // comes, so they are placed here too.
    place();
}

// Must use the same arithmetic as place(), or the last row would be cut off or followed by a gap.
// At a width of 376 with 2 columns, spacing 12 and ratio 2, a cell is 182 by 91; 3 cells need 2
// rows, so the height is 2 * 91 + 12 = 194.
int BookGrid::heightForWidth(int w) const
{
    if (m_cells.isEmpty())
        return 0;
    const double cellW = (w - (m_columns - 1) * m_spacing) / double(m_columns);
    const int cellH = qMax(1, int(cellW / m_ratio));
    const int rows = int((m_cells.size() + m_columns - 1) / m_columns);
    return rows * cellH + (rows - 1) * m_spacing;
}

QSize BookGrid::sizeHint() const { return {400, heightForWidth(400)}; }

void BookGrid::resizeEvent(QResizeEvent *) { place(); }

// Fills row by row. The cell width stays fractional until each x is rounded, so rounding errors do
// not add up along a row. With cells of 182 by 91 in 2 columns, index 3 lands in row 1, column 1,
// at x = 194 and y = 103.
void BookGrid::place()
{
    const double cellW = (width() - (m_columns - 1) * m_spacing) / double(m_columns);
    const int cellH = qMax(1, int(cellW / m_ratio));
    for (int i = 0; i < m_cells.size(); ++i) {
        const int r = i / m_columns, c = i % m_columns;
        m_cells[i]->setGeometry(int(c * (cellW + m_spacing)), r * (cellH + m_spacing), int(cellW), cellH);
    }
}

// ---- GlyphButton

GlyphButton::GlyphButton(Glyph glyph, const QString &tooltip, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(40, 40);
    connect(this, &QAbstractButton::clicked, this, [onTap] {
        if (onTap)
            onTap();
    });
}

void GlyphButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const Theme &t = AppTheme::current();
    // The glyph gets the middle 22 px of the 40 px button, with 9 px free on each side. An app-bar
    // colour that is not valid gives way to the main text colour. m_glyph is called unchecked, so
    // it must not be null.
    m_glyph(p, QRectF(9, 9, 22, 22), t.appBarIcon.isValid() ? t.appBarIcon : t.textMain);
}
