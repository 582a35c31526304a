/*
 * Shows the parent categories of one type in one book as expandable rows and starts the changes
 * chosen on them. Local data comes first: start() leads to loadData, which fills m_list and has
 * rebuild draw it, and onRefresh may then ask the server and put a non-empty answer in its place.
 * The row actions do not edit m_list themselves; it is replaced when an event bus message starts
 * loadData or when onRefresh gets an answer. Which rows are open is kept apart from the list, in
 * m_expanded, so that it outlives each redraw.
 */
#include "ui/category/CateManageSinglePage.h"

#include "core/async/Detach.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "texts/S.h"
#include "ui/base/Overlay.h"
#include "ui/category/CateSortPage.h"
#include "ui/category/CategoryDeleteCheckPage.h"
#include "ui/category/CategoryItem.h"
#include "ui/category/CategorySubmitPage.h"
#include "ui/category/ChooseCategorySheetWidget.h"
#include "ui/category/ManagePresenter.h"
#include "ui/common/Decorations.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/PullToRefresh.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/SmallViews.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/logger.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The curly quotation marks are given by code point; they enclose the category's name in the
// chooser titles.
const QChar kQuote(0x201C);
const QChar kQuoteEnd(0x201D);
} // namespace

CateManageSinglePage::CateManageSinglePage(qint64 type, const Book &book, RefreshState onRefreshState,
                                           QWidget *parent)
    : QWidget(parent), m_type(type), m_book(book), m_onRefreshState(std::move(onRefreshState))
{
    // The placeholder goes in first and so is what the stack shows until rebuild runs with
    // m_loaded set.
    m_stack = new QStackedLayout(this);
    m_stack->addWidget(new LazyLoadEmptyPage());
    m_scroll = category_item::plainScrollArea();
    // A pull waits for any refresh of the page, also one started without the spinner.
    m_indicator = KLRefreshIndicator::around(
        m_scroll, this, [this] { return onRefresh(true); }, "category pull", false);
    // While m_refreshing is set a pull does nothing, so it does not start a second request beside
    // the running one.
    new PullToRefresh(m_scroll, [this] {
        if (!m_refreshing)
            m_indicator->show();
    });
    m_stack->addWidget(m_indicator);

    EventBus &bus = EventBus::instance();
    // Both messages carry the category type as a plain number, so a message with 1 reloads the tab
    // of type 1 and leaves a tab of type 0 alone. Passing false keeps the reload local: the
    // message does not lead on to a server request.
    for (const QString &name : {QStringLiteral("category.update"), QStringLiteral("category.reorder")})
        bus.addListener(
            name,
            [this](const QVariant &arg) {
                if (arg.toLongLong() == m_type)
                    async::startDetached(loadData(false), "category reload");
            },
            this);
    // Here the message is a list with the deleted id first, and the tab reloads whatever the type.
    // An empty list yields id 0, which can't match below because 0 in m_refreshAfterDeleteOf means
    // that no deletion is awaited.
    bus.addListener(
        QStringLiteral("category.delete"),
        [this](const QVariant &arg) {
            async::startDetached(loadData(false), "category reload");
            const qint64 id = arg.toList().value(0).toLongLong();
            if (m_refreshAfterDeleteOf != 0 && id == m_refreshAfterDeleteOf) {
                // Cleared before the refresh starts, so one awaited deletion leads to one refresh
                // even if the same id is announced again.
                m_refreshAfterDeleteOf = 0;
                async::startDetached(onRefresh(false), "category refresh");
            }
        },
        this);
}

CateManageSinglePage::~CateManageSinglePage()
{
    // The listeners hold a bare pointer to this widget. They were registered with it as their
    // owner, and they must be gone from the bus before it is.
    EventBus::instance().removeOwner(this);
}

void CateManageSinglePage::start()
{
    // The timer is tied to this widget, so nothing runs if the tab is destroyed within the 250 ms.
    // Passing true makes the local load go on to onRefresh.
    QTimer::singleShot(250, this, [this] { async::startDetached(loadData(true), "category load"); });
}

qint64 CateManageSinglePage::bookId() const
{
    // A book without an id is passed on as -1 in the calls to ManagePresenter.
    return m_book.bookid.value_or(-1);
}

QList<CategoryManageItem *> CateManageSinglePage::items() const
{
    // The rows are direct children of the content widget that rebuild creates, so searching one
    // level is enough and widgets nested inside a row are not visited.
    if (QWidget *w = m_scroll->widget())
        return w->findChildren<CategoryManageItem *>(Qt::FindDirectChildrenOnly);
    return {};
}

