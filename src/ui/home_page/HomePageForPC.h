#pragma once
#include "bean/billlist/MonthBillList.h"
#include "ui/base/BasePage.h"
#include "ui/home_page/mainbilllist/list/mvp/RangeBillListPresenter.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>

class BillListView;
class KLRefreshButton;
class KLRefreshIndicator;
class FabButton;
class FloatingButtons;

// The month shown on the desktop home, read by its list, calendar and dashboards.
class HomePageData : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const MonthBillList &list() const { return *m_list; }
    // The list, with what was made of it ahead (rows, figures) when it comes from the reading
    // worker.
    void updateBillList(const std::shared_ptr<MonthBillList> &list, std::shared_ptr<const HomeMonthView> made = {});
    // What was made of the list ahead while the list is still as it came; null otherwise.
    const HomeMonthView *made() const { return m_made.get(); }
    bool append(const Bill &bill);
    // Drops a deleted bill and the refund rows that went with it; true when any was listed.
    bool remove(const Bill &bill);
    void update(const Bill &bill);

signals:
    void changed();

private:
    void dropMade();
    std::shared_ptr<MonthBillList> m_list = std::make_shared<MonthBillList>();
    std::shared_ptr<const HomeMonthView> m_made;
};

// The calendar of the home month: weekday labels, one cell per day with its spend and income.
class CalendarDataDashBoard : public QWidget {
    Q_OBJECT
public:
    explicit CalendarDataDashBoard(HomePageData *data, QWidget *parent = nullptr);
    int selectedDay() const { return m_selected; }
    // The number of empty cells before day 1, and the cell ratio for a window width.
    static int leadingBlanks(int year, int month);
    static double cellRatio(int windowWidth);
    static QString valueText(double v, bool spend);
    // The day groups of the list that fall in that calendar month, by day of month. A book
    // month starting after the 1st also holds days of the next calendar month, which have no
    // cell here.
    static QHash<int, AbsBillGroup *> dayGroups(const MonthBillList &list, int year, int month);
    QRect dayRect(int day) const;
    void clickDay(int day);
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

signals:
    void dayClicked(int year, int month, int day);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *) override;

private:
    int cellWidth(int w) const { return (w - 16) / 7; }
    int cellHeight(int w) const;
    HomePageData *m_data;
    int m_selected = 1;
    QWidget *m_header;
    class AppBarChoseMonthWidget *m_title;
};

// The desktop month list: the calendar above the month's bills grouped by day.
class MainBillListForPC : public QWidget {
    Q_OBJECT
public:
    MainBillListForPC(HomePageData *data, std::function<QCoro::Task<>()> onRefresh, QWidget *parent = nullptr);
    void scrollToTop();
    std::optional<int> getSelectedDate() const;
    void scrollToDay(int year, int month, int day);
    // The pull on the list: runs the owner's refresh, at most once in 2 seconds.
    QCoro::Task<> pullToRefresh();
    BillListView *listView() const { return m_view; }
    KLRefreshIndicator *refreshIndicator() const { return m_indicator; }
    CalendarDataDashBoard *dashboard() const { return m_dash; }

private:
    void rebuild();
    HomePageData *m_data;
    std::function<QCoro::Task<>()> m_onRefresh;
    BillListView *m_view;
    KLRefreshIndicator *m_indicator;
    CalendarDataDashBoard *m_dash;
    QWidget *m_empty;
    qint64 m_lastRefresh = 0;
};

// The bills page of wide windows.
class HomePageForPC : public QWidget, public RangeBillListView {
    Q_OBJECT
public:
    explicit HomePageForPC(QWidget *parent = nullptr);
    ~HomePageForPC() override;
    // The least width at which the dashboard column and the month list stand side by side
    // without cutting their amounts, titles and chart labels.
    static constexpr int kLeastWidth = 800;
    void onGetData(const std::shared_ptr<MonthBillList> &list, bool fromDB) override;
    MonthViewMaker monthViewMaker() const override;
    void onGetMonth(const std::shared_ptr<MonthBillList> &list, std::shared_ptr<const HomeMonthView> made,
                    bool fromDB) override;
    QCoro::Task<> _autoRefresh(bool force, bool isInitRefresh = false);
    HomePageData *data() const { return m_data; }
    MainBillListForPC *billList() const { return m_list; }
    std::shared_ptr<RangeBillListPresenterImpl> presenter() const { return m_presenter; }
    void openAddBill();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void autoRefresh(bool force, bool init = false);
    void showMonth(const std::shared_ptr<MonthBillList> &list, std::shared_ptr<const HomeMonthView> made);
    void rebuildBody();
    void placeButtons();
    HomePageData *m_data;
    std::shared_ptr<RangeBillListPresenterImpl> m_presenter;
    std::unique_ptr<page_events::Registration> m_events;
    QWidget *m_body = nullptr;
    QPointer<MainBillListForPC> m_list;
    QWidget *m_bookEntry;
    FabButton *m_fab;
    KLRefreshButton *m_refresh;
    FloatingButtons *m_floating;
    bool m_firstLoadPending = true;
    // Set while this page resets the home month itself (its load, if any, follows).
    bool m_monthResetQuietly = false;
};
