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

// The bill an editor saves was deleted meanwhile (here, or by the server); nothing was stored.
class BillDeleted : public std::runtime_error {
public:
    explicit BillDeleted(qint64 id) : std::runtime_error("bill " + std::to_string(id) + " was deleted meanwhile") {}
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
        BillRow bill;                   // the bill as stored
    };

    // Spend (0), income (1) and reimbursable spend (5).
    static Result saveSpendOrIncome(const BillRow &bill);
    // Transfer (2) and credit-card repayment (3).
    static Result saveTransfer(const BillRow &bill);
    // By the bill's type; other types store the bill alone.
    static Result save(const BillRow &bill);

    // The save of an editor opened on a stored bill: `edited` is the editor's copy with what it
    // edits filled in. Inside the write's transaction the stored row is read, and only the fields
    // the editor edits are put onto it (editedOnto), so what another path changed meanwhile (a
    // reimbursement, a refund, a sync) stays. Throws BillDeleted, storing nothing, when the bill
    // was deleted meanwhile: a save never brings a deleted bill back.
    static Result saveEdited(const BillRow &edited);
    // The stored row with the fields the bill editor edits taken from `edited`: type, amount,
    // remark, times, book, category, pictures, flag, fee or coupon, conversion, status, and the
    // account(s). A reimbursed bill keeps its type and account (its reimbursement was booked
    // against them), and a refunded spend is not made reimbursable. Everything else (the
    // reimbursement, the refund links, the server's fields) is the stored row's.
    static BillRow editedOnto(const BillRow &stored, const BillRow &edited);

private:
    struct Step {
        qint64 assetId = -1;
        double delta = 0;
        qint64 payTime = -1;  // a repayment moves the card's last repayment time forward
    };
    struct Plan {
        QList<Step> steps;
        bool announce = false;
    };
    using Planner = Plan (*)(const BillRow &);
    // What saving the bill moves, against its stored version (read inside the write's transaction).
    static Plan planSpendOrIncome(const BillRow &bill);
    static Plan planTransfer(const BillRow &bill);
    static Plan planOf(const BillRow &bill);
    // One transaction: for an edit the stored row read and the edit put onto it, the plan worked
    // out, the bill and every account written.
    static Result write(const BillRow &given, Planner planner, bool edit);
};

} // namespace balance
