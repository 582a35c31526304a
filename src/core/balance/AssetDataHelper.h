#pragma once
#include "bean/Bill.h"
#include "bean/SyncData.h"
#include "core/balance/BalanceRows.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace balance {

inline const QString kEventAssetDetailChangeSingle = QStringLiteral("asset.detail_change_single");
inline const QString kEventAssetRefreshLocal = QStringLiteral("asset.refresh_local");

// Events of one balance operation, sent only once its transaction has committed: a rolled-back
// change is never announced.
class Announcements {
public:
    void assetChanged(const AssetRow &asset) { m_assets.append(asset); }
    void refreshLocal() { m_refresh = true; }
    const QList<AssetRow> &assets() const { return m_assets; }
    bool hasRefresh() const { return m_refresh; }
    void send() const;

private:
    QList<AssetRow> m_assets;
    bool m_refresh = false;
};

// The rules that keep the local account balances in step with the bills: the two amounts of a
// transfer, debt bills, and the undoing of a deleted bill or account. They touch only the local
// tables "user_asset" and "user_bill". Every write of one operation is one transaction; a failed
// operation leaves every row as it was and throws DbError.
class AssetDataHelper {
public:
    // What leaves the out account of a transfer or repayment.
    static double get_transfer_from_asset_money(double money, double transfee);
    // What reaches the in account: the converted amount when the bill has one.
    static double get_transfer_target_asset_money(std::optional<double> currencyTargetValue, double money,
                                                  double transfee);

    static void handleDebtBillDesc(BillRow &bill, const std::optional<AssetRow> &debtAsset,
                                   const std::optional<AssetRow> &aboutAsset);
    // Applies a debt bill to the debt or loan account in memory; the caller stores it.
    static void handleDebtCurrentAssetData(int billType, double amount, AssetRow *asset, double oldAmount);
    // Applies a debt bill to the money account (and undoes the old one) and stores them.
    static void handleDebtAboutAssetData(int billType, double amount, double interest, AssetRow *account,
                                         AssetRow *oldAccount, double oldAmount);

    // Undoes a deleted bill on the local balances and refund links. Nothing when nobody is
    // logged in. The caller has marked the bill deleted.
    static void deleteSingleBill(const std::optional<BillRow> &bill);
    // Marks the stored bill deleted ("status" 0) and undoes it, in one transaction. A bill that
    // is already marked deleted is not undone a second time; a refund without a stored row (it
    // went with its spend) changes nothing.
    static void deleteBill(BillRow bill);

    // Stores the server's answer to a sync (BillDao::saveSyncResult) in one transaction with
    // the undoing of every bill it deletes that this device did not delete itself: a bill
    // deleted on the server's word leaves the balances as a delete here would.
    static void applySyncResult(const std::optional<SyncDataSet> &result, const QList<Bill> *sentBills);
    // The local step of clearing a book's range, after the server cleared it: undoes each of the
    // user's bills of that book from start to end (seconds, both included) on the balances and
    // removes them, whatever their status, in one transaction. Links to bills outside the range
    // (a refund and its spend) are left as they are: only the range goes. Returns the rows removed.
    static qint64 clearBookRange(const QString &userId, qint64 bookId, qint64 start, qint64 end);

    // Removes a deleted account and deals with its bills.
    void deleteAsset(const QString &userId, qint64 assetId) const;

    // Who is logged in ("" nobody).
    static QString currentUserId();

private:
    static void undo(const BillRow &bill, Announcements &out, bool followLinks = true);
    // A bill's money taken out of its accounts.
    static constexpr double kTakeOut = 1;
    static void move(const BillRow &bill, Announcements &out, double way);
    static void _handleDeleteBillAsset(const BillRow &bill, Announcements &out, double way);
    static void _handleDeleteBillTransfer(const BillRow &bill, Announcements &out, double way);
    static void _handleDeleteBillZhaiwuShouHuanKuan(const BillRow &bill, Announcements &out, double way);
    static void _handleDeleteBillDebtLoan(const BillRow &bill, Announcements &out, double way);
    static void _handleDeleteSourceByDeleteRefund(const BillRow &refund);
    static void _handleDeleteRefundByDeleteSource(const BillRow &source, Announcements &out);
};

} // namespace balance