void CateManageSinglePage::forceRefresh()
{
    // Forcing skips the tests on member count and age of the data that onRefresh would otherwise
    // make.
    async::startDetached(onRefresh(true), "category refresh");
}

// There is no co_await in here, so the list is read and drawn in one go; only the refresh started
// at the end can go on afterwards.
QCoro::Task<> CateManageSinglePage::loadData(bool refreshAfter)
{
    m_list = ManagePresenter::loadList(bookId(), m_type);
    // Must be set before rebuild, which swaps the placeholder for the list only when it finds this
    // flag.
    m_loaded = true;
    rebuild();
    logger::d(QStringLiteral("更新分类 缓存为空？ ") + (m_list.isEmpty() ? QStringLiteral("true") : QStringLiteral("false"))
              + QStringLiteral(" type=") + QString::number(m_type));
    // An empty local list forces the request, as there is nothing to show. With rows on screen
    // onRefresh decides for itself whether to ask.
    if (refreshAfter)
        async::startDetached(onRefresh(m_list.isEmpty()), "category refresh");
    co_return;
}

QCoro::Task<> CateManageSinglePage::onRefresh(bool force)
{
    // Any one reason is enough. With two or more members the server is asked each time; an unset
    // count is taken as 1, so such a book relies on needRefresh alone unless the call is forced.
    const bool ask = force || m_book.membercount.value_or(1) >= 2 || ManagePresenter::needRefresh(bookId(), m_type);
    if (!ask) {
        logger::d(QStringLiteral("不需要自动更新分类"));
        co_return;
    }
    // The tab may be destroyed while the request runs, so no member may be touched after the
    // co_await until this pointer has been tested.
    QPointer<CateManageSinglePage> self(this);
    m_refreshing = true;
    if (m_onRefreshState)
        m_onRefreshState(true);
    logger::d(QStringLiteral("需要自动更新分类 type=") + QString::number(m_type) + QStringLiteral(" force=")
              + (force ? QStringLiteral("true") : QStringLiteral("false")));
    const QPair<QList<Category>, QList<Category>> lists = co_await ManagePresenter::refresh(bookId(), m_type);
    if (!self)
        co_return;
    // The answer holds two lists: type 1 takes the second, and every other type takes the first.
    const QList<Category> &mine = m_type == 1 ? lists.second : lists.first;
    // An empty answer leaves the rows now on screen as they are.
    if (!mine.isEmpty()) {
        m_list = mine;
        rebuild();
    }
    m_refreshing = false;
    if (m_onRefreshState)
        m_onRefreshState(false);
}

void CateManageSinglePage::rebuild()
{
    // Read while the old content is still in place, because the bar's range depends on the widget
    // being scrolled. It is put back once the new content is set, so opening a row does not send
    // the user to the top.
    const int scroll = m_scroll->verticalScrollBar()->value();
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    CategoryManageItem::Actions a;
    a.onTap = [this](const Category &c) { onClickParentItem(c); };
    a.onMore = [this](const Category &c) { onParentOption(c); };
    a.onChild = [this](const Category &p, const Category &c) { onSubOption(p, c); };
    a.onAddChild = [this](const Category &p) {
        CategorySubmitArgs args;
        // Only the parent is filled in and edit is left unset, which is what separates adding a
        // child from the edit calls further down.
        args.parent = p;
        CategorySubmitPage::open(this, args);
    };
    const int columns = categorySubListColumns(this);
    for (const Category &c : m_list)
        col->addWidget(new CategoryManageItem(c, m_expanded.contains(c.id.value_or(0)), a, columns, content));
    if (m_list.isEmpty())
        col->addWidget(buildDefaultEmpty(QString(), content));
    col->addStretch(1);
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(scroll);
    // A redraw before the first load leaves the placeholder in front.
    if (m_loaded)
        m_stack->setCurrentWidget(m_indicator);
}

void CateManageSinglePage::onClickParentItem(const Category &parent)
{
    // The open state is stored by id and not in the row, since rebuild replaces all the row
    // widgets.
    const qint64 id = parent.id.value_or(0);
    if (m_expanded.contains(id))
        m_expanded.remove(id);
    else
        m_expanded.insert(id);
    rebuild();
}

void CateManageSinglePage::openSheetOptions(const QString &title, const QStringList &options,
                                            std::function<void(int)> onChoose)
{
    // The callback has to know the sheet, but it is created before the sheet exists. Both
    // therefore share this holder, which is filled right after construction and turns null by
    // itself if the sheet is destroyed.
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    QPointer<CateManageSinglePage> self(this);
    auto *sheet = new SimpleOptionListSheet(options, title, [sheetRef, self, onChoose](int index, const QString &) {
        // The sheet is closed before the choice is carried out, as the choice may open a page, a
        // dialog or another sheet.
        if (*sheetRef)
            closeOverlayOf(*sheetRef);
        // The callers' handlers capture the page as a bare pointer, so they may run only while it
        // still exists.
        if (self && onChoose)
            onChoose(index);
    });
    *sheetRef = sheet;
    base::showSheet(this, sheet);
}

