#pragma once
#include "bean/IBean.h"
#include "bean/Installment.h"

#include <vector>

// Credit-card details of an account.
class CreditInfo : public IBean {
public:
    std::optional<qint64> statedate = -1;
    std::optional<qint64> paydate = -1;
    std::optional<double> limit = -1.0;
    // 1: bills of the statement day belong to the statement closing that day.
    std::optional<qint64> statein = 0;

    static std::optional<CreditInfo> fromJson(const Json &m);
    Json toJson() const override;
};

// Debt or loan details of an account.
class LoanInfo : public IBean {
public:
    std::optional<qint64> accountId;
    std::optional<QString> startdate;
    std::optional<QString> enddate;
    std::optional<QString> remark;
    std::optional<double> money;
    std::optional<double> totalpay;

    static std::optional<LoanInfo> fromJson(const Json &m);
    Json toJson() const override;
};

// Balance at creation (-404: none recorded) and bank name.
class AssetExtra : public IBean {
public:
    std::optional<double> initmoney;
    std::optional<QString> bank;

    static std::optional<AssetExtra> fromJson(const Json &m);
    Json toJson() const override;
};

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
    static bool isHasPay(qint64 payDay, qint64 payTimeSec, qint64 month);
    double getInstallMoney() const;
    double getMoneyWithInstalment() const;
    static void sortAssetByType(QList<Asset> &assets);
    static bool lessByType(const Asset &a, const Asset &b);

private:
    Json toMap(bool nestedAsText) const;
    std::optional<QString> _currency;
};

// One kind of account the server offers.
class AssetType : public IBean {
public:
    std::optional<QString> icon;
    std::optional<QString> name;
    std::optional<qint64> type;
    std::optional<qint64> stype;
    std::optional<QString> c;

    static std::optional<AssetType> fromJson(const Json &m);
    Json toJson() const override;
    bool needBank() const { return stype == 12 || stype == 21; }
};

// One entry of the asset-type list.
class AssetTypeWrapper : public IBean {
public:
    std::optional<QString> name;
    std::optional<AssetType> type;

    static std::optional<AssetTypeWrapper> fromJson(const Json &m);
    // "type" is written as JSON text: the form of the asset-type table.
    Json toJson() const override;
};

// One bank of the bank list.
class Bank : public IBean {
public:
    std::optional<QString> icon;
    std::optional<QString> name;
    std::optional<QString> c;
    std::optional<QString> name2;
    std::optional<QString> name3;

    static std::optional<Bank> fromJson(const Json &m);
    Json toJson() const override;
};

// One entry of the card notebook.
class Card : public IBean {
public:
    std::optional<qint64> id;
    std::optional<QString> userid;
    // 0 savings card, 1 credit card, 2 bankbook, 3 securities account.
    std::optional<qint64> type;
    std::optional<QString> cardno;
    std::optional<QString> bank;
    std::optional<QString> owner;
    std::optional<QString> remark;
    std::optional<qint64> createtime;
    std::optional<qint64> sort = 0;

    static std::optional<Card> fromJson(const Json &m);
    Json toJson() const override;
    QVariant dbID() const override { return id ? QVariant(*id) : QVariant(); }
};
