#pragma once
#include "bean/Category.h"
#include "ui/category/CategoryItem.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class ChooseCategoryNotifier;
class QScrollArea;
class QVBoxLayout;

// The open sub-list of the picker: a level-1 category and the row and column of its cell.
// The closed node has no category and row and column -1.
struct OpenedCategoryNode {
    std::optional<Category> category;
    int row = -1;
    int column = -1;
    static OpenedCategoryNode closed() { return {}; }
};

// The cell of one category in the editor's grid: the round icon (filled in the colour when
// chosen) over the name; a parent shows the children badge. A long press is reported.
class CategoryCell : public CategoryItemCell {
    Q_OBJECT
public:
    CategoryCell(const Category &category, bool chosen, const QColor &color,
                 const std::optional<Category> &subCate = std::nullopt, QWidget *parent = nullptr);
    const Category &category() const { return m_category; }
    bool isChosen() const { return m_chosen; }
    QString shownName() const;
    void setCellHeight(int h) { setHeight(h); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Category m_category;
    bool m_chosen;
    QColor m_color;
    std::optional<Category> m_sub;
};

// The category grid of the editor's spend and income tabs: level-1 categories of one type in the
// chosen book, the children of one of them in a panel under its row. The chosen category goes
// into the editor's holder for its book and type.
class ChooseCategoryPage : public QWidget {
    Q_OBJECT
public:
    using OnSelect = std::function<void(const std::optional<Category> &)>;
    ChooseCategoryPage(qint64 cateType, qint64 initCateId, OnSelect onSelect, ChooseCategoryNotifier *holder,
                       std::function<std::optional<qint64>()> bookId, QWidget *parent = nullptr);
    ~ChooseCategoryPage() override;

    const QList<Category> &list() const { return m_list; }
    const std::optional<OpenedCategoryNode> &opened() const { return m_opened; }
    bool isLoaded() const { return m_loaded; }
    // Whether the server is being asked for the shown book's list.
    bool isRefreshing() const { return m_asking.contains(m_bookId()); }
    // Book switch: no sub-list opens by itself, and the first load runs again.
    void onBookChanged();
    // Asks the server for the list now (a pull, or the refresh of the empty grid).
    void retry();

    // Grid shape for the window holding the page.
    int columns() const;
    double ratio() const;
    QList<CategoryCell *> cells() const;

signals:
    // A person tapped a category cell (a list that loads selects without it).
    void cellTapped();

protected:
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void initCategoryList();
    void updateCategoryList();
    QCoro::Task<> refreshFromServer(std::optional<qint64> bookId);
    void onServerList(const QList<Category> &list);
    void loadListFromDB(qint64 type);
    // Brings the held choice in line with the list; true when the holder changed (and so the page
    // was drawn again).
    bool followChoice();
    void setSelectedCategory(const QList<Category> &list);
    void refreshList(const QList<Category> &list, bool draw);
    void expandFirstSubListDefault(const std::optional<Category> &category);
    // The edited bill's own category when the list of its book does not hold it (a category of
    // another owner, say): kept, so the bill saves unchanged and the grid shows it by name.
    std::optional<Category> ownCategory() const;
    bool isOwnOutsideList(const std::optional<Category> &category) const;
    void onClickParent(const Category &category, int row, int column);
    void onClickSub(const Category &category);
    std::optional<Category> chosen() const;
    // What an empty grid shows: a spinner while the server is asked, else "no data" with a
    // refresh.
    QWidget *buildEmptyState();
    void rebuild();

    qint64 m_cateType;
    qint64 m_initCateId;
    OnSelect m_onSelect;
    QPointer<ChooseCategoryNotifier> m_holder;
    std::function<std::optional<qint64>()> m_bookId;
    bool m_expandSub = true;
    bool m_loaded = false;
    // The user tapped a category since the list was loaded for this book.
    bool m_userChose = false;
    // The books whose list is being asked for: a book switched away from and back to while its
    // request runs has it still under way.
    QList<std::optional<qint64>> m_asking;
    QList<Category> m_list;
    std::optional<OpenedCategoryNode> m_opened;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    int m_lastColumns = -1;
};
