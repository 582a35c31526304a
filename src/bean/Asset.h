#pragma once
#include "bean/AssetExtra.h"
#include "bean/AssetType.h"
#include "bean/AssetTypeWrapper.h"
#include "bean/Bank.h"
#include "bean/Card.h"
#include "bean/CreditInfo.h"
#include "bean/IBean.h"
#include "bean/Installment.h"
#include "bean/LoanInfo.h"

#include <vector>

// An account whose balance the bills move.
class Asset : public IBean {
public:
    std::optional<qint64> assetId;
    std::optional<QString> userId;
    std::optional<QString> name;
    std::optional<QString> icon;
    std::optional<QString> color;
    std::optional<double> money;
    std::optional<qint64> incount = 1;
    // 1 fund, 2 credit card, 3 recharge, 4 investment, 5 debt or loan.
    std::optional<qint64> type;
    // 12 and 21 bank cards, 51 debt (borrowed), 52 loan (lent).
    std::optional<qint64> stype;
    std::optional<LoanInfo> loanInfo;
    std::optional<CreditInfo> creditInfo;
    std::optional<qint64> createtime;
    // 0 normal, 1 finished, 2 hidden.
    std::optional<qint64> status = 0;
    std::optional<AssetExtra> extra;
    std::optional<qint64> sort;
    std::optional<qint64> lastPayTime;
    bool lastInGroup = false;
    std::optional<std::vector<Installment>> installmentList;

    // The account's own currency, or the user's base currency when it has none.
    QString currency() const;
    const std::optional<QString> &storedCurrency() const { return _currency; }
    void setCurrency(std::optional<QString> code) { _currency = std::move(code); }

    // Absent for an absent or empty map; a map lacking one of "id", "userid", "name", "icon",
    // "money", "incount" throws TypeError naming the missing keys.
    static std::optional<Asset> fromJson(const Json &m);
    Json toJson() const override;
    Json toDbJson() const override;
    QVariant dbID() const override { return assetId ? QVariant(*assetId) : QVariant(); }

    bool isCommon() const;
    void toggleVisible();
    double getDebtLoanMoney() const;
    // A repayment in the given year and month, on or before the payment day.
    static bool isHasPay(qint64 payDay, qint64 payTimeSec, qint64 year, qint64 month);
    double getInstallMoney() const;
    double getMoneyWithInstalment() const;
    static void sortAssetByType(QList<Asset> &assets);
    static bool lessByType(const Asset &a, const Asset &b);

private:
    Json toMap(bool nestedAsText) const;
    std::optional<QString> _currency;
};

