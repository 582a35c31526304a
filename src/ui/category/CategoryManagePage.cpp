/*
 * Shows the management lists for spending and income as two tabs under one app bar. m_index is the
 * shared state: the segmented control changes it through onPageChange, and the refresh, sort and
 * add buttons read it when clicked, so they act on the visible tab. The tabs are built in the
 * constructor but begin their work in onStart. The help sheet is independent of the tabs and lists
 * fixed texts.
 */
#include "ui/category/CategoryManagePage.h"

#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/category/CateManageSinglePage.h"
#include "ui/category/CateSortPage.h"
#include "ui/category/CategorySubmitPage.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/SegmentedControl.h"
#include "ui/widget/SmallViews.h"
#include "utils/DeviceUtils.h"

#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

// The category screens' pictures live in this static library: naming the initialiser keeps them.
static void initCategoryIcons()
{
    // The initialiser of a static local runs once, however many pages are opened. Q_INIT_RESOURCE
    // must not be used inside a namespace, so this function has to stay at global scope.
    static const bool done = [] {
        Q_INIT_RESOURCE(category_icons);
        return true;
    }();
    Q_UNUSED(done)
}

CategoryManagePage::CategoryManagePage(qint64 initType, const Book &book, QWidget *parent)
    : BasePage(parent), m_book(book), m_initType(initType)
{
    initCategoryIcons();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // The order of the segments fixes the meaning of the index everywhere on this page: 0 is
    // spending, 1 is income. The tabs and the submit page receive the same number as their type.
    m_segments = new CupertinoSlidingSegmentedControl(
        {new CupertinoSegmentedControlItemWidget(S::spend()), new CupertinoSegmentedControlItemWidget(S::income())}, 0,
        [this](int v) { onPageChange(v); });
    KLAppBar::Options o;
    o.title = S::category_manage();
    o.titleWidget = m_segments;
    o.centerTitle = true;
    // The button exists on PC devices only; the tabs' callbacks below therefore test the pointer
    // before using it.
    if (DeviceUtils::isPCDevice()) {
        m_refresh = new KLRefreshButton(KLRefreshButton::Style::AppBar, [this] {
            if (CateManageSinglePage *t = tab(m_index))
                t->forceRefresh();
        });
        o.actions << m_refresh;
    }
    KLAppBar::BarAction help;
    help.iconAsset = QStringLiteral("assets/icons/ic_appbar_help.png");
    help.tooltips = S::common_help();
    m_help = KLAppBar::buildSimpleBarAction(
        [this] {
            auto *sheet = new CategoryGuideSheet;
            base::showSheet(this, sheet);
        },
        help);
    m_help->setToolTip(S::common_help());
    o.actions << m_help;
    KLAppBar::BarAction sort;
    sort.iconAsset = QStringLiteral("assets/icons/ic_appbar_sort.png");
    sort.tooltips = S::common_sort();
    // A book without an id is passed on as -1.
    m_sort = KLAppBar::buildSimpleBarAction(
        [this] { CateSortPage::open(this, m_book.bookid.value_or(-1), m_index); }, sort);
    m_sort->setToolTip(S::common_sort());
    o.actions << m_sort;
    col->addWidget(new KLAppBar(o));

    m_pages = new QStackedWidget;
    for (int i = 0; i < 2; ++i) {
        // Both tabs report to the same button. The QPointer turns null when the button is
        // destroyed, so a report that arrives later is dropped.
        QPointer<KLRefreshButton> button = m_refresh;
        m_tabs[i] = new CateManageSinglePage(i, m_book, [button](bool on) {
            if (button)
                button->updateRefreshState(on);
        });
        m_pages->addWidget(m_tabs[i]);
    }
    col->addWidget(m_pages, 1);

    auto *bottom = new QWidget;
    auto *bl = new QVBoxLayout(bottom);
    bl->setContentsMargins(16, 8, 16, 16);
    m_add = makeKLButtonCommon(S::category_title_add(), [this] {
        CategorySubmitArgs args;
        args.bookId = m_book.bookid;
        args.type = m_index;
        CategorySubmitPage::open(this, args);
    });
    // The icon and height can be set only on a KitButton; any other button type is used as it
    // comes.
    if (auto *k = qobject_cast<KitButton *>(m_add)) {
        k->setLeadingIcon(KIcon::Add);
        k->setMinHeight(44);
    }
    bl->addWidget(m_add);
    col->addWidget(bottom);
}

CategoryManagePage *CategoryManagePage::open(QWidget *context, qint64 initType, const Book &book)
{
    auto *page = new CategoryManagePage(initType, book);
    base::gotoPage(context, page);
    return page;
}

// Gives null for an index outside 0 and 1, which callers have to check.
CateManageSinglePage *CategoryManagePage::tab(int index) const
{
    return index == 0 || index == 1 ? m_tabs[index] : nullptr;
}

void CategoryManagePage::onStart()
{
    // Both tabs start at once, the hidden one too, so switching needs no further start.
    for (CateManageSinglePage *t : m_tabs)
        t->start();
    // Any initial type other than 0 opens the income tab. The zero timer delays the switch until
    // control is back in the event loop, after onStart has finished.
    if (m_initType != 0)
        QTimer::singleShot(0, this, [this] { onPageChange(1); });
}

void CategoryManagePage::onPageChange(int index)
{
    if (index == m_index || index < 0 || index > 1)
        return;
    // Stored before the control is updated: if setGroupValue reports the change back, the check
    // above ends the call instead of going round again.
    m_index = index;
    m_segments->setGroupValue(index);
    m_pages->setCurrentIndex(index);
}

// CategoryGuideSheet

CategoryGuideSheet::CategoryGuideSheet(QWidget *parent)
    : AbsListSheet<QPair<QString, QString>>(Fields{QStringLiteral("操作指南"), std::nullopt, false}, std::nullopt,
                                            parent)
{
}

// Nothing is read from a database; the fixed rows are returned through the loading hook of the
// list sheet. Each pair is a title and its explanation.
QCoro::Task<QList<QPair<QString, QString>>> CategoryGuideSheet::loadFromDB()
{
    co_return QList<QPair<QString, QString>>{
        {QStringLiteral("二级分类"), QStringLiteral("分类支持两级，点开一级可以在下面添加二级")},
        {QStringLiteral("排序/修改"), QStringLiteral("点击右上角按钮可以进行排序，单击分类可修改")},
        {QStringLiteral("保持简洁"),
         QStringLiteral("建议分类不要设置太详细，二级分类非必须，如果设置分类太多，会增加操作复杂度")},
    };
}

// The theme functions choose each label's text style. The explanation wraps, so rows differ in
// height.
QWidget *CategoryGuideSheet::buildItem(const QPair<QString, QString> &item, int)
{
    auto *row = new QWidget;
    auto *l = new QVBoxLayout(row);
    l->setContentsMargins(16, 10, 16, 10);
    l->setSpacing(4);
    l->addWidget(new StyledLabel(item.first, [](const Theme &t) { return t.bodyMedium.withSize(16); }));
    auto *body = new StyledLabel(item.second, [](const Theme &t) { return t.bodySmall.withSize(14); });
    body->setWordWrap(true);
    l->addWidget(body);
    return row;
}
