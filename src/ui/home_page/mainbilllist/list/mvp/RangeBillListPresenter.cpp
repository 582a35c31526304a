#include "ui/home_page/mainbilllist/list/mvp/RangeBillListPresenter.h"

#include "bean/BookConfig.h"
#include "bean/filter/BookFilter.h"
#include "core/async/AwaitFuture.h"
#include "core/async/ReleaseOffThread.h"
#include "core/functions.h"
#include "core/sync/DataSyncer.h"
#include "database/BillDao.h"
#include "database/ReadWorker.h"
#include "database/UserBudgetDao.h"
#include "platform/WidgetKit.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomeState.h"
#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"
#include "utils/Clock.h"
#include "utils/logger.h"

#include <QDateTime>
#include <QSet>
#include <tuple>

namespace {

// Takes the month's bills that are not among those kept (by id) off the month.
void keepOnly(MonthBillList &month, const QList<Bill> &kept)
{
    QSet<qint64> ids;
    for (const Bill &b : kept)
        if (b.id)
            ids.insert(*b.id);
    const QList<BillPtr> all = month.dayList.billList;
    for (const BillPtr &b : all)
        if (b && b->id && !ids.contains(*b->id))
            month.remove(b);
}

} // namespace

bool RangeBillListView::wantsMonth(int year, int month) const
{
    const DateFilter *home = home_page::homeTimeProvider();
    return home->year == year && home->month == month;
}

RangeBillListView *RangeBillListPresenterImpl::viewFor(int year, int month) const
{
    RangeBillListView *v = view();
    return v && v->wantsMonth(year, month) ? v : nullptr;
}

QCoro::Task<> RangeBillListPresenterImpl::startRefresh(int year, int month, bool force, bool isInitRefresh)
{
    auto self = shared_from_this();
    const bool withBudget = home_page::enableBudgetEntry();
    if (!home_hooks::isLoggedIn()) {
        co_await loadFromDBOffThread(withBudget, year, month);
        co_return;
    }
    if (!force)
        co_await loadFromDBOffThread(withBudget, year, month);

    // Only whether any bill waits for sync: the request reads them when it is made.
    const bool unsync = BillDao().hasUnSync(home_hooks::userId());
    const auto book = home_hooks::currentBook();
    bool ask = false;
    if (isInitRefresh && book && book->membercount.value_or(1) > 1 && isIOS())
        ask = true;
    else if (force || unsync)
        ask = true;
    else
        ask = functions::isExpired(_getRefreshTimeKey(home_hooks::currentBookId(), year, month,
                                                      book ? book->config : std::nullopt),
                                   getRefreshInterval(year, month));
    if (ask)
        co_await _loadFromAPI(withBudget, year, month);
}

QCoro::Task<> RangeBillListPresenterImpl::switchBook(int year, int month)
{
    auto self = shared_from_this();
    co_await startRefresh(year, month, false, false);
    refreshWidget(year, month);
}

void RangeBillListPresenterImpl::refreshWidget(int year, int month)
{
    DateFilter f;
    f.setMonthFilter(year, month, false);
    const QList<qint64> span = BookConfig::getTimeRangeByDateFilter(f, home_hooks::currentConfig());
    const qint64 now = kclock::nowSec();
    if (span.size() == 2 && now >= span[0] && now < span[1])
        widget_kit::refreshInBackground();
}

qint64 RangeBillListPresenterImpl::getRefreshInterval(int year, int month)
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(kclock::nowMs()).date();
    if (today.year() == year && today.month() == month && today.day() == 1)
        return 43200000;
    return 21600000;
}

QString RangeBillListPresenterImpl::_getRefreshTimeKey(qint64 bookId, int year, int month,
                                                       const std::optional<BookConfig> &config)
{
    QString key = QStringLiteral("main_bill_refresh_%1_%2_%3").arg(bookId).arg(year).arg(month);
    if (config && config->range && !config->range->isEmpty())
        key += QLatin1Char('_') + *config->range;
    return key;
}

std::shared_ptr<MonthBillList> RangeBillListPresenterImpl::readMonth(bool withBudget, const QString &userId,
                                                                    const Book &book, int year, int month)
{
    auto list = std::make_shared<MonthBillList>(year, month);
    DateFilter f;
    f.setMonthFilter(year, month, false);
    QList<BillPtr> ptrs;
    if (withBudget) {
        // The month's budgets with their usage; the set carries the bills it read.
        BudgetSet budgets = UserBudgetDao().listByDateFilter(userId, book, f);
        ptrs = budgets.billList.value_or(QList<BillPtr>());
        list->budgets = std::move(budgets);
    } else {
        // Read straight into shared records: no copy of each bill.
        BookFilter one;
        one.books = {book};
        ptrs = BillDao().listByTimeShared(userId, one, f, book.config);
        list->budgets = std::nullopt;
    }
    list->refresh(ptrs, year, month);
    return list;
}

