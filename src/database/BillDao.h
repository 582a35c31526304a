#pragma once
#include "bean/Bill.h"
#include "bean/SyncData.h"
#include "database/BaseDao.h"

#include <QHash>
#include <QMap>
#include <functional>

class Asset;
class Book;
class BookConfig;
class BookFilter;
class BookMemberFilter;
class DateFilter;
class MoneyFilter;
class TypesFilter;

// The local bill table user_bill: the cache of the user's bills and, through each row's
// status (1 synchronised, 2 changed locally, 0 deleted locally), the queue of changes that
// still have to reach the server. Rows waiting for sync are never replaced or removed by
// server data.
class BillDao : public BaseDao<Bill> {
public:
    using BaseDao<Bill>::findById;

    QString getTableName() const override { return QStringLiteral("user_bill"); }
    std::optional<Bill> parseFromDB(const DbRow &row) const override;
    // Saving only needs to know whether a stored row waits for sync.
    QString storedColumnsForUpdate() const override { return QStringLiteral("status"); }

    // Stores bills from the server and their categories in one transaction. A stored row
    // that waits for sync (status 2 or 0) keeps its local state when the incoming bill is
    // server data (status 1 or none); bills that are local changes themselves replace it.
    void saveAll(const QList<Bill> &bills) const { saveBills(bills); }
    template<typename List>
    void saveAll(const List &bills) const { saveBills(presentBills(bills)); }
    // Copies of the bills a list holds (shared or optional ones), the absent left out.
    template<typename List>
    static QList<Bill> presentBills(const List &bills)
    {
        QList<Bill> present;
        present.reserve(qsizetype(std::size(bills)));
        for (const auto &item : bills) {
            if (const Bill *b = dao_detail::present<Bill>(item))
                present.append(*b);
        }
        return present;
    }

    // saveAll in two steps, for storing on a worker: the first leaves out what this run knows was
    // deleted here (for the session's user, or the user named, on any thread); the second writes
    // what is left, with the categories of all the bills handed in. Both go through the calling
    // thread's connection. A bill a confirmed deletion removed, held again by a list newer than
    // the deletion, comes back as the list has it; its money comes with the server's balances.
    QList<Bill> serverBillsToStore(const QList<Bill> &bills) const;
    QList<Bill> serverBillsToStore(const QList<Bill> &bills, const QString &userId) const;
    // A server list of bills (a month, a statistics range): notes a server change when it differs
    // from what is stored.
    void storeServerBills(const QList<Bill> &bills, const QList<Bill> &withCategories) const;

    // How many server answers so far showed bills changed elsewhere (new, changed, deleted or
    // brought back against what is stored): the stored balances may lack what those moved, and
    // the synchroniser asks the server's balances after such an answer. Any thread.
    static quint64 serverChangeCount();
    static void noteServerChange();
    // Told of each such answer, on the thread that stored it (the synchroniser installs it).
    using ServerChangeHook = std::function<void()>;
    static void setServerChangeHook(ServerChangeHook hook);
    // The sync slot taken and left (see DataSyncer): a list stored while the slot is held was
    // asked for after every deletion confirmed before the slot was taken, so it may bring those
    // bills back; deletions confirmed since, and every one of this run while nobody holds the
    // slot, win over the lists stored then.
    static void slotTaken();
    static void slotLeft();
    void saveMonthBillList(const QList<Bill> &bills, const DateFilter &filter,
                           const std::optional<BookConfig> &config) const;
    // saveMonthBillList's second step, for a writing worker: the synchronised rows of the user's
    // book from start to end (seconds) replaced by the server's bills, as serverBillsToStore left
    // them, in one transaction through the calling thread's connection.
    void storeMonthBillList(const QString &userId, qint64 bookId, qint64 start, qint64 end,
                            const QList<Bill> &bills, const QList<Bill> &withCategories) const;
    void clearMonthBillList(const QString &userId, qint64 bookId, const DateFilter &filter,
                            const std::optional<BookConfig> &config) const;
    void refreshBxList(const QString &userId, qint64 bookId, const QList<Bill> &bills, bool reimbursed) const;
    // Stores the bills the server answered a change with. A stored row that waits for sync
    // (status 2) keeps its local change and takes the server's change through apply: the
    // server's copy would be skipped, losing what the server has just done. apply runs on
    // every bill (on the server's copy itself when nothing waits) and is given that copy.
    void saveServerChange(QList<Bill> bills,
                          const std::function<void(Bill &row, const Bill &server)> &apply) const;
    bool markBaoxiao(bool mark, const Asset *asset, QList<Bill> bills, const QMap<QString, double> &amounts,
                     std::optional<qint64> bxDate = std::nullopt) const;
    void clear(const QString &userId, const DateFilter &dateFilter, const BookFilter &bookFilter,
               const BookMemberFilter *memberFilter) const;
    qint64 clearBook(const QString &userId, qint64 bookId, qint64 start, qint64 end) const;
    void deleteImportList(const QString &userId, qint64 packId) const;

