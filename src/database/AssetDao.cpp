/*
 * Reads and stores a user's accounts, adding installment plans to those of type 2 once the rows
 * are parsed. Saving goes through BaseDao, which calls beforeUpdate for a row that already exists.
 * savePreviewList deletes before it saves, so it has to carry the stored repayment time over
 * itself.
 */
#include "database/AssetDao.h"

#include "database/InstallmentDao.h"

void AssetDao::beforeUpdate(const DbRow &stored, DbRow &row) const
{
    const DbRow &v = stored["lastpaytime"];
    const qint64 stamp = v.is_number_integer() ? v.get<qint64>() : -1;
    // A stored null, 0 or -1 leaves the incoming value alone; a stored 1700000000 replaces
    // whatever the list brought.
    if (stamp > 0) {
        row["lastpaytime"] = stamp;
        logger::d(QStringLiteral("========== 更换 beforeUpdate lastPayTime=%1").arg(stamp));
    }
}

void AssetDao::attachInstallments(Asset &asset) const
{
    if (asset.type != 2 || !asset.assetId)
        return;
    const QList<Installment> plans = InstallmentDao().listByAsset(asset.userId.value_or(QString()), *asset.assetId);
    // A card without plans gets an empty list, not an absent one.
    asset.installmentList = std::vector<Installment>(plans.begin(), plans.end());
}

std::optional<Asset> AssetDao::findById(qint64 id) const
{
    std::optional<Asset> asset = BaseDao<Asset>::findById(QVariant(id));
    if (asset)
        attachInstallments(*asset);
    return asset;
}

QList<Asset> AssetDao::listAllAssets(const QString &userId, bool withDebtLoan) const
{
    QStringList wheres{"userid", "status"};
    QVariantList args{userId, qint64(0)};
    if (!withDebtLoan) {
        wheres << "type!";
        args << qint64(5);
    }
    QList<Asset> assets = listAll(wheres, args, QList<OrderByCol>{{"type", true}});
    for (Asset &a : assets)
        attachInstallments(a);
    return assets;
}

QList<Asset> AssetDao::listByStatus(const QString &userId, qint64 status) const
{
    QList<Asset> assets =
        listAll(QStringList{"userid", "status"}, {userId, status}, QList<OrderByCol>{{"type", true}});
    for (Asset &a : assets)
        attachInstallments(a);
    return assets;
}

QList<Asset> AssetDao::listBySType(const QString &userId, qint64 stype) const
{
    // No status condition and no plans attached, unlike listByStatus.
    return listAll(QStringList{"userid", "stype"}, {userId, stype});
}

QList<Asset> AssetDao::listDebtLoan(const QString &userId, bool borrowed, bool finished) const
{
    // Borrowed and unfinished, for example, asks for stype 51 with status 0.
    return listAll(QStringList{"userid", "type", "stype", "status"},
                   {userId, qint64(5), qint64(borrowed ? 51 : 52), qint64(finished ? 1 : 0)},
                   QList<OrderByCol>{{"sort", true}, {"createtime", false}});
}

void AssetDao::reOrder(const QList<Asset> &assets) const
{
    // Only the position is written: the caller's copies may be older than the stored balance
    // and status, which other pages may have changed since they were read.
    Savepoint scope;
    // An asset without an id is skipped but still uses up its position: if the second of three
    // lacks one, the others get 0 and 2.
    for (qsizetype i = 0; i < assets.size(); ++i) {
        if (assets[i].assetId)
            updateFields(QVariant(*assets[i].assetId), DbRow{{"sort", qint64(i)}});
    }
    scope.release();
}

void AssetDao::savePreviewList(const QString &userId, QList<Asset> assets, qint64 status) const
{
    Savepoint scope;
    for (Asset &a : assets) {
        if (a.type != 2 || !a.assetId)
            continue;
        // Must run before deleteAll: once the row is gone, beforeUpdate has no stored time to
        // restore. A card not stored yet keeps the time it came with.
        const std::optional<DbRow> row = findItemById(QVariant(*a.assetId));
        if (!row)
            continue;
        const DbRow &v = (*row)["lastpaytime"];
        a.lastPayTime = v.is_number_integer() ? v.get<qint64>() : -1;
    }
    deleteAll(QStringList{"userid", "status"}, {userId, status});
    saveAllOfUser(userId, assets);
    QList<Installment> plans;
    for (const Asset &a : assets) {
        if (a.installmentList) {
            for (const Installment &p : *a.installmentList)
                plans.append(p);
        }
    }
    // With no plans gathered, the installment table is left untouched.
    if (!plans.isEmpty())
        InstallmentDao().saveAllOfUser(userId, plans);
    scope.release();
}
