/*
 * Draws bill rows, the headers of their groups and the rows of imported bills straight onto a
 * painter, so a long list needs no widget per row. Each kind has a height function and a paint
 * function that must agree: the painter places its lines from the rectangle it is given and trusts
 * that it was measured with the same bill and options. Texts are first gathered into plain values
 * (SecondLine, ImportRow) and then drawn from left to right, with the money kept at the right
 * edge. The two widgets at the end wrap these functions for use in layouts, and a tap on a bill
 * row can open the preview sheet.
 */
#include "ui/common/billrow/BillRowPainter.h"

#include "texts/S.h"
#include "ui/common/Decorations.h"
#include "ui/common/billrow/BillMoney.h"
#include "ui/common/billrow/BillPreviewSheet.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/common/netimage/NetImageView.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/date_utils.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <utility>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace bill_item {
namespace {
// Side margin shared by bill rows, group headers and import rows; onCheckBox also counts it as
// part of the check box's tap area.
constexpr int kPad = 16;
// The leading column of a row with a check box: the 18 px box and the space after it.
constexpr int kCheckColumn = 26;

// Draws text elided to the width; returns the width used.
int drawText(QPainter &p, int x, int baselineY, int maxW, const QString &text, const QFont &f, const QColor &c,
             bool strike = false)
{
    // Callers pass whatever room is left, which can be zero or negative in a narrow row. Nothing
    // is drawn then, and the 0 returned keeps their running x unchanged.
    if (maxW <= 0 || text.isEmpty())
        return 0;
    QFontMetrics fm(f);
    // Most texts fit: measure once and elide only those that do not (each measure shapes the text).
    int w = fm.horizontalAdvance(text);
    QString s = text;
    if (w > maxW) {
        s = fm.elidedText(text, Qt::ElideRight, maxW);
        w = fm.horizontalAdvance(s);
    }
    p.setFont(f);
    p.setPen(c);
    p.drawText(x, baselineY, s);
    if (strike) {
        p.setPen(QPen(c, 1.5));
        // About half the ascent above the baseline: with baseline 40 and ascent 14 the line is at
        // 34. It is as long as the text drawn, so an elided title is struck just as far as it is
        // visible.
        const int y = baselineY - fm.ascent() / 2 + 1;
        p.drawLine(x, y, x + w, y);
    }
    return w;
}

// Must measure with the same fonts that drawRunsRight uses, or the money would miss the right
// edge.
int runsWidth(const QList<TextRun> &runs)
{
    int w = 0;
    for (const TextRun &r : runs)
        w += QFontMetrics(pixelFont(r.size, r.weight)).horizontalAdvance(r.text);
    return w;
}

// Draws the runs ending at right, given their total width from runsWidth.
void drawRunsRight(QPainter &p, int right, int baselineY, const QList<TextRun> &runs, int totalWidth)
{
    // Starts far enough left for the last run to end at right: right 300 and a width of 80 start
    // at 220. The runs are not elided, so callers keep that room free.
    int x = right - totalWidth;
    for (const TextRun &r : runs) {
        const QFont f = pixelFont(r.size, r.weight);
        p.setFont(f);
        p.setPen(r.color);
        const int w = QFontMetrics(f).horizontalAdvance(r.text);
        p.drawText(x, baselineY, r.text);
        x += w;
    }
}

} // namespace

void paintPeopleIcon(QPainter &p, const QRectF &box, const QColor &c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // All positions are fractions of the width and the height is never read, so the box should be
    // square. In the 14 px box of a bill row the larger head has a radius of 0.17 * 14, about 2.4
    // px.
    const qreal s = box.width();
    p.drawEllipse(QPointF(box.left() + s * 0.38, box.top() + s * 0.32), s * 0.17, s * 0.17);
    p.drawEllipse(QPointF(box.left() + s * 0.70, box.top() + s * 0.36), s * 0.13, s * 0.13);
    QPainterPath body;
    body.addRoundedRect(QRectF(box.left() + s * 0.10, box.top() + s * 0.56, s * 0.56, s * 0.34), s * 0.15, s * 0.15);
    body.addRoundedRect(QRectF(box.left() + s * 0.56, box.top() + s * 0.58, s * 0.38, s * 0.30), s * 0.13, s * 0.13);
    p.drawPath(body.simplified());
    p.restore();
}

