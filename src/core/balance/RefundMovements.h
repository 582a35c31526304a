#pragma once
#include "bean/Bill.h"
#include "bean/CurrencyValue.h"
#include "core/balance/BalanceRows.h"

#include <QList>
#include <optional>

namespace balance {

// The local step of a refund the server has recorded: the bills it answered (the spend with its
// refund links, and the refund) and the refunded money in its account, stored together in one
// transaction or not at all (DbError is thrown and nothing changed). The changed accounts are
// announced once it has committed.
class RefundMovements {
public:
    struct Result {
        // The spend, or the refund changed, was deleted here meanwhile (or the server's deletion
        // of the refund was stored meanwhile): that took the refund's money out, and the deletion
        // removes the refund on the server too, so no money moved and the refund was not stored.
        bool deletedHere = false;
        QList<AssetRow> changedAssets;  // in the order they were stored
    };

    // A new refund (no oldRefund) or a change of oldRefund, of the spend sourceId, into the account
    // accountId (-1 none) with the amount sent and the conversion sent with it. What the old refund
    // brought in is read from its stored row when it has one (the caller's copy may be older), and
    // every change applies to the account as stored now.
    static Result store(qint64 sourceId, const QList<Bill> &answer, const std::optional<Bill> &oldRefund,
                        qint64 accountId, const std::optional<CurrencyValues> &currency, double amount);

    // What a refund brings into an account: its converted value when it was entered in another
    // currency and the account holds the target currency, else its money. Deleting it takes back
    // exactly that.
    static double valueIn(const BillRow &refund, const std::optional<AssetRow> &account);
    // The converted value alone, when the refund has one for that account.
    static std::optional<double> convertedValueIn(const BillRow &refund, const std::optional<AssetRow> &account);
};

} // namespace balance
