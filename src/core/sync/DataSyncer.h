#pragma once
#include "bean/Bill.h"
#include "core/sync/SyncSet.h"

#include <QCoroTask>
#include <QObject>
#include <memory>

// The pass that callers joined while another was in flight; finishes once.
class SyncPassTicket : public QObject {
    Q_OBJECT
signals:
    void finished(bool ok);
};

// Sends the bills that are not synchronised in one "bill/syncall" request and stores the answer.
// Passes never overlap: while one is in flight a second request to sync joins one queued pass,
// which runs right after and reads the table afresh. A bill is marked synchronised only when
// its row still holds what was sent, so an edit made during a pass goes with the next one.
class DataSyncer : public QObject {
    Q_OBJECT
public:
    static DataSyncer &instance();

    // True when nothing waited or the pass succeeded; false when nobody is logged in or the
    // request failed.
    QCoro::Task<bool> startSync();
    QCoro::Task<SyncSet<Bill>> loadUnSyncData(const QString &userId);
    QCoro::Task<bool> _doSync(SyncSet<Bill> set);

    bool isRunning() const { return _running; }

private:
    DataSyncer() = default;
    QCoro::Task<bool> _runPass();

    bool _running = false;
    std::shared_ptr<SyncPassTicket> _queued;
};