// Both flags are tested first, otherwise a bill with both would show just the first one. An empty
// result means that no tag is drawn.
QString flagLabelShort(const Bill &bill)
{
    const bool nc = bill.isNotCount();
    const bool nb = bill.isNotBudget();
    if (nc && nb)
        return S::bill_flag_both_short();
    if (nc)
        return S::bill_flag_not_count_short();
    if (nb)
        return S::bill_flag_not_budget_short();
    return {};
}

// Used by the painted rows and by the tappable thumbnails alike, so both ask the loader for the
// same address.
QUrl thumbnailUrl(const QString &key) { return QUrl(Bill::getImageUrls(key, true)); }

void paintBillImage(QPainter &p, const QRectF &box, qreal radius, const QString &key)
{
    // Never waits: the placeholder now, the picture when it arrives (the row's widget repaints).
    const QUrl url = thumbnailUrl(key);
    NetImageLoader *loader = NetImageLoader::instance();
    // The loader is asked for device pixels, which keeps the picture sharp on dense screens: a 22
    // px box at a ratio of 1.5 asks for 33 px.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    QPixmap pm = loader->pixmap(url, (box.size() * dpr).toSize(), NetImageLoader::Fit::Cover);
    if (pm.isNull()) {
        const NetImageLoader::State st = loader->state(url);
        // The painter's device is the row's widget when it was opened on one; for another device,
        // such as a pixmap, the cast gives null. A failed picture asks for no repaint and gets the
        // failed form of the placeholder.
        if (st == NetImageLoader::State::Loading)
            loader->repaintWhenReady(url, dynamic_cast<QWidget *>(p.device()));
        netimage::paintPlaceholder(p, box, radius, st == NetImageLoader::State::Failed);
        return;
    }
    // Without this the enlarged pixmap would be drawn at its full pixel size and overflow the box.
    pm.setDevicePixelRatio(dpr);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    // Intersecting keeps a clip the caller has already set; replacing it could paint outside the
    // area being updated. The restore below takes the rounded clip away again.
    p.setClipPath(clip, Qt::IntersectClip);
    p.drawPixmap(box.topLeft(), pm);
    p.restore();
}

namespace {
// A network picture that reacts to a left click released inside it. With an empty callback it is
// just a picture, without the hand cursor.
class TappableThumb : public NetImageView {
public:
    TappableThumb(const QUrl &url, int size, qreal radius, std::function<void()> onTap)
        : NetImageView(url, QSize(size, size), NetImageLoader::Fit::Cover, radius)
        , m_onTap(std::move(onTap))
    {
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (m_onTap && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};
} // namespace

// Wraps the thumbnail in a box that includes the gap to its right: size 48 with margin 2 gives a
// box of 50 by 48. The gap belongs to the box, so a click there opens nothing. A negative margin
// counts as 0. The box has no parent until the caller puts it into a layout.
QWidget *buildBillImageItem(const QString &key, int size, qreal radius, int marginRight, std::function<void()> onTap)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("billImageItem"));
    auto *l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, qMax(0, marginRight), 0);
    l->setSpacing(0);
    auto *thumb = new TappableThumb(thumbnailUrl(key), size, radius, std::move(onTap));
    thumb->setObjectName(QStringLiteral("billImageThumb"));
    l->addWidget(thumb);
    box->setFixedSize(size + qMax(0, marginRight), size);
    return box;
}

// The user whose own bills carry no member icon: the one named in the options, or else the current
// user.
static QString viewerOf(const RowOptions &o)
{
    return o.viewer ? *o.viewer : home_hooks::userId();
}

