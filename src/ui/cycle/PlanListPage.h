#pragma once
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

class QScrollArea;
class QVBoxLayout;
class QAbstractButton;
class KLRefreshIndicator;
class KitButton;

// The frame of the two plan lists: cards in a pull-to-refresh list followed by the tips, and a
// floating row with the sort menu (from 4 rows on) and "+ 添加". The first load starts 250 ms
// after the page appears; refreshes and sorts before that are ignored.
class PlanListPage : public QWidget {
    Q_OBJECT
public:
    explicit PlanListPage(std::function<void()> onLoadFinished, QWidget *parent = nullptr);

    // Runs the list's load (not awaited); the tab page's refresh button calls it.
    void startRefresh();
    virtual void startAdd() = 0;
    bool isReady() const { return m_ready; }
    int rowCount() const { return m_count; }
    QAbstractButton *sortButton() const { return m_sortButton; }
    // The menu rows: text, column, whether current and the direction.
    struct SortRow {
        QString text;
        qint64 column;
    };

protected:
    virtual void createPresenter() = 0;
    virtual QCoro::Task<> runLoad() = 0;
    virtual int itemCount() const = 0;
    virtual QWidget *buildItem(int index) = 0;
    virtual QStringList tips() const = 0;
    virtual QList<SortRow> sortRows() const = 0;
    virtual qint64 currentSortColumn() const = 0;
    virtual bool currentSortAsc() const = 0;
    virtual void sortBy(qint64 column) = 0;
    // After a local change elsewhere: read the table first, through the indicator.
    void reloadLocal();
    void rebuild();
    void delivered();
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

    bool m_ready = false;

private:
    void showSortMenu();
    int itemCountSafe() const;
    std::function<void()> m_onLoadFinished;
    QScrollArea *m_scroll;
    QVBoxLayout *m_rows;
    KLRefreshIndicator *m_indicator;
    QAbstractButton *m_sortButton;
    KitButton *m_addButton;
    QWidget *m_floating;
    bool m_started = false;
    int m_count = 0;
};
