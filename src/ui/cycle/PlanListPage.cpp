/*
 * Provides the frame of a plan list: scrolling rows, a tips row at the end, and a floating bar
 * with sort and add buttons. The first show starts a 250 ms delay, after which the page becomes
 * ready, creates its presenter and shows the refresh indicator. Until then the item count is taken
 * as zero and reload requests start no load. Rows, tips and sort state come from hooks such as
 * buildItem() and sortRows(), which rebuild() and the sort menu call.
 */
#include "ui/cycle/PlanListPage.h"

#include "core/async/Detach.h"
#include "texts/S.h"
#include "ui/common/LayoutClear.h"
#include "ui/common/ThemedMenu.h"
#include "ui/cycle/CycleViews.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/icons/KitIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

PlanListPage::PlanListPage(std::function<void()> onLoadFinished, QWidget *parent)
    : QWidget(parent)
    , m_onLoadFinished(std::move(onLoadFinished))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_scroll->setWidget(content);
    // Shown only once the page is ready (its first load and reloadLocal wait for that).
    m_indicator = KLRefreshIndicator::around(
        m_scroll, this, [this] { return runLoad(); }, "plan list load", false);
    col->addWidget(m_indicator, 1);

    // Child of the page but in no layout, so it lies over the list; resizeEvent() places it.
    m_floating = new QWidget(this);
    auto *row = new QHBoxLayout(m_floating);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(12);
    auto *sort = new cycle_views::KitIconButton(QStringLiteral("assets/icons/ic_sort.svg"), 22, QSize(44, 44), m_floating);
    AppTheme::follow(sort, [sort](const Theme &t) {
        sort->setCircle(t.cardColor);
        sort->setIconColor(t.textMain);
    });
    m_sortButton = sort;
    m_sortButton->setObjectName(QStringLiteral("sortButton"));
    m_sortButton->setToolTip(S::installment_sort_title());
    connect(m_sortButton, &QAbstractButton::clicked, this, [this] { showSortMenu(); });
    row->addWidget(m_sortButton);
    m_addButton = new KitButton(S::common_add_with_plus());
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_addButton->setMinHeight(44);
    connect(m_addButton, &KitButton::clicked, this, [this] { startAdd(); });
    row->addWidget(m_addButton, 1);
    m_sortButton->hide();
}

void PlanListPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Show events come again whenever the page reappears, but the set-up must run once.
    if (m_started)
        return;
    m_started = true;
    QTimer::singleShot(250, this, [this] {
        m_ready = true;
        // Created before the indicator is shown, so that a load started from there finds the
        // presenter in place.
        createPresenter();
        m_indicator->show();
    });
}

void PlanListPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const int h = 44;
    // Keeps 16 px free below the bar: at a page height of 600 it starts at 600 - 44 - 16 = 540.
    m_floating->setGeometry(0, height() - h - 16, width(), h);
    m_floating->raise();
}

void PlanListPage::startRefresh()
{
    // Before the first load nothing runs, but the caller's spinner must still stop.
    if (!m_ready) {
        delivered();
        return;
    }
    async::startDetached(runLoad(), "plan list refresh");
}

void PlanListPage::reloadLocal()
{
    // A request made too early can be dropped, since the first load is still to come.
    if (m_ready)
        m_indicator->show();
}

void PlanListPage::delivered()
{
    if (m_onLoadFinished)
        m_onLoadFinished();
}

void PlanListPage::rebuild()
{
    base::clearLayout(m_rows);
    // Stored once, so the loop and the sort button's visibility rest on the same number.
    m_count = itemCountSafe();
    for (int i = 0; i < m_count; ++i)
        m_rows->addWidget(buildItem(i));
    m_rows->addWidget(cycle_views::buildTips(tips()));
    m_rows->addStretch(1);
    // Three items leave the button hidden, four show it.
    m_sortButton->setVisible(m_count >= 4);
}

// Keeps itemCount() from being called before the page is ready.
int PlanListPage::itemCountSafe() const { return m_ready ? itemCount() : 0; }

void PlanListPage::showSortMenu()
{
    QMenu *menu = themedMenu(this);
    menu->setObjectName(QStringLiteral("sortMenu"));
    auto *head = new QWidgetAction(menu);
    auto *box = new QWidget;
    auto *hl = new QVBoxLayout(box);
    hl->setContentsMargins(16, 8, 16, 8);
    hl->addWidget(cycle_views::label(S::installment_sort_title(), [](const Theme &t) { return cycle_views::bold(t, 14); }));
    hl->addWidget(cycle_views::label(S::installment_sort_subtitle(), cycle_views::hint));
    head->setDefaultWidget(box);
    // Disabled so that the caption cannot be triggered like a sort row.
    head->setEnabled(false);
    menu->addAction(head);
    for (const SortRow &r : sortRows()) {
        QAction *a = menu->addAction(r.text);
        if (r.column == currentSortColumn()) {
            QPixmap arrow = kit_icons::tinted(QStringLiteral("assets/icons/ic_arrow_up.svg"), QSize(16, 16),
                                              AppTheme::current().secondary, devicePixelRatioF());
            if (!currentSortAsc())
            {
                const qreal dpr = arrow.devicePixelRatio();
                arrow = arrow.transformed(QTransform().rotate(180));
                // Sets the ratio saved before the rotation, so the logical size stays the same: 32
                // pixels at ratio 2 still count as 16.
                arrow.setDevicePixelRatio(dpr);
            }
            a->setIcon(QIcon(arrow));
            a->setProperty("ascending", currentSortAsc());
        }
        a->setData(r.column);
        // Copied because r ends with the loop, while the action fires later.
        const qint64 column = r.column;
        connect(a, &QAction::triggered, this, [this, column] { sortBy(column); });
    }
    // Opens upwards from the bottom bar: with a height hint of 180 the menu starts 180 px above
    // the button and ends at its top edge.
    menu->popup(m_sortButton->mapToGlobal(QPoint(0, -menu->sizeHint().height())));
}
