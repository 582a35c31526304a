/*
 * Works out which account balances a saved bill moves and stores the bill together with those
 * movements. The public save methods hand a planner to write(), which for an edit first merges the
 * editor's fields onto the stored row, then plans, stores the bill and applies the steps through
 * moveAccount. A planner compares the bill with its stored version, so it must run inside the
 * transaction and before the bill is overwritten.
 */
#include "core/balance/BillBalanceWriter.h"

#include "core/balance/BalanceStore.h"
#include "core/balance/MoneyMath.h"

namespace balance {

namespace {

bool isSpendOrIncome(int type)
{
    return type == bill_type::kSpend || type == bill_type::kIncome || type == bill_type::kReimbursable;
}

bool isTransfer(int type)
{
    return type == bill_type::kTransfer || type == bill_type::kRepayment;
}

// Sign of a spend-like bill on its account: income adds, the rest takes.
double signOf(int type)
{
    return type == bill_type::kIncome ? 1.0 : -1.0;
}

// The stored version of the bill, when it still counts on the balances.
std::optional<BillRow> appliedVersion(qint64 id)
{
    std::optional<BillRow> stored = store::findBill(id);
    if (stored && stored->status() == 0)
        return std::nullopt;  // deleted: its effect was already taken back
    return stored;
}

// The stored version as appliedVersion gives it. A reimbursed bill keeps its type: turned into
// another, it would keep the reimbursed money while nothing lists it as reimbursed any more, so
// its reimbursement can no longer be cancelled.
std::optional<BillRow> appliedVersionOf(const BillRow &bill)
{
    // Both planners and planOf come through here, so the refusal is thrown before write() has
    // stored anything.
    std::optional<BillRow> old = appliedVersion(bill.id());
    if (old && old->hasBaoxiaoed() && bill.type() != bill_type::kReimbursable)
        throw RefusedChange(QStringLiteral("bill %1 is reimbursed: its type stays until the reimbursement is cancelled")
                                .arg(bill.id()));
    return old;
}

} // namespace

// Works on a copy of the row and writes all of it back, so the caller should have read it just
// before, in the same transaction. A payTime of -1 leaves the last payment time alone, and an
// earlier time never replaces a later one.
void moveAccount(AssetRow asset, double delta, qint64 payTime, QList<AssetRow> &changed, Announcements &out)
{
    asset.setMoney(money_math::add(asset.money(), delta));
    if (payTime > 0 && asset.lastPayTime() < payTime)
        asset.setLastPayTime(payTime);
    store::writeAsset(asset);
    changed.append(asset);
    out.assetChanged(asset);
}

BillBalanceWriter::Result BillBalanceWriter::write(const BillRow &given, Planner planner, bool edit)
{
    Result result;
    Announcements out;
    Transaction tx;
    result.bill = given;
    // The deleted check and the merge happen inside the transaction, on the row as it is now and
    // not as it was when the editor opened.
    if (edit) {
        const std::optional<BillRow> stored = store::findBill(given.id());
        if (!stored || stored->status() == 0)
            throw BillDeleted(given.id());
        result.bill = editedOnto(*stored, given);
    }
    // Must come before writeBill: afterwards the stored version would equal the new one and the
    // difference to move would be lost.
    const Plan plan = planner(result.bill);
    store::writeBill(result.bill);
    // The account is read again for each step, so two steps on one account add up. Swapping the
    // sides of a transfer does this: each account gets one step for the old bill and one for the
    // new. Accounts that are not stored are skipped.
    for (const Step &step : plan.steps) {
        if (const std::optional<AssetRow> asset = store::findAsset(step.assetId))
            moveAccount(*asset, step.delta, step.payTime, result.changedAssets, out);
    }
    if (plan.announce)
        out.refreshLocal();
    tx.commit();
    // Sent after the commit, which throws on failure, so listeners hear only of stored changes.
    // The plans with announce unset carry no steps, so no moved balance goes unmentioned.
    if (plan.announce)
        out.send();
    result.announced = plan.announce;
    return result;
}

// Takes the old effect back and books the new one as separate steps. A stored spend of 20 on
// account 3, edited to 50 there, gives +20 and -50, a net -30; moved to account 4 it gives +20 on
// 3 and -50 on 4. A new bill has the second step alone.
BillBalanceWriter::Plan BillBalanceWriter::planSpendOrIncome(const BillRow &bill)
{
    const std::optional<BillRow> old = appliedVersionOf(bill);
    QList<Step> steps;
    if (old) {
        const qint64 oldId = old->assetId();
        const qint64 newId = bill.assetId();
        const bool sameEffect = money_math::same(old->money(), bill.money()) && signOf(old->type()) == signOf(bill.type());
        // A reimbursed bill keeps its accounts, but a changed amount still moves: its own account
        // pays the difference, and a reimbursement of the whole amount (no share of its own)
        // brought the difference in. Otherwise deleting it later would give back other money
        // than was moved.
        if (old->hasBaoxiaoed()) {
            // The difference of the signed amounts: a reimbursed bill raised from 100 to 120 gives
            // -120 - (-100) = -20 on its own account.
            if (oldId > 0 && oldId == newId && !sameEffect)
                steps.append(
                    {oldId,
                     money_math::sub(signOf(bill.type()) * bill.money(), signOf(old->type()) * old->money()),
                     -1});
            const double shareChange = money_math::sub(bill.getBaoXiaoedMoney(), old->getBaoXiaoedMoney());
            if (old->targetId() > 0 && !money_math::same(shareChange, 0))
                steps.append({old->targetId(), shareChange, -1});
            return {steps, !steps.isEmpty()};
        }
        // Makes a repeated save harmless. The signs are compared and not the types, so turning a
        // spend into a reimbursable spend of the same amount and account moves nothing either.
        if (oldId > 0 && oldId == newId && sameEffect)
            return {steps, false};
        if (oldId < 1 && newId < 1)
            return {steps, false};
        if (oldId > 0) {
            if (isSpendOrIncome(old->type()))
                steps.append({oldId, -signOf(old->type()) * old->money(), -1});
        }
    }
    if (bill.assetId() > 0)
        steps.append({bill.assetId(), signOf(bill.type()) * bill.money(), -1});
    return {steps, true};
}

BillBalanceWriter::Plan BillBalanceWriter::planTransfer(const BillRow &bill)
{
    const std::optional<BillRow> old = appliedVersionOf(bill);
    const double fee = bill.transfee();
    const double newOut = AssetDataHelper::get_transfer_from_asset_money(bill.money(), fee);
    const double newIn = AssetDataHelper::get_transfer_target_asset_money(bill.currencyTargetValue(), bill.money(), fee);
    const qint64 outId = bill.fromId();
    const qint64 inId = bill.targetId();
    QList<Step> steps;
    const bool edited = old && old->fromId() >= 1 && old->targetId() > 0 && isTransfer(old->type());
    if (!edited) {
        steps.append({outId, -newOut, -1});
        // Only a newly booked repayment passes its time on; the steps of an edited one carry -1
        // and leave the last payment time as it is.
        const qint64 payTime = bill.type() == bill_type::kRepayment ? bill.time() : -1;
        steps.append({inId, newIn, payTime});
        return {steps, true};
    }
    const double oldFee = old->transfee();
    const double oldOut = AssetDataHelper::get_transfer_from_asset_money(old->money(), oldFee);
    const double oldIn = AssetDataHelper::get_transfer_target_asset_money(old->currencyTargetValue(), old->money(), oldFee);
    QList<Step> inSteps;
    // With the paying account unchanged, only the difference moves: 100 taken before and 130 now
    // gives 100 - 130 = -30. With another account, the old one gets its full amount back and the
    // new one pays in full.
    if (old->fromId() != outId) {
        steps.append({old->fromId(), oldOut, -1});
        steps.append({outId, -newOut, -1});
    } else {
        steps.append({outId, money_math::sub(oldOut, newOut), -1});
    }
    // The mirror image for the receiving side, hence new minus old: 100 received before and 130
    // now gives +30. An unchanged transfer yields zero deltas on both sides.
    if (old->targetId() != inId) {
        steps.append({old->targetId(), -oldIn, -1});
        steps.append({inId, newIn, -1});
    } else {
        steps.append({inId, money_math::sub(newIn, oldIn), -1});
    }
    return {steps, true};
}

// For types without a plan the stored version is still looked up, just for the exception it throws
// when a reimbursed bill would change its type. The empty plan then stores the bill alone.
BillBalanceWriter::Plan BillBalanceWriter::planOf(const BillRow &bill)
{
    if (isSpendOrIncome(bill.type()))
        return planSpendOrIncome(bill);
    if (isTransfer(bill.type()))
        return planTransfer(bill);
    (void)appliedVersionOf(bill);
    return {};
}

BillBalanceWriter::Result BillBalanceWriter::saveSpendOrIncome(const BillRow &bill)
{
    return write(bill, &planSpendOrIncome, false);
}

BillBalanceWriter::Result BillBalanceWriter::saveTransfer(const BillRow &bill)
{
    return write(bill, &planTransfer, false);
}

BillBalanceWriter::Result BillBalanceWriter::save(const BillRow &bill)
{
    return write(bill, &planOf, false);
}

BillBalanceWriter::Result BillBalanceWriter::saveEdited(const BillRow &edited)
{
    return write(edited, &planOf, true);
}

BillRow BillBalanceWriter::editedOnto(const BillRow &stored, const BillRow &edited)
{
    BillRow out = stored;
    DbRow &row = out.row();
    const DbRow &from = edited.row();
    // A key the editor's row lacks is removed from the result; it does not fall back to the stored
    // value.
    auto take = [&](const char *key) {
        if (auto it = from.find(key); it != from.end())
            row[key] = *it;
        else
            row.erase(key);
    };
    for (const char *key : {"money", "remark", "time", "updatetime", "bookid", "cateid", "images", "status"})
        take(key);
    const bool reimbursed = stored.hasBaoxiaoed();
    if (!reimbursed && !(stored.hasRefunded() && edited.type() == bill_type::kReimbursable))
        take("type");
    // Asks for the type just settled, not the one the editor wanted, so the accounts taken over
    // fit the type that is stored.
    if (isTransfer(out.type())) {
        for (const char *key : {"fromid", "targetid", "descinfo"})
            take(key);
    } else if (!reimbursed) {
        for (const char *key : {"assetid", "descinfo"})
            take(key);
    }
    // Merged key by key, because the extra data also holds entries the editor does not edit;
    // replacing the whole map would drop them.
    nlohmann::ordered_json extra = stored.extra();
    const nlohmann::ordered_json editedExtra = edited.extra();
    for (const char *key : {"transfee", "flag", "curr"}) {
        if (auto it = editedExtra.find(key); it != editedExtra.end())
            extra[key] = *it;
        else
            extra.erase(key);
    }
    out.setExtra(extra);
    return out;
}

} // namespace balance
