#include "core/sync/DataSyncer.h"

#include "account/AccountManager.h"
#include "core/eventbus/EventBus.h"
#include "core/network/api/BillAPI.h"
#include "database/BillDao.h"
#include "utils/logger.h"

#include <QCoroSignal>

DataSyncer &DataSyncer::instance()
{
    static DataSyncer s;
    return s;
}

QCoro::Task<bool> DataSyncer::startSync()
{
    if (!AccountManager::instance().isLoggedIn())
        co_return false;
    if (_running) {
        // Join the one queued pass; it starts after the pass in flight and reads afresh.
        if (!_queued)
            _queued = std::make_shared<SyncPassTicket>();
        const std::shared_ptr<SyncPassTicket> ticket = _queued;
        const bool ok = co_await qCoro(ticket.get(), &SyncPassTicket::finished);
        co_return ok;
    }
    _running = true;
    const bool first = co_await _runPass();
    while (_queued && AccountManager::instance().isLoggedIn()) {
        const std::shared_ptr<SyncPassTicket> ticket = std::move(_queued);
        _queued.reset();
        const bool ok = co_await _runPass();
        emit ticket->finished(ok);
    }
    _running = false;
    if (_queued) {
        // Logged out meanwhile: the queued pass will not run.
        const std::shared_ptr<SyncPassTicket> ticket = std::move(_queued);
        _queued.reset();
        emit ticket->finished(false);
    }
    co_return first;
}

QCoro::Task<bool> DataSyncer::_runPass()
{
    try {
        if (!AccountManager::instance().isLoggedIn())
            co_return false;
        const QString uid = AccountManager::instance().userId();
        SyncSet<Bill> set = co_await loadUnSyncData(uid);
        co_return co_await _doSync(std::move(set));
    } catch (const std::exception &e) {
        // A database failure ends this pass; the bills stay queued for the next one.
        logger::d(QStringLiteral("同步失败: ") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

QCoro::Task<SyncSet<Bill>> DataSyncer::loadUnSyncData(const QString &userId)
{
    const QList<Bill> bills = BillDao().listUnSync(userId);
    logger::d(QStringLiteral("未同步数量 %1").arg(bills.size()));
    SyncSet<Bill> set;
    for (const Bill &b : bills) {
        if (b.status == 2)
            set.changeList.append(b);
        else if (b.status == 0)
            set.delList.append(b);
    }
    co_return set;
}

QCoro::Task<bool> DataSyncer::_doSync(SyncSet<Bill> set)
{
    if (set.isEmpty())
        co_return true;
    const QString uid = AccountManager::instance().userId();
    const auto res = co_await BillAPI().syncAll(uid, set.changeList, set.delList);
    if (res.ec != 200)
        co_return false;
    if (res.data) {
        // What was sent, kept apart from the table: a row that changed since is left pending.
        const QList<Bill> sent = set.changeList + set.delList;
        BillDao().saveSyncResult(res.data->bill, &sent);
    }
    EventBus::instance().sendEvent(events::kBillOnSyncSuccess);
    co_return true;
}
