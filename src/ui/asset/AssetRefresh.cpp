#include "ui/asset/AssetRefresh.h"

#include "database/AssetDao.h"
#include "database/TableAccess.h"
#include "utils/logger.h"

namespace asset_refresh {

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

bool storeServerAssets(const QString &userId, const QList<Asset> &assets)
{
    try {
        const QSet<qint64> pending = pendingAssetIds(userId);
        QSet<qint64> incoming;
        QList<Asset> rows;
        for (const Asset &a : assets) {
            if (!a.assetId || a.type.value_or(0) == 5)
                continue;
            incoming.insert(*a.assetId);
            if (!pending.contains(*a.assetId))
                rows.append(a);
        }
        const AssetDao dao;
        const QList<Asset> stored =
            dao.listAll(QStringList{QStringLiteral("userid"), QStringLiteral("status"), QStringLiteral("type!")},
                        {userId, qint64(0), qint64(5)});
        for (const Asset &s : stored) {
            if (s.assetId && !incoming.contains(*s.assetId) && !pending.contains(*s.assetId))
                dao.deleteById(QVariant(*s.assetId));
        }
        dao.saveAll(rows);
        return true;
    } catch (const std::exception &e) {
        logger::d(QStringLiteral("accounts of the server not stored: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace asset_refresh
