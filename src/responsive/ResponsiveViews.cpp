/*
 * Widgets that pick a child view or a height from the width class of their window. Each
 * constructor connects a watcher to its choose() and then calls choose() once, since the watcher
 * signals only later changes. The watcher is a child of the widget and is deleted with it.
 */
#include "responsive/ResponsiveViews.h"

ResponsiveView::ResponsiveView(QWidget *mobile, QWidget *tablet, QWidget *desktop, QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_mobile(mobile)
    , m_tablet(tablet)
    , m_desktop(desktop)
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    // Adding a view makes it a child of this widget, which then owns it.
    m_stack->addWidget(mobile);
    m_stack->addWidget(tablet);
    m_stack->addWidget(desktop);
    auto *watcher = new WindowSizeWatcher(this);
    connect(watcher, &WindowSizeWatcher::windowResized, this, &ResponsiveView::choose);
    choose();
}

QWidget *ResponsiveView::currentView() const { return m_stack->currentWidget(); }

void ResponsiveView::choose()
{
    // The views not shown stay in the stack, so they keep their state across a resize.
    switch (Responsive::layoutOf(this)) {
    case Responsive::Layout::Desktop: m_stack->setCurrentWidget(m_desktop); break;
    case Responsive::Layout::Tablet: m_stack->setCurrentWidget(m_tablet); break;
    case Responsive::Layout::Mobile: m_stack->setCurrentWidget(m_mobile); break;
    }
}

ResponsiveSimple::ResponsiveSimple(QWidget *mobile, QWidget *wide, QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_mobile(mobile)
    , m_wide(wide)
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(mobile);
    m_stack->addWidget(wide);
    auto *watcher = new WindowSizeWatcher(this);
    connect(watcher, &WindowSizeWatcher::windowResized, this, &ResponsiveSimple::choose);
    choose();
}

QWidget *ResponsiveSimple::currentView() const { return m_stack->currentWidget(); }

void ResponsiveSimple::choose()
{
    // Tablet and desktop share the wide view: a window 800 wide shows m_wide, one 499 wide
    // m_mobile.
    const bool wide = Responsive::layoutOf(this) != Responsive::Layout::Mobile;
    m_stack->setCurrentWidget(wide ? m_wide : m_mobile);
}

ResponsiveListFooter::ResponsiveListFooter(bool tall, QWidget *parent)
    : QWidget(parent)
    , m_tall(tall)
{
    auto *watcher = new WindowSizeWatcher(this);
    connect(watcher, &WindowSizeWatcher::windowResized, this, &ResponsiveListFooter::choose);
    choose();
}

void ResponsiveListFooter::choose()
{
    const bool wide = Responsive::layoutOf(this) != Responsive::Layout::Mobile;
    // With m_tall set, a window 600 wide gives 150 and one 400 wide gives 64.
    setFixedHeight(wide && m_tall ? 150 : 64);
}
