/*
 * Books what happens to debt and loan accounts: repayments with interest, further borrowing or
 * lending, a newly created debt, and marking one as finished. Each operation runs in one
 * transaction and, apart from storing a new debt, starts from the stored account rows and not the
 * caller's copies. AssetDataHelper applies the balance rules, BalanceStore writes the rows, and
 * the results are parsed back into Asset and Bill objects for the caller. Appending is the edit of
 * a bill that has no stored effect yet.
 */
#include "core/balance/DebtMovements.h"

#include "utils/Clock.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/BalanceStore.h"
#include "core/balance/MoneyMath.h"
#include "book/BookManager.h"
#include "database/AssetDao.h"
#include "database/BillDao.h"

#include <cmath>

namespace balance {

namespace {

// Any subtype other than 51, a missing one included, is handled as the loan side.
bool isDebtSide(const Asset &debt)
{
    return debt.stype.value_or(0) == kAssetStypeDebt;
}

// The stored row of the asset, or the caller's copy when it is not stored.
AssetRow freshRow(const Asset &asset)
{
    if (asset.assetId && *asset.assetId > 0)
        if (std::optional<AssetRow> stored = store::findAsset(*asset.assetId))
            return *stored;
    return AssetRow(asset.toDbJson());
}

std::optional<AssetRow> freshRow(const std::optional<Asset> &asset)
{
    if (!asset)
        return std::nullopt;
    return freshRow(*asset);
}

Asset toAsset(const AssetRow &row)
{
    // A row that cannot be parsed comes back as an empty Asset, not as an error.
    return AssetDao().parseFromDB(row.row()).value_or(Asset());
}

std::optional<Asset> toAsset(const std::optional<AssetRow> &row)
{
    if (!row)
        return std::nullopt;
    return toAsset(*row);
}

Bill toBill(const BillRow &row)
{
    return BillDao().parseFromDB(row.row()).value_or(Bill());
}

// The bill with its two sides and its description set, as a row ready to store.
BillRow sidedRow(Bill bill, const AssetRow *debt, const std::optional<AssetRow> &account)
{
    // The sides must be set before the bill is turned into a row, and the description is then put
    // on that row. Without a debt the bill keeps the debt side it already had, while a missing
    // account is passed on as null.
    const std::optional<Asset> d = debt ? std::optional<Asset>(toAsset(*debt)) : std::nullopt;
    const std::optional<Asset> a = toAsset(account);
    if (d)
        bill.setDebtCurrentAsset(&*d);
    bill.setDebtAboutAsset(a ? &*a : nullptr);
    BillRow row(bill.toDbJson());
    AssetDataHelper::handleDebtBillDesc(row, debt ? std::optional<AssetRow>(*debt) : std::nullopt, account);
    return row;
}

// A new debt bill goes into the current book, like any bill recorded now.
void stampBook(Bill &bill)
{
    const auto &book = BookManager::instance().currentBook;
    // Without a current book, or with one that has no id, the bill gets -1.
    bill.bookId = book && book->bookid ? *book->bookid : qint64(-1);
}

} // namespace

DebtMovements::Result DebtMovements::pay(const Asset &debtIn, const std::optional<Asset> &accountIn, double principal,
                                         double interest, const std::optional<QString> &remark, qint64 timeSec,
                                         const std::optional<QList<QString>> &images)
{
    // The signs are dropped because the direction follows from the kind of debt: repaying one's
    // own debt or collecting a loan.
    principal = std::fabs(principal);
    interest = std::fabs(interest);
    const bool debtSide = isDebtSide(debtIn);
    const int payType = debtSide ? bill_type::kDebtRepaid : bill_type::kDebtCollected;
    const QString uid = AssetDataHelper::currentUserId();

    Result out;
    Transaction tx;
    // Read inside the transaction, so the amounts are applied to the balances as they are now,
    // even if the caller's copies are older.
    AssetRow debt = freshRow(debtIn);
    std::optional<AssetRow> account = freshRow(accountIn);
    bool principalWritten = false;
    if (principal > 0) {
        Bill bill = Bill::newInstance(uid, payType, remark, principal, timeSec, images);
        stampBook(bill);
        BillRow row = sidedRow(bill, &debt, account);
        store::writeBill(row);
        out.bills << toBill(row);
        // The last argument is the amount booked before, 0 here because a payment is always a new
        // bill.
        AssetDataHelper::handleDebtCurrentAssetData(payType, principal, &debt, 0);
        principalWritten = true;
    }
    // Interest moves only the account; it runs also for interest alone.
    if (account)
        AssetDataHelper::handleDebtAboutAssetData(payType, principal, interest, &*account, nullptr, 0);
    store::writeAsset(debt);
    // Interest gets its own bill, one second later, so it sorts after the principal. Repaying 500
    // with 20 interest at time 1000 stores type 9 at 1000 and type 10 at 1001. The pictures go on
    // the principal's bill, or on this one when there is no principal.
    if (interest > 0) {
        const int type = debtSide ? bill_type::kInterestPaid : bill_type::kInterestReceived;
        Bill bill = Bill::newInstance(uid, type, remark, interest, timeSec + 1,
                                      principalWritten ? std::nullopt : images);
        stampBook(bill);
        BillRow row = sidedRow(bill, &debt, account);
        store::writeBill(row);
        out.bills << toBill(row);
    }
    tx.commit();
    // Converted from the rows as changed above, once the commit has gone through; a failure throws
    // before the caller gets a result.
    out.debt = toAsset(debt);
    out.account = toAsset(account);
    return out;
}

DebtMovements::Result DebtMovements::append(const Asset &debtIn, const std::optional<Asset> &accountIn, double amount,
                                            const std::optional<QString> &remark, qint64 timeSec,
                                            const std::optional<QList<QString>> &images)
{
    // Subtype 51 gives a borrowed bill (6), anything else a lent one (7). No money moves in this
    // method; editAppend books the amount and writes the rows.
    const int type = isDebtSide(debtIn) ? bill_type::kDebtBorrowed : bill_type::kLoanLent;
    Bill bill = Bill::newInstance(AssetDataHelper::currentUserId(), type, remark, amount, timeSec, images);
    stampBook(bill);
    const Asset d = debtIn;
    bill.setDebtCurrentAsset(&d);
    return editAppend(bill, debtIn, accountIn, amount, remark, timeSec, images);
}

DebtMovements::Result DebtMovements::editAppend(const Bill &billIn, const std::optional<Asset> &debtIn,
                                                const std::optional<Asset> &accountIn, double amount,
                                                const std::optional<QString> &remark, qint64 timeSec,
                                                const std::optional<QList<QString>> &images)
{
    Result out;
    Transaction tx;
    // What the bill did before is what is stored; a bill not stored yet did nothing.
    const std::optional<BillRow> stored = billIn.id ? store::findBill(*billIn.id) : std::nullopt;
    // A deleted bill counts like one never stored: the old amount is 0 and there is no old
    // account, so its effect is not taken back a second time.
    const bool applied = stored && stored->status() != 0;
    // By its size: the server's first bill of a new debt carries the amount negative.
    const double oldAmount = applied ? std::fabs(stored->money()) : 0.0;
    const qint64 oldAccountId = applied ? stored->getDebtAboutAssetId() : -1;
    const int type = int(billIn.type.value_or(bill_type::kDebtBorrowed));

    // Without the caller's copy (not read yet) the stored debt the bill names still follows it.
    std::optional<AssetRow> debt = freshRow(debtIn);
    // An edit may arrive without the debt loaded; looking it up by the id in the bill keeps its
    // balance in step with the new amount.
    if (!debt && billIn.getDebtCurrentAssetId() >= 1)
        debt = store::findAsset(billIn.getDebtCurrentAssetId());
    std::optional<AssetRow> account = freshRow(accountIn);
    // When the account did not change, this is a second copy of the same row, separate from the
    // one above.
    std::optional<AssetRow> oldAccount = oldAccountId >= 1 ? store::findAsset(oldAccountId) : std::nullopt;

    Bill bill = billIn;
    if (debt) {
        // Both amounts are handed over, so an edit from 300 to 500 passes 500 as the new and 300
        // as the old one.
        AssetDataHelper::handleDebtCurrentAssetData(type, amount, &*debt, oldAmount);
    }
    AssetDataHelper::handleDebtAboutAssetData(type, amount, 0, account ? &*account : nullptr,
                                              oldAccount ? &*oldAccount : nullptr, oldAmount);
    if (account) {
        // The account as the rule left it (it may also have been the old account).
        account = store::findAsset(account->id()).value_or(*account);
    }
    if (debt)
        store::writeAsset(*debt);
    bill.time = timeSec;
    bill.remark = remark;
    // Anything but 0 marks the bill as counting, which is what the check on the stored status
    // looks for at the next edit.
    bill.status = 2;
    bill.money = amount;
    bill.updatetime = kclock::nowSec();
    bill.images = images;
    // Built last, since it turns the bill into a row: fields set on the bill after this would not
    // be stored.
    BillRow row = sidedRow(bill, debt ? &*debt : nullptr, account);
    store::writeBill(row);
    out.bills << toBill(row);
    tx.commit();
    out.debt = toAsset(debt);
    out.account = toAsset(account);
    return out;
}

// Stores the debt with the balance it comes with; the bill's amount is not added to it. Only the
// money account, if one is given and stored, is moved here.
DebtMovements::Result DebtMovements::storeNewDebt(const Asset &asset, const std::optional<Bill> &bill,
                                                  const std::optional<qint64> &accountId)
{
    Result out;
    Transaction tx;
    Asset copy = asset;
    // The table needs an icon; a reply without one gets the empty one (the name's letter shows).
    if (!copy.icon)
        copy.icon = QString();
    AssetRow debt(copy.toDbJson());
    store::writeAsset(debt);
    out.debt = toAsset(debt);
    if (bill) {
        store::writeBill(BillRow(bill->toDbJson()));
        out.bills << *bill;
        if (accountId && *accountId > 0) {
            if (std::optional<AssetRow> account = store::findAsset(*accountId)) {
                const double m = std::fabs(bill->money.value_or(0));
                const qint64 type = bill->type.value_or(-1);
                if (type == bill_type::kDebtBorrowed || type == bill_type::kLoanLent) {
                    // Borrowed money arrives in the account and lent money leaves it. With 1000 in
                    // the account, a bill of -200 gives 1200 when borrowed and 800 when lent, as
                    // the sign was dropped above. Other bill types leave the account untouched.
                    account->setMoney(money_math::add(account->money(), type == bill_type::kDebtBorrowed ? m : -m));
                    store::updateAsset(*account);
                    out.account = toAsset(*account);
                }
            }
        }
    }
    tx.commit();
    return out;
}

Asset DebtMovements::toggleFinished(const Asset &debtIn)
{
    Transaction tx;
    Asset debt = toAsset(freshRow(debtIn));
    // Only status 1 goes back to 0; a missing status or any other value becomes 1. The stored row
    // decides, so an outdated copy at the caller does not turn the switch the wrong way.
    debt.status = debt.status.value_or(0) == 1 ? 0 : 1;
    store::writeAsset(AssetRow(debt.toDbJson()));
    tx.commit();
    return debt;
}

} // namespace balance
