#include "core/balance/AssetDataHelper.h"

#include "utils/SessionHooks.h"
#include "core/balance/BalanceStore.h"
#include "core/balance/MoneyMath.h"
#include "core/balance/RefundMovements.h"
#include "database/DbError.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "database/BillDao.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>
#include <cmath>

namespace balance {

namespace {

void addTo(AssetRow &asset, double delta)
{
    asset.setMoney(money_math::add(asset.money(), delta));
}

// Spends, incomes, reimbursable spends and refunds: the money of the bill's own account.
bool movesItsOwnAccount(int type)
{
    switch (type) {
    case bill_type::kSpend:
    case bill_type::kInterestPaid:
    case bill_type::kIncome:
    case bill_type::kInterestReceived:
    case bill_type::kReimbursable:
    case bill_type::kRefund:
        return true;
    default:
        return false;
    }
}

// A debt's or loan's balance as its loan data give it (capped at 0), with that data stored.
void followLoan(AssetRow &debt, double loanMoney, double totalPay)
{
    const bool isDebt = debt.stype() == kAssetStypeDebt;
    double b = isDebt ? money_math::add(loanMoney, totalPay) : money_math::sub(loanMoney, totalPay);
    if (isDebt && b > 0)
        b = 0;
    if (!isDebt && b < 0)
        b = 0;
    debt.setMoney(b);
    debt.setLoan(loanMoney, totalPay);
}


} // namespace

void Announcements::send() const
{
    EventBus &bus = EventBus::instance();
    for (const AssetRow &asset : m_assets)
        bus.sendEvent(kEventAssetDetailChangeSingle, eventPayload(asset.row()));
    if (m_refresh)
        bus.sendEvent(kEventAssetRefreshLocal);
}

QString AssetDataHelper::currentUserId()
{
    return session_hooks::userIdOrEmpty();
}

double AssetDataHelper::get_transfer_from_asset_money(double money, double transfee)
{
    if (transfee > 0)
        return money_math::add(money, transfee);
    return money;
}

double AssetDataHelper::get_transfer_target_asset_money(std::optional<double> currencyTargetValue, double money,
                                                        double transfee)
{
    if (currencyTargetValue)
        return *currencyTargetValue;
    if (transfee < 0)
        return money_math::add(money, std::fabs(transfee));
    return money;
}

void AssetDataHelper::handleDebtBillDesc(BillRow &bill, const std::optional<AssetRow> &debtAsset,
                                         const std::optional<AssetRow> &aboutAsset)
{
    if (!debtAsset || !aboutAsset)
        return;
    const QString d = debtAsset->name();
    const QString a = aboutAsset->name();
    switch (bill.type()) {
    case bill_type::kDebtCollected:
    case bill_type::kDebtBorrowed:
        bill.setText("descinfo", d + QStringLiteral("->") + a);
        break;
    case bill_type::kLoanLent:
    case bill_type::kDebtRepaid:
        bill.setText("descinfo", a + QStringLiteral("->") + d);
        break;
    case bill_type::kInterestPaid:
    case bill_type::kInterestReceived:
        bill.setText("descinfo", a);
        break;
    default:
        break;
    }
}

void AssetDataHelper::handleDebtCurrentAssetData(int billType, double amount, AssetRow *asset, double oldAmount)
{
    if (!asset)
        return;
    const bool hasLoan = asset->hasLoanInfo();
    double loanMoney = asset->loanMoney();
    double totalPay = asset->loanTotalPay();
    double b = asset->money();
    switch (billType) {
    case bill_type::kDebtRepaid:
        b = money_math::add(b, amount);
        if (b >= 0)
            b = 0;
        totalPay = money_math::add(totalPay, std::fabs(amount));
        break;
    case bill_type::kDebtCollected:
        b = money_math::sub(b, amount);
        if (b < 0)
            b = 0;
        totalPay = money_math::add(totalPay, std::fabs(amount));
        break;
    case bill_type::kDebtBorrowed:
        loanMoney = money_math::sub(loanMoney, money_math::sub(amount, oldAmount));
        b = money_math::add(loanMoney, totalPay);
        if (b > 0)
            b = 0;
        break;
    case bill_type::kLoanLent:
        loanMoney = money_math::add(loanMoney, money_math::sub(amount, oldAmount));
        b = money_math::sub(loanMoney, totalPay);
        if (b < 0)
            b = 0;
        break;
    default:
        return;
    }
    asset->setMoney(b);
    if (hasLoan)
        asset->setLoan(loanMoney, totalPay);
}

void AssetDataHelper::handleDebtAboutAssetData(int billType, double amount, double interest, AssetRow *account,
                                               AssetRow *oldAccount, double oldAmount)
{
    Transaction tx;
    switch (billType) {
    case bill_type::kDebtCollected:
    case bill_type::kDebtRepaid: {
        if (!account)
            return;
        const double moved = money_math::add(amount, interest);
        addTo(*account, billType == bill_type::kDebtCollected ? moved : -moved);
        store::updateAsset(*account);
        break;
    }
    case bill_type::kDebtBorrowed:
    case bill_type::kLoanLent: {
        const double signedAmount = billType == bill_type::kDebtBorrowed ? amount : -amount;
        const double signedOld = billType == bill_type::kDebtBorrowed ? oldAmount : -oldAmount;
        if (account && oldAccount && account->id() == oldAccount->id()) {
            addTo(*account, money_math::sub(signedAmount, signedOld));
            store::updateAsset(*account);
            *oldAccount = *account;
            break;
        }
        if (account) {
            addTo(*account, signedAmount);
            store::updateAsset(*account);
        }
        if (oldAccount) {
            addTo(*oldAccount, -signedOld);
            store::updateAsset(*oldAccount);
        }
        break;
    }
    default:
        return;
    }
    tx.commit();
}

void AssetDataHelper::deleteSingleBill(const std::optional<BillRow> &bill)
{
    if (!bill || currentUserId().isEmpty())
        return;
    Announcements out;
    Transaction tx;
    undo(*bill, out);
    tx.commit();
    out.send();
}

void AssetDataHelper::deleteBill(BillRow bill)
{
    Announcements out;
    Transaction tx;
    // What was applied to the balances is what is stored, not what the caller holds. A refund
    // without a row went with its spend (undone then, and the server deletes it with the
    // spend): nothing is left to undo or to send. Any other bill without a row is one this
    // device only saw: its copy is undone and its deletion sent.
    const std::optional<BillRow> stored = store::findBill(bill.id());
    if (!stored && bill.type() == bill_type::kRefund)
        return;
    const bool alreadyUndone = stored && stored->status() == 0;
    const BillRow applied = stored && !alreadyUndone ? *stored : bill;
    bill.setStatus(0);
    store::writeBill(bill);
    if (!alreadyUndone && !currentUserId().isEmpty())
        undo(applied, out);
    tx.commit();
    out.send();
}

void AssetDataHelper::applySyncResult(const std::optional<SyncDataSet> &result, const QList<Bill> *sentBills)
{
    if (!result)
        return;
    Announcements out;
    Transaction tx;
    const BillDao::RemoveHook takeOut = [&](const QList<qint64> &ids) {
        for (qint64 id : ids) {
            // Read again for each: undoing a spend removes its refunds, which the same answer
            // may name too; they are undone once.
            const std::optional<BillRow> stored = store::findBill(id);
            if (stored && stored->status() != 0)
                undo(*stored, out);
        }
    };
    // Nobody logged in: nothing is taken out.
    BillDao().saveSyncResult(result, sentBills, currentUserId().isEmpty() ? BillDao::RemoveHook() : takeOut);
    tx.commit();
    out.send();
}

qint64 AssetDataHelper::clearBookRange(const QString &userId, qint64 bookId, qint64 start, qint64 end)
{
    Announcements out;
    Transaction tx;
    if (!currentUserId().isEmpty()) {
        for (const BillRow &bill : store::listByBookRange(userId, bookId, start, end))
            undo(bill, out, false);
    }
    const qint64 removed = BillDao().clearBook(userId, bookId, start, end);
    tx.commit();
    out.send();
    return removed;
}

void AssetDataHelper::undo(const BillRow &bill, Announcements &out, bool followLinks)
{
    move(bill, out, kTakeOut);
    if (!followLinks || !movesItsOwnAccount(bill.type()))
        return;
    try {
        if (bill.type() == bill_type::kRefund)
            _handleDeleteSourceByDeleteRefund(bill);
        else if (bill.hasRefunded())
            _handleDeleteRefundByDeleteSource(bill, out);
    } catch (const DbError &e) {
        logger::w(QStringLiteral("deleteSingleBill: refund links not cleaned: ") + e.message());
    }
}

void AssetDataHelper::move(const BillRow &bill, Announcements &out, double way)
{
    if (movesItsOwnAccount(bill.type()))
        _handleDeleteBillAsset(bill, out, way);
    switch (bill.type()) {
    case bill_type::kTransfer:
    case bill_type::kRepayment:
        _handleDeleteBillTransfer(bill, out, way);
        break;
    case bill_type::kDebtCollected:
    case bill_type::kDebtRepaid:
        _handleDeleteBillZhaiwuShouHuanKuan(bill, out, way);
        break;
    case bill_type::kDebtBorrowed:
    case bill_type::kLoanLent:
        _handleDeleteBillDebtLoan(bill, out, way);
        break;
    default:
        break;
    }
    out.refreshLocal();
}

void AssetDataHelper::_handleDeleteBillAsset(const BillRow &bill, Announcements &out, double way)
{
    const double money = bill.money();
    std::optional<AssetRow> own = store::findAsset(bill.assetId());
    double delta = 0;
    switch (bill.type()) {
    case bill_type::kSpend:
    case bill_type::kInterestPaid:
        delta = money;
        break;
    case bill_type::kIncome:
    case bill_type::kInterestReceived:
        delta = -money;
        break;
    case bill_type::kRefund:
        delta = -RefundMovements::valueIn(bill, own);
        break;
    case bill_type::kReimbursable: {
        if (!bill.hasBaoxiaoed()) {
            delta = money;
            break;
        }
        // Reimbursed: the spend took the whole money from its own account and the
        // reimbursement brought only the reimbursed share in.
        const double share = bill.getBaoXiaoedMoney();
        const qint64 target = bill.targetId();
        if (target > 0 && target != bill.assetId()) {
            delta = money;
            if (std::optional<AssetRow> back = store::findAsset(target)) {
                addTo(*back, -way * share);
                store::writeAsset(*back);
            }
        } else if (target > 0) {
            delta = money_math::sub(money, share);
        } else {
            delta = money;  // reimbursed to no account: only the spend is undone
        }
        break;
    }
    default:
        return;
    }
    if (!own)
        return;
    addTo(*own, way * delta);
    store::writeAsset(*own);
    out.assetChanged(*own);
}

void AssetDataHelper::_handleDeleteBillTransfer(const BillRow &bill, Announcements &out, double way)
{
    const double fee = bill.transfee();
    if (std::optional<AssetRow> from = store::findAsset(bill.fromId())) {
        addTo(*from, way * get_transfer_from_asset_money(bill.money(), fee));
        store::writeAsset(*from);
        out.assetChanged(*from);
    }
    if (std::optional<AssetRow> to = store::findAsset(bill.targetId())) {
        addTo(*to, -way * get_transfer_target_asset_money(bill.currencyTargetValue(), bill.money(), fee));
        store::writeAsset(*to);
        out.assetChanged(*to);
    }
}

void AssetDataHelper::_handleDeleteBillZhaiwuShouHuanKuan(const BillRow &bill, Announcements &out, double way)
{
    const double money = bill.money();
    if (std::optional<AssetRow> debt = store::findAsset(bill.getDebtCurrentAssetId())) {
        const int stype = debt->stype();
        if (debt->hasLoanInfo() && (stype == kAssetStypeDebt || stype == kAssetStypeLoan)) {
            // The balance of a repayment that reached 0 was capped; taking the repayment back
            // by its money would overshoot, so the balance follows the loan data again.
            followLoan(*debt, debt->loanMoney(),
                       std::max(0.0, money_math::sub(debt->loanTotalPay(), way * money)));
        } else if (stype == kAssetStypeDebt) {
            addTo(*debt, -way * money);
        } else if (stype == kAssetStypeLoan) {
            addTo(*debt, way * money);
        }
        if (store::updateAsset(*debt))
            out.assetChanged(*debt);
    }
    if (std::optional<AssetRow> account = store::findAsset(bill.getDebtAboutAssetId())) {
        addTo(*account, way * (bill.type() == bill_type::kDebtRepaid ? money : -money));
        if (store::updateAsset(*account))
            out.assetChanged(*account);
    }
}

void AssetDataHelper::_handleDeleteBillDebtLoan(const BillRow &bill, Announcements &out, double way)
{
    // By its size: the server's first bill of a new debt carries the amount negative.
    const double amount = std::fabs(bill.money());
    const double v = way * (bill.type() == bill_type::kDebtBorrowed ? amount : -amount);
    if (std::optional<AssetRow> debt = store::findAsset(bill.getDebtCurrentAssetId())) {
        const int stype = debt->stype();
        if (debt->hasLoanInfo() && (stype == kAssetStypeDebt || stype == kAssetStypeLoan)) {
            // A balance capped at 0 does not tell how far the loan data went past it: the
            // balance follows the loan data, whichever way the bill's money moves.
            followLoan(*debt, money_math::add(debt->loanMoney(), v), debt->loanTotalPay());
        } else {
            double b = money_math::add(debt->money(), v);
            if (stype == kAssetStypeDebt && b > 0)
                b = 0;
            if (stype == kAssetStypeLoan && b < 0)
                b = 0;
            debt->setMoney(b);
            if (debt->hasLoanInfo())
                debt->setLoan(money_math::add(debt->loanMoney(), v), debt->loanTotalPay());
        }
        if (store::updateAsset(*debt))
            out.assetChanged(*debt);
    }
    if (std::optional<AssetRow> account = store::findAsset(bill.getDebtAboutAssetId())) {
        addTo(*account, -v);
        if (store::updateAsset(*account))
            out.assetChanged(*account);
    }
}

void AssetDataHelper::_handleDeleteSourceByDeleteRefund(const BillRow &refund)
{
    const qint64 sourceId = refund.refundSourceId();
    if (sourceId <= 0)
        return;
    std::optional<BillRow> source = store::findBill(sourceId);
    if (!source || !source->hasRefunded())
        return;
    if (source->removeRefund(refund.id()))
        store::updateBill(*source);
}

void AssetDataHelper::_handleDeleteRefundByDeleteSource(const BillRow &source, Announcements &out)
{
    QHash<qint64, AssetRow> cache;
    QList<qint64> order;
    for (const auto &[refundId, amount] : source.refunds()) {
        std::optional<BillRow> refundBill = store::findBill(refundId);
        // Deleted here: its money went out then, and its own deletion is on its way. A server
        // answer from before that deletion may still list it among the spend's refunds.
        if (!refundBill || refundBill->status() == 0)
            continue;
        const qint64 assetId = refundBill->assetId();
        if (assetId >= 1) {
            if (!cache.contains(assetId)) {
                if (std::optional<AssetRow> a = store::findAsset(assetId)) {
                    cache.insert(assetId, *a);
                    order.append(assetId);
                }
            }
            auto it = cache.find(assetId);
            // What the source recorded as refunded, unless the refund came in converted: then
            // what it brought into the account.
            if (it != cache.end())
                addTo(*it, -RefundMovements::convertedValueIn(*refundBill, *it).value_or(amount));
        }
        store::deleteBill(refundId);
    }
    for (qint64 id : order) {
        const AssetRow &a = cache[id];
        store::updateAsset(a);
        out.assetChanged(a);
    }
}

void AssetDataHelper::deleteAsset(const QString &userId, qint64 assetId) const
{
    // An account can have tens of thousands of bills: they are changed by a few statements over
    // all of them rather than one per bill.
    Transaction tx;
    store::deleteAsset(assetId);
    store::detachBillsFromAsset(userId, assetId);
    tx.commit();
}

} // namespace balance
