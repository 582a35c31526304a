#include "core/balance/BalanceStore.h"

#include "core/database/DBProvider.h"
#include "core/database/DbError.h"

#include <QSqlError>

namespace balance {

namespace {

TableAccess billTable()
{
    return TableAccess(QStringLiteral("user_bill"), QStringLiteral("id"));
}

TableAccess assetTable()
{
    return TableAccess(QStringLiteral("user_asset"), QStringLiteral("id"));
}

const QString kById = QStringLiteral(" id = ?");

int g_depth = 0;
bool g_failed = false;  // an inner scope ended without commit: the outer one must not commit

} // namespace

namespace store {

std::optional<AssetRow> findAsset(qint64 id)
{
    if (id < 1)
        return std::nullopt;
    std::optional<DbRow> row = assetTable().findRow(QVariant(id));
    if (!row)
        return std::nullopt;
    return AssetRow(std::move(*row));
}

bool updateAsset(const AssetRow &asset)
{
    return assetTable().updateWhere(asset.row(), kById, {QVariant(asset.id())}) > 0;
}

void writeAsset(const AssetRow &asset)
{
    if (!updateAsset(asset))
        assetTable().insertRow(asset.row());
}

bool deleteAsset(qint64 id)
{
    return assetTable().deleteWhere(kById, {QVariant(id)}) > 0;
}

std::optional<BillRow> findBill(qint64 id)
{
    std::optional<DbRow> row = billTable().findRow(QVariant(id));
    if (!row)
        return std::nullopt;
    return BillRow(std::move(*row));
}

bool updateBill(const BillRow &bill)
{
    return billTable().updateWhere(bill.row(), kById, {QVariant(bill.id())}) > 0;
}

void writeBill(const BillRow &bill)
{
    if (!updateBill(bill))
        billTable().insertRow(bill.row());
}

bool deleteBill(qint64 id)
{
    return billTable().deleteWhere(kById, {QVariant(id)}) > 0;
}

QList<BillRow> listByAsset(const QString &userId, qint64 assetId)
{
    const DbRows rows = billTable().query(
        QStringLiteral(" userid = ? AND (assetid = ? OR fromid = ? OR targetid = ?) AND status != 0"),
        {QVariant(userId), QVariant(assetId), QVariant(assetId), QVariant(assetId)},
        QStringLiteral(" time DESC, id DESC"));
    QList<BillRow> out;
    for (const DbRow &row : rows)
        out.append(BillRow(row));
    return out;
}

} // namespace store

Transaction::Transaction()
{
    if (g_depth == 0) {
        QSqlDatabase db = DBProvider::db().database();
        if (!db.transaction())
            throw DbError(QStringLiteral("BEGIN failed: ") + db.lastError().text());
        m_outer = true;
        g_failed = false;
    }
    ++g_depth;
}

void Transaction::commit()
{
    if (m_done)
        return;
    if (m_outer) {
        if (g_failed)
            throw DbError(QStringLiteral("an inner step failed; the transaction is rolled back"));
        QSqlDatabase db = DBProvider::db().database();
        if (!db.commit())
            throw DbError(QStringLiteral("COMMIT failed: ") + db.lastError().text());
    }
    m_done = true;
}

Transaction::~Transaction()
{
    --g_depth;
    if (m_done)
        return;
    if (m_outer) {
        QSqlDatabase db = DBProvider::db().database();
        db.rollback();
        g_failed = false;
    } else {
        g_failed = true;
    }
}

} // namespace balance
