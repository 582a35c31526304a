/*
 * Draws the categories of one type for the book that m_bookId() names, and passes a tapped one to
 * the holder and the callback. The first show loads the stored list, settles the choice, draws,
 * and asks the server if the list is empty or due. Bus events for this type reload from the store.
 * Cells keep no live state: rebuild() replaces the whole content from m_list, m_opened and the
 * holder's choice. The holder's changed() leads there too, so code that sets a choice calls
 * rebuild() itself when the holder reports no change.
 */
#include "ui/category/ChooseCategoryPage.h"

#include "core/async/Detach.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/category/CategorySubmitPage.h"
#include "ui/category/ChooseCategoryNotifier.h"
#include "ui/category/ManagePresenter.h"
#include "ui/common/Decorations.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/ActivityIndicator.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/PullToRefresh.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

// subCate is the chosen child of this category, if any. The cell then shows the child but
// m_category stays the parent.
CategoryCell::CategoryCell(const Category &category, bool chosen, const QColor &color,
                           const std::optional<Category> &subCate, QWidget *parent)
    : CategoryItemCell(CategoryItemCell::Options{}, parent)
    , m_category(category)
    , m_chosen(chosen)
    , m_color(color)
    , m_sub(subCate)
{
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(shownName());
}

// With a chosen child both names are joined, as in "Food-Lunch"; the painted text and the
// accessible name use the same string.
QString CategoryCell::shownName() const
{
    const QString name = m_category.name.value_or(QString());
    if (m_sub)
        return name + QLatin1Char('-') + m_sub->name.value_or(QString());
    return name;
}

void CategoryCell::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The badge takes the height less 30 pixels, kept between 24 and 40: a cell 56 high gets 26,
    // one 96 high gets 40.
    const qreal d = qMin<qreal>(40, qMax<qreal>(24, height() - 30));
    const QRectF badge((width() - d) / 2, 4, d, d);
    // A chosen child shows its own picture in its parent's cell.
    const Category &iconOf = m_sub && m_sub->icon && !m_sub->icon->isEmpty() ? *m_sub : m_category;
    category_item::paintCategoryIcon(p, badge, this, m_sub ? m_sub->name : m_category.name, iconOf.icon, m_chosen,
                                     m_color, true, m_category.getSubListCount() > 0);
    QFont nf = pixelFont(category_item::getCategoryTextSize());
    p.setFont(nf);
    p.setPen(m_chosen ? m_color : t.textMain);
    // Starts 4 pixels under the badge and fills the rest. In the 56 high cell the badge ends at
    // 30, so the name has 22 pixels.
    const QRectF nameBox(2, badge.bottom() + 4, width() - 4, height() - badge.bottom() - 4);
    p.drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop,
               QFontMetrics(nf).elidedText(shownName(), Qt::ElideRight, int(nameBox.width())));
}

namespace {

// The fill of an open cell's children: the hint colour, faint.
QColor subPanelColor(const Theme &t)
{
    // Shared by the pointer and the card below it, so the two look like one shape; a dark theme
    // gets the stronger tint.
    QColor panel = t.hintColor;
    panel.setAlphaF(t.dark ? 0.25 : 0.1);
    return panel;
}

// The small triangle that points from the open cell to its children's card.
class SubListPointer : public QWidget {
public:
    SubListPointer(int column, int columns) : m_col(column), m_cols(columns)
    {
        setFixedHeight(8);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Finds the middle of the open cell's column: 400 wide with 5 columns makes slots of 80,
        // and column 2 has its tip at 200.
        const qreal slot = qreal(width()) / m_cols;
        const qreal x = slot * m_col + slot / 2;
        QPainterPath path;
        path.moveTo(x - 6, height());
        path.lineTo(x, 2);
        path.lineTo(x + 6, height());
        path.closeSubpath();
        p.fillPath(path, subPanelColor(AppTheme::current()));
    }

private:
    int m_col, m_cols;
};

// The category with that id among the parents of the list and their children.
std::optional<Category> findIn(const QList<Category> &list, const std::optional<qint64> &id)
{
    // Looks at two levels, each parent before its children, and returns a copy that does not
    // depend on the list.
    for (const Category &c : list) {
        if (c.id == id)
            return c;
        if (c.subList)
            for (const Category &sub : *c.subList)
                if (sub.id == id)
                    return sub;
    }
    return std::nullopt;
}

} // namespace

