/*
 * Writes the optional correction bill first and the account second, both inside one Transaction
 * whose commit comes last.
 */
#include "core/balance/AssetSubmitMovements.h"

#include "core/balance/BalanceStore.h"

namespace balance {

void AssetSubmitMovements::store(const Asset &asset, const std::optional<Bill> &correctionBill)
{
    Transaction tx;
    if (correctionBill)
        store::writeBill(BillRow(correctionBill->toDbJson()));
    store::writeAsset(AssetRow(asset.toDbJson()));
    tx.commit();
}

} // namespace balance