    // The rows waiting for sync (status 2 or 0); with their categories when a list shows them.
    QList<Bill> listUnSync(const QString &userId, bool loadCategory = false) const;
    // Whether any row waits for sync, without reading them.
    bool hasUnSync(const QString &userId) const;
    // The bills of a category changed here that have not reached the server yet (status 2).
    qint64 countPendingByCategory(qint64 cateId) const;
    // Bills of a server answer that was not given this device's pending deletions, less those
    // deleted here (pending, or confirmed by the server in an answer the list may be older than) and the refunds of spends
    // deleted here (deleting a spend already removed its refunds and their money here; the
    // server drops them once the deletion is sent).
    QList<Bill> withoutDeletedHere(const QString &userId, const QList<Bill> &bills) const;
    // A server answer as this device knows its bills: without those deleted here (as
    // withoutDeletedHere) and with the stored row of each bill changed here and not sent yet,
    // whose server copy is older (shown and opened in the editor it would undo the change).
    QList<Bill> asKnownHere(const QString &userId, const QList<Bill> &bills) const;
    // Applies the server's answer to a sync. Every bill it deletes is remembered for the run,
    // whether this device asked for the deletion or not: a server list older than the answer (the
    // list of the same answer too) does not store it again (saveAll and the month list leave it
    // out). A bill whose money is out here with it (deleted here, or by beforeRemove) is kept in
    // the file as such, so a newer list that holds it brings its money back with it (see
    // serverBillsToStore). When the bills as they were sent are given, a bill changed again locally since then
    // keeps its pending status, so the later change is sent by the next sync instead of being
    // lost. beforeRemove, when given, is called inside the same transaction with the ids of the
    // stored rows the server deleted whose effect this device has not taken back yet (not
    // deleted here), before any row goes. All of it is stored or, on a failure, none.
    using RemoveHook = std::function<void(const QList<qint64> &ids)>;
    void saveSyncResult(const std::optional<SyncDataSet> &set, const QList<Bill> *sentBills = nullptr,
                        const RemoveHook &beforeRemove = {}) const;

    std::optional<Bill> findById(qint64 id, bool withCategory = false) const;
    std::optional<Bill> findLastBillOfDay(const QString &userId, qint64 dayStart) const;
    qint64 findLastBillByCategory(const QString &userId, const Category &category) const;

    // Queries. Lists are newest first unless an order is given.
    struct ListOptions {
        std::function<bool(const Bill &)> filter;
        bool loadCategory = true;
        std::optional<QString> memberId;
        std::optional<QString> order;
        // Only bills of this type: asked of the database, not filtered after reading them all.
        std::optional<qint64> type;
    };
    QList<Bill> listByTime(const QString &userId, const BookFilter &bookFilter, const DateFilter &dateFilter,
                           const std::optional<BookConfig> &config, const ListOptions &options) const;
    QList<Bill> listByTime(const QString &userId, const BookFilter &bookFilter, const DateFilter &dateFilter,
                           const std::optional<BookConfig> &config) const
    {
        return listByTime(userId, bookFilter, dateFilter, config, ListOptions{});
    }
    // The same list as shared records (the form a budget set keeps), without copying them.
    QList<BillPtr> listByTimeShared(const QString &userId, const BookFilter &bookFilter, const DateFilter &dateFilter,
                                    const std::optional<BookConfig> &config, const ListOptions &options) const;
    QList<BillPtr> listByTimeShared(const QString &userId, const BookFilter &bookFilter, const DateFilter &dateFilter,
                                    const std::optional<BookConfig> &config) const
    {
        return listByTimeShared(userId, bookFilter, dateFilter, config, ListOptions{});
    }
    QList<Bill> listByMonth(const QString &userId, const Book &book, const DateFilter &dateFilter,
                            bool loadCategory = true) const;
    QList<Bill> listByDay(const QString &userId, const DateFilter &dateFilter, const BookFilter &bookFilter,
                          bool loadCategory = true) const;
    // config: the books' month setting, so a month filter covers the book month.
    QList<Bill> listByMember(const QString &userId, const QString &memberId, const DateFilter &dateFilter,
                             const BookFilter &bookFilter, const std::optional<BookConfig> &config) const;
    QList<Bill> listByCategory(const QString &userId, qint64 bookId, qint64 cateId, const DateFilter &dateFilter,
                               const std::optional<BookConfig> &config, bool withSubCategories) const;
    QList<Bill> listByPackId(const QString &userId, qint64 packId) const;
    // Shared records: an account's bills can be tens of thousands, which the detail page groups
    // as they are, without a list of whole bills growing first.
    // limit >= 0: only the newest `limit` bills. A long read asks `stop` (when given) every
    // kStopSlice rows and ends with ReadStopped once it answers true: nobody wants the rest.
    QList<BillPtr> listByAsset(const QString &userId, qint64 assetId, int limit = -1,
                               const std::function<bool()> &stop = {}) const;
    static constexpr int kStopSlice = 2000;
    struct ReadStopped : std::exception {
        const char *what() const noexcept override { return "read stopped"; }
    };
    QList<Bill> loadBaoxiao(const QString &userId, qint64 bookId, bool reimbursed) const;
    // A keyword search read newest first, slice by slice along the book's time: each slice holds
    // the matches among the next `budget` bills of the book (more when bills share a second), so
    // a reader can show the newest matches before the rest is read, and stop when the search is
    // no longer wanted.
    class SearchWalk {
    public:
        // Budgets a reader grows its slices by: the first slice is quick, later ones cost less
        // per bill.
        static constexpr int kFirstBudget = 20000;
        static constexpr int kLargestBudget = 160000;
        QList<Bill> next(int budget);
        bool done() const { return m_done; }

