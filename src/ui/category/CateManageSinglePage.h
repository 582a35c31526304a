#pragma once
#include "bean/Book.h"
#include "bean/Category.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>
#include <functional>

class CategoryManageItem;
class KLRefreshIndicator;
class QScrollArea;
class QStackedLayout;

// One tab of the category management page: the parents of one type in one book as expandable
// rows with their children, kept in step with the local table and the server, and every change
// that starts from a row (edit, sort, delete with a check for bills, level change, move).
class CateManageSinglePage : public QWidget {
    Q_OBJECT
public:
    using RefreshState = std::function<void(bool refreshing)>;
    CateManageSinglePage(qint64 type, const Book &book, RefreshState onRefreshState = {}, QWidget *parent = nullptr);
    ~CateManageSinglePage() override;

    qint64 type() const { return m_type; }
    bool isLoaded() const { return m_loaded; }
    bool isRefreshing() const { return m_refreshing; }
    const QList<Category> &list() const { return m_list; }
    const QSet<qint64> &expanded() const { return m_expanded; }
    QList<CategoryManageItem *> items() const;
    // Asks the server for this tab's categories now.
    void forceRefresh();
    // Starts the first load 250 ms later (the page calls it once the tab exists).
    void start();

    // Row actions (a tap on a row, its more button, a child cell).
    void onClickParentItem(const Category &parent);
    void onParentOption(const Category &parent);
    void onSubOption(const Category &parent, const Category &child);

private:
    qint64 bookId() const;
    QCoro::Task<> loadData(bool refreshAfter);
    QCoro::Task<> onRefresh(bool force);
    void rebuild();
    void changeLevel(const Category &category);
    QCoro::Task<> doChangeLevel(Category category, qint64 newParentId);
    void moveSubCategory(const Category &child);
    QCoro::Task<> doMoveSubCategory(Category child, qint64 newParentId);
    void beforeDeleteCheck(const Category &category);
    QCoro::Task<> doDeleteCheck(Category category);
    QCoro::Task<> doDelete(qint64 id, qint64 type);
    void openSheetOptions(const QString &title, const QStringList &options, std::function<void(int)> onChoose);
    void chooseParent(const Category &category, const QString &title, const QList<qint64> &excluded,
                      std::function<void(const Category &)> onChosen);

    qint64 m_type;
    Book m_book;
    RefreshState m_onRefreshState;
    QList<Category> m_list;
    bool m_loaded = false;
    bool m_refreshing = false;
    QSet<qint64> m_expanded;
    // A category whose deletion this tab left to the delete check page: once it is gone, the
    // server's list is read again.
    qint64 m_refreshAfterDeleteOf = 0;
    quint64 m_loadGeneration = 0;
    QStackedLayout *m_stack = nullptr;
    QScrollArea *m_scroll = nullptr;
    KLRefreshIndicator *m_indicator = nullptr;
};