QCoro::Task<> RangeBillListPresenterImpl::loadFromDBOffThread(bool withBudget, int year, int month)
{
    auto self = shared_from_this();
    ++dbLoads;
    const QString userId = home_hooks::userId();
    const Book book = home_hooks::currentBook().value_or(Book(home_hooks::currentBookId()));
    RangeBillListView *v = view();
    const RangeBillListView::MonthViewMaker make = v ? v->monthViewMaker() : RangeBillListView::MonthViewMaker();
    // A month of a large ledger takes longer than a frame to read and group, and its thousands
    // of rows longer than a frame to make: a worker with a read connection of its own does
    // both, and the view swaps them in here.
    struct Read {
        std::shared_ptr<MonthBillList> list;
        std::shared_ptr<const HomeMonthView> made;
    };
    // Made outside the awaited expression: g++ 12 destroys a lambda's captures there twice.
    QFuture<Read> work = read_worker::runAside([withBudget, userId, book, year, month, make]() -> Read {
        Read out;
        try {
            out.list = readMonth(withBudget, userId, book, year, month);
        } catch (const std::exception &e) {
            logger::w(QStringLiteral("month read failed: ") + QString::fromUtf8(e.what()));
            return {};
        }
        try {
            if (make)
                out.made = make(*out.list);
        } catch (const std::exception &e) {
            // The view makes it itself then.
            logger::w(QStringLiteral("month rows not made ahead: ") + QString::fromUtf8(e.what()));
        }
        return out;
    });
    const quint64 started = ++m_delivered;
    Read read;
    try {
        read = co_await awaitFuture(work);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("month not read aside: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // Another list reached the view, or another read started, while this one was read: this
    // one is older.
    if (!read.list || m_delivered != started)
        co_return;
    if (auto *shown = viewFor(year, month)) {
        ++m_delivered;
        shown->onGetMonth(read.list, std::move(read.made), true);
    }
}

QCoro::Task<> RangeBillListPresenterImpl::_loadFromAPI(bool withBudget, int year, int month)
{
    auto self = shared_from_this();
    ++apiLoads;
    const QString uid = home_hooks::userId();
    // The book and its configuration as they are when the load starts: the reply belongs to them.
    const auto book = home_hooks::currentBook();
    const qint64 bookId = book ? book->bookid.value_or(-1) : home_hooks::currentBookId();
    const std::optional<BookConfig> config = book ? book->config : std::nullopt;

    MonthListRequest req;
    req.uid = uid;
    req.bookId = bookId;
    req.year = year;
    req.month = month;
    req.range = config ? config->range : std::nullopt;
    req.withBudget = withBudget;

    // The request carries the unsynchronised bills, so it takes the synchroniser's pass slot: no
    // sync pass runs between reading the bills and storing the answer.
    DataSyncer &syncer = DataSyncer::instance();
    SyncPass pass = co_await syncer.acquirePass();
    const auto sessionMoved = [&] { return home_hooks::userId() != uid || home_hooks::currentBookId() != bookId; };
    SyncSet<Bill> unsync;
    if (!sessionMoved())
        unsync = co_await syncer.loadUnSyncData(uid);
    if (sessionMoved()) {
        // A pass may hold the slot until its deadline, and the pending bills are read aside: the
        // user logged out (or another logged in) or the book changed meanwhile. That session's bills must not go out under this one.
        pass.reset();
        logger::d(QStringLiteral("month list of book %1 not asked: session or book changed").arg(bookId));
        if (auto *v = viewFor(year, month))
            v->onGetData(nullptr, false);
        co_return;
    }
    req.changed = unsync.changeList;
    req.deleted = unsync.delList;

    APIResult<MonthBillList> res = co_await month_list_api::fetch(req);
    if (!res.isSuccess() || !res.data) {
        pass.reset();
        if (auto *v = viewFor(year, month))
            v->onGetData(nullptr, false);
        co_return;
    }
    if (home_hooks::userId() != uid) {
        // Logged out (or in as someone else) while the request ran: nothing of it is stored.
        pass.reset();
        ++droppedReplies;
        if (auto *v = viewFor(year, month))
            v->onGetData(nullptr, false);
        co_return;
    }
    auto list = std::make_shared<MonthBillList>(std::move(*res.data));
    // The server took the bills whatever book is current now.
    syncer.applySyncResult(list->syncResult ? list->syncResult->bill : std::nullopt, unsync);
    // The reply's data as parsed (as large as the month) and the pending bills the request
    // carried (as many as a thousand): freed elsewhere, in one go.
    async::releaseOffThread(std::make_tuple(std::move(res), std::move(req), std::move(unsync)));
    if (home_hooks::currentBookId() != bookId) {
        // The book changed while the request ran: this month belongs to another book's cache,
        // so it is neither stored nor shown.
        pass.reset();
        ++droppedReplies;
        logger::d(QStringLiteral("month list of book %1 dropped: book switched").arg(bookId));
        if (auto *v = viewFor(year, month))
            v->onGetData(nullptr, false);
        co_return;
    }
    if (!list->listGiven) {
        // A reply without the month's list replaces nothing: the month shows what is stored.
        pass.reset();
        logger::d(QStringLiteral("month list reply without a list: nothing replaced"));
        if (viewFor(year, month))
            co_await loadFromDBOffThread(withBudget, year, month);
        co_return;
    }
    if (list->year < 1 || list->month < 1) {
        list->year = year;
        list->month = month;
    }
    DateFilter f;
    f.setMonthFilter(year, month, false);
    const QList<qint64> span = BookConfig::getTimeRangeByDateFilter(f, config);
    RangeBillListView *target = viewFor(year, month);
    const RangeBillListView::MonthViewMaker make =
        target ? target->monthViewMaker() : RangeBillListView::MonthViewMaker();
    // A month of a large ledger takes far longer than a frame to store, and its rows to make: a
    // worker with a connection of its own does both, while this load keeps the sync slot. The
    // month is the worker's to read until it is shown.
    // Made outside the awaited expression: g++ 12 destroys a lambda's captures there twice.
    QFuture<std::shared_ptr<const HomeMonthView>> work =
        read_worker::writeAside([uid, bookId, span, list, make] {
            const BillDao dao;
            const QList<Bill> bills = BillDao::presentBills(list->dayList.billList);
            const QList<Bill> stored = dao.serverBillsToStore(bills, uid);
            dao.storeMonthBillList(uid, bookId, span.value(0), span.value(1), stored, bills);
            // The month is shown as stored: a bill this answer's sync result deleted (its money
            // taken out with it) is not shown either, though the list still holds it.
            if (stored.size() != bills.size())
                keepOnly(*list, stored);
            std::shared_ptr<const HomeMonthView> made;
            try {
                if (make)
                    made = make(*list);
            } catch (const std::exception &e) {
                // The view makes it itself then.
                logger::w(QStringLiteral("month rows not made ahead: ") + QString::fromUtf8(e.what()));
            }
            return made;
        });
    std::shared_ptr<const HomeMonthView> made;
    try {
        made = co_await awaitFuture(work);
    } catch (const std::exception &e) {
        // Nothing stored: the view stops waiting and keeps what it shows.
        pass.reset();
        logger::w(QStringLiteral("month list not stored: ") + QString::fromUtf8(e.what()));
        if (auto *v = viewFor(year, month))
            v->onGetData(nullptr, false);
        co_return;
    }
    functions::recordExpire(_getRefreshTimeKey(bookId, year, month, config));
    pass.reset();
    if (home_hooks::userId() != uid) {
        ++droppedReplies;
        logger::d(QStringLiteral("month list stored, not shown: logged out"));
        co_return;
    }
    // A reply without "budgets" leaves the month's stored budgets as they are.
    if (list->budgets)
        UserBudgetDao().saveBudgetList(bookId, f, *list->budgets);
    if (home_hooks::currentBookId() != bookId) {
        // The book changed while the month was stored: the view shows another book now.
        ++droppedReplies;
        logger::d(QStringLiteral("month list of book %1 stored, not shown: book switched").arg(bookId));
        co_return;
    }
    // Stored either way: it is that month's data. Shown only while the view still wants that
    // month: the user may have moved to another one (loaded from the database) meanwhile.
    if (auto *v = viewFor(year, month)) {
        ++m_delivered;
        v->onGetMonth(list, std::move(made), false);
    }
    else
        logger::d(
            QStringLiteral("month list of %1-%2 stored, not shown: month changed").arg(year).arg(month));
    refreshWidget(year, month);
}
