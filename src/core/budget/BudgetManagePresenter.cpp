#include "core/budget/BudgetManagePresenter.h"

#include "book/BookManager.h"
#include "utils/SessionHooks.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/network/api/BudgetAPI.h"
#include "core/sync/DataSyncer.h"
#include "database/BillDao.h"
#include "database/UserBudgetDao.h"
#include "platform/WidgetKit.h"
#include "utils/logger.h"

namespace {
constexpr qint64 kRefreshInterval = 86400000;

std::optional<QString> rangeOf(const Book &book)
{
    if (book.config && book.config->range && !book.config->range->isEmpty())
        return book.config->range;
    return std::nullopt;
}

// The home's budget card and the home-screen widget show the saved budgets, also when the page
// closed before the answer.
void announceSaved()
{
    EventBus::instance().sendEvent(QStringLiteral("bill.main_refresh_local"));
    widget_kit::refreshInBackground();
}

// A filter copy that can outlive the caller's object across a suspension.
struct FilterCopy {
    DateFilter f;
    explicit FilterCopy(const DateFilter &from) { f.copy(&from, false); }
};
} // namespace

BudgetManagePresenterImpl::BudgetManagePresenterImpl(BudgetManageView *view, QPointer<QObject> guard)
    : m_view(view)
    , m_guard(std::move(guard))
{
}

BudgetPeriod BudgetPeriod::of(qint64 bookId, const DateFilter &filter)
{
    return {bookId, filter.getValue().value_or(QString())};
}

QString BudgetManagePresenterImpl::refreshKey(const DateFilter &filter)
{
    return QStringLiteral("budget_refresh_time_") + filter.getValue().value_or(QString());
}

Book BudgetManagePresenterImpl::currentBook()
{
    const qint64 id = session_hooks::currentBookId().value_or(-1);
    if (id != -1) {
        try {
            if (std::optional<Book> b = BookManager::instance().heldOrStored(id))
                return *b;
        } catch (const std::exception &e) {
            logger::w(QStringLiteral("book read failed: ") + QString::fromUtf8(e.what()));
        }
    }
    return Book(id);
}

BudgetSet BudgetManagePresenterImpl::loadDBData(const DateFilter &filter, const Book &book) const
{
    return UserBudgetDao().listByDateFilter(session_hooks::userIdOrEmpty(), book, filter);
}

QCoro::Task<> BudgetManagePresenterImpl::load(BudgetManagePresenterImpl self, const DateFilter &filter,
                                              Book book)
{
    const FilterCopy copy(filter);
    std::optional<BudgetSet> local;
    try {
        local = self.loadDBData(copy.f, book);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("budgets read failed: ") + QString::fromUtf8(e.what()));
    }
    if (!self.alive())
        co_return;
    self.m_view->onGetData(local, false, BudgetPeriod::of(book.bookid.value_or(-1), copy.f));
    if (session_hooks::loggedInUserId() && functions::isExpired(refreshKey(copy.f), kRefreshInterval))
        co_await fromServer(self, copy.f, std::move(book));
}

