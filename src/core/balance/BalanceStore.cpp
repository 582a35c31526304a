/*
 * Reads and writes account and bill rows by id, runs the wider bill queries, and implements the
 * nested transaction scope. The by-id functions of both tables go through the same templates,
 * which differ only in the table and row type they are given. Transaction objects share two
 * counters: the outermost scope begins and ends the real database transaction, while inner scopes
 * only report whether they finished.
 */
#include "core/balance/BalanceStore.h"

#include "database/DBProvider.h"
#include "database/DbError.h"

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

// The asset and the bill tables are read and written alike, by the row's id.
template<typename Row>
std::optional<Row> findRowById(const TableAccess &table, qint64 id)
{
    std::optional<DbRow> row = table.findRow(QVariant(id));
    if (!row)
        return std::nullopt;
    return Row(std::move(*row));
}

template<typename Row>
bool updateRowById(const TableAccess &table, const Row &row)
{
    return table.updateWhere(row.row(), kById, {QVariant(row.id())}) > 0;
}

// Tries the update first and inserts only when no row was touched, so an update count of zero is
// taken to mean that the id is not stored yet.
template<typename Row>
void writeRowById(const TableAccess &table, const Row &row)
{
    if (!updateRowById(table, row))
        table.insertRow(row.row());
}

bool deleteRowById(const TableAccess &table, qint64 id)
{
    return table.deleteWhere(kById, {QVariant(id)}) > 0;
}

int g_depth = 0;
bool g_failed = false;  // an inner scope ended without commit: the outer one must not commit

} // namespace

namespace store {

std::optional<AssetRow> findAsset(qint64 id)
{
    // Rows give -1 for an account they do not name, so ids below 1 are answered without a query.
    if (id < 1)
        return std::nullopt;
    return findRowById<AssetRow>(assetTable(), id);
}

bool updateAsset(const AssetRow &asset)
{
    return updateRowById(assetTable(), asset);
}

void writeAsset(const AssetRow &asset)
{
    writeRowById(assetTable(), asset);
}

bool deleteAsset(qint64 id)
{
    return deleteRowById(assetTable(), id);
}

std::optional<BillRow> findBill(qint64 id)
{
    return findRowById<BillRow>(billTable(), id);
}

bool updateBill(const BillRow &bill)
{
    return updateRowById(billTable(), bill);
}

void writeBill(const BillRow &bill)
{
    writeRowById(billTable(), bill);
}

bool deleteBill(qint64 id)
{
    return deleteRowById(billTable(), id);
}

namespace {
// The bills matching the condition, newest first.
QList<BillRow> billsWhere(const QString &where, const QVariantList &args)
{
    QList<BillRow> out;
    // The id breaks ties between bills of the same second, which keeps the order stable from one
    // call to the next.
    for (const DbRow &row : billTable().query(where, args, QStringLiteral(" time DESC, id DESC")))
        out.append(BillRow(row));
    return out;
}
} // namespace

QList<BillRow> listByAsset(const QString &userId, qint64 assetId)
{
    return billsWhere(
        QStringLiteral(" userid = ? AND (assetid = ? OR fromid = ? OR targetid = ?) AND status != 0"),
        {QVariant(userId), QVariant(assetId), QVariant(assetId), QVariant(assetId)});
}

QList<BillRow> listByBookRange(const QString &userId, qint64 bookId, qint64 start, qint64 end)
{
    return billsWhere(
        QStringLiteral(" userid = ? AND bookid = ? AND time >= ? AND time <= ? AND status != 0"),
        {QVariant(userId), QVariant(bookId), QVariant(start), QVariant(end)});
}

void detachBillsFromAsset(const QString &userId, qint64 assetId)
{
    // The delete has to run before the updates below: they set the account columns to -1, after
    // which its conditions would no longer find the debts and transfers of this account.
    const QString mine = QStringLiteral(" WHERE userid = ? AND status != 0 AND ");
    const QVariant user(userId);
    const QVariant asset(assetId);
    // Each branch of the condition is served by the index of its column.
    TableAccess::rawExec(
        QStringLiteral("DELETE FROM user_bill") + mine +
            QStringLiteral("((assetid = ? AND type IN (?,?,?,?)) OR (fromid = ? AND type IN (?,?,?,?))"
                           " OR (targetid = ? AND type IN (?,?)))"),
        {user, asset, bill_type::kDebtCollected, bill_type::kDebtBorrowed, bill_type::kLoanLent,
         bill_type::kDebtRepaid, asset, bill_type::kInterestPaid, bill_type::kInterestReceived,
         bill_type::kTransfer, bill_type::kRepayment, asset, bill_type::kTransfer, bill_type::kRepayment});
    // One update per column, so a bill keeps the other accounts it names. Detaching account 7
    // turns a spend with assetid 7 and targetid 9 into assetid -1 and targetid 9.
    for (const char *column : {"assetid", "fromid", "targetid"}) {
        const QString name = QString::fromLatin1(column);
        TableAccess::rawExec(QStringLiteral("UPDATE user_bill SET ") + name + QStringLiteral(" = ?") + mine +
                                 name + QStringLiteral(" = ?"),
                             {qint64(-1), user, asset});
    }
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
    // Counted only once BEGIN has succeeded. When the constructor throws, the destructor does not
    // run, so raising the depth earlier would leave it one too high for good.
    ++g_depth;
}

// An inner scope merely marks itself done; the data becomes permanent when the outermost one
// commits. If this throws, m_done stays false and the destructor rolls back.
void Transaction::commit()
{
    if (m_done)
        return;
    if (m_outer) {
        // Reached when a caller caught an inner scope's exception and carried on: the inner work
        // cannot be undone alone, so the whole transaction is refused.
        if (g_failed)
            throw DbError(QStringLiteral("an inner step failed; the transaction is rolled back"));
        QSqlDatabase db = DBProvider::db().database();
        if (!db.commit())
            throw DbError(QStringLiteral("COMMIT failed: ") + db.lastError().text());
    }
    m_done = true;
}

// The depth goes down on each path, committed or not, since the next scope decides by it whether
// to begin a transaction.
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