// Loads nothing: the list comes with the first showEvent(). The holder and the callback may both
// be absent, which the methods test.
ChooseCategoryPage::ChooseCategoryPage(qint64 cateType, qint64 initCateId, OnSelect onSelect,
                                       ChooseCategoryNotifier *holder, std::function<std::optional<qint64>()> bookId,
                                       QWidget *parent)
    : QWidget(parent)
    , m_cateType(cateType)
    , m_initCateId(initCateId)
    , m_onSelect(std::move(onSelect))
    , m_holder(holder)
    , m_bookId(std::move(bookId))
{
    // Read once, so a change of this setting reaches pages created later.
    m_expandSub = UserApiConfigs::isExpandSubList();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid lies on the card colour, like every type page of the editor.
    AppTheme::follow(m_scroll, [scroll = m_scroll](const Theme &t) {
        scroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget "
                           "{ background: %1; border: none; }")
                .arg(t.cardColor.name()));
    });
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    // A pull asks the server again, whatever the stamp says.
    new PullToRefresh(m_scroll, [this] { retry(); });
    if (m_holder)
        connect(m_holder, &ChooseCategoryNotifier::changed, this, [this] { rebuild(); });
    EventBus &bus = EventBus::instance();
    auto reloadOf = [this](const QVariant &arg) { loadListFromDB(arg.toLongLong()); };
    bus.addListener(QStringLiteral("category.update"), reloadOf, this);
    bus.addListener(QStringLiteral("category.reorder"), reloadOf, this);
    // A deletion sends a list with the type as its second entry, while the other two events send
    // the type itself.
    bus.addListener(
        QStringLiteral("category.delete"),
        [this](const QVariant &arg) { loadListFromDB(arg.toList().value(1).toLongLong()); }, this);
}

ChooseCategoryPage::~ChooseCategoryPage()
{
    // The listeners capture this page and the bus outlives it, so they must go with it.
    EventBus::instance().removeOwner(this);
}

// Loads once; a later show keeps the list, the choice and the open panel.
void ChooseCategoryPage::showEvent(QShowEvent *)
{
    if (!m_loaded)
        initCategoryList();
}

void ChooseCategoryPage::resizeEvent(QResizeEvent *)
{
    // While the column count is the same, the stretch of the grid spreads the cells over the new
    // width without a rebuild.
    if (m_loaded && columns() != m_lastColumns)
        rebuild();
}

void ChooseCategoryPage::onBookChanged()
{
    // A page not drawn yet loads for the chosen book when it is first shown; loading it now would
    // report a selection for a tab the person is not on.
    if (!m_loaded)
        return;
    // The open panel belongs to the previous book's list.
    m_opened = OpenedCategoryNode::closed();
    initCategoryList();
}

// The choice is settled before refreshList(), since it may open a panel that has to be drawn with
// the new list. The server comes last, because that step looks at m_list. Clearing m_userChose
// lets the default choice follow the server's list again.
void ChooseCategoryPage::initCategoryList()
{
    const QList<Category> list = ManagePresenter::loadList(m_bookId(), m_cateType);
    m_loaded = true;
    m_userChose = false;
    setSelectedCategory(list);
    refreshList(list, true);
    updateCategoryList();
}

