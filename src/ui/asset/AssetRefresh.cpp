#include "ui/asset/AssetRefresh.h"

#include "core/functions.h"
#include "core/sync/DataSyncer.h"
#include "database/AssetDao.h"
#include "database/BillDao.h"
#include "ui/home_page/HomeHooks.h"
#include "utils/DeviceUtils.h"
#include "utils/logger.h"

namespace asset_refresh {

qint64 listRefreshIntervalMs() { return DeviceUtils::isRefreshIndicatorEnabled() ? 43200000 : 7200000; }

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

} // namespace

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
        if (co_await balance::server_balances::askAndSave(uid, load.status))
            shownAt = 0;
    }
    // Named, not made in the awaited expression: g++ 12 destroys the captures of such lambdas twice.
    const auto read = [reader = load.read, uid] { return readWithPrices(reader, uid); };
    const auto show = [shower = load.show](const StoredList &stored) { shower(stored.list, stored.map, true); };
    const bool shown = co_await load_runs::showStoredAtEnd(run, page, shownAt, read, show);
    co_return shown;
}

} // namespace asset_refresh