void CateManageSinglePage::onParentOption(const Category &parent)
{
    openSheetOptions(parent.name.value_or(QString()),
                     {S::common_edit(), S::common_sort(), S::common_delete(), S::category_move_to_level2()},
                     [this, parent](int index) {
                         // The numbers are positions in the option list above, so the two must be
                         // changed together. The category is captured by value because a reload
                         // may replace m_list while the sheet is open.
                         switch (index) {
                         case 0: {
                             CategorySubmitArgs args;
                             args.edit = parent;
                             CategorySubmitPage::open(this, args);
                             break;
                         }
                         case 1:
                             CateSortPage::open(this, bookId(), m_type);
                             break;
                         case 2:
                             beforeDeleteCheck(parent);
                             break;
                         case 3:
                             changeLevel(parent);
                             break;
                         default:
                             break;
                         }
                     });
}

void CateManageSinglePage::onSubOption(const Category &parent, const Category &child)
{
    // Sorting is offered only when the parent has at least two children to put in order.
    const bool withSort = parent.getSubListCount() > 1;
    QStringList options;
    if (withSort)
        options << S::common_sort();
    options << S::common_edit() << S::common_delete() << S::category_move_to_level1()
            << S::category_move_to_other_parent();
    openSheetOptions(child.name.value_or(QString()), options, [this, parent, child, withSort](int chosen) {
        // The sort entry, when present, pushes the others down by one. Edit is then row 1 and
        // gives 1 - 1 = 0; without sort it is row 0 and stays 0. Sort itself becomes -1, a value
        // that can't come up when the entry is left out.
        const int index = withSort ? chosen - 1 : chosen;
        switch (index) {
        case -1:
            // Handing over the parent makes the sort page order that parent's children instead of
            // the level-1 categories.
            CateSortPage::open(this, bookId(), child.type.value_or(m_type), parent);
            break;
        case 0: {
            CategorySubmitArgs args;
            args.edit = child;
            CategorySubmitPage::open(this, args);
            break;
        }
        case 1:
            beforeDeleteCheck(child);
            break;
        case 2:
            changeLevel(child);
            break;
        case 3:
            moveSubCategory(child);
            break;
        default:
            break;
        }
    });
}

void CateManageSinglePage::chooseParent(const Category &category, const QString &title,
                                        const QList<qint64> &excluded, std::function<void(const Category &)> onChosen)
{
    ChooseCategorySheetWidget::Args a;
    a.title = title;
    // The category's own book goes before the book of this tab, which serves only when the
    // category names none.
    a.bookId = category.bookId ? category.bookId : std::optional<qint64>(bookId());
    a.type = category.type.value_or(m_type);
    a.levels = 1;
    a.excludedIds = excluded;
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    QPointer<CateManageSinglePage> self(this);
    a.onSelect = [sheetRef, self, onChosen](const Category &chosen) {
        // As in openSheetOptions, the sheet closes first and the handler runs only if the page is
        // still there.
        if (*sheetRef)
            closeOverlayOf(*sheetRef);
        if (self && onChosen)
            onChosen(chosen);
    };
    *sheetRef = ChooseCategorySheetWidget::show(this, a);
}

void CateManageSinglePage::changeLevel(const Category &category)
{
    // A parent moves down only if it has no children. The chooser leaves out the category itself,
    // since it can't become its own parent, and the chosen id is passed on as the new parent.
    if (category.isParent()) {
        if (category.getSubListCount() > 0) {
            functions::toast(QStringLiteral("此分类下有二级分类，所以不能直接变更为二级分类"));
            return;
        }
        chooseParent(category,
                     QStringLiteral("给") + kQuote + category.name.value_or(QString()) + kQuoteEnd
                         + QStringLiteral("选择一个一级分类"),
                     {category.id.value_or(0)}, [this, category](const Category &chosen) {
                         async::startDetached(doChangeLevel(category, chosen.id.value_or(0)), "category level");
                     });
        return;
    }
    // Moving up needs both level 2 and a positive parent id. A missing level counts as 1 and a
    // missing parent as -1, so an incomplete category gets no dialog.
    if (category.level.value_or(1) == 2 && category.parentid.value_or(-1) > 0) {
        platform_utils::DialogReactArgs a;
        QPointer<CateManageSinglePage> self(this);
        a.confirmCallback = [self, category] {
            // Where a new parent's id would go, -1 is passed to say that the category is to have
            // none.
            if (self)
                async::startDetached(self->doChangeLevel(category, -1), "category level");
        };
        platform_utils::showDialogReact(this, S::common_tips(), S::category_move_to_level1_msg(), a);
    }
}

