/*
 * Keeps a column of buttons at the bottom of a host widget and tells lists how much of their lower
 * end it covers. The setters and the event filter all lead to place(), which computes everything
 * anew from the current geometry. Buttons and lists are held by QPointer, so deleted ones are
 * skipped.
 */
#include "ui/common/FloatingButtons.h"

#include "ui/common/billrow/BillListModel.h"

#include <QEvent>
#include <QWidget>

namespace {
constexpr int kSpacing = 16;
}

// The host becomes the QObject parent and must not be null; this object is deleted with it.
FloatingButtons::FloatingButtons(QWidget *host, Anchor anchor, int margin)
    : QObject(host)
    , m_host(host)
    , m_anchor(anchor)
    , m_margin(margin)
{
    host->installEventFilter(this);
}

void FloatingButtons::setButtons(const QList<QWidget *> &buttons)
{
    m_buttons.clear();
    for (QWidget *b : buttons) {
        b->setProperty("floatingButton", true);
        b->installEventFilter(this);
        m_buttons << b;
    }
    place();
}

void FloatingButtons::setAnchor(Anchor anchor, int margin)
{
    m_anchor = anchor;
    m_margin = margin;
    place();
}

void FloatingButtons::addList(BillListView *list)
{
    m_lists.removeAll(QPointer<BillListView>()); // lists of an earlier body
    list->installEventFilter(this);
    m_lists << list;
    place();
}

void FloatingButtons::place()
{
    // Resizing or insetting below can send events that come back through eventFilter; the flag
    // stops that recursion.
    if (m_placing)
        return;
    m_placing = true;
    // The column is as wide as its widest button; each button is centred in it.
    int width = 0;
    int height = 0;
    for (const auto &b : m_buttons) {
        // isVisibleTo also holds before the host itself is shown, so the column can be laid out
        // early. Hidden buttons take no room.
        if (!b || !b->isVisibleTo(m_host))
            continue;
        b->resize(b->sizeHint());
        width = qMax(width, b->width());
        // The gap is added before each button but the first: heights 56 and 40 make 56 + 16 + 40 =
        // 112.
        height += (height > 0 ? kSpacing : 0) + b->height();
    }
    const int left = m_anchor == Anchor::BottomRight ? m_host->width() - width - m_margin : (m_host->width() - width) / 2;
    // In a host 800 high with margin 24, that column starts at y 664.
    int y = m_host->height() - m_margin - height;
    QRect column;
    for (const auto &b : m_buttons) {
        if (!b || !b->isVisibleTo(m_host))
            continue;
        b->move(left + (width - b->width()) / 2, y);
        b->raise();
        column |= b->geometry();
        y += b->height() + kSpacing;
    }
    for (const auto &list : std::as_const(m_lists)) {
        if (!list)
            continue;
        // Zero is passed on too, which takes back room given earlier when the buttons no longer
        // cover the list.
        int inset = 0;
        if (!column.isEmpty() && list->isVisibleTo(m_host)) {
            // A list may sit deeper in the widget tree, so its rectangle is mapped to the host,
            // where the column is measured.
            const QRect r(list->mapTo(m_host, QPoint(0, 0)), list->size());
            // Only where the buttons lie over the list, and only the part of it from the gap
            // above them down.
            if (r.left() <= column.right() && column.left() <= r.right() && column.top() <= r.bottom())
                inset = r.bottom() + 1 - (column.top() - kGap);
        }
        // A list reaching down to 800 under a column starting at 664 gets 800 - (664 - 8) = 144.
        // The inset is capped at the list's height.
        list->setBottomInset(qMin(inset, list->height()));
    }
    m_placing = false;
}

bool FloatingButtons::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type t = event->type();
    bool again = false;
    // Button positions are relative to the host, so moving the host changes nothing here.
    if (watched == m_host)
        again = t == QEvent::Resize;
    else if (m_buttons.contains(static_cast<QWidget *>(watched))) // its moves are this object's doing
        again = t == QEvent::Show || t == QEvent::Hide;
    else // a list
        again = t == QEvent::Resize || t == QEvent::Move || t == QEvent::Show || t == QEvent::Hide;
    // The new geometry is already set when a resize event arrives, so place() can use it before
    // the widget handles the event.
    if (again)
        place();
    return QObject::eventFilter(watched, event);
}