// Collects what the second line shows, as texts and switches, so the painter needs no rules of its
// own about it. Anything added here has to be added to hasSecondLine too, or rows would be
// measured for one line and painted with two.
SecondLine secondLineOf(const Bill &bill, const RowOptions &o)
{
    SecondLine s;
    if (o.showDate && bill.time)
        s.date = (o.fullDate ? date_utils::time2Date(*bill.time, QStringLiteral("-"))
                             : date_utils::time2ShortDate(*bill.time));
    s.flagLabel = flagLabelShort(bill);
    s.picture = bill.hasImages();
    // A missing user id is compared as an empty text, so such a bill counts as another member's as
    // soon as the viewer has an id.
    s.otherMember = bill.userid.value_or(QString()) != viewerOf(o);
    s.unsynced = bill.status == 2;
    if (bill.remark && !bill.remark->isEmpty())
        s.remark = *bill.remark;
    return s;
}

// The same answer as !secondLineOf(bill, o).isEmpty() without writing the texts: every row of a
// long list is measured, and a date text costs a time-zone conversion.
static bool hasSecondLine(const Bill &bill, const RowOptions &o)
{
    // The cheap tests on the bill's own fields replace the texts: isNotCount() or isNotBudget()
    // stands for a flag label that is not empty.
    return (o.showDate && bill.time) || bill.isNotCount() || bill.isNotBudget() || bill.hasImages() ||
           bill.userid.value_or(QString()) != viewerOf(o) || bill.status == 2 ||
           (bill.remark && !bill.remark->isEmpty());
}

// An empty result both hides the tag and leaves out its 20 px, in the height as well as in the
// painting.
QString bookLabelOf(const Bill &bill, const RowOptions &o)
{
    return o.inAssetList ? bill.bookName.value_or(QString()) : QString();
}

// Gives the height that paintBillRow expects for the same bill and options. A missing bill takes
// one line for its error text.
int billRowHeight(const Bill *bill, const RowOptions &o)
{
    if (!bill)
        return kRowHeightOneLine;
    // Rows with a check box are 8 px lower. With two lines, a book label and a check box the
    // height is kRowHeightTwoLines + 20 - 8.
    const int delta = o.checkBox ? -8 : 0;
    int h = kRowHeightOneLine;
    if (hasSecondLine(*bill, o) ||
        !BillViewHelper::detailText(*bill, BillDataHelper::getDisplayMoney(*bill)).isEmpty())
        h = kRowHeightTwoLines;
    // The same 20 px that paintBillRow sets aside as bookExtra; change both together.
    if (!bookLabelOf(*bill, o).isEmpty())
        h += 20;
    return h + delta;
}

bool onCheckBox(int x)
{
    // x counts from the left edge of the row, and the margin belongs to the target: 16 + 26 = 42,
    // so 41 hits the box and 42 does not.
    return x < kPad + kCheckColumn;
}