// The category is taken by value because the coroutine lives on after its caller returns; a
// reference could then point at something already destroyed.
QCoro::Task<> CateManageSinglePage::doChangeLevel(Category category, qint64 newParentId)
{
    QPointer<Overlay> loading = kelora_dialog::showLoadingDialog(this, true);
    co_await ManagePresenter::changeLevel(category, newParentId);
    // The overlay may have been closed during the request, hence the guarded pointer. Nothing of
    // the page is used after the wait, so the page itself needs no such test.
    if (loading)
        loading->dismiss();
}

void CateManageSinglePage::moveSubCategory(const Category &child)
{
    // The present parent is left out of the choices, as picking it would move nothing.
    chooseParent(child,
                 QStringLiteral("给") + kQuote + child.name.value_or(QString()) + kQuoteEnd
                     + QStringLiteral("选择新的一级分类"),
                 {child.parentid.value_or(0)}, [this, child](const Category &chosen) {
                     async::startDetached(doMoveSubCategory(child, chosen.id.value_or(0)), "category move");
                 });
}

QCoro::Task<> CateManageSinglePage::doMoveSubCategory(Category child, qint64 newParentId)
{
    QPointer<Overlay> loading = kelora_dialog::showLoadingDialog(this, true);
    co_await ManagePresenter::moveSubCategory(child, newParentId);
    if (loading)
        loading->dismiss();
}

void CateManageSinglePage::beforeDeleteCheck(const Category &category)
{
    // Children are checked before the editable flag, so a default category that has children gets
    // the message about the children.
    if (category.getSubListCount() > 0) {
        functions::toast(QStringLiteral("此分类下有二级分类，所以不能直接删除"));
        return;
    }
    // Only an explicit 1 allows deletion; an unset flag counts as 0 and is refused.
    if (category.editable.value_or(0) != 1) {
        functions::toast(QStringLiteral("抱歉，这是默认分类，不能删除"));
        return;
    }
    platform_utils::DialogReactArgs a;
    a.themeColor = AppTheme::current().errorColor;
    QPointer<CateManageSinglePage> self(this);
    a.confirmCallback = [self, category] {
        if (self)
            async::startDetached(self->doDeleteCheck(category), "category delete check");
    };
    platform_utils::showDialogReact(this, S::common_delete(), S::category_delete_msg(), a);
}

// Counts the category's bills before anything is removed. An unknown count stops here, no bills
// means deletion at once, and one or more hands the category to CategoryDeleteCheckPage.
QCoro::Task<> CateManageSinglePage::doDeleteCheck(Category category)
{
    QPointer<CateManageSinglePage> self(this);
    QPointer<Overlay> loading = kelora_dialog::showLoadingDialog(this, true);
    // The fallback is an empty optional and not 0, so that a failed check can't be mistaken for a
    // category without bills.
    const std::optional<qint64> count =
        co_await async::awaitLogged(ManagePresenter::deleteCheck(category.id.value_or(0)), {},
                                    QStringLiteral("category delete check failed: "));
    if (loading)
        loading->dismiss();
    if (!self)
        co_return;
    if (!count) {
        // Without a sure count the bills could be left without a category: nothing is deleted.
        functions::toast(QStringLiteral("无法确认此分类下的账单数量，请稍后重试"));
        co_return;
    }
    if (*count < 1) {
        co_await doDelete(category.id.value_or(0), category.type.value_or(m_type));
        // doDelete waits as well, so the page has to be tested again before its members are used.
        if (self)
            co_await self->onRefresh(false);
        co_return;
    }
    // Noted before the page opens, for the delete listener in the constructor. With id 57 and 3
    // bills, 57 is stored and the page opens with 3; a later delete message starting with 57 sets
    // the field back to 0 and calls onRefresh(false).
    m_refreshAfterDeleteOf = category.id.value_or(0);
    CategoryDeleteCheckPage::open(this, category, *count);
}

QCoro::Task<> CateManageSinglePage::doDelete(qint64 id, qint64 type)
{
    QPointer<Overlay> loading = kelora_dialog::showLoadingDialog(this, true);
    // The -1 stands where CategoryDeleteCheckPage passes the category that takes over the bills.
    // None is needed here, because the count was below 1.
    co_await async::awaitLogged(ManagePresenter::deleteCategory(id, -1, type),
                                QStringLiteral("category delete failed: "));
    if (loading)
        loading->dismiss();
}
