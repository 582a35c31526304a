#pragma once
#include "core/balance/AssetDataHelper.h"
#include "core/balance/BalanceRows.h"

#include <stdexcept>

namespace balance {

// A change the balance rules refuse (a reimbursed bill made into another type); nothing of it
// was stored.
class RefusedChange : public std::runtime_error {
public:
    explicit RefusedChange(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// One account's share of a write, inside the caller's transaction: the balance moved by delta
// and, when payTime is later than its last payment, that time; the stored row is appended to
// `changed` and announced through `out`.
void moveAccount(AssetRow asset, double delta, qint64 payTime, QList<AssetRow> &changed, Announcements &out);

// The one write of a bill from the editor: the bill row and every balance change it causes go
// to the database in one transaction. What the bill did before is read from its stored row,
// and each change is applied to the account's balance as stored at that moment, so a change
// made to an account since the editor opened is kept, and saving the same bill again (a retry
// after a failure, or a second press) moves no money twice.
// Throws DbError when anything failed, and RefusedChange for a reimbursed bill given another
// type; then nothing is stored and nothing is announced.
class BillBalanceWriter {
public:
    struct Result {
        QList<AssetRow> changedAssets;  // in the order they were stored
        bool announced = false;         // "asset.refresh_local" was sent
    };

    // Spend (0), income (1) and reimbursable spend (5).
    static Result saveSpendOrIncome(const BillRow &bill);
    // Transfer (2) and credit-card repayment (3).
    static Result saveTransfer(const BillRow &bill);
    // By the bill's type; other types store the bill alone.
    static Result save(const BillRow &bill);

private:
    struct Step {
        qint64 assetId = -1;
        double delta = 0;
        qint64 payTime = -1;  // a repayment moves the card's last repayment time forward
    };
    static Result apply(const BillRow &bill, const QList<Step> &steps, bool announce);
};

} // namespace balance
