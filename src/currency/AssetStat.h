#pragma once
#include "bean/Asset.h"
#include "currency/CurrencyConvertor.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// Summed money per currency code, in the order the codes first appeared.
class AssetCurrencySet {
public:
    AmountMap moneyMap;

    // Adds the money to the code's entry, the sum rounded to cents; a new code starts from the
    // money itself, unrounded.
    void record(const QString &code, double money);
    double getMoneyInBase(const CurrencyMap *currencyMap) const;
    bool isEmpty() const { return moneyMap.isEmpty(); }
};

// One entry of an asset list: a group header (groupType > 0, no asset) or an asset row
// (groupType -1 and an asset).
struct AssetItem {
    qint64 groupType = -1;
    std::optional<Asset> asset;
    bool visible = true;
    std::optional<AssetCurrencySet> groupMoney;
    bool isHeader() const { return groupType > 0 && !asset; }
};

// The calculator behind every list of assets: order, groups by type, per-currency sums of held
// money, credit-card debt, open installments, debts and loans, and conversion to the base
// currency. A group folded by the user stays folded (per type, per user).
class AssetStat {
public:
    std::optional<AssetCurrencySet> totalMoneySet;
    std::optional<AssetCurrencySet> totalCreditSet;
    double installTotal = 0;
    double debtLeft = 0;
    double loanLeft = 0;
    double debtTotal = 0;
    double loanTotal = 0;
    QList<Asset> assetList;
    QList<AssetItem> itemList;
    std::optional<CurrencyMap> currencyMap;
    // The prices the map lacks could not be had (the price list failed): totals that wait for
    // them say so instead of waiting.
    bool priceFailed = false;

    void setAssetList(std::optional<QList<Asset>> assets, bool groupByType, bool listDebts,
                      std::optional<CurrencyMap> map, bool sortByType = true);
    double getTotalMoney() const;
    double getTotalCredit() const;
    // Net assets: held money + credit-card debt + remaining borrowed debts.
    double getLeft() const;
    void toggleGroupVisible(AssetItem &header);
    void toggleGroupVisibleAt(int index);
    bool hasMultipleCurrency() const;
    bool needConvertCurrency() const;

    static QString _visibleTypeKey(qint64 type);
    // The fixed title of a group of one asset type.
    static QString groupTitle(qint64 type);

private:
    const CurrencyMap *mapPtr() const { return currencyMap ? &*currencyMap : nullptr; }
    void _reset();
};
