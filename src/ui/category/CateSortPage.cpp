/*
 * Lets the user drag categories into a new order and save it. After a short delay the list is
 * loaded into m_list and rebuild makes one row for each entry, with this page as event filter on
 * every row. During a drag only the layout changes; the release passes the start and drop
 * positions to onSortChanged, which reorders m_list and draws the rows afresh. Row numbers and
 * list indexes therefore have to agree whenever a drag begins. The save button appears after the
 * first change, and the page closes once saving succeeds.
 */
#include "ui/category/CateSortPage.h"

#include "core/async/Detach.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/category/CategoryItem.h"
#include "ui/category/ManagePresenter.h"
#include "ui/common/Decorations.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/SmallViews.h"
#include "utils/DeviceUtils.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

CateSortPage::CateSortPage(std::optional<qint64> bookId, qint64 type, const std::optional<Category> &parentCategory,
                           QWidget *parent)
    : BasePage(parent), m_bookId(bookId), m_type(type), m_parent(parentCategory)
{
    m_stack = new QStackedLayout(this);
    m_stack->addWidget(new LazyLoadEmptyPage(title()));
    m_body = new QWidget;
    auto *col = new QVBoxLayout(m_body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new KLAppBar(title()));
    m_scroll = category_item::plainScrollArea();
    col->addWidget(m_scroll, 1);
    m_bottom = new QWidget;
    auto *bl = new QVBoxLayout(m_bottom);
    bl->setContentsMargins(16, 8, 16, 16);
    ProcessButton::Options o;
    o.text = S::common_save_orders();
    o.onPressed = [this] { saveOrders(); };
    o.roundCorner = 8;
    m_saveButton = new ProcessButton(o);
    bl->addWidget(m_saveButton);
    m_bottom->hide();
    col->addWidget(m_bottom);
    m_stack->addWidget(m_body);
    // The long press that begins a drag away from desktops. Letting go within 500 ms stops the
    // timer, and the press has no effect on the order.
    m_hold = new QTimer(this);
    m_hold->setSingleShot(true);
    m_hold->setInterval(500);
    connect(m_hold, &QTimer::timeout, this, [this] {
        if (m_dragFrom >= 0) {
            m_dragging = true;
            m_dragAt = m_dragFrom;
            // value() gives null for an index that is out of range, so a row that no longer exists
            // is skipped.
            if (CategorySortRow *r = rows().value(m_dragFrom))
                r->setDragging(true);
        }
    });
}

CateSortPage *CateSortPage::open(QWidget *context, std::optional<qint64> bookId, qint64 type,
                                 const std::optional<Category> &parentCategory)
{
    auto *page = new CateSortPage(bookId, type, parentCategory);
    base::gotoPage(context, page);
    return page;
}

QString CateSortPage::title() const
{
    if (isSortParent())
        return S::category_sort_level_1();
    // Reading m_parent is allowed here because isSortParent() returned false, which means it is
    // set. A parent named Food gives "[Food] " followed by the level-2 text.
    return QStringLiteral("[") + m_parent->name.value_or(QString()) + QStringLiteral("] ") + S::category_sort_level_2();
}

void CateSortPage::onStart()
{
    QTimer::singleShot(250, this, [this] { loadCategoryList(); });
}

void CateSortPage::loadCategoryList()
{
    // Children are looked up in their parent's own book; the book given to the page is used only
    // if the parent names none.
    m_list = isSortParent() ? ManagePresenter::loadList(m_bookId, m_type)
                            : ManagePresenter::loadSubList(m_parent->bookId ? m_parent->bookId : m_bookId,
                                                           m_parent->id.value_or(0));
    m_loaded = true;
    rebuild();
    m_stack->setCurrentWidget(m_body);
}

QList<CategorySortRow *> CateSortPage::rows() const
{
    // On-screen order, which is the layout's: a drag moves rows in the layout while it runs, so the
    // order of creation no longer says where a row is.
    QList<CategorySortRow *> out;
    // There is no layout before the first rebuild, and the answer is then an empty list.
    if (!m_rowsLayout)
        return out;
    // The hint label fails the cast and the stretch at the end has no widget, so both drop out.
    // Index 0 is therefore the first category, although it is item 1 of the layout.
    for (int i = 0; i < m_rowsLayout->count(); ++i)
        if (auto *row = qobject_cast<CategorySortRow *>(m_rowsLayout->itemAt(i)->widget()))
            out.append(row);
    return out;
}

void CateSortPage::rebuild()
{
    const bool desktop = DeviceUtils::isPCDevice();
    m_rowsHolder = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rowsHolder);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    auto *hint = new StyledLabel(desktop ? S::category_sort_by_desktop() : S::category_sort_by_drag(),
                                 [](const Theme &t) { return base::buildHintTextStyle(t); });
    hint->setAlignment(Qt::AlignCenter);
    hint->setContentsMargins(16, 12, 16, 12);
    // The hint has to stay the first item and the stretch the last: eventFilter adds 1 to a row
    // number to get its place in the layout.
    m_rowsLayout->addWidget(hint);
    for (const Category &c : m_list) {
        auto *row = new CategorySortRow(c, desktop, m_rowsHolder);
        row->installEventFilter(this);
        m_rowsLayout->addWidget(row);
    }
    m_rowsLayout->addStretch(1);
    delete m_scroll->takeWidget();
    m_scroll->setWidget(m_rowsHolder);
    // The button bar depends on m_changed alone, so it stays hidden until a drop has altered the
    // order.
    m_bottom->setVisible(m_changed);
    m_saveButton->setLoading(m_saving);
}

