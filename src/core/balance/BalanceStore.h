#pragma once
#include "core/balance/BalanceRows.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace balance {

// Row access to the bill and account tables for the balance rules. Every value is a bound
// parameter; a failed statement throws DbError.
namespace store {

std::optional<AssetRow> findAsset(qint64 id);
// Updates the stored row of that id, or inserts it when there is none.
void writeAsset(const AssetRow &asset);
// Updates only; false when no row has that id.
bool updateAsset(const AssetRow &asset);
bool deleteAsset(qint64 id);

std::optional<BillRow> findBill(qint64 id);
// Update when the id exists, insert otherwise.
void writeBill(const BillRow &bill);
bool updateBill(const BillRow &bill);
bool deleteBill(qint64 id);
// The user's bills that refer to the account through "assetid", "fromid" or "targetid",
// not deleted ("status" not 0).
QList<BillRow> listByAsset(const QString &userId, qint64 assetId);
// The user's bills of one book from start to end (seconds, both included), not deleted.
QList<BillRow> listByBookRange(const QString &userId, qint64 bookId, qint64 start, qint64 end);
// For a deleted account, over the bills listByAsset gives: removes those that mean nothing
// without it (debts and loans on it, interest taken from it, transfers and repayments on either
// side) and sets the others' "assetid", "fromid" or "targetid" that named it to -1. Nothing else
// of a bill changes; deleted bills ("status" 0) and other users' bills are left alone.
void detachBillsFromAsset(const QString &userId, qint64 assetId);

} // namespace store

// One database transaction over the shared connection. Nested scopes join the outer one, so a
// rule that opens its own scope can be called inside a caller's. Without commit() the work is
// rolled back when the scope ends.
class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    bool isOutermost() const { return m_outer; }

private:
    bool m_outer = false;
    bool m_done = false;
};

} // namespace balance
