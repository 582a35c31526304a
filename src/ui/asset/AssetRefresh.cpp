#include "ui/asset/AssetRefresh.h"

#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "core/network/api/AssetAPI.h"
#include "core/sync/DataSyncer.h"
#include "database/AssetDao.h"
#include "database/BillDao.h"
#include "database/TableAccess.h"
#include "ui/home_page/HomeHooks.h"
#include "utils/DeviceUtils.h"
#include "utils/logger.h"

namespace asset_refresh {

QString stampKey(qint64 status)
{
    return status == 0 ? stampKey() : stampKey() + QLatin1Char('_') + QString::number(status);
}

qint64 listRefreshIntervalMs() { return DeviceUtils::isRefreshIndicatorEnabled() ? 43200000 : 7200000; }

QSet<qint64> pendingAssetIds(const QString &userId)
{
    QSet<qint64> ids;
    // "status != 1" lets the pending-rows index answer; the statuses of pending rows are 0 and 2.
    const DbRows rows = TableAccess::rawQuery(
        QStringLiteral("user_bill"),
        QStringLiteral("SELECT assetid, fromid, targetid FROM user_bill WHERE userid = ? AND status != 1 AND status IN (0, 2)"),
        {userId});
    for (const DbRow &row : rows)
        for (const char *col : {"assetid", "fromid", "targetid"}) {
            const DbRow &v = row[col];
            if (v.is_number_integer() && v.get<qint64>() > 0)
                ids.insert(v.get<qint64>());
        }
    return ids;
}

namespace {

QHash<qint64, std::string> storedRows(const QString &userId)
{
    QHash<qint64, std::string> rows;
    for (const DbRow &row :
         TableAccess::rawQuery(QStringLiteral("user_asset"),
                               QStringLiteral("SELECT * FROM user_asset WHERE userid = ?"), {userId})) {
        const DbRow &id = row["id"];
        if (id.is_number_integer())
            rows.insert(id.get<qint64>(), row.dump());
    }
    return rows;
}

// The rows the server's answers wrote last, per user and account. A stored row that differs from
// the one asked under is a change made here, unless it is one of these: a load that overlapped
// stored its answer meanwhile, and the later answer is the server's newer word on it.
QHash<QString, QHash<qint64, std::string>> &serverWrittenRows()
{
    static QHash<QString, QHash<qint64, std::string>> rows;
    return rows;
}

} // namespace

void noteServerRows(const QString &userId, const QList<Asset> &assets, const QSet<qint64> &kept)
{
    const QHash<qint64, std::string> now = storedRows(userId);
    QHash<qint64, std::string> &written = serverWrittenRows()[userId];
    for (const Asset &a : assets) {
        if (!a.assetId || kept.contains(*a.assetId))
            continue;
        const auto row = now.constFind(*a.assetId);
        if (row != now.cend())
            written.insert(*a.assetId, *row);
    }
}

LocalState localState(const QString &userId)
{
    LocalState state;
    try {
        state.pending = pendingAssetIds(userId);
        state.rows = storedRows(userId);
        state.known = true;
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("accounts not read before asking the server: ") +
                  QString::fromUtf8(e.what()));
        state = LocalState();
    }
    return state;
}

QSet<qint64> keptAssetIds(const QString &userId, const LocalState &asked)
{
    QSet<qint64> kept = pendingAssetIds(userId);
    if (!asked.known)
        return kept;
    kept.unite(asked.pending);
    const QHash<qint64, std::string> now = storedRows(userId);
    const QHash<qint64, std::string> written = serverWrittenRows().value(userId);
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const auto then = asked.rows.constFind(it.key());
        if (then != asked.rows.cend() && *then == it.value())
            continue;
        const auto server = written.constFind(it.key());
        if (server != written.cend() && *server == it.value())
            continue;
        kept.insert(it.key());
    }
    return kept;
}

QSet<qint64> keepPendingRows(const QString &userId, QList<Asset> &assets, const LocalState &asked)
{
    const QSet<qint64> kept = keptAssetIds(userId, asked);
    if (kept.isEmpty())
        return kept;
    const AssetDao dao;
    for (Asset &a : assets) {
        if (!a.assetId || !kept.contains(*a.assetId))
            continue;
        if (std::optional<Asset> stored = dao.findById(*a.assetId))
            a = *stored;
    }
    return kept;
}

