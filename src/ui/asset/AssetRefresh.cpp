#include "ui/asset/AssetRefresh.h"

#include "core/functions.h"
#include "database/AssetDao.h"
#include "database/TableAccess.h"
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

void keepPendingRows(const QString &userId, QList<Asset> &assets)
{
    const QSet<qint64> pending = pendingAssetIds(userId);
    if (pending.isEmpty())
        return;
    const AssetDao dao;
    for (Asset &a : assets) {
        if (!a.assetId || !pending.contains(*a.assetId))
            continue;
        if (std::optional<Asset> stored = dao.findById(*a.assetId))
            a = *stored;
    }
}

bool saveList(const QString &userId, QList<Asset> assets, qint64 status)
{
    try {
        keepPendingRows(userId, assets);
        AssetDao().savePreviewList(userId, assets, status);
        functions::recordExpire(stampKey(status));
        return true;
    } catch (const std::exception &e) {
        logger::d(QStringLiteral("accounts of the server not stored: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace asset_refresh