// Asks when the presenter calls the list due, and for an empty list in any case.
void ChooseCategoryPage::updateCategoryList()
{
    // Logged out too: the server keeps default categories for the local book.
    const std::optional<qint64> book = m_bookId();
    if (!ManagePresenter::needRefresh(book, m_cateType) && !m_list.isEmpty())
        return;
    async::startDetached(refreshFromServer(book), "category refresh");
}

void ChooseCategoryPage::retry()
{
    // After the tap or pull that asked: the grid it came from is rebuilt at once.
    QTimer::singleShot(0, this, [this] {
        // A page that has not been shown yet has no list to renew; its first show will ask if
        // needed.
        if (m_loaded)
            async::startDetached(refreshFromServer(m_bookId()), "category retry");
    });
}

// Takes the book by value, because the editor may move to another one during the wait; the copy
// tells afterwards whose answer this is.
QCoro::Task<> ChooseCategoryPage::refreshFromServer(std::optional<qint64> bookId)
{
    // One request per book at a time; a book switched to meanwhile asks for its own.
    if (m_asking.contains(bookId))
        co_return;
    QPointer<ChooseCategoryPage> self(this);
    const qint64 type = m_cateType;
    m_asking.append(bookId);
    // An empty grid shows that the list is on its way instead of "no data".
    if (m_list.isEmpty())
        rebuild();
    const QPair<QList<Category>, QList<Category>> lists = co_await ManagePresenter::refresh(bookId, type);
    if (!self)
        co_return;
    m_asking.removeOne(bookId);
    // One answer carries both types: type 1 is the second list, the other is the first.
    const QList<Category> &mine = type == 1 ? lists.second : lists.first;
    // An answer for a book the editor has left since is dropped.
    if (m_bookId() == bookId)
        onServerList(mine);
    // Nothing came: the empty grid offers to ask again.
    if (m_list.isEmpty())
        rebuild();
}

// Merges an answer into the page. An empty one leaves the shown list alone. Without a tap by the
// person, or when the tapped category is missing from the answer, the choice is made anew from the
// list.
void ChooseCategoryPage::onServerList(const QList<Category> &list)
{
    if (list.isEmpty())
        return;
    // A category the user tapped while the list was on its way stays chosen when the new list
    // still holds it; the default choice follows the new list.
    if (m_userChose) {
        if (const std::optional<Category> current = chosen(); current && current->id) {
            if (const std::optional<Category> same = findIn(list, current->id)) {
                if (m_holder)
                    m_holder->update(*same);
                refreshList(list, true);
                return;
            }
        }
    }
    setSelectedCategory(list);
    refreshList(list, true);
}

// Reacts to a change in the store. The bus tells every page, so other types are ignored, and so is
// a page that has not loaded.
void ChooseCategoryPage::loadListFromDB(qint64 type)
{
    if (type != m_cateType || !m_loaded)
        return;
    // Not drawn here: followChoice() returns true when the holder changed and its signal has
    // already redrawn the grid. The rebuild() below covers the other case, so the grid is drawn
    // once either way.
    refreshList(ManagePresenter::loadList(m_bookId(), m_cateType), false);
    if (!followChoice())
        rebuild();
}

bool ChooseCategoryPage::followChoice()
{
    // A reload keeps the choice, unless the list no longer holds it (the next bill would be saved
    // under a deleted category) or holds it under another parent (its cell would still show the
    // old one).
    const std::optional<Category> current = chosen();
    if (!m_holder || !current)
        return false;
    if (const std::optional<Category> now = findIn(m_list, current->id))
        return m_holder->update(*now);
    // The bill's own category was outside the list before the reload too, so its absence does not
    // mean it was deleted.
    if (isOwnOutsideList(current))
        return false;
    return m_holder->drop(m_bookId(), m_cateType);
}

// With draw false the caller has to redraw. The open category is replaced by its newer copy with
// the same id, so its panel shows the new children.
void ChooseCategoryPage::refreshList(const QList<Category> &list, bool draw)
{
    m_list = list;
    if (m_opened && m_opened->category) {
        for (const Category &c : m_list)
            if (c.id == m_opened->category->id)
                m_opened->category = c;  // the open panel survives a reload
    }
    if (draw)
        rebuild();
}

