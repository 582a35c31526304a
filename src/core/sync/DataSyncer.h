#pragma once
#include "bean/Bill.h"
#include "bean/SyncData.h"
#include "core/sync/SyncSet.h"

#include <QCoroTask>
#include <QObject>
#include <deque>
#include <memory>

// The pass that callers joined while it waited for its turn; finishes once.
class SyncPassTicket : public QObject {
    Q_OBJECT
signals:
    void finished(bool ok);
    // The slot of the synchroniser is handed to this waiter.
    void turn();
};

class DataSyncer;

// The one slot for requests that carry unsynchronised bills, and for server lists of bills whose
// answers are stored (a pass ending in between would have its confirmed edits replaced by the
// older copies of the answer). Held while such a request is in flight and its answer stored;
// released (and handed to the next waiter) when the last copy goes away. A list is asked for
// and stored under one hold, so it is newer than every deletion confirmed before the hold began
// (BillDao lets such a list bring the bill back).
class SyncPassLock {
public:
    ~SyncPassLock();
    SyncPassLock(const SyncPassLock &) = delete;
    SyncPassLock &operator=(const SyncPassLock &) = delete;

private:
    friend class DataSyncer;
    explicit SyncPassLock(DataSyncer *owner) : _owner(owner) {}
    DataSyncer *_owner;
};
using SyncPass = std::shared_ptr<SyncPassLock>;

// Sends the bills that are not synchronised in one "bill/syncall" request and stores the answer.
// Every request that carries unsynchronised bills (these passes and the home's month list) takes
// the one pass slot, so they never overlap and run in the order they asked: the server never gets
// an older version of a bill after a newer one. While a pass waits for its turn a second request
// to sync joins it; it reads the table afresh when it starts. A bill is marked synchronised only
// when its row still holds what was sent, so an edit or a delete made during a pass goes with
// the next one.
class DataSyncer : public QObject {
    Q_OBJECT
public:
    static DataSyncer &instance();

    // True when nothing waited or the pass succeeded; false when nobody is logged in or the
    // request failed.
    QCoro::Task<bool> startSync();
    QCoro::Task<SyncSet<Bill>> loadUnSyncData(const QString &userId);
    QCoro::Task<bool> _doSync(SyncSet<Bill> set);

    // Waits for the pass slot. Whoever sends unsynchronised bills with a request of its own
    // holds it from reading the bills (loadUnSyncData) until the answer is stored
    // (applySyncResult).
    QCoro::Task<SyncPass> acquirePass();
    // Stores the server's answer to the bills that were sent: new and updated ids become
    // synchronised when their row still equals what was sent; rows of deleted ids are removed.
    void applySyncResult(const std::optional<SyncDataSet> &result, const SyncSet<Bill> &sent) const;

    // After the server showed bills changed elsewhere (another device, a plan it booked): sends
    // the waiting bills, then asks the server's account lists and stores them (each account as
    // balance::server_balances::merged gives it), under the pass slot. Runs by itself when a pass
    // ends after such an answer was stored; callers whose answer changed the server's bills
    // otherwise (a plan saved) call it. False when not logged in or a request failed.
    QCoro::Task<bool> followServer();
    // followServer, started without waiting, when an answer stored since the last one showed
    // bills changed elsewhere and no pass holds the slot (its end follows them then).
    void followIfChanged();
    // Tests of local rules over tables seeded without a server behind them turn the automatic
    // follow-up off; followServer still runs when called.
    void setFollowsChanges(bool on) { _followsChanges = on; }

    // A pass, or the follow-up that asks the server's balances, holds the slot or waits for it.
    bool isRunning() const { return _running; }

private:
    // The pending bills split into those changed and those deleted.
    static SyncSet<Bill> unSyncSetOf(const QList<Bill> &bills);
    friend class SyncPassLock;
    DataSyncer() = default;
    QCoro::Task<bool> _runPass();
    // followServer's work, with the slot held.
    QCoro::Task<bool> _follow();
    QCoro::Task<> _followAfterPass(SyncPass pass);
    // An answer showed bills changed elsewhere since the last lists were asked, and they are to
    // be followed (a session of the program's own, the follow-up not turned off).
    bool changesToFollow() const;
    void releasePass();

    bool _running = false;
    // BillDao::serverChangeCount() as of the last account lists asked.
    quint64 _followedChanges = 0;
    bool _followsChanges = true;
    std::deque<std::shared_ptr<SyncPassTicket>> _waiting;
    std::shared_ptr<SyncPassTicket> _queued;
};