// Takes y in the coordinates of m_rowsHolder, the same as the rows' geometry, and returns the row
// number the dragged row should have. If m_dragAt is out of range it comes back unchanged, which
// the caller treats as no move.
int CateSortPage::dragTargetAt(int y) const
{
    const QList<CategorySortRow *> all = rows();
    if (m_dragAt < 0 || m_dragAt >= all.size())
        return m_dragAt;
    // The dragged row changes place only once the pointer is a quarter of a row inside another
    // row; coming back needs the same, so a pointer resting on a border does not make it jump.
    const QRect own = all.at(m_dragAt)->geometry();
    // With rows 40 high and the dragged one covering 100 to 139, the margin is 10. The next row
    // starts at 140, so y = 149 changes nothing and y = 150 takes its place; y = 190 reaches the
    // row after that. Upwards, the row ending at 99 is reached at y = 89.
    const int margin = own.height() / 4;
    int target = m_dragAt;
    if (y > own.bottom()) {
        for (int i = m_dragAt + 1; i < all.size() && y >= all.at(i)->geometry().top() + margin; ++i)
            target = i;
    } else if (y < own.top()) {
        for (int i = m_dragAt - 1; i >= 0 && y <= all.at(i)->geometry().bottom() - margin; --i)
            target = i;
    }
    return target;
}

bool CateSortPage::eventFilter(QObject *watched, QEvent *event)
{
    auto *row = qobject_cast<CategorySortRow *>(watched);
    // While a save is running the rows' events are passed on untouched, so no drag can begin on a
    // list that is being sent.
    if (!row || m_saving)
        return BasePage::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            break;
        m_dragFrom = int(rows().indexOf(row));
        m_dragAt = m_dragFrom;
        // On a desktop the drag starts at once, but only from the handle; a press elsewhere leaves
        // m_dragging false and its release changes nothing. Other devices wait for the hold timer.
        if (row->isOnHandle(e->position().toPoint()) && DeviceUtils::isPCDevice()) {
            m_dragging = true;
            row->setDragging(true);
        } else if (!DeviceUtils::isPCDevice()) {
            m_hold->start();
        }
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            break;
        auto *e = static_cast<QMouseEvent *>(event);
        // The global position is used because the row itself moves during the drag, which would
        // shift coordinates measured from the row.
        const int y = m_rowsHolder->mapFromGlobal(e->globalPosition().toPoint()).y();
        const int target = dragTargetAt(y);
        if (target >= 0 && target != m_dragAt) {
            // The row follows the pointer: it moves in the layout at once (the hint is item 0), and
            // the rows take their new places before the next move is measured against them.
            m_rowsLayout->removeWidget(row);
            // Take rows A, B, C and move A to row 2: with A removed the layout is hint, B, C,
            // stretch, and inserting at 3 gives hint, B, C, A, stretch.
            m_rowsLayout->insertWidget(target + 1, row);
            m_rowsLayout->activate();
            m_dragAt = target;
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // Without this a short press would still turn into a drag after the finger was lifted.
        m_hold->stop();
        // Copied first, since the fields are reset for the next press before the result is worked
        // out.
        const int from = m_dragFrom, to = m_dragAt;
        const bool dragged = m_dragging;
        m_dragging = false;
        m_dragFrom = m_dragAt = -1;
        row->setDragging(false);
        if (dragged && from >= 0 && to >= 0 && from != to) {
            // The list reports the drop place before the moved row is taken out.
            const int from_ = from, to_ = to > from ? to + 1 : to;
            // Put off to the next turn of the event loop because onSortChanged rebuilds the page
            // and deletes the very row whose event is being handled. From 0 to 2 it passes 0 and
            // 3; from 2 to 0 it passes 2 and 0.
            QTimer::singleShot(0, this, [this, from_, to_] { onSortChanged(from_, to_); });
        }
        return true;
    }
    default:
        break;
    }
    return BasePage::eventFilter(watched, event);
}

void CateSortPage::onSortChanged(int oldIndex, int newIndex)
{
    if (oldIndex < 0 || oldIndex >= m_list.size())
        return;
    // A move down counts the old row among those before the drop place. Taking it out shifts that
    // place by one, so 0 to 3 ends at index 2, while a move up needs no correction.
    if (oldIndex < newIndex)
        newIndex -= 1;
    // The earlier test means the list has at least one entry, so the upper bound is never below 0.
    // The last index is still valid for insert after takeAt, where it appends.
    newIndex = qBound(0, newIndex, int(m_list.size()) - 1);
    const Category moved = m_list.takeAt(oldIndex);
    m_list.insert(newIndex, moved);
    m_changed = true;
    rebuild();
}

void CateSortPage::saveOrders()
{
    if (m_saving || !m_changed)
        return;
    async::startDetached(runSave(), "category order");
}

QCoro::Task<> CateSortPage::runSave()
{
    QPointer<CateSortPage> self(this);
    m_saving = true;
    m_saveButton->setLoading(true);
    // This copy belongs to the coroutine and not to the page, so it stays valid if the page closes
    // during the request.
    QList<Category> working = m_list;
    const bool ok = co_await ManagePresenter::reOrder(working, m_type, isSortParent());
    if (!self)
        co_return;
    m_list = working;
    m_saving = false;
    m_saveButton->setLoading(false);
    // If saving fails, m_changed and the button bar stay as they are, so the new order remains on
    // screen and can be sent again.
    if (ok) {
        m_changed = false;
        m_bottom->setVisible(false);
        base::popPage(this);
    }
}