// Settles the choice without a tap. With no initial id it is the first of the list; otherwise the
// parents and their children are searched for that id, and a category outside the list comes last.
void ChooseCategoryPage::setSelectedCategory(const QList<Category> &list)
{
    std::optional<Category> choice;
    if (m_initCateId < 1) {
        if (!list.isEmpty())
            choice = list.first();
        expandFirstSubListDefault(choice);
    } else {
        for (const Category &c : list) {
            // Only level-1 entries are looked at here, children being reached through their
            // parent. A missing parent id or level counts as level 1.
            if (c.parentid.value_or(Category::NON_PARENT_ID) != Category::NON_PARENT_ID || c.level.value_or(1) != 1)
                continue;
            if (c.id == m_initCateId) {
                choice = c;
                break;
            }
            if (c.isParent() && c.subList) {
                for (const Category &sub : *c.subList)
                    if (sub.id == m_initCateId)
                        choice = sub;
                if (choice)
                    break;
            }
        }
        if (!choice)
            choice = ownCategory();
    }
    // The holder ignores an empty choice and keeps what it had, while the callback is told of it.
    // The holder is set first, so a callback that reads it sees the new choice.
    if (m_holder)
        m_holder->select(choice);
    if (m_onSelect)
        m_onSelect(choice);
}

// Row and column 0 are right because the caller passes the first of the list. A panel that was
// already set is left alone.
void ChooseCategoryPage::expandFirstSubListDefault(const std::optional<Category> &category)
{
    if (m_expandSub && !m_opened && category && category->getSubListCount() > 0)
        m_opened = OpenedCategoryNode{category, 0, 0};
}

// Finds the category the bill started with when the list lacks it. Two absent books count as
// equal. A bill in book 5 gets its category there, and nothing once the editor moves to book 6.
std::optional<Category> ChooseCategoryPage::ownCategory() const
{
    if (m_initCateId < 1)
        return std::nullopt;
    const std::optional<qint64> book = m_bookId();
    std::optional<Category> own = ManagePresenter::find(m_initCateId);
    if (!own) {
        // Not stored here at all: the bill still keeps the category it names.
        own.emplace();
        own->id = m_initCateId;
        own->type = m_cateType;
        own->bookId = book;
    }
    // Only in the bill's own book: another book chosen in the editor offers its own list.
    if (own->bookId.value_or(-1) != book.value_or(-1) || own->type.value_or(0) != m_cateType)
        return std::nullopt;
    return own;
}

// True for the initial category alone, and while the list does not hold it. rebuild() adds a cell
// for it, and followChoice() does not drop it.
bool ChooseCategoryPage::isOwnOutsideList(const std::optional<Category> &category) const
{
    return category && category->id && *category->id == m_initCateId && !findIn(m_list, category->id);
}

std::optional<Category> ChooseCategoryPage::chosen() const
{
    if (!m_holder)
        return std::nullopt;
    return m_holder->get(m_bookId(), m_cateType);
}

// A tap on the open cell closes it and chooses the parent itself. A tap on another cell moves the
// panel there, or closes it when the category has no children.
void ChooseCategoryPage::onClickParent(const Category &category, int row, int column)
{
    m_userChose = true;
    emit cellTapped();
    if (m_opened && m_opened->category && m_opened->category->id == category.id) {
        m_opened = OpenedCategoryNode::closed();
        // The panel has changed in any case. select() redraws through changed() when the choice is
        // new; when it returns false, or there is no holder, the redraw has to be made here.
        if (!(m_holder && m_holder->select(category)))
            rebuild();
        return;
    }
    m_opened = category.getSubListCount() > 0 ? OpenedCategoryNode{category, row, column} : OpenedCategoryNode::closed();
    const std::optional<Category> current = chosen();
    // Opening the parent of the chosen child keeps that child in the holder, so the cell goes on
    // showing it and the panel marks it.
    if (current && current->parentid == category.id && current->level.value_or(1) == 2) {
        rebuild();
    } else if (!(m_holder && m_holder->select(category))) {
        rebuild();
    }
    if (m_onSelect)
        m_onSelect(category);
}

