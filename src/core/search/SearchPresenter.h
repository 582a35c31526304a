#pragma once
#include "bean/billlist/RangeBillListSingleGroup.h"
#include "bean/filter/BookFilter.h"
#include "bean/filter/DateFilter.h"
#include "bean/filter/MoneyFilter.h"
#include "bean/filter/TypesFilter.h"
#include "core/search/BillSearchWorker.h"

#include <QCoroTask>
#include <QObject>
#include <memory>
#include <optional>

// The bill search behind the search page: the keyword and its four filters, the results (one
// group, newest first, with totals) and the server paging. Every keyword or filter change
// searches the local database off the GUI thread; a logged-in user can then page through the
// server's results. The page draws from this object and redraws on `changed`.
class SearchPresenterImpl : public QObject {
    Q_OBJECT
public:
    explicit SearchPresenterImpl(QObject *parent = nullptr);

    // Filters: the year of today, no money range, all types, the current book.
    DateFilter dateFilter;
    std::optional<MoneyFilter> moneyFilter;
    std::optional<TypesFilter> typesFilter;
    BookFilter bookFilter;

    void setKeyword(const QString &text);
    QString keyword() const { return m_keyword; }
    void setDateFilter(const DateFilter &f);
    void setMoreFilters(const MoneyFilter &money, const TypesFilter &types, const BookFilter &books);
    // Whether the "筛选" filters narrow anything.
    bool moreFilterActive() const;

    // Searches the local database for the trimmed keyword (nothing for an empty one).
    void loadFromLocal();
    // Asks the server for its first page, or for the next one. Nothing while the keyword is empty
    // or nobody is logged in; a further page waits for the page being loaded, the first one too
    // (until it answers, the list still holds the local results, whose last bill is no cursor).
    QCoro::Task<> loadFromServer(bool first);
    // The end of the list was reached: the next server page when there is one to ask for.
    bool canLoadMore() const
    {
        return m_fromServer && m_hasMore && !pageLoading() && !m_list->billList.isEmpty();
    }

    const RangeBillListSingleGroup &billList() const { return *m_list; }
    bool fromServer() const { return m_fromServer; }
    bool hasMore() const { return m_hasMore; }
    bool loadingMore() const { return m_loadingMore; }
    // A server page is on its way, the first or a further one: no other further page now.
    bool pageLoading() const { return m_loadingFirst || m_loadingMore; }
    int pageCount() const { return m_pageCount; }
    // A local search is on its way (or has answered with its newest matches only).
    bool searching() const { return m_waitingLocal; }

    // The time cursor of a server page: now in ms for the first, else the last bill's second.
    qint64 nextCursor(bool first) const;
    // Summary of the loaded totals: spend, income, reimbursable, transfer and repayment parts.
    static QString summaryText(const StatSet &set);

    // The worker's answer (public for tests that feed results directly); complete false: the
    // newest matches, shown while the rest is read.
    void onGetListFromLocal(quint64 id, const std::shared_ptr<RangeBillListSingleGroup> &list, bool complete = true);
    // One server page; ok false: the request failed.
    void onGetListFromServer(const QList<Bill> &bills, bool hasMore, bool ok);

signals:
    void changed();

private:
    BillSearchWorker m_worker;
    QString m_keyword;
    std::shared_ptr<RangeBillListSingleGroup> m_list;
    bool m_fromServer = false;
    bool m_loadingMore = false;
    bool m_loadingFirst = false;
    bool m_hasMore = true;
    bool m_waitingLocal = false;
    int m_pageCount = 0;
    // Raised by every local search and first server page: an answer of an older one is dropped.
    quint64 m_generation = 0;
};
