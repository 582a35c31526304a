#pragma once
#include "bean/billlist/AbsRangeBillList.h"
#include "mvp/mvp.h"
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QPixmap>
#include <memory>

class BillListView;
class FloatingButtons;
class KLRefreshButton;
class KLRefreshIndicator;
class LocateButton;
class QVariantAnimation;
class QWheelEvent;
class QMouseEvent;
class QKeyEvent;
class QTimer;

class CalenderHubView : public IView {
public:
    // dayBills are the bills of `day`, the day chosen when the load started.
    virtual void onGetData(int year, int month, int day, const std::shared_ptr<RangeBillListDay> &dayList,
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
// The month changes by the grid's arrows, the month chooser on its title, a horizontal drag or
// two-finger scroll over the grid, and the Left/Right and PageUp/PageDown keys.
class CalendarHubPage : public BasePage, public CalenderHubView {
    Q_OBJECT
public:
    CalendarHubPage(int year, int month, QWidget *parent = nullptr);
    ~CalendarHubPage() override;

    void onGetData(int year, int month, int day, const std::shared_ptr<RangeBillListDay> &dayList,
                   const std::optional<QList<BillPtr>> &dayBills) override;
    void onGetBillsOfDay(int year, int month, int day, const QList<BillPtr> &bills) override;
    void onLoadFinished() override;

    static QString getSchemaKey(int year, int month, int day);
    // The month slide runs for this long (when the kit's motion is on).
    static constexpr int kSlideMs = 220;
    // A drag must travel this far (logical pixels), a horizontal scroll this many eighths of a
    // degree, before the month changes.
    static constexpr int kDragThreshold = 48;
    static constexpr int kWheelThreshold = 60;

    QDateTime chosenDate() const { return m_chosen; }
    const RangeBillListDay &dayList() const { return *m_dayList; }
    QList<BillPtr> dayBills() const { return m_dayBills; }
    bool isReady() const { return bool(m_presenter); }
    bool isRefreshing() const;
    bool isSliding() const;
    // How far the days follow a drag in progress (0 when none).
    int dragOffset() const { return m_dragging ? m_dragDx : 0; }
    bool isGuideShown() const { return !m_guideHidden; }
    // The locate action is shown (fading in) while another day than today is chosen.
    bool isLocateShown() const { return m_locateShown; }
    BillListView *listView() const { return m_view; }
    std::shared_ptr<CalendarHubPresenterImpl> presenter() const { return m_presenter; }

    // What the user can do.
    void clickDay(const QDate &day);
    // The grid's month change (arrows, swipe, keys): the 1st of that month at the present time.
    void changeMonth(int year, int month);
    // One month back (-1) or forward (+1) within the grid's range; false at its ends.
    bool stepMonth(int delta);
    bool canStepMonth(int delta) const;
    // A month picked in the month chooser: its 1st at 00:00.
    void chooseMonth(int year, int month);
    void locateToday();
    void refresh(bool force);
    // Loads the chosen month; ends when the load has.
    QCoro::Task<> _autoRefresh(bool force);
    KLRefreshIndicator *refreshIndicator() const { return m_indicator; }
    void openAddBill();
    // The calendar card, the rectangle of a day cell and of the header's parts, in list-canvas
    // coordinates (empty when not shown).
    QRect calendarRect() const;
    QRect dayCellRect(const QDate &day) const;
    QRect titleRect() const;
    QRect arrowRect(int delta) const;
    // The spend and income texts a day cell shows.
    QStringList cellTexts(const QDate &day) const;
    QString titleText() const;

protected:
    page_events::EventMap initEventBus() override;
    void onStart() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void becomeReady();
    void rebuild();
    void processBillList(const std::optional<QList<BillPtr>> &bills);
    void hideSlideGuide();
    void showMonth(const QDateTime &chosen, int slideDir);
    void startSlide(int dir);
    int calendarHeight(int width) const;
    void paintCalendar(QPainter &p, const QRect &r) const;
    // The days of the shown month with their values; of another month (a neighbour revealed by a
    // drag), the day numbers only.
    void paintDays(QPainter &p, const QRect &days, const QDate &month = QDate()) const;
    void paintSummary(QPainter &p, const QRect &r) const;
    void onRowClicked(int row, QPoint pos);
    bool handleMouse(QMouseEvent *e);
    bool handleWheel(QWheelEvent *e);
    bool handleKey(QKeyEvent *e);
    void endWheelGesture();
    void updateLocate();
    QDate firstShownDay(const QDate &month = QDate()) const;
    int rowsShown(const QDate &month = QDate()) const;
    double cellRatio() const;
    QRect daysRect(const QRect &card) const;

    QDateTime m_chosen;
    std::shared_ptr<RangeBillListDay> m_dayList;
    QHash<QString, std::shared_ptr<AbsBillGroup>> m_dayMap;
    QList<BillPtr> m_dayBills;
    std::shared_ptr<CalendarHubPresenterImpl> m_presenter;
    bool m_guideHidden = false;
    int m_loadsRunning = 0;
    QWidget *m_lazy = nullptr;
    QWidget *m_body = nullptr;
    BillListView *m_view = nullptr;
    KLRefreshIndicator *m_indicator = nullptr;
    KLRefreshButton *m_refresh = nullptr;
    LocateButton *m_locate = nullptr;
    bool m_locateShown = false;
    QWidget *m_fab = nullptr;
    FloatingButtons *m_floating = nullptr;

    // The month slide: the days of the month left, moving out while the new one moves in.
    QVariantAnimation *m_slide = nullptr;
    QPixmap m_slideFrom;
    int m_slideDir = 0;
    double m_slideStart = 0; // a released drag hands over where it got to

    // A horizontal drag over the grid.
    QPoint m_pressPos;
    bool m_pressInGrid = false;
    bool m_dragging = false;
    int m_dragDx = 0; // the days follow the pointer while dragging
    // A horizontal scroll gesture: one month per gesture.
    QTimer *m_wheelQuiet = nullptr;
    bool m_wheelActive = false;
    bool m_wheelSwitched = false;
    int m_wheelSum = 0;
};
