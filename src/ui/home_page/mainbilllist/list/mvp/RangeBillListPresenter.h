#pragma once
#include "bean/Book.h"
#include "bean/billlist/MonthBillList.h"
#include "mvp/mvp.h"

#include <QCoroTask>
#include <functional>
#include <memory>

struct HomeMonthView;

// The view of the month list presenter: a list, or nothing after a failed server load.
class RangeBillListView : public IView {
public:
    virtual void onGetData(const std::shared_ptr<MonthBillList> &list, bool fromDB) = 0;
    // Whether the view still shows that month. The home's views show the home month; a load of
    // a month the user has left since is not handed to them.
    virtual bool wantsMonth(int year, int month) const;
    // Makes, on the worker that read a month from the database or stored the server's, what the
    // view would otherwise make of the list on the interface thread. Asked on the interface
    // thread as that work starts; the function takes nothing from widgets or the session. Empty:
    // nothing is made.
    using MonthViewMaker = std::function<std::shared_ptr<const HomeMonthView>(const MonthBillList &)>;
    virtual MonthViewMaker monthViewMaker() const { return {}; }
    // A month with what the maker made of it (null when nothing was), from the database or
    // from the server as onGetData.
    virtual void onGetMonth(const std::shared_ptr<MonthBillList> &list,
                            std::shared_ptr<const HomeMonthView> made, bool fromDB)
    {
        Q_UNUSED(made)
        onGetData(list, fromDB);
    }
};

class RangeBillListPresenter : public IPresenter<RangeBillListView> {
public:
    virtual QCoro::Task<> startRefresh(int year, int month, bool force, bool isInitRefresh) = 0;
};

// Loads one month of the current book: the local rows first, then the server's month list when
// it is due (forced, unsynchronised bills waiting, or the month's stamp older than its interval).
// The request carries the unsynchronised bills; the reply's sync result and bills are written
// back before the view sees them. A reply for a book that is no longer current is dropped; one
// for a month the view no longer shows is stored but not shown.
class RangeBillListPresenterImpl : public RangeBillListPresenter,
                                   public std::enable_shared_from_this<RangeBillListPresenterImpl> {
public:
    QCoro::Task<> startRefresh(int year, int month, bool force, bool isInitRefresh) override;
    QCoro::Task<> switchBook(int year, int month);
    static void refreshWidget(int year, int month);
    static qint64 getRefreshInterval(int year, int month);
    static QString _getRefreshTimeKey(qint64 bookId, int year, int month, const std::optional<BookConfig> &config);

    // Reads the month on a worker and hands it to the view; completes once the view has it (or
    // the read failed, or a newer list reached the view meanwhile).
    QCoro::Task<> loadFromDBOffThread(bool withBudget, int year, int month);
    QCoro::Task<> _loadFromAPI(bool withBudget, int year, int month);

    // What ran, for tests and benchmarks.
    int dbLoads = 0;
    int apiLoads = 0;
    int droppedReplies = 0;

private:
    // Counts the month lists handed to the view and the worker reads started: a worker's list
    // that finds it moved on is older than what the view holds and is dropped.
    quint64 m_delivered = 0;
public:

    // Whether the program runs on iOS (shared books ask the server at the first refresh there).
    static bool isIOS() { return false; }

private:
    // The month grouped by day, with its budgets and their usage when asked for; reads through
    // the calling thread's connection.
    static std::shared_ptr<MonthBillList> readMonth(bool withBudget, const QString &userId, const Book &book,
                                                    int year, int month);
    // The view, when it still wants that month.
    RangeBillListView *viewFor(int year, int month) const;
};
