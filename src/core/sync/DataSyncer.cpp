#include "core/sync/DataSyncer.h"

#include "account/AccountManager.h"
#include "core/async/Detach.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/ServerBalances.h"
#include "core/kv/KV.h"
#include "core/eventbus/EventBus.h"
#include "core/network/api/BillAPI.h"
#include "core/async/AwaitFuture.h"
#include "database/BillDao.h"
#include "database/ReadWorker.h"
#include "utils/SessionHooks.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QTimer>

DataSyncer &DataSyncer::instance()
{
    static DataSyncer s;
    return s;
}

namespace {

// An answer stored outside a pass (one that held no slot) that showed bills changed elsewhere:
// the balances are asked as soon as the slot is free. Within a pass, its end asks them.
[[maybe_unused]] const bool kServerChangeHookInstalled = [] {
    BillDao::setServerChangeHook([] {
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] { DataSyncer::instance().followIfChanged(); }, Qt::QueuedConnection);
    });
    return true;
}();

} // namespace

bool DataSyncer::changesToFollow() const
{
    return _followsChanges && BillDao::serverChangeCount() != _followedChanges &&
           AccountManager::instance().isLoggedIn();
}

void DataSyncer::followIfChanged()
{
    if (_running || !changesToFollow())
        return;
    async::startDetached(followServer(), "balances after a server change");
}

SyncPassLock::~SyncPassLock()
{
    if (_owner)
        _owner->releasePass();
}

QCoro::Task<SyncPass> DataSyncer::acquirePass()
{
    if (_running) {
        const auto gate = std::make_shared<SyncPassTicket>();
        _waiting.push_back(gate);
        co_await qCoro(gate.get(), &SyncPassTicket::turn);
    }
    // Either free, or handed over by releasePass with _running still set.
    _running = true;
    // What the holder asks for from now on is newer than every deletion confirmed so far.
    BillDao::slotTaken();
    co_return SyncPass(new SyncPassLock(this));
}

void DataSyncer::releasePass()
{
    BillDao::slotLeft();
    // An answer of this hold showed bills changed elsewhere: the stored balances may lack what
    // they moved. The slot goes on to asking the server's balances before any waiter, so that
    // a refresh ends with them and no later list is stored over an older balance.
    if (changesToFollow()) {
        // The slot stays taken (_running) and is the follow-up's once it starts: from the event
        // loop, not from inside the unwinding of the finished holder. A timer that never fires
        // (the program ends) holds no lock that would run this again while it is torn down.
        BillDao::slotTaken();
        QTimer::singleShot(0, this, [this] {
            async::startDetached(_followAfterPass(SyncPass(new SyncPassLock(this))), "balances after a server change");
        });
        return;
    }
    if (_waiting.empty()) {
        _running = false;
        return;
    }
    const std::shared_ptr<SyncPassTicket> next = _waiting.front();
    _waiting.pop_front();
    // Handed over from the event loop, not from inside the unwinding of the finished pass.
    QTimer::singleShot(0, next.get(), [next] { emit next->turn(); });
}

QCoro::Task<bool> DataSyncer::startSync()
{
    if (!AccountManager::instance().isLoggedIn())
        co_return false;
    if (_queued) {
        // A pass is waiting for its turn and will read the table afresh: join it.
        const std::shared_ptr<SyncPassTicket> ticket = _queued;
        const bool ok = co_await qCoro(ticket.get(), &SyncPassTicket::finished);
        co_return ok;
    }
    const auto ticket = std::make_shared<SyncPassTicket>();
    _queued = ticket;
    SyncPass pass = co_await acquirePass();
    if (_queued == ticket)
        _queued.reset();
    const bool ok = co_await _runPass();
    pass.reset();
    emit ticket->finished(ok);
    co_return ok;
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
        logger::w(QStringLiteral("同步失败: ") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

QCoro::Task<bool> DataSyncer::followServer()
{
    if (session_hooks::userIdOrEmpty().isEmpty())
        co_return false;
    SyncPass pass = co_await acquirePass();
    const bool ok = co_await _follow();
    co_return ok;
}

QCoro::Task<> DataSyncer::_followAfterPass(SyncPass pass)
{
    co_await _follow();
    // The slot goes to the next waiter only now.
    pass.reset();
}

QCoro::Task<bool> DataSyncer::_follow()
{
    try {
        const QString uid = session_hooks::userIdOrEmpty();
        if (uid.isEmpty())
            co_return false;
        const auto sameUser = [uid] { return session_hooks::userIdOrEmpty() == uid; };
        // Waiting bills first: an account they move keeps its stored row until they are on the
        // server, and the lists asked after them hold them. They go out only in a session of
        // the program's own (as every pass does).
        bool sent = true;
        if (AccountManager::instance().isLoggedIn() && AccountManager::instance().userId() == uid) {
            SyncSet<Bill> set = co_await loadUnSyncData(uid);
            sent = co_await _doSync(std::move(set));
        }
        // What the server showed so far is in the lists asked now.
        _followedChanges = BillDao::serverChangeCount();
        bool ok = sent;
        for (const qint64 status : {qint64(0), qint64(2)}) {
            if (!sameUser())
                co_return false;
            if (co_await balance::server_balances::askAndSave(uid, status))
                continue;
            ok = false;
            // Not stored, the list's stamp must not keep the next load on the old balances.
            if (sameUser())
                KV::removeUser(balance::server_balances::stampKey(status));
        }
        // Open pages reread what is stored (a list not had leaves its stamp gone, so they ask).
        EventBus::instance().sendEvent(balance::kEventAssetRefreshLocal);
        co_return ok;
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("server balances not followed: ") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

QCoro::Task<SyncSet<Bill>> DataSyncer::loadUnSyncData(const QString &userId)
{
    // A thousand pending bills take longer than a frame to read and split: a worker with a read
    // connection of its own does it. Read here when that fails.
    // Made outside the awaited expression: g++ 12 destroys a lambda's captures there twice.
    QFuture<SyncSet<Bill>> work =
        read_worker::runAside([userId] { return unSyncSetOf(BillDao().listUnSync(userId)); });
    std::optional<SyncSet<Bill>> set;
    try {
        set = co_await awaitFuture(work);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("pending bills not read aside: ") + QString::fromUtf8(e.what()));
    }
    if (!set)
        set = unSyncSetOf(BillDao().listUnSync(userId));
    logger::d(QStringLiteral("未同步数量 %1").arg(set->changeList.size() + set->delList.size()));
    co_return std::move(*set);
}

SyncSet<Bill> DataSyncer::unSyncSetOf(const QList<Bill> &bills)
{
    SyncSet<Bill> set;
    for (const Bill &b : bills) {
        if (b.status == 2)
            set.changeList.append(b);
        else if (b.status == 0)
            set.delList.append(b);
    }
    return set;
}

QCoro::Task<bool> DataSyncer::_doSync(SyncSet<Bill> set)
{
    if (set.isEmpty())
        co_return true;
    const QString uid = AccountManager::instance().userId();
    const auto res = co_await BillAPI().syncAll(uid, set.changeList, set.delList);
    if (res.ec != 200)
        co_return false;
    if (res.data)
        applySyncResult(res.data->bill, set);
    EventBus::instance().sendEvent(events::kBillOnSyncSuccess);
    co_return true;
}

void DataSyncer::applySyncResult(const std::optional<SyncDataSet> &result, const SyncSet<Bill> &sent) const
{
    // What was sent, kept apart from the table: a row that changed since is left pending.
    const QList<Bill> sentBills = sent.changeList + sent.delList;
    balance::AssetDataHelper::applySyncResult(result, &sentBills);
}
