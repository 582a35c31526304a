#pragma once
#include "bean/billlist/MonthBillList.h"
#include "ui/home_page/mainbilllist/list/mvp/RangeBillListPresenter.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

class BillListView;
class KLRefreshIndicator;
class WeeklyEntryWidget;
class EventBusRegistration;
namespace page_events { class Registration; }

namespace home_events {
// The bill an event carries (a Bill or a shared Bill), or nothing.
std::optional<Bill> billOf(const QVariant &arg);
// Whether a bill's time lies in the home month's span for the current book (both ends included).
bool inHomeMonth(const Bill &bill);
// Whether a bill belongs to the current book (a bill that names no book is taken as one of it).
// The editor can save a bill into another book, which the home lists do not show.
bool ofHomeBook(const Bill &bill);
// The rows a deletion took away: the bill and, for a spend, its refund bills, which go with it
// and can lie in another month (those carry only their ids).
QList<Bill> deletedRows(const Bill &bill);
// After the held month's bills changed in place: its budgets' usage counted again from them
// (no table is read), so the budget card follows offline too.
void recountBudgets(MonthBillList &list);
// A saved, edited or deleted bill applied to the held month as the home lists show it (a new
// bill joins when it is of the home book and month; an edited one moved into another book
// leaves; a deleted spend takes its refund rows along), with the budgets recounted. True when
// the month changed. A deleted refund whose spend the month holds leaves that spend's row still
// carrying it: the row takes the spend as stored (the deletion took the refund off it), which
// lands in *source.
bool applyAdded(MonthBillList &list, const Bill &bill);
bool applyEdited(MonthBillList &list, const Bill &bill);
bool applyDeleted(MonthBillList &list, const Bill &bill, std::optional<Bill> *source = nullptr);
} // namespace home_events

// Header rows of the phone list, by kind.
namespace mobile_header {
enum Kind { LoginTips = 17, MonthHeader = 18, Budget = 19, Baoxiao = 20, Empty = 21, FirstUse = 22, Weekly = 23 };
}

// The phone and tablet month list: header rows, then the home month's bills grouped by day.
// It loads through the month list presenter and follows the bill events in place.
class MainBillListForMobile : public QWidget, public RangeBillListView {
    Q_OBJECT
public:
    explicit MainBillListForMobile(QWidget *parent = nullptr);
    ~MainBillListForMobile() override;

    bool isEmpty() const { return m_list->isEmpty(); }
    bool isLoaded() const { return m_loaded; }
    QCoro::Task<> refreshByUser();
    void onGetData(const std::shared_ptr<MonthBillList> &list, bool fromDB) override;

    const MonthBillList &monthList() const { return *m_list; }
    QList<int> headerKinds() const { return m_headers; }
    BillListView *listView() const { return m_view; }
    KLRefreshIndicator *refreshIndicator() const { return m_indicator; }
    std::shared_ptr<RangeBillListPresenterImpl> presenter() const { return m_presenter; }
    void scrollToTop();

signals:
    void dataChanged();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QCoro::Task<> _autoRefresh(bool force, bool isInitRefresh = false);
    void autoRefresh(bool force, bool init = false);
    void rebuild();
    void onRowClicked(int row, QPoint pos);
    int headerHeight(int kind, int width) const;
    void paintHeader(QPainter &p, const QRect &r, int kind) const;

    std::shared_ptr<MonthBillList> m_list;
    std::shared_ptr<RangeBillListPresenterImpl> m_presenter;
    std::unique_ptr<page_events::Registration> m_events;
    BillListView *m_view;
    KLRefreshIndicator *m_indicator;
    QList<int> m_headers;
    WeeklyEntryWidget *m_weekly = nullptr;
    bool m_loaded = false;
    bool m_firstLoadPending = true;
    // Set while this list resets the home month itself and loads it right after.
    bool m_monthResetQuietly = false;
    qint64 m_pausedAt = -1;
    // Whether the program was active at its last state change (the list starts as if it was).
    bool m_wasActive = true;
};