void ChooseCategoryPage::onClickSub(const Category &category)
{
    m_userChose = true;
    emit cellTapped();
    // A new choice redraws through the holder's signal; a repeated one changes nothing on screen.
    // The panel stays open.
    if (m_holder)
        m_holder->select(category);
    if (m_onSelect)
        m_onSelect(category);
}

int ChooseCategoryPage::columns() const
{
    const QSizeF s = Responsive::windowSize(this);
    if (Responsive::isSmallPhone(s))
        return 5;
    if (Responsive::isDesktop(s))
        return 8;
    if (Responsive::isTablet(s))
        return 6;
    return 5;
}

double ChooseCategoryPage::ratio() const
{
    const QSizeF s = Responsive::windowSize(this);
    const bool landscape = Responsive::isLandscape(s);
    if (Responsive::isSmallPhone(s))
        return 0.9;
    // A window at least 1.3 times as wide as high, such as 1300 by 1000, gets cells twice as wide
    // as high.
    if (Responsive::isDesktop(s))
        return s.height() > 0 && s.width() / s.height() >= 1.3 ? 2.0 : 1.0;
    if (Responsive::isTablet(s))
        return landscape ? 2.2 : 1.2;
    return landscape ? 2 : 1;
}

QList<CategoryCell *> ChooseCategoryPage::cells() const
{
    // Includes the children in an open panel, and is empty before the first rebuild.
    return m_content ? m_content->findChildren<CategoryCell *>() : QList<CategoryCell *>();
}

QWidget *ChooseCategoryPage::buildEmptyState()
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 24, 0, 0);
    // While a request runs there is a spinner and no button; the offer to ask again comes once it
    // has ended.
    if (isRefreshing()) {
        auto *spinner = new ActivityIndicator(32, box);
        spinner->setObjectName(QStringLiteral("categorySpinner"));
        col->addWidget(spinner, 0, Qt::AlignHCenter);
        return box;
    }
    col->addWidget(buildDefaultEmpty(QString(), box));
    auto *again = new KitButton(S::common_refresh(), KitButton::Kind::Text, box);
    again->setObjectName(QStringLiteral("categoryRetry"));
    again->setTextColor(base::getBillColor(int(m_cateType)));
    connect(again, &KitButton::activated, this, &ChooseCategoryPage::retry);
    col->addWidget(again, 0, Qt::AlignHCenter);
    return box;
}