bool saveList(const QString &userId, QList<Asset> assets, qint64 status, const LocalState &asked)
{
    try {
        Savepoint scope;
        const QSet<qint64> kept = keepPendingRows(userId, assets, asked);
        AssetDao().savePreviewList(userId, assets, status);
        // With nothing kept local, the balances are the server's as of the question, which the
        // deletions confirmed before it are part of: a bill such a deletion took out and another
        // device stored again is in them already, and a list that brings it back moves no money.
        if (kept.isEmpty())
            BillDao::forgetTakenOutOf(userId);
        scope.release();
        noteServerRows(userId, assets, kept);
        functions::recordExpire(stampKey(status));
        return true;
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("accounts of the server not stored: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

QCoro::Task<bool> sendPendingBillsFirst()
{
    const QString uid = home_hooks::userId();
    // Any bill waiting, not only those naming the account: a change not sent yet can have moved
    // a bill off it, and the server's copy still counts it there.
    const auto pending = [&] {
        try {
            return BillDao().hasUnSync(uid);
        } catch (const std::exception &e) {
            logger::w(QStringLiteral("pending bills not read: ") + QString::fromUtf8(e.what()));
            return true;
        }
    };
    if (!pending())
        co_return true;
    const bool synced = co_await DataSyncer::instance().startSync();
    if (synced && !pending())
        co_return true;
    functions::toast(QStringLiteral("账户还有账单未同步，请稍后再试"));
    co_return false;
}

namespace {

struct StoredList {
    QList<Asset> list;
    CurrencyMap map;
};

// Not a lambda coroutine: its captures would have to outlive every suspension.
QCoro::Task<StoredList> readWithPrices(std::function<QList<Asset>(const QString &)> read, QString userId)
{
    StoredList stored;
    stored.list = read(userId);
    stored.map = co_await CurrencyConvertor::loadCurrencyMap(stored.list);
    co_return stored;
}

// Asks the server's list of one status and stores it (saveList); true when stored.
QCoro::Task<bool> askAndStore(QString userId, qint64 status)
{
    const LocalState asked = localState(userId);
    const auto r = co_await AssetAPI().list(userId, status);
    co_return r.isSuccess() && home_hooks::userId() == userId
        && saveList(userId, r.data.value_or(QList<Asset>()), status, asked);
}

} // namespace

QCoro::Task<> followServerBooking()
{
    const QString uid = home_hooks::userId();
    if (!home_hooks::isLoggedIn())
        co_return;
    // Unanswered, the list's stamp must not keep the next load local on the old balances.
    if (!co_await askAndStore(uid, 0))
        KV::removeUser(stampKey());
    EventBus::instance().sendEvent(QStringLiteral("asset.refresh_local"));
}

QCoro::Task<bool> loadList(const LoadRuns::Run &run, QPointer<QObject> page, bool force, ListLoad load)
{
    const QString uid = home_hooks::userId();
    quint64 shownAt = 0;
    bool due = true;
    if (!force) {
        const quint64 readAt = run.epoch();
        const StoredList stored = co_await readWithPrices(load.read, uid);
        if (!page)
            co_return false;
        logger::d(QStringLiteral("加载缓存 ") + QString::number(stored.list.size()) +
                  QStringLiteral("  强制刷新=false"));
        if (run.newest()) {
            load.show(stored.list, stored.map, false);
            shownAt = readAt;
        }
        due = load.due(stored.list);
    }
    if (due) {
        logger::d(QStringLiteral("开始刷新API Asset forceRefresh=") +
                  (force ? QStringLiteral("true") : QStringLiteral("false")));
        // Stored whatever became of the load: the server may have moved these balances (bills
        // synchronised), and nothing else brings them here.
        if (co_await askAndStore(uid, load.status))
            shownAt = 0;
    }
    // Named, not made in the awaited expression: g++ 12 destroys the captures of such lambdas twice.
    const auto read = [reader = load.read, uid] { return readWithPrices(reader, uid); };
    const auto show = [shower = load.show](const StoredList &stored) { shower(stored.list, stored.map, true); };
    const bool shown = co_await load_runs::showStoredAtEnd(run, page, shownAt, read, show);
    co_return shown;
}

} // namespace asset_refresh