QCoro::Task<> BudgetManagePresenterImpl::fromServer(BudgetManagePresenterImpl self, const DateFilter &filter,
                                                    Book book)
{
    const FilterCopy copy(filter);
    const BudgetPeriod period = BudgetPeriod::of(book.bookid.value_or(-1), copy.f);
    const std::optional<QString> uid = session_hooks::loggedInUserId();
    const auto noAnswer = [&self, &period] {
        if (self.alive())
            self.m_view->onGetData(std::nullopt, true, period);
    };
    // Logged out or in as someone else meanwhile: the default book has the same id in every
    // session, so an answer for the user who asked would replace the current user's budgets.
    const auto sessionLeft = [&uid] { return session_hooks::loggedInUserId() != uid; };
    if (!uid) {
        // Nobody to ask: the local budgets are all there is.
        noAnswer();
        co_return;
    }
    // The answer may replace the month's synchronised bills: no sync pass may end between the
    // request and storing it (a bill marked synchronised meanwhile would be removed).
    const SyncPass pass = co_await DataSyncer::instance().acquirePass();
    if (sessionLeft()) {
        logger::d(QStringLiteral("budgets not asked: the session changed"));
        noAnswer();
        co_return;
    }
    const APIResult<BudgetSet> r =
        co_await BudgetAPI().list(*uid, book.bookid.value_or(-1), copy.f, rangeOf(book));
    if (!r.isSuccess() || !r.data || sessionLeft()) {
        noAnswer();
        co_return;
    }
    const BudgetSet set = *r.data;
    // A page that closed or moved to another period meanwhile does not show it; the answer is
    // stored for the period's next load all the same.
    if (self.alive())
        self.m_view->onGetData(set, true, period);
    functions::recordExpire(refreshKey(copy.f));
    try {
        UserBudgetDao().saveBudgetList(period.bookId, copy.f, set);
        // The reply's bills stand for the whole month only when it sent a list of them: a reply
        // without one would otherwise empty the month's synchronised bills.
        const bool billsSent = r.json && r.json->is_object() && r.json->contains("bills")
            && (*r.json)["bills"].is_array();
        // The month's bills replace those of the current book: only while it is still the one asked.
        const bool sameBook = session_hooks::currentBookId().value_or(-1) == period.bookId;
        if (copy.f.isMonthFilter() && billsSent && set.billList && sameBook) {
            QList<Bill> bills;
            for (const BillPtr &b : *set.billList)
                if (b)
                    bills.append(*b);
            BillDao().saveMonthBillList(bills, copy.f, book.config);
        }
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("budgets not stored: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> BudgetManagePresenterImpl::save(BudgetManagePresenterImpl self, BudgetSet set,
                                              QList<qint64> deletedIds, const DateFilter &filter)
{
    const FilterCopy copy(filter);
    const Book book = currentBook();
    const qint64 bookId = book.bookid.value_or(-1);
    const BudgetPeriod period = BudgetPeriod::of(bookId, copy.f);
    const std::optional<QString> uid = session_hooks::loggedInUserId();
    if (!uid) {
        // Logged out the budgets live only here.
        std::optional<BudgetSet> saved;
        try {
            UserBudgetDao().saveBudgetList(bookId, copy.f, set);
            saved = self.loadDBData(copy.f, book);
            announceSaved();
        } catch (const std::exception &e) {
            logger::w(QStringLiteral("budgets not stored: ") + QString::fromUtf8(e.what()));
            functions::toast(QStringLiteral("保存失败"));
        }
        if (self.alive())
            self.m_view->onSaveFinished(saved, period);
        co_return;
    }
    QList<UserBudget> changes;
    if (set.fullBudget) {
        changes.append(*set.fullBudget);
        for (const auto &c : set.cateBudgets)
            if (c)
                changes.append(*c);
    }
    const APIResult<BudgetSet> r =
        co_await BudgetAPI().submit(*uid, bookId, copy.f, rangeOf(book), changes, deletedIds);
    if (!r.isSuccess() || !r.data || session_hooks::loggedInUserId() != uid) {
        // Saved on the server for the user who asked; stored here it would be the current user's.
        if (self.alive())
            self.m_view->onSaveFinished(std::nullopt, period);
        co_return;
    }
    // The reply carries the server's ids: storing it keeps later edits from making copies, also
    // when the page closed meanwhile.
    std::optional<BudgetSet> saved;
    try {
        UserBudgetDao().saveBudgetList(bookId, copy.f, *r.data);
        saved = self.loadDBData(copy.f, book);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("budgets not stored: ") + QString::fromUtf8(e.what()));
        saved = *r.data;
    }
    announceSaved();
    if (self.alive())
        self.m_view->onSaveFinished(saved, period);
}