// Lays out the rows of the list, puts the open panel right under its row, then swaps the content
// and restores the scroll position.
void ChooseCategoryPage::rebuild()
{
    const int cols = columns();
    m_lastColumns = cols;
    const int scrollPos = m_scroll->verticalScrollBar()->value();
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(4);
    const QColor color = base::getBillColor(int(m_cateType));
    const std::optional<Category> current = chosen();
    // The 16 is the left and right margin of 8. The minimum keeps the sizes sensible before the
    // viewport has its width.
    const int avail = qMax(200, m_scroll->viewport()->width() - 16);
    // A viewport of 416 leaves 400; 5 columns at ratio 1 give 80. On a desktop, 1600 over 8
    // columns at ratio 2 gives 100, which is cut to 96.
    const int cellH = qBound(56, int(avail / cols / ratio()), 96);
    // The edited bill's category outside the list is shown, chosen, after the list's cells.
    QList<Category> shown = m_list;
    if (isOwnOutsideList(current))
        shown.append(*current);
    // Rounded up: 11 cells in 5 columns need 3 rows.
    const int rowCount = int((shown.size() + cols - 1) / cols);
    for (int r = 0; r < rowCount; ++r) {
        // Each row is a grid of its own, so that the panel can stand between two rows. The stretch
        // is set for empty columns too, which keeps the cells of a short last row as wide as the
        // others.
        auto *grid = new QGridLayout;
        grid->setSpacing(0);
        for (int c = 0; c < cols; ++c)
            grid->setColumnStretch(c, 1);
        for (int c = 0; c < cols; ++c) {
            const int i = r * cols + c;
            if (i >= shown.size())
                break;
            const Category &cat = shown.at(i);
            bool isChosen = false;
            std::optional<Category> sub;
            // A chosen parent marks its own cell. A chosen child marks its parent's cell and is
            // passed along, so it can be seen with the panel closed.
            if (current) {
                if (i >= m_list.size())
                    isChosen = true;  // the bill's own category, as it is
                else if (current->isParent())
                    isChosen = current->id == cat.id;
                else if (current->parentid.value_or(-1) > 0 && current->parentid == cat.id) {
                    isChosen = true;
                    sub = current;
                }
            }
            auto *cell = new CategoryCell(cat, isChosen, color, sub);
            cell->setCellHeight(cellH);
            // The category is captured by value, since the local list ends with this method and
            // the cell lives on.
            connect(cell, &QAbstractButton::clicked, this, [this, cat, r, c] { onClickParent(cat, r, c); });
            // A long press opens the edit page, for cells of the list alone and not for the bill's
            // category added after them.
            if (i < m_list.size())
                connect(cell, &CategoryItemCell::longPressed, this, [this, cat] {
                    CategorySubmitArgs args;
                    args.edit = cat;
                    CategorySubmitPage::open(this, args);
                });
            grid->addWidget(cell, 0, c);
        }
        rows->addLayout(grid);
        // The count is tested before subList is read below, since a category may have no children
        // to lay out.
        if (m_opened && m_opened->category && m_opened->row == r && m_opened->category->getSubListCount() > 0) {
            // The pointer under the open cell, then the card of its children.
            const int col = m_opened->column;
            auto *card = new CardBox;
            AppTheme::follow(card, [card](const Theme &t) { card->setColor(subPanelColor(t)); });
            const bool small = Responsive::isSmallPhone(this);
            card->setCorners(base::buildRoundCorner(false, false, false, false, small ? 12 : 16));
            auto *sub = new QGridLayout(card);
            sub->setContentsMargins(0, 4, 0, 4);
            sub->setSpacing(0);
            for (int cc = 0; cc < cols; ++cc)
                sub->setColumnStretch(cc, 1);
            const std::vector<Category> &children = *m_opened->category->subList;
            for (int k = 0; k < int(children.size()); ++k) {
                const Category child = children[size_t(k)];
                auto *cell = new CategoryCell(child, current && current->id == child.id, color);
                cell->setCellHeight(cellH);
                connect(cell, &QAbstractButton::clicked, this, [this, child] { onClickSub(child); });
                sub->addWidget(cell, k / cols, k % cols);
            }
            // Spans the full width like the rows, without the card's margin, so its columns match
            // the cells above.
            rows->addWidget(new SubListPointer(col, cols));
            const int margin = small ? 8 : 12;
            auto *wrap = new QHBoxLayout;
            wrap->setContentsMargins(margin, 0, margin, 0);
            wrap->addWidget(card);
            rows->addLayout(wrap);
        }
    }
    // Looks at m_list and not at the shown cells, so the empty state also appears under the bill's
    // own category.
    if (m_list.isEmpty() && m_loaded)
        rows->addWidget(buildEmptyState());
    rows->addStretch(1);
    delete m_scroll->takeWidget();
    // Moves together with the scroll area's widget, because cells() searches it and the old
    // content has just been deleted.
    m_content = content;
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(scrollPos);
}
