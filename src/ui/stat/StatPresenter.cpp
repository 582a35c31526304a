#include "ui/stat/StatPresenter.h"

#include "bean/BookConfig.h"
#include "utils/SessionHooks.h"
#include "core/async/AwaitFuture.h"
#include "core/async/Detach.h"
#include "core/config/UserApiConfigs.h"
#include "database/ReadWorker.h"
#include "core/functions.h"
#include "core/network/api/StatAPI.h"
#include "core/stat/LocalStatHelper.h"
#include "core/sync/DataSyncer.h"
#include "database/BillDao.h"
#include "utils/logger.h"

namespace {

bool isCustomRange(const DateFilter &d) { return bool(d.start) && bool(d.end); }

// Copies of the filters, so a refresh keeps asking for what it was started with.
struct Filters {
    DateFilter date;
    BookFilter books;
    BookMemberFilter members;
    Filters(const DateFilter &d, const BookFilter &b, const BookMemberFilter &m)
    {
        date.copy(&d, false);
        books.copy(b, false);
        members.copy(m, false);
    }
};

} // namespace

StatPresenterImpl::StatPresenterImpl(QObject *context, View view)
    : QObject(context)
    , m_context(context)
    , m_view(std::move(view))
{
}

std::optional<QString> StatPresenterImpl::_refreshKey(const DateFilter &date, const BookFilter &books,
                                                      const BookMemberFilter &members)
{
    if (isCustomRange(date) || books.books.size() > 1 || !members.members.isEmpty())
        return std::nullopt;
    QStringList ids;
    for (const Book &b : books.books)
        ids << QString::number(b.bookid.value_or(-1));
    QString key = QStringLiteral("stat_refresh_") + ids.join(QLatin1Char(',')) + QLatin1Char('_')
        + date.getValue().value_or(QString());
    if (date.isMonthFilter()) {
        const std::optional<BookConfig> config = books.getBookConfig();
        if (config && config->range)
            key += QLatin1Char('_') + *config->range;
    }
    return key;
}

bool StatPresenterImpl::_needRefresh(const DateFilter &date, const BookFilter &books, const BookMemberFilter &members)
{
    const std::optional<QString> key = _refreshKey(date, books, members);
    if (!key)
        return true;
    return functions::isExpired(*key, kInterval);
}

QString StatPresenterImpl::filtersKey(const DateFilter &date, const BookFilter &books,
                                      const BookMemberFilter &members)
{
    const std::optional<BookConfig> config = books.getBookConfig();
    return date.getKey() + QLatin1Char(':') + date.getValue().value_or(QString()) + QLatin1Char('|') +
           books.getValue().value_or(QString()) + QLatin1Char('|') +
           (config ? config->range.value_or(QString()) : QString()) + QLatin1Char('|') +
           members.getValue().value_or(QString());
}

void StatPresenterImpl::deliver(const std::optional<TimeRangeStatistics> &s, quint64 generation)
{
    if (!m_context || generation != m_generation) {
        logger::d(QStringLiteral("statistics answer dropped: a newer refresh was started"));
        return;
    }
    if (s)
        m_shownKey = m_askedKey;
    if (m_view)
        m_view(s);
}

