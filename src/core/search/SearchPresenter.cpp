#include "core/search/SearchPresenter.h"

#include "core/network/api/BillAPI.h"
#include "core/sync/DataSyncer.h"
#include "database/BillDao.h"
#include "texts/S.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <QDate>
#include <QPointer>
#include <QSet>
#include <QTimer>

SearchPresenterImpl::SearchPresenterImpl(QObject *parent)
    : QObject(parent)
    , m_list(std::make_shared<RangeBillListSingleGroup>())
{
    dateFilter.setYearFilter(QDateTime::fromMSecsSinceEpoch(kclock::nowMs()).date().year(), false);
    bookFilter.books = {Book(session_hooks::currentBookId().value_or(-1))};
    connect(&m_worker, &BillSearchWorker::finished, this,
            [this](quint64 id, const std::shared_ptr<RangeBillListSingleGroup> &list, bool complete) {
                onGetListFromLocal(id, list, complete);
            });
}

void SearchPresenterImpl::setKeyword(const QString &text)
{
    m_keyword = text;
    loadFromLocal();
}

void SearchPresenterImpl::setDateFilter(const DateFilter &f)
{
    // "All dates" has no year and no range, which copy() would leave unchanged.
    dateFilter.year = f.year;
    dateFilter.month = f.month;
    dateFilter.start = f.start;
    dateFilter.end = f.end;
    loadFromLocal();
}

void SearchPresenterImpl::setMoreFilters(const MoneyFilter &money, const TypesFilter &types, const BookFilter &books)
{
    moneyFilter = money;
    typesFilter.emplace(types.single);
    typesFilter->copy(&types);
    if (!books.books.isEmpty())
        bookFilter.copy(books, false);
    loadFromLocal();
}

bool SearchPresenterImpl::moreFilterActive() const
{
    const bool money = moneyFilter && moneyFilter->max >= 0 && moneyFilter->max >= moneyFilter->min;
    const bool types = typesFilter && !typesFilter->isAll();
    return money || types;
}

void SearchPresenterImpl::loadFromLocal()
{
    ++m_generation;  // a server page still on its way belongs to the old results
    m_fromServer = false;
    m_loadingMore = false;
    m_loadingFirst = false;
    m_waitingLocal = true;
    m_worker.search(BillSearchQuery::of(session_hooks::userIdOrEmpty(), m_keyword.trimmed(), dateFilter,
                                        moneyFilter ? &*moneyFilter : nullptr, typesFilter ? &*typesFilter : nullptr,
                                        bookFilter));
}

void SearchPresenterImpl::onGetListFromLocal(quint64 id, const std::shared_ptr<RangeBillListSingleGroup> &list,
                                             bool complete)
{
    if (id != m_worker.latest() || !list)
        return;
    if (complete)
        m_waitingLocal = false;
    if (m_fromServer)
        return;  // the user asked the server meanwhile
    std::shared_ptr<RangeBillListSingleGroup> old = std::move(m_list);
    m_list = list;
    emit changed();
    m_worker.disposeLater(std::move(old));
}

qint64 SearchPresenterImpl::nextCursor(bool first) const
{
    if (first || m_list->billList.isEmpty())
        return kclock::nowMs();
    const BillPtr &last = m_list->billList.last();
    return last ? last->time.value_or(kclock::nowSec()) : kclock::nowMs();
}

QCoro::Task<> SearchPresenterImpl::loadFromServer(bool first)
{
    const QString keyword = m_keyword.trimmed();
    const std::optional<QString> uid = session_hooks::loggedInUserId();
    // Logged out there is nobody to ask: the local results stay.
    if (keyword.isEmpty() || !uid || uid->isEmpty())
        co_return;
    if (!first && pageLoading())
        co_return;
    if (first) {
        ++m_generation;
        m_pageCount = 0;
    }
    const qint64 mt = nextCursor(first);
    const quint64 generation = m_generation;
    m_fromServer = true;
    m_loadingMore = !first;
    m_loadingFirst = first;
    emit changed();

    QPointer<SearchPresenterImpl> self(this);
    DateFilter date;
    date.copy(&dateFilter, false);
    const std::optional<MoneyFilter> money = moneyFilter;
    TypesFilter types(true);
    if (typesFilter)
        types.copy(&*typesFilter);
    BookFilter books;
    books.copy(bookFilter, false);
    // The page is stored over synchronised bills: no sync pass may end between the request and
    // storing it (an edit it confirmed would get the older copy back).
    SyncPass pass = co_await DataSyncer::instance().acquirePass();
    if (!self || generation != m_generation)
        co_return; // the page is gone or the results were replaced meanwhile
    APIResult<QList<Bill>> r;
    // Logged out (or in as someone else) while waiting for the slot: nothing is asked for that
    // session, and the page ends as a failed one.
    if (session_hooks::loggedInUserId() == uid) {
        try {
            r = co_await BillAPI().search(*uid, mt, keyword, &date, money ? &*money : nullptr, &types,
                                          &books);
        } catch (const std::exception &e) {
            logger::w(QStringLiteral("server search failed: ") + QString::fromUtf8(e.what()));
            r = APIResult<QList<Bill>>();
        }
    }
    if (!self || generation != m_generation)
        co_return;  // the page is gone or the results were replaced meanwhile
    const bool ok = r.isSuccess() && r.data;
    onGetListFromServer(ok ? *r.data : QList<Bill>(), ok ? r.hasmore.value_or(false) : true, ok);
    if (ok && !r.data->isEmpty()) {
        // Cache the page without holding up the results; the slot goes with the stored page.
        const QList<Bill> bills = *r.data;
        QTimer::singleShot(0, this, [bills, pass] {
            try {
                BillDao().saveAll(bills);
            } catch (const std::exception &e) {
                logger::w(QStringLiteral("search page not stored: ") + QString::fromUtf8(e.what()));
            }
        });
    }
}

void SearchPresenterImpl::onGetListFromServer(const QList<Bill> &bills, bool hasMore, bool ok)
{
    // A failed page is an empty one that leaves the load-more row to try again: a failed first
    // page empties the results rather than leave local ones that the server's pages would extend.
    QList<BillPtr> shared;
    if (ok) {
        QSet<qint64> seen;
        if (m_pageCount > 0) {
            for (const BillPtr &b : std::as_const(m_list->billList))
                if (b && b->id)
                    seen.insert(*b->id);
        }
        for (const Bill &b : bills) {
            // Pages meet at a second that several bills can share: the next page repeats them.
            if (b.id && seen.contains(*b.id))
                continue;
            if (b.id)
                seen.insert(*b.id);
            shared.append(std::make_shared<Bill>(b));
        }
    }
    if (m_pageCount == 0) {
        auto list = std::make_shared<RangeBillListSingleGroup>();
        list->refresh(shared);
        m_list = list;
    } else if (!shared.isEmpty()) {
        m_list->append(shared);
    }
    ++m_pageCount;
    m_loadingMore = false;
    m_loadingFirst = false;
    m_hasMore = ok ? hasMore : true;
    emit changed();
}

QString SearchPresenterImpl::summaryText(const StatSet &set)
{
    QString text;
    auto part = [&text](const QString &label, double value) {
        if (value > 0)
            text += label + QLatin1Char(':') + date_utils::formatMoney(value) + QLatin1Char(' ');
    };
    part(S::spend(), set.totalSpend());
    part(S::income(), set.totalIncome());
    part(S::baoxiao(), set.baoxiao);
    part(S::tranfser() + QLatin1Char('&') + S::tranfser_credit_simple(), set.transfer + set.creditHuanKuan);
    return text;
}
