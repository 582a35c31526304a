#include "core/search/BillSearchWorker.h"

#include "bean/filter/BookFilter.h"
#include "bean/filter/DateFilter.h"
#include "bean/filter/TypesFilter.h"
#include "core/async/ReleaseOffThread.h"
#include "database/ReadConnection.h"
#include "database/BillDao.h"
#include "utils/logger.h"

#include <QMutexLocker>
#include <QPointer>
#include <QThread>

namespace {
QMutex g_hooksMutex;
BillSearchWorker::WalkHooks g_hooks;

BillSearchWorker::WalkHooks walkHooks()
{
    QMutexLocker lock(&g_hooksMutex);
    return g_hooks;
}
} // namespace

void BillSearchWorker::setWalkHooksForTest(WalkHooks hooks)
{
    QMutexLocker lock(&g_hooksMutex);
    g_hooks = std::move(hooks);
}

BillSearchQuery BillSearchQuery::of(const QString &userId, const QString &keyword, const DateFilter &date,
                                    const MoneyFilter *money, const TypesFilter *types, const BookFilter &books)
{
    BillSearchQuery q;
    q.userId = userId;
    q.keyword = keyword;
    q.year = date.year;
    q.month = date.month;
    q.start = date.start;
    q.end = date.end;
    if (money)
        q.money = *money;
    if (types && types->single && !types->isAll() && !types->types.empty())
        q.type = *types->types.begin();
    q.books = books.books;
    return q;
}

BillDao::SearchWalk BillSearchQuery::walk() const
{
    DateFilter date;
    date.year = year;
    date.month = month;
    date.start = start;
    date.end = end;
    TypesFilter types(true);
    if (type)
        types.add(*type);
    BookFilter bookFilter;
    bookFilter.books = books;
    return BillDao().searchWalk(userId, keyword, &date, money ? &*money : nullptr, &types, bookFilter);
}

BillSearchWorker::BillSearchWorker(QObject *parent)
    : QObject(parent)
    , m_thread(new QThread)
    , m_runner(new QObject)
{
    m_thread->setObjectName(QStringLiteral("bill-search"));
    m_runner->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_runner, &QObject::deleteLater);
    m_thread->start();
}

BillSearchWorker::~BillSearchWorker()
{
    // The wait below lasts until the walk under way ends: a million bills' walk for a short
    // keyword would hold the window for seconds.
    m_closing = true;
    {
        QMutexLocker lock(&m_mutex);
        m_pending.reset();
    }
    // The connection closes on its own thread before that thread ends: closing it later, while
    // the GUI thread goes on, would race with the GUI thread's own database work.
    QMetaObject::invokeMethod(m_runner, [this] { m_connection.reset(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

quint64 BillSearchWorker::search(BillSearchQuery query)
{
    const quint64 id = ++m_latest;
    if (query.keyword.isEmpty() || query.books.isEmpty()) {
        {
            QMutexLocker lock(&m_mutex);
            m_pending.reset();
        }
        emit finished(id, std::make_shared<RangeBillListSingleGroup>(), true);
        return id;
    }
    bool wake = false;
    {
        QMutexLocker lock(&m_mutex);
        wake = !m_pending;
        m_pending = std::make_pair(id, std::move(query));
    }
    if (wake)
        QMetaObject::invokeMethod(m_runner, [this] { drain(); }, Qt::QueuedConnection);
    return id;
}

void BillSearchWorker::disposeLater(std::shared_ptr<RangeBillListSingleGroup> list)
{
    if (!list || list.use_count() > 1)
        return;  // someone else still holds it: it is not freed here anyway
    async::releaseOffThread(std::move(list));
}

// Worker thread.
void BillSearchWorker::drain()
{
    for (;;) {
        std::pair<quint64, BillSearchQuery> job;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_pending)
                return;
            job = std::move(*m_pending);
            m_pending.reset();
        }
        runOnThread(job.first, job.second);
    }
}

// Worker thread.
void BillSearchWorker::runOnThread(quint64 id, const BillSearchQuery &query)
{
    auto send = [this, id](QList<BillPtr> bills, bool complete) {
        auto list = std::make_shared<RangeBillListSingleGroup>();
        list->refresh(bills);
        QMetaObject::invokeMethod(
            this, [this, id, list = std::move(list), complete]() mutable { deliver(id, std::move(list), complete); },
            Qt::QueuedConnection);
    };
    QList<Bill> found;
    try {
        if (!m_connection)
            m_connection = std::make_unique<ReadConnectionScope>();
        // Read slice by slice, newest first: a newer search drops the rest of this one unread.
        BillDao::SearchWalk walk = query.walk();
        bool shownNewest = false;
        const WalkHooks hooks = walkHooks();
        for (int budget = hooks.firstBudget; !walk.done();
             budget = qMin(budget * 2, BillDao::SearchWalk::kLargestBudget)) {
            found.append(walk.next(budget));
            if (hooks.afterSlice)
                hooks.afterSlice(id);
            if (!walk.done() && overtaken())
                return;
            // The newest matches first: on a large ledger reading and grouping every match of a
            // short keyword takes far longer than a frame, and the list shows only its top anyway.
            if (!shownNewest && found.size() >= kFirstPage) {
                shownNewest = true;
                if (found.size() > kFirstPage)
                    send(toBillPtrs(found.mid(0, kFirstPage)), false);
            }
        }
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("search failed: ") + QString::fromUtf8(e.what()));
        found.clear();
    }
    if (m_closing)
        return;
    send(toBillPtrs(std::move(found)), true);
}

bool BillSearchWorker::overtaken()
{
    if (m_closing)
        return true;
    QMutexLocker lock(&m_mutex);
    return m_pending.has_value();
}

void BillSearchWorker::deliver(quint64 id, std::shared_ptr<RangeBillListSingleGroup> list, bool complete)
{
    // A list nobody kept (overtaken, or not wanted) is freed on the worker thread, not here.
    if (id == m_latest)
        emit finished(id, list, complete);
    disposeLater(std::move(list));
}
