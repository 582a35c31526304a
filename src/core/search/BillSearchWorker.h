#pragma once
#include "bean/Bill.h"
#include "bean/Book.h"
#include "bean/billlist/RangeBillListSingleGroup.h"
#include "bean/filter/MoneyFilter.h"
#include "database/BillDao.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class BookFilter;
class DateFilter;
class QThread;
class ReadConnectionScope;
class TypesFilter;

// One local search as plain values, so it can cross to the worker thread (the filters of the
// page are QObjects and stay on the GUI thread).
struct BillSearchQuery {
    QString userId;
    QString keyword;
    qint64 year = -1;
    qint64 month = -1;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    std::optional<MoneyFilter> money;
    std::optional<qint64> type;  // one chosen type; absent for all types
    QList<Book> books;

    static BillSearchQuery of(const QString &userId, const QString &keyword, const DateFilter &date,
                              const MoneyFilter *money, const TypesFilter *types, const BookFilter &books);
    // The search over the calling thread's connection, to be read slice by slice.
    BillDao::SearchWalk walk() const;
};

// Runs local searches on a thread of its own with a read-only connection, so typing never waits
// for the database. Only the newest search is answered: a search asked for while another runs
// replaces any waiting one, and a search that was overtaken stops reading at once. A search of
// many matches is answered twice: its newest matches first, as soon as they are read, then all
// of them.
class BillSearchWorker : public QObject {
    Q_OBJECT
public:
    explicit BillSearchWorker(QObject *parent = nullptr);
    ~BillSearchWorker() override;

    // Queues the search and returns its number. An empty keyword is answered at once (no rows).
    quint64 search(BillSearchQuery query);
    // The size of the first answer of a search.
    static constexpr int kFirstPage = 200;
    quint64 latest() const { return m_latest; }
    // Drops a list off the GUI thread: freeing thousands of bills would hold it.
    void disposeLater(std::shared_ptr<RangeBillListSingleGroup> list);

    // For tests: how many bills of the book the first slice of a walk covers, and a call on the
    // worker thread after each slice a search read (with the search's number), where a test can
    // hold the walk while it types on. Empty hooks restore the normal walk.
    struct WalkHooks {
        int firstBudget = BillDao::SearchWalk::kFirstBudget;
        std::function<void(quint64 id)> afterSlice;
    };
    static void setWalkHooksForTest(WalkHooks hooks);

signals:
    // On the GUI thread, only for the newest search; complete false: its newest matches, all
    // of them follow.
    void finished(quint64 id, std::shared_ptr<RangeBillListSingleGroup> list, bool complete);

private:
    void drain();
    void deliver(quint64 id, std::shared_ptr<RangeBillListSingleGroup> list, bool complete);
    void runOnThread(quint64 id, const BillSearchQuery &query);
    // Worker thread: a newer search waits, or the worker goes.
    bool overtaken();

    QThread *m_thread;
    QObject *m_runner;
    std::unique_ptr<ReadConnectionScope> m_connection;  // used on the worker thread only
    QMutex m_mutex;
    std::optional<std::pair<quint64, BillSearchQuery>> m_pending;  // guarded by m_mutex
    quint64 m_latest = 0;
    // Set when the worker goes: the walk under way stops at its next slice, unanswered.
    std::atomic<bool> m_closing = false;
};
