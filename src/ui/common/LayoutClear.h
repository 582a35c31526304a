#pragma once
#include <QLayout>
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

// Takes every item out of the layout; its widgets go as `how` says.
inline void clearLayout(QLayout *layout, LayoutClear how = LayoutClear::Later)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            if (how != LayoutClear::Later)
                w->hide();
            if (how == LayoutClear::Detached)
                w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace base
