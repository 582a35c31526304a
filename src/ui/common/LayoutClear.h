#pragma once
#include <QLayout>
#include <QList>
#include <QWidget>

namespace base {

// How the widgets of a layout that is being refilled go away.
enum class LayoutClear {
    // Deleted by the event loop; they stay visible children until then.
    Later,
    // Hidden at once, deleted by the event loop.
    Hidden,
    // Out of the tree at once (a tap handler of the row may still be running), deleted later.
    Detached,
};

// Takes every item out of the layout and hands back its widgets, hidden when `hide`, for the
// caller to delete.
inline QList<QWidget *> takeWidgets(QLayout *layout, bool hide = true)
{
    QList<QWidget *> widgets;
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            if (hide)
                w->hide();
            widgets << w;
        }
        delete item;
    }
    return widgets;
}

// Takes every item out of the layout; its widgets go as `how` says.
inline void clearLayout(QLayout *layout, LayoutClear how = LayoutClear::Later)
{
    for (QWidget *w : takeWidgets(layout, how != LayoutClear::Later)) {
        if (how == LayoutClear::Detached)
            w->setParent(nullptr);
        w->deleteLater();
    }
}

} // namespace base
