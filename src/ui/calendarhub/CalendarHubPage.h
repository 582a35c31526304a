#pragma once
#include "bean/billlist/AbsRangeBillList.h"
#include "mvp/mvp.h"
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <memory>

class BillListView;
class KLRefreshButton;

class CalenderHubView : public IView {
public:
    virtual void onGetData(int year, int month, const std::shared_ptr<RangeBillListDay> &dayList,
                           const std::optional<QList<BillPtr>> &dayBills) = 0;
    virtual void onGetBillsOfDay(int year, int month, int day, const QList<BillPtr> &bills) = 0;
    // Every month load ends here, whatever its outcome (the refresh spinner stops).
    virtual void onLoadFinished() = 0;
};

// Loads calendar months of the current book: the local rows, and the server's month at most once
// a day unless forced. Server bills never replace rows that wait for sync.
class CalendarHubPresenterImpl : public IPresenter<CalenderHubView>,
                                 public std::enable_shared_from_this<CalendarHubPresenterImpl> {
public:
    QCoro::Task<> loadMonthData(bool force, int year, int month, int day);
    void loadBillsByDay(int year, int month, int day);
    static QString _getRefreshTimeKey(qint64 bookId, int year, int month);
    int apiLoads = 0;

private:
    void _loadFromDBOfMonth(int year, int month, int day);
    QList<BillPtr> _loadFromDBOfDay(int year, int month, int day);
    QCoro::Task<> _loadFromAPI(int year, int month, int day);
};

// One calendar month of the current book with each day's totals, and the chosen day's bills.
class CalendarHubPage : public BasePage, public CalenderHubView {
    Q_OBJECT
public:
    CalendarHubPage(int year, int month, QWidget *parent = nullptr);
    ~CalendarHubPage() override;

    void onGetData(int year, int month, const std::shared_ptr<RangeBillListDay> &dayList,
                   const std::optional<QList<BillPtr>> &dayBills) override;
    void onGetBillsOfDay(int year, int month, int day, const QList<BillPtr> &bills) override;
    void onLoadFinished() override;

    static QString getSchemaKey(int year, int month, int day);
    QDateTime chosenDate() const { return m_chosen; }
    const RangeBillListDay &dayList() const { return *m_dayList; }
    QList<BillPtr> dayBills() const { return m_dayBills; }
    bool isReady() const { return bool(m_presenter); }
    bool isRefreshing() const;
    BillListView *listView() const { return m_view; }
    std::shared_ptr<CalendarHubPresenterImpl> presenter() const { return m_presenter; }

    // What the user can do.
    void clickDay(const QDate &day);
    void changeMonth(int year, int month);
    void locateToday();
    void refresh(bool force);
    // The rectangle of a day cell inside the list canvas (empty when not shown).
    QRect dayCellRect(const QDate &day) const;
    // The spend and income texts a day cell shows.
    QStringList cellTexts(const QDate &day) const;

protected:
    page_events::EventMap initEventBus() override;
    void onStart() override;

private:
    void rebuild();
    void processBillList(const std::optional<QList<BillPtr>> &bills);
    int calendarHeight(int width) const;
    void paintCalendar(QPainter &p, const QRect &r) const;
    void paintSummary(QPainter &p, const QRect &r) const;
    void onRowClicked(int row, QPoint pos);
    QDate firstShownDay() const;
    int rowsShown() const;
    double cellRatio() const;

    QDateTime m_chosen;
    std::shared_ptr<RangeBillListDay> m_dayList;
    QHash<QString, std::shared_ptr<AbsBillGroup>> m_dayMap;
    QList<BillPtr> m_dayBills;
    std::shared_ptr<CalendarHubPresenterImpl> m_presenter;
    bool m_guideHidden = false;
    BillListView *m_view;
    KLRefreshButton *m_refresh = nullptr;
    QWidget *m_locate = nullptr;
};