// Paints one row in four possible arrangements, depending on whether there is a second line on the
// left and a detail text on the right. The painter is saved at the start, so each early return has
// to restore it first.
void paintBillRow(QPainter &p, const QRect &r, const Bill *bill, const RowOptions &o, const Theme &t)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const bool last = bill && bill->lastInGroup;
    // Only a group's last row has round corners; a plain rectangle fills much faster than a path.
    if (last)
        p.fillPath(base::roundedPath(QRectF(r), base::buildRoundCorner(false, true)), t.cardColor);
    else
        p.fillRect(r, t.cardColor);
    if (o.withDivider) {
        p.setPen(QPen(t.dividerColor, 0.5));
        // The 0.5 px pen is centred on its line, so an offset of 0.25 keeps the divider wholly
        // inside the top of the row.
        p.drawLine(QPointF(r.left() + kPad, r.top() + 0.25), QPointF(r.right() - kPad, r.top() + 0.25));
    }
    if (!bill) {
        drawText(p, r.left() + kPad, r.center().y() + 5, r.width() - 2 * kPad, QStringLiteral("Error Data"),
                 pixelFont(15), t.errorColor);
        p.restore();
        return;
    }
    const Bill &b = *bill;
    const int right = r.right() - kPad;
    int x = r.left() + kPad;
    const BillMoneyItems items = BillDataHelper::getDisplayMoney(b);
    const auto runs = BillViewHelper::getBillMoney(b);
    const SecondLine second = secondLineOf(b, o);
    const bool hasSecond = !second.isEmpty();
    const bool hasDetail = runs.second.has_value();
    const bool twoLines = hasSecond || hasDetail;
    const QString book = bookLabelOf(b, o);
    const int bookExtra = book.isEmpty() ? 0 : 20;
    // Lines are placed in the part above the book label. For a height of 80 with a label, contentH
    // is 60, which puts the two baselines at 26 and 48 below the top; a single line would be at
    // 35.
    const int contentH = r.height() - bookExtra;
    const int line1 = twoLines ? r.top() + contentH / 2 - 4 : r.top() + contentH / 2 + 5;
    const int line2 = r.top() + contentH / 2 + 18;

    // Leading part.
    if (o.checkBox) {
        base::paintCheckBox(p, QRectF(x, r.top() + contentH / 2.0 - 9, 18, 18), o.checked, t);
        x += kCheckColumn;
    } else {
        // A missing type is passed on as -1. The dot is centred 5 px above the first baseline when
        // there are two lines, and near the middle of the content otherwise.
        const QColor dot = base::getBillColor(int(b.type.value_or(-1)));
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        p.drawEllipse(QRectF(x, (twoLines ? line1 : r.top() + contentH / 2.0 + 0.5) - (twoLines ? 7.5 : 2.5), 5, 5));
        x += 5 + 16;
    }

    const QFont titleFont = pixelFont(15);
    const QFont smallFont = pixelFont(12);
    // Measured before the title is drawn, because the title gets just the room that the money
    // leaves.
    const int moneyW = runsWidth(runs.first);
    const bool moneyOnFirstLine = !hasSecond || hasDetail ? true : false;
    Q_UNUSED(moneyOnFirstLine)

    // Money position by arrangement.
    int moneyBaseline = line1;
    // With nothing below it on the right, the money stands midway between the two left lines: for
    // a contentH of 60, at 36 rather than 26. With a detail text it stays on the first line, above
    // that text.
    if (hasSecond && !hasDetail)
        moneyBaseline = r.top() + contentH / 2 + 6;
    if (!hasSecond && hasDetail)
        moneyBaseline = line1;
    drawRunsRight(p, right, moneyBaseline, runs.first, moneyW);

    // Title.
    const int titleBaseline = (hasSecond ? line1 : (hasDetail ? r.top() + contentH / 2 + 5 : line1));
    // Leaves 12 px before the money: from x 37 to right 344 with 80 px of money the title has 215
    // px. With a detail but no second line, the title is centred beside the two texts on the
    // right.
    drawText(p, x, titleBaseline, right - x - moneyW - 12, b.getTitle(), titleFont, t.textMain, b.hasBaoxiaoed());

    if (!book.isEmpty()) {
        QFont f = pixelFont(12);
        QFontMetrics fm(f);
        // 12 px more than the text, so 6 px on either side. The tag hangs from the bottom of the
        // row, inside the space that bookExtra took away from the content.
        const QRect tag(x, r.bottom() - bookExtra - 2, fm.horizontalAdvance(book) + 12, 18);
        p.setPen(QPen(QColor(t.hintColor.red(), t.hintColor.green(), t.hintColor.blue(), 51), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(tag, 4, 4);
        p.setFont(f);
        p.setPen(t.hintColor);
        p.drawText(tag, Qt::AlignCenter, book);
    }

    if (!hasSecond && !hasDetail) {
        p.restore();
        return;
    }
    if (!hasSecond && hasDetail) {
        const TextRun &d = *runs.second;
        QFontMetrics fm(pixelFont(d.size));
        // The left side of this line is empty, so the detail may take up to two thirds of the row
        // before it is shortened.
        const QString s = fm.elidedText(d.text, Qt::ElideRight, (r.width() * 2) / 3);
        drawText(p, right - fm.horizontalAdvance(s), line2, r.width(), s, pixelFont(d.size, d.weight), d.color);
        p.restore();
        return;
    }

    // Second line.
    int sx = x;
    // The space added to the date is the gap before the next part, and it is counted in the width
    // returned.
    if (!second.date.isEmpty())
        sx += drawText(p, sx, line2, right - sx, second.date + QLatin1Char(' '), smallFont, t.textCaption);
    if (!second.flagLabel.isEmpty()) {
        QFont f = pixelFont(10);
        QFontMetrics fm(f);
        const QRect tag(sx, line2 - 12, fm.horizontalAdvance(second.flagLabel) + 8, 15);
        p.setPen(QPen(t.hintColor, 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(tag).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.setFont(f);
        p.setPen(t.hintColor);
        p.drawText(tag, Qt::AlignCenter, second.flagLabel);
        sx += tag.width() + 4;
    }
    if (second.picture) {
        // Reads the first image without a test, which holds because picture is set from
        // hasImages(). Just this one is shown, however many the bill has.
        paintBillImage(p, QRectF(sx, line2 - 10, kRowThumbSize, kRowThumbSize), 2, b.images->first());
        sx += kRowThumbSize + 4;
    }
    if (second.otherMember) {
        paintPeopleIcon(p, QRectF(sx, line2 - 11, 14, 14), t.hintColor);
        sx += 14 + 4;
    }
    int detailW = 0;
    QString detailText;
    if (hasDetail) {
        detailText = runs.second->text;
        // The full width, before any shortening; remarkEnd needs it to tell whether both texts
        // fit.
        detailW = QFontMetrics(pixelFont(runs.second->size)).horizontalAdvance(detailText);
    }
    const bool hasRemarkPart = second.unsynced || !second.remark.isEmpty();
    // The "not synced" text is treated as the start of the remark and shares its room. Its
    // trailing space is added only when a remark follows.
    const QString tag = second.unsynced
        ? S::bill_item_not_sync() + (second.remark.isEmpty() ? QString() : QStringLiteral(" "))
        : QString();
    // Without a detail text the remark may run to the right edge.
    int remarkRight = right;
    if (hasDetail && hasRemarkPart) {
        const QFontMetrics sm(smallFont);
        remarkRight = remarkEnd(sx, right, sm.horizontalAdvance(tag) + sm.horizontalAdvance(second.remark), detailW,
                                detailText.size() > 10);
    }
    if (hasRemarkPart) {
        int rx = sx;
        if (second.unsynced)
            rx += drawText(p, rx, line2, remarkRight - rx, tag, smallFont, t.errorColor);
        if (!second.remark.isEmpty())
            rx += drawText(p, rx, line2, remarkRight - rx, second.remark, smallFont, t.textCaption);
        sx = rx + 8;
    }
    if (hasDetail) {
        // Gives the detail what lies beyond the remark's limit. With sx 100, right 340, a remark
        // of 50 and a detail of 60, remarkEnd gives 270; the detail then has 340 - 278 + 2 = 64 px
        // and fits. Without a remark, remarkRight still equals right and the room starts at sx.
        const int avail = right - qMax(sx, remarkRight == right ? sx : remarkRight + 8) + 2;
        QFontMetrics fm(pixelFont(runs.second->size));
        const QString s = fm.elidedText(detailText, Qt::ElideRight, qMax(0, avail));
        drawText(p, right - fm.horizontalAdvance(s), line2, avail, s, pixelFont(runs.second->size, runs.second->weight),
                 runs.second->color);
    }
    p.restore();
}

// Finds where the remark must stop when it shares the line with a detail text. If both fit, or the
// detail is short, the detail keeps its full width and the remark takes the rest.
int remarkEnd(int left, int right, int remarkWidth, int detailWidth, bool longDetail)
{
    // 10 px between the two; the remark is drawn from left.
    if (left + remarkWidth + 10 + detailWidth <= right || !longDetail)
        return right - detailWidth - 10;
    // Both are long, so they share the line evenly: from 100 to 340 the remark stops at 220, and
    // each text is shortened to its own half.
    return left + (right - left) / 2;
}

namespace {
// The headers' font and its metrics: every layout of a month's rows measures each day header, so
// they are made once, and again only when the application's font (whose family they take)
// changes.
struct GroupFace {
    explicit GroupFace(const QFont &app) : appFont(app), font(pixelFont(14, 600)), metrics(font) {}
    QFont appFont;
    QFont font;
    // Declared after font on purpose: members are initialised in this order, and the metrics are
    // made from font.
    QFontMetrics metrics;
};
// Null until the first header is measured, and null again after the application's clean-up.
GroupFace *g_face = nullptr;
// Measured and painted on the interface thread only; let go with the application, while its
// fonts are still there.
const GroupFace &groupFace()
{
    // Compared on each call, so a changed font is noticed without a signal. The existing object is
    // then overwritten in place, so references already handed out stay valid.
    const QFont app = QGuiApplication::font();
    if (!g_face) {
        g_face = new GroupFace(app);
        // Runs while the application object is being destroyed. The exchange clears the pointer
        // first, so it is never left pointing at a deleted object.
        qAddPostRoutine([] { delete std::exchange(g_face, nullptr); });
    } else if (g_face->appFont != app) {
        *g_face = GroupFace(app);
    }
    return *g_face;
}
} // namespace

// Splits the figures on the right of a header into lines. The first line shares its room with the
// title, the later ones have the whole width. For a width of 360 and a title of 100, the first has
// 360 - 32 - 100 - 8 = 220 px and the others 328. Measuring and painting both call this, so they
// break alike.
QStringList groupRightLines(int width, const QString &title, const QString &right)
{
    const QFontMetrics &fm = groupFace().metrics;
    const int room = width - 2 * kPad;
    const int besideTitle = room - fm.horizontalAdvance(title) - 8;
    const int whole = fm.horizontalAdvance(right.trimmed());
    if (whole <= besideTitle)
        return {right.trimmed()};
    // Broken between figures: as many as fit on each line, in their order.
    QStringList lines{QString()};
    int lineRoom = besideTitle;
    for (const QString &part : right.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString &line = lines.last();
        const QString joined = line.isEmpty() ? part : line + QLatin1Char(' ') + part;
        if (fm.horizontalAdvance(joined) <= lineRoom) {
            line = joined;
            continue;
        }
        // When not even the first figure fits beside the title, the first line stays empty and the
        // figure goes below. The empty line must be kept, as it stands for the title's own line.
        if (!line.isEmpty() || lines.size() == 1)
            lines << part;
        else
            line = part; // wider than a whole line: it stands alone (and is shortened)
        lineRoom = room;
    }
    return lines;
}

// Adds one text height for each line after the first, so three lines add two. Pass the same width,
// texts and margin as for painting, or the last lines would not fit.
int groupHeaderHeight(int width, const QString &title, const QString &right, int topMargin)
{
    const int extra = int(groupRightLines(width, title, right).size()) - 1;
    return topMargin + kGroupHeaderHeight + extra * groupFace().metrics.height();
}

void paintCommonGroup(QPainter &p, const QRect &r, const QString &title, const QString &right, int topMargin,
                      const Theme &t, bool hover)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The margin above the card is left unpainted, so whatever lies behind it shows between two
    // groups.
    const QRect card(r.left(), r.top() + topMargin, r.width(), r.height() - topMargin);
    QColor bg = t.cardColor;
    // A factor below 100 makes darker() lighten: 80 brightens the card in a dark theme, while 104
    // darkens it slightly in a light one.
    if (hover)
        bg = bg.darker(t.dark ? 80 : 104);
    p.fillPath(base::roundedPath(QRectF(card), base::buildRoundCorner(true)), bg);
    const GroupFace &face = groupFace();
    const QFont &f = face.font;
    const QFontMetrics &fm = face.metrics;
    // Taken from the fixed header height, not the height of the card, so the title and first line
    // stay in place when more lines are added below.
    const int baseline = card.top() + kGroupHeaderHeight / 2 + fm.ascent() / 2 - 1;
    drawText(p, card.left() + kPad, baseline, card.width() - 2 * kPad, title, f, t.textMain);
    QColor rc = t.textMain;
    rc.setAlphaF(0.75);
    p.setFont(f);
    p.setPen(rc);
    const QStringList lines = groupRightLines(r.width(), title, right);
    for (int i = 0; i < lines.size(); ++i) {
        // Shortened on the left, so a figure too wide for the row keeps its last digits. Each line
        // is aligned to the right edge by its own width.
        const QString s = fm.elidedText(lines[i], Qt::ElideLeft, card.width() - 2 * kPad);
        p.drawText(card.right() - kPad - fm.horizontalAdvance(s), baseline + i * fm.height(), s);
    }
    p.restore();
}

QString groupTitle(AbsBillGroup &group) { return group.getTitle(); }

namespace {
constexpr int kImportTitleLine = 22;
constexpr int kImportSubLine = 18;
constexpr int kImportThumb = 22;
int importSubLineHeight(const ImportRow &row)
{
    // A thumbnail is taller than the small text, so a row with a picture needs 22 px here instead
    // of 18.
    return row.image.isEmpty() ? kImportSubLine : kImportThumb;
}
} // namespace

// Turns an imported bill into the texts and colour of its row. Measuring and painting both start
// from here, which keeps the height and the drawing in step.
ImportRow importRowOf(const ImportBill &bill)
{
    ImportRow row;
    // The category name carried by the imported bill comes first; getTitle() is used when it is
    // missing or empty.
    row.title = bill.catename && !bill.catename->isEmpty() ? *bill.catename : bill.getTitle();
    row.struck = bill.hasBaoxiaoed();
    row.subLine = bill.time ? date_utils::time2Date(*bill.time, QStringLiteral("-")) : QString();
    const bool hasRemark = bill.remark && !bill.remark->isEmpty();
    if (hasRemark)
        row.subLine += QLatin1Char(' ') + *bill.remark;
    if (bill.hasImages())
        row.image = bill.images->first();
    row.amount = date_utils::formatMoney(bill.money);
    row.color = base::getBillColor(int(bill.type.value_or(-1)));
    row.desc = bill.descinfo.value_or(QString());
    // Rows with little to show get larger margins. A description, a remark or status 2 makes the
    // row compact; a picture does not.
    row.roomy = row.desc.isEmpty() && !hasRemark && bill.status != 2;
    return row;
}

int importBillRowHeight(const ImportBill &bill)
{
    const ImportRow row = importRowOf(bill);
    // A roomy row without a picture is 2 * 12 + 22 + 2 + 18 = 66 px high, a compact one with a
    // picture 2 * 8 + 22 + 2 + 22 = 62.
    return 2 * (row.roomy ? 12 : 8) + kImportTitleLine + 2 + importSubLineHeight(row);
}

void paintImportBillRow(QPainter &p, const QRect &r, const ImportBill &bill, const Theme &t)
{
    const ImportRow row = importRowOf(bill);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(r, t.cardColor);
    p.setPen(QPen(t.dividerColor, 0.5));
    p.drawLine(QPointF(r.left() + kPad, r.top() + 0.25), QPointF(r.right() - kPad, r.top() + 0.25));

    // The same 12 or 8 px margin and 2 px line gap as in importBillRowHeight; change them
    // together.
    const int top = r.top() + (row.roomy ? 12 : 8);
    const int subTop = top + kImportTitleLine + 2;
    const int subH = importSubLineHeight(row);
    const int right = r.right() - kPad;
    int x = r.left() + kPad;
    p.setPen(Qt::NoPen);
    p.setBrush(row.color);
    p.drawEllipse(QRectF(x, top + kImportTitleLine / 2.0 - 2.5, 5, 5));
    x += 5 + 12;

    const QFont big = pixelFont(16);
    const QFont small = t.bodySmall.font();
    // Centres the font in a line of the given height: with ascent 15, descent 4 and a 22 px line,
    // the baseline is (22 + 11) / 2 = 16 below the line's top.
    auto baseline = [](const QFont &f, int lineTop, int lineH) {
        QFontMetrics fm(f);
        return lineTop + (lineH + fm.ascent() - fm.descent()) / 2;
    };
    // The end column takes what it needs, the description at most half the row.
    const int amountW = QFontMetrics(big).horizontalAdvance(row.amount);
    // One pixel of slack: eliding to the exact advance can cut a text that fits.
    const int descW = qMin(QFontMetrics(small).horizontalAdvance(row.desc) + 1, r.width() / 2);
    // One width for both lines, so title and lower text end at the same place: an amount of 70 and
    // a description of 120 stop both 132 px before the right edge.
    const int endW = qMax(amountW, descW);
    drawText(p, right - amountW, baseline(big, top, kImportTitleLine), amountW, row.amount, big, row.color);
    if (!row.desc.isEmpty()) {
        QFontMetrics fm(small);
        const QString d = fm.elidedText(row.desc, Qt::ElideRight, descW);
        drawText(p, right - fm.horizontalAdvance(d), baseline(small, subTop, subH), descW, d, small,
                 t.bodySmall.color);
    }

    const int midRight = right - endW - 12;
    drawText(p, x, baseline(big, top, kImportTitleLine), midRight - x, row.title, big, t.textMain,
             row.struck);
    int sx = x;
    if (!row.image.isEmpty()) {
        paintBillImage(p, QRectF(sx, subTop, kImportThumb, kImportThumb), 2, row.image);
        // The text moves past the thumbnail, and its width is worked out from the new start, so it
        // still ends at midRight.
        sx += kImportThumb + 2;
    }
    drawText(p, sx, baseline(small, subTop, subH), midRight - sx, row.subLine, small, t.bodySmall.color);
    p.restore();
}

ImportBillItemWidget *buildImportBillItemRow(const ImportBill &bill)
{
    return new ImportBillItemWidget(bill);
}

// The widget has no parent yet; a layout or the caller has to take it over.
BillItemWidget *buildBillItemRow(int index, const std::optional<Bill> &bill, double slideRatio, const RowOptions &o)
{
    Q_UNUSED(slideRatio) // rows slide open only on touch devices
    return new BillItemWidget(index, bill, o);
}

} // namespace bill_item

ImportBillItemWidget::ImportBillItemWidget(const ImportBill &bill, QWidget *parent)
    : QWidget(parent), m_bill(bill)
{
    setObjectName(QStringLiteral("importBillRow"));
    // Fixed in height, because the painting relies on the height from sizeHint(). The width may
    // change, so the 320 given there is just a starting value.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ImportBillItemWidget::sizeHint() const
{
    return {320, bill_item::importBillRowHeight(m_bill)};
}

void ImportBillItemWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    bill_item::paintImportBillRow(p, rect(), m_bill, AppTheme::current());
}

BillItemWidget::BillItemWidget(int index, const std::optional<Bill> &bill, const bill_item::RowOptions &o,
                               QWidget *parent)
    : QWidget(parent)
    , m_index(index)
    , m_bill(bill)
    , m_o(o)
{
    setObjectName(QStringLiteral("billRow%1").arg(index));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (o.canClick)
        setCursor(Qt::PointingHandCursor);
}

QSize BillItemWidget::sizeHint() const
{
    // A missing bill is passed as null to both measuring and painting, so the error row gets the
    // one-line height it is drawn for.
    return {320, bill_item::billRowHeight(m_bill ? &*m_bill : nullptr, m_o)};
}

void BillItemWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    bill_item::paintBillRow(p, rect(), m_bill ? &*m_bill : nullptr, m_o, AppTheme::current());
}

void BillItemWidget::mouseReleaseEvent(QMouseEvent *e)
{
    // As in the other tappable items, a release outside the row cancels the tap.
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
        return;
    // Sent whether or not canClick is set, so an owner can handle taps itself on rows that do not
    // open the preview.
    emit tapped();
    if (m_o.canClick && m_bill)
        BillPreviewSheet::show(this, *m_bill);
}
