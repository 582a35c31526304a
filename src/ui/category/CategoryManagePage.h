/*
 * Declares a page bound to one book, with a segmented control and a stacked widget over two single
 * pages, and the guide sheet its help can show. The sheet draws string pairs from loadFromDB()
 * alone: its other two sources are answered inline with nothing to fetch.
 */
#pragma once
#include "bean/Book.h"
#include "bean/Category.h"
#include "ui/base/BasePage.h"
#include "ui/widget/sheet/ListSheet.h"

class CateManageSinglePage;
class CupertinoSlidingSegmentedControl;
class KLRefreshButton;
class QStackedWidget;

// The categories of one book: a spend and an income tab, adding a category, sorting the
// parents, a refresh button on desktops and a short guide.
class CategoryManagePage : public BasePage {
    Q_OBJECT
public:
    CategoryManagePage(qint64 initType, const Book &book, QWidget *parent = nullptr);
    static CategoryManagePage *open(QWidget *context, qint64 initType, const Book &book);

    int currentIndex() const { return m_index; }
    const Book &book() const { return m_book; }
    CateManageSinglePage *tab(int index) const;
    CupertinoSlidingSegmentedControl *segments() const { return m_segments; }
    KLRefreshButton *refreshButton() const { return m_refresh; }
    QAbstractButton *addButton() const { return m_add; }
    QWidget *sortAction() const { return m_sort; }
    QWidget *helpAction() const { return m_help; }
    void onPageChange(int index);

protected:
    void onStart() override;

private:
    // A copy, so changes to the caller's Book after construction do not reach this page.
    Book m_book;
    int m_index = 0;
    qint64 m_initType;
    CupertinoSlidingSegmentedControl *m_segments = nullptr;
    QStackedWidget *m_pages = nullptr;
    // Two slots, one per tab, so 0 and 1 are the valid indexes.
    CateManageSinglePage *m_tabs[2] = {nullptr, nullptr};
    KLRefreshButton *m_refresh = nullptr;
    QAbstractButton *m_add = nullptr;
    QWidget *m_sort = nullptr;
    QWidget *m_help = nullptr;
};

// The three fixed lines of the category guide.
class CategoryGuideSheet : public AbsListSheet<QPair<QString, QString>> {
    Q_OBJECT
public:
    explicit CategoryGuideSheet(QWidget *parent = nullptr);

protected:
    QCoro::Task<QList<QPair<QString, QString>>> loadFromDB() override;
    // False whatever was loaded: the guide lines are fixed and have no newer form.
    QCoro::Task<bool> needRefresh(const QList<QPair<QString, QString>> &) override { co_return false; }
    // nullopt says there is no server list, which differs from an empty list.
    QCoro::Task<std::optional<QList<QPair<QString, QString>>>> loadFromAPI() override { co_return std::nullopt; }
    QWidget *buildItem(const QPair<QString, QString> &item, int index) override;
};
