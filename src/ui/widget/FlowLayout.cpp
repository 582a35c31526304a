/*
 * Computes the flow in one routine, arrange, that either only measures or also places, so the
 * height reported for a width agrees with the lines later laid out. Empty items, such as hidden
 * widgets, take neither room nor spacing in any of the size calculations. The layout owns its
 * items until takeAt hands one to the caller.
 */
#include "ui/widget/FlowLayout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent)
    : QLayout(parent)
{
}

FlowLayout::~FlowLayout()
{
    // takeAt answers null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::setWrapping(bool on)
{
    if (on == m_wrap)
        return;
    m_wrap = on;
    invalidate();
}

void FlowLayout::setLineSpacing(int px)
{
    m_lineSpacing = px;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int FlowLayout::heightForWidth(int width) const
{
    // Height 0 will do, since arrange uses only the left, top and right edges.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const
{
    // The one-line size: what the items would take with all the room they want.
    const QMargins m = contentsMargins();
    int w = 0;
    int h = 0;
    int shown = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        w += s.width() + (shown++ ? spacing() : 0);
        h = qMax(h, s.height());
    }
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

QSize FlowLayout::minimumSize() const
{
    if (!m_wrap)
        return sizeHint();
    // Wrapping, the widest item is the least: every line holds at least one item whole.
    const QMargins m = contentsMargins();
    // Width and height grow separately, so they may come from different items.
    QSize least;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            least = least.expandedTo(item->sizeHint());
    return least + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    bool lineEmpty = true;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        if (!lineEmpty)
            x += spacing();
        // right() is the last pixel inside, hence the + 1. In an area 100 wide with spacing 10 and
        // items of 40, the second item ends at 90 and stays, while the third would end at 140 and
        // wraps. The first item of a line is placed even when it is too wide.
        if (m_wrap && !lineEmpty && x + s.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + m_lineSpacing;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), s));
        x += s.width();
        lineHeight = qMax(lineHeight, s.height());
        lineEmpty = false;
    }
    // y already includes the top margin, so only the bottom one is added.
    return y + lineHeight - rect.y() + m.bottom();
}
