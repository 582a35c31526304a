#include "core/balance/RefundMovements.h"

#include "core/balance/AssetDataHelper.h"
#include "core/balance/BalanceStore.h"
#include "core/balance/BillBalanceWriter.h"
#include "core/balance/MoneyMath.h"
#include "core/config/UserApiConfigs.h"
#include "database/BillDao.h"

#include <QSet>
#include <functional>

namespace balance {

std::optional<double> RefundMovements::convertedValueIn(const BillRow &refund, const std::optional<AssetRow> &account)
{
    const nlohmann::ordered_json extra = refund.extra();
    const auto tv = refund.currencyTargetValue();
    if (account && tv && *tv > 0 && extra.contains("curr") && extra["curr"].is_object()) {
        const auto &c = extra["curr"];
        const QString ts = c.contains("ts") && c["ts"].is_string() ? QString::fromStdString(c["ts"].get<std::string>()) : QString();
        const QString own = account->currency().value_or(UserApiConfigs::getBaseCurrency());
        if (!ts.isEmpty() && ts == own)
            return *tv;
    }
    return std::nullopt;
}

double RefundMovements::valueIn(const BillRow &refund, const std::optional<AssetRow> &account)
{
    return convertedValueIn(refund, account).value_or(refund.money());
}

RefundMovements::Result RefundMovements::store(qint64 sourceId, const QList<Bill> &answer,
                                               const std::optional<Bill> &oldRefund, qint64 accountId,
                                               const std::optional<CurrencyValues> &currency, double amount)
{
    Result result;
    Announcements out;
    Transaction tx;
    const BillDao bills;
    // The spend deleted here took its refunds and their money out; its deletion removes this
    // refund on the server too. Stored or credited, the refund would leave its money for good.
    if (const std::optional<BillRow> source = store::findBill(sourceId); source && source->status() == 0) {
        result.deletedHere = true;
        return result;
    }
    // What the old refund brought in, as stored: the caller's copy may be older.
    std::optional<BillRow> before;
    if (oldRefund) {
        before = store::findBill(oldRefund->id.value_or(-1));
        // Deleted here meanwhile: its money is already out and its deletion is on its way; the
        // change would bring the money back in and link the refund to its spend again.
        if (before && before->status() == 0) {
            result.deletedHere = true;
            return result;
        }
        if (!before)
            before = BillRow(oldRefund->toDbJson());
    }
    // A source bill changed here and not yet sent keeps that change and lists its refunds.
    bills.saveServerChange(answer, [](Bill &row, const Bill &server) { row.takeRefundLinks(server); });
    // The answer can be older than the deletion of another refund of the spend, made here or
    // confirmed by the server: that refund is not listed again, or the spend would count it as
    // refunded.
    if (std::optional<BillRow> stored = store::findBill(sourceId)) {
        QList<Bill> linked;
        for (const auto &[refundId, refunded] : stored->refunds()) {
            Bill refund;
            refund.id = refundId;
            refund.type = bill_type::kRefund;
            refund.status = 1;
            linked << refund;
        }
        QSet<qint64> live;
        for (const Bill &b : bills.withoutDeletedHere(stored->userId(), linked))
            live.insert(*b.id);
        bool dropped = false;
        for (const Bill &b : linked)
            if (!live.contains(*b.id))
                dropped = stored->removeRefund(*b.id) || dropped;
        if (dropped)
            store::updateBill(*stored);
    }

    // A refund whose deletion the server confirmed in this run is left out of the store, so it
    // brings nothing in, and what it brought before went out with its row.
    for (const Bill &b : answer) {
        if (b.type == bill_type::kRefund && b.id && b.extra && b.extra->refundSrcBillId == sourceId &&
            !store::findBill(*b.id)) {
            result.deletedHere = true;
            tx.commit();
            return result;
        }
    }

    // The refund as sent: the amount, with its conversion when it has one.
    BillRow sent;
    sent.setMoney(amount);
    if (currency)
        sent.setExtra(nlohmann::ordered_json{{"curr", currency->toJson()}});
    auto move = [&](qint64 assetId, const std::function<double(const AssetRow &)> &delta) {
        const std::optional<AssetRow> asset = store::findAsset(assetId);
        if (!asset)
            return;
        if (const double d = delta(*asset); !money_math::same(d, 0))
            moveAccount(*asset, d, -1, result.changedAssets, out);
    };
    const qint64 oldId = before ? before->assetId() : -1;
    if (oldId != accountId) {
        if (oldId >= 1)
            move(oldId, [&](const AssetRow &a) { return -valueIn(*before, a); });
        if (accountId > 0)
            move(accountId, [&](const AssetRow &a) { return valueIn(sent, a); });
    } else if (accountId > 0) {
        move(accountId, [&](const AssetRow &a) { return money_math::sub(valueIn(sent, a), valueIn(*before, a)); });
    }
    if (!result.changedAssets.isEmpty())
        out.refreshLocal();
    tx.commit();
    out.send();
    return result;
}

} // namespace balance
