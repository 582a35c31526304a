/*
 * Paints one card row straight onto a painter, with no widget of its own, so a list can draw many
 * rows and also draw one while it is being dragged. The same handle rectangle serves painting here
 * and hit testing by the caller, so what is drawn and what can be grabbed stay in step.
 */
#include "ui/card/CardItemWidget.h"

#include "ui/card/list/CardManagePresenterImpl.h"
#include "ui/theme/AppTheme.h"

#include <QPainter>

namespace card_item {

// A missing part leaves its separating space: a card with a remark but no owner shows two spaces
// between type and remark. A card without a type is looked up as -1.
QString detailLine(const Card &card)
{
    return card_text::typeText(card.type.value_or(-1)) + QStringLiteral(" ") + card.owner.value_or(QString())
           + QStringLiteral(" ") + card.remark.value_or(QString());
}

QRect handleRect(const QRect &row)
{
    const QRect card = row.adjusted(12, 12, -12, 0);
    return QRect(card.right() - 44, card.top(), 44, card.height());
}

void paint(QPainter &p, const QRect &row, const Card &card, const Theme &t, bool withHandle, bool lifted)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = row.adjusted(12, 12, -12, 0);
    if (lifted) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawRoundedRect(box.translated(0, 3), 8, 8);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(t.cardColor);
    p.drawRoundedRect(box, 8, 8);
    // Text stops at the handle or 12 short of the card's edge: in a row 360 wide at x 0, that
    // leaves 277 or 309 pixels.
    const int right = withHandle ? handleRect(row).left() : box.right() - 12;
    const int x = box.left() + 14;
    const int w = right - x;
    p.setPen(t.textMain);
    p.setFont(pixelFont(15, QFont::DemiBold));
    p.drawText(QRect(x, box.top() + 10, w, 22), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(card.bank.value_or(QString()), Qt::ElideRight, w));
    p.setFont(pixelFont(12));
    p.setPen(t.textSubtitle);
    p.drawText(QRect(x, box.top() + 32, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(detailLine(card), Qt::ElideRight, w));
    p.setFont(pixelFont(20));
    p.setPen(t.textMain);
    p.drawText(QRect(x, box.top() + 58, w, 26), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(card.cardno.value_or(QString()), Qt::ElideRight, w));
    if (withHandle) {
        const QRect h = handleRect(row);
        p.setPen(QPen(t.hintColor, 2, Qt::SolidLine, Qt::RoundCap));
        const int cx = h.center().x();
        for (int i = -1; i <= 1; ++i)
            p.drawLine(cx - 8, h.center().y() + i * 6, cx + 8, h.center().y() + i * 6);
    }
    p.restore();
}

} // namespace card_item