QCoro::Task<std::optional<TimeRangeStatistics>> StatPresenterImpl::_loadFromDB(const DateFilter &date,
                                                                               const BookFilter &books,
                                                                               const BookMemberFilter &members)
{
    try {
        const QList<const BaseFilter *> filters{&date, &books, &members};
        TimeRangeStatistics s = co_await LocalStatHelper().stat(filters);
        co_return s;
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("local statistics failed: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<> StatPresenterImpl::refresh(const DateFilter &date, const BookFilter &books,
                                         const BookMemberFilter &members, bool force)
{
    QPointer<StatPresenterImpl> self(this);
    const quint64 generation = ++m_generation;
    auto f = std::make_shared<Filters>(date, books, members);
    m_askedKey = filtersKey(f->date, f->books, f->members);
    // Nobody logged in: the server would get an empty user id; the local figures are all there is.
    // Even none are handed over, so the view stops showing that it loads.
    if (!session_hooks::loggedInUserId()) {
        std::optional<TimeRangeStatistics> local = co_await _loadFromDB(f->date, f->books, f->members);
        if (self)
            deliver(local, generation);
        co_return;
    }
    if (force) {
        if (co_await _loadFromAPI(f->date, f->books, f->members, generation) || !self)
            co_return;
        // The server failed. The view keeps its figures when they are of these filters; figures
        // of other filters (a range, book or member just chosen) give way to the local ones.
        if (generation != m_generation || m_shownKey == m_askedKey) {
            deliver(std::nullopt, generation);
            co_return;
        }
        std::optional<TimeRangeStatistics> local = co_await _loadFromDB(f->date, f->books, f->members);
        if (self)
            deliver(local, generation);
        co_return;
    }
    std::optional<TimeRangeStatistics> local = co_await _loadFromDB(f->date, f->books, f->members);
    if (!self || generation != m_generation)
        co_return;
    if (local)
        deliver(local, generation);
    if (!local || _needRefresh(f->date, f->books, f->members)) {
        if (!co_await _loadFromAPI(f->date, f->books, f->members, generation) && self)
            deliver(std::nullopt, generation);
    }
}

bool StatPresenterImpl::replyCoversRange(const TimeRangeStatistics &reply, const DateFilter &date,
                                         const BookFilter &books)
{
    if (reply.billlist.isEmpty())
        return false;
    const QList<qint64> range = BookConfig::getTimeRangeByDateFilter(date, books.getBookConfig());
    for (const BillPtr &b : reply.billlist) {
        if (!b || !b->time || *b->time < range.value(0) || *b->time > range.value(1))
            return false;
        if (!books.contains(b->bookId.value_or(-1)))
            return false;
    }
    const auto [spend, income] = LocalStatHelper::billCounts(date, books, reply.billlist);
    return spend == reply.spendcount.value_or(0) && income == reply.incomecount.value_or(0);
}

QCoro::Task<> StatPresenterImpl::storeReply(const TimeRangeStatistics &reply, const DateFilter &date,
                                            const BookFilter &books, const BookMemberFilter &members,
                                            const QString &uid)
{
    // Copies for the worker: the caller's filters belong to this thread.
    auto f = std::make_shared<Filters>(date, books, members);
    auto answer = std::make_shared<TimeRangeStatistics>(reply);
    // Storing a year of bills takes longer than a frame, and so does copying and filtering them
    // first: all of it runs on the worker. Rows waiting for sync are never touched; the range is
    // cleared only when the reply's list is the whole of it, otherwise its bills are only added.
    // Made outside the awaited expression: g++ 12 destroys a lambda's captures there twice.
    QFuture<bool> work = read_worker::writeAside([f, answer, uid] {
        const BillDao dao;
        const QList<Bill> bills = BillDao::presentBills(answer->billlist);
        const QList<Bill> toStore = dao.serverBillsToStore(bills, uid);
        if (replyCoversRange(*answer, f->date, f->books))
            dao.clear(uid, f->date, f->books, f->members.members.isEmpty() ? nullptr : &f->members);
        dao.storeServerBills(toStore, bills);
        return true;
    });
    try {
        co_await awaitFuture(work);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("statistics cache update failed: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<bool> StatPresenterImpl::_loadFromAPI(const DateFilter &date, const BookFilter &books,
                                                  const BookMemberFilter &members, quint64 generation)
{
    QPointer<StatPresenterImpl> self(this);
    const QString uid = session_hooks::userIdOrEmpty();
    const std::optional<BookConfig> config = books.getBookConfig();
    const std::optional<QString> range = config ? config->range : std::nullopt;
    APIResult<TimeRangeStatistics> res;
    // The answer may replace the range's synchronised bills: no sync pass may end between the
    // request and storing it (a bill marked synchronised meanwhile would be removed).
    const SyncPass pass = co_await DataSyncer::instance().acquirePass();
    if (!self)
        co_return false;
    if (session_hooks::userIdOrEmpty() != uid) {
        // Logged out (or in as someone else) while waiting for the slot: not asked for this session.
        logger::d(QStringLiteral("statistics not asked: the session changed"));
        co_return false;
    }
    try {
        const QList<const BaseFilter *> filters{&date, &books, &members};
        res = co_await StatAPI().full(uid, filters, range, UserApiConfigs::getBaseCurrency());
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("statistics request failed: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    if (!res.isSuccess() || !res.data)
        co_return false;
    // Stored whether or not the page is still there; only showing it needs the presenter.
    if (self)
        deliver(*res.data, generation);
    if (session_hooks::userIdOrEmpty() != uid)
        co_return bool(self);
    if (const std::optional<QString> key = _refreshKey(date, books, members))
        functions::recordExpire(*key);
    if (!res.data->billlist.isEmpty())
        co_await storeReply(*res.data, date, books, members, uid);
    co_return true;
}