    private:
        friend class BillDao;
        QStringList m_conditions;
        QVariantList m_args;
        qint64 m_bookId = -1;
        std::optional<qint64> m_from;   // the period's first second
        std::optional<qint64> m_below;  // the walk's position: bills before this second are left
        bool m_done = true;
    };
    SearchWalk searchWalk(const QString &userId, const QString &keyword, const DateFilter *dateFilter,
                          const MoneyFilter *moneyFilter, const TypesFilter *typesFilter,
                          const BookFilter &bookFilter) const;
    // Every match at once; limit >= 0: only the newest `limit` matches.
    QList<Bill> search(const QString &userId, const QString &keyword, const DateFilter *dateFilter,
                       const MoneyFilter *moneyFilter, const TypesFilter *typesFilter,
                       const BookFilter &bookFilter, int limit = -1) const;

    // Each bill matching a WHERE clause (with a leading space) and its bound values, without its
    // category, handed over as it is read: for readers that fold bills into something smaller
    // and keep no list of them.
    void forEachWhere(const QString &where, const QVariantList &args,
                      const std::function<void(const Bill &)> &visit) const;

private:
    // Deleting a spend here takes its refunds and their money out at once. Until the deletion is
    // sent, server answers still carry those refunds: they are not stored again, or deleting one
    // later would take its money out a second time.
    QList<Bill> withoutRefundsOfSpendsDeletedHere(const QList<Bill> &bills) const;
    // A server list can be older than a deletion the server has confirmed since, whose row is
    // gone: stored again it would come back as a synchronised bill without its money, and
    // deleting it once more would take its money out a second time.
    QList<Bill> withoutConfirmedDeletions(const QList<Bill> &bills, const QString &userId) const;
    void clearSynchronised(const QString &userId, qint64 bookId, qint64 start, qint64 end) const;
    // The synchronised rows of the user's book from start to end (seconds) that a month list
    // replaces, as a WHERE clause (with a leading space) and its bound values.
    static std::pair<QString, QVariantList> synchronisedRange(const QString &userId, qint64 bookId, qint64 start,
                                                              qint64 end);
    QList<qint64> synchronisedIds(const QString &userId, qint64 bookId, qint64 start, qint64 end) const;
    // storeServerBills, noting a server change when asked to and the list differs from the rows.
    void storeServerBills(const QList<Bill> &bills, const QList<Bill> &withCategories, bool noteChanges) const;
    // Whether a server row of the list is new here or moves other money than its stored row
    // (rows waiting for sync keep their own change and do not count).
    bool differsFromStored(const QList<Bill> &bills) const;
    // withoutDeletedHere over the pending rows already read.
    QList<Bill> withoutDeletedIn(const QList<Bill> &pending, const QString &userId,
                                 const QList<Bill> &bills) const;

    void saveBills(const QList<Bill> &bills) const;
    QList<Bill> __listByCategory(const QString &userId, qint64 bookId, qint64 cateId, const DateFilter &dateFilter,
                                 const std::optional<BookConfig> &config) const;
    // The bills of any select whose columns are those of user_bill.
    template<typename Out>
    Out statementBillsAs(const QString &sql, const QVariantList &args, bool loadCategory,
                         const std::function<bool()> &stop = {}) const;
    template<typename Out>
    Out queryBillsAs(const std::optional<QString> &where, const QVariantList &args, const QString &order,
                     bool loadCategory, const std::function<bool(const Bill &)> &filter, int limit) const;
    // Gives each bill its category, every distinct category read once, all in one statement.
    template<typename Out>
    void attachCategories(Out &bills) const;
    template<typename Out>
    Out listByTimeAs(const QString &userId, const BookFilter &bookFilter, const DateFilter &dateFilter,
                     const std::optional<BookConfig> &config, const ListOptions &options) const;
    QList<Bill> queryBills(const QStringList &conditions, const QVariantList &args, const QString &order,
                           bool loadCategory, const std::function<bool(const Bill &)> &filter = {},
                           int limit = -1) const;
};
