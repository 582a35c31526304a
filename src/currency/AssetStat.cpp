/*
 * Turns a list of assets into display rows and totals. setAssetList does the work in one pass: it
 * copies assets into itemList and assetList, sums money per currency code and keeps the price map.
 * The total getters convert those sums on demand through CurrencyConvertor, so they depend on the
 * map given with the list. Folding a group changes the rows in place and stores the choice per
 * type, where the next calculator without rows of its own finds it.
 */
#include "currency/AssetStat.h"

#include "core/config/UserApiConfigs.h"
#include "core/kv/KV.h"
#include "utils/Decimal.h"

void AssetCurrencySet::record(const QString &code, double money)
{
    for (auto &entry : moneyMap) {
        if (entry.first == code) {
            entry.second = Decimal::add(entry.second, money);
            return;
        }
    }
    // A new code starts from the money as it is: only the sums are rounded.
    moneyMap.append({code, money});
}

double AssetCurrencySet::getMoneyInBase(const CurrencyMap *currencyMap) const
{
    return CurrencyConvertor::convertMoneyToBase(currencyMap, moneyMap);
}

// The key names stored data, for example asset_visible_type_2 for type 2. With another prefix, the
// foldings already stored would no longer be found.
QString AssetStat::_visibleTypeKey(qint64 type) { return QStringLiteral("asset_visible_type_") + QString::number(type); }

QString AssetStat::groupTitle(qint64 type)
{
    switch (type) {
    case 1:
        return QStringLiteral("资金账户");
    case 2:
        return QStringLiteral("信用卡账户");
    case 3:
        return QStringLiteral("充值账户");
    case 4:
        return QStringLiteral("投资理财");
    case 5:
        return QStringLiteral("债务");
    default:
        return QStringLiteral("--");
    }
}

// The two sets become empty sets, not absent ones, because setAssetList records into them without
// a test. The currency map is left alone here.
void AssetStat::_reset()
{
    assetList.clear();
    itemList.clear();
    totalMoneySet = AssetCurrencySet();
    totalCreditSet = AssetCurrencySet();
    installTotal = debtLeft = loanLeft = debtTotal = loanTotal = 0;
}

void AssetStat::setAssetList(std::optional<QList<Asset>> assets, bool groupByType, bool listDebts,
                             std::optional<CurrencyMap> map, bool sortByType)
{
    // The folding shown now wins over the stored switch while the page lives.
    std::optional<QHash<qint64, bool>> remembered;
    if (!itemList.isEmpty()) {
        remembered.emplace();
        for (const AssetItem &it : std::as_const(itemList))
            if (it.isHeader())
                remembered->insert(it.groupType, it.visible);
    }
    // The folding must be read before this, as the reset empties the rows it is read from. With no
    // assets the method ends here, with totals of 0 and the earlier currency map still in place.
    _reset();
    if (!assets || assets->isEmpty())
        return;
    QList<Asset> &list = *assets;
    if (sortByType)
        Asset::sortAssetByType(list);
    currencyMap = std::move(map);

    const QString base = UserApiConfigs::getBaseCurrency();
    qint64 currentType = -1;
    // The open header is kept as an index because appending rows can move the items in memory. -1
    // means the group has no header, and closeGroup then drops its sum.
    int header = -1;
    AssetCurrencySet groupSet;
    bool visible = true;
    Asset *previous = nullptr;
    auto closeGroup = [&] {
        if (header >= 0)
            itemList[header].groupMoney = groupSet;
    };
    // A group is a run of neighbours of one type. Unsorted types 1, 2, 1 therefore open three
    // groups, while sorting first makes them two.
    for (Asset &asset : list) {
        const qint64 type = asset.type.value_or(0);
        if (type != currentType) {
            visible = remembered ? remembered->value(type, true) : KV::getUserBool(_visibleTypeKey(type), true);
            if (groupByType) {
                closeGroup();
                groupSet = AssetCurrencySet();
                header = -1;
                if (type != 5 || listDebts) {
                    AssetItem h;
                    h.groupType = type;
                    // Debt rows are added as visible whatever the stored switch says, so their
                    // header has to match.
                    h.visible = type == 5 ? true : visible;
                    header = int(itemList.size());
                    itemList.append(h);
                }
            }
            if (previous)
                previous->lastInGroup = true;
        }
        asset.lastInGroup = false;
        previous = &asset;
        currentType = type;

        // An asset without the mark counts. One that does not count still gets its row but adds to
        // no sum.
        const bool counted = asset.incount.value_or(1) == 1;
        const QString code = asset.currency();
        auto addRow = [&](bool rowVisible) {
            AssetItem row;
            row.asset = asset;
            row.visible = rowVisible;
            itemList.append(row);
            assetList.append(asset);
        };
        if (type == 2) {
            addRow(visible);
            if (counted) {
                installTotal += asset.getInstallMoney();
                // The sign picks the total: a card at -300 goes to the credit set, one overpaid to
                // 50 to the held money. The group sum takes both.
                const double m = asset.getMoneyWithInstalment();
                if (m >= 0)
                    totalMoneySet->record(code, m);
                else
                    totalCreditSet->record(code, m);
                groupSet.record(code, m);
            }
        } else if (type == 5) {
            if (listDebts)
                addRow(true);
            // Debts of status 1 stay listed but add to no total.
            if (counted && asset.status.value_or(0) != 1) {
                const double money = asset.money.value_or(0);
                const double principal = asset.loanInfo ? asset.loanInfo->money.value_or(0) : 0;
                const qint64 stype = asset.stype.value_or(0);
                if (stype == 51) {
                    debtLeft += money;
                    debtTotal += principal;
                } else if (stype == 52) {
                    loanLeft += money;
                    loanTotal += principal;
                }
                groupSet.record(code, money);
            }
        } else if (type == 6) {
            // Left out of lists and totals.
        } else {
            addRow(visible);
            if (counted) {
                totalMoneySet->record(code, asset.money.value_or(0));
                groupSet.record(code, asset.money.value_or(0));
            }
        }
    }
    closeGroup();
    // Rows keep copies: mark the last row of each run there as well.
    if (previous)
        previous->lastInGroup = true;
    for (qsizetype i = 0; i < itemList.size(); ++i) {
        AssetItem &it = itemList[i];
        if (!it.asset)
            continue;
        // A row ends its run when nothing follows, when a header follows, or when the next row has
        // another type.
        const bool last = i + 1 >= itemList.size() || !itemList[i + 1].asset
            || itemList[i + 1].asset->type.value_or(0) != it.asset->type.value_or(0);
        it.asset->lastInGroup = last;
    }
    for (qsizetype i = 0; i < assetList.size(); ++i) {
        const bool last = i + 1 >= assetList.size() || assetList[i + 1].type.value_or(0) != assetList[i].type.value_or(0);
        assetList[i].lastInGroup = last;
    }
    // What is left of the loans joins the held money only after the loop, when its sum is
    // complete.
    totalMoneySet->record(base, loanLeft);
}

double AssetStat::getTotalMoney() const { return totalMoneySet ? totalMoneySet->getMoneyInBase(mapPtr()) : 0; }

double AssetStat::getTotalCredit() const { return totalCreditSet ? totalCreditSet->getMoneyInBase(mapPtr()) : 0; }

// The loans are already inside getTotalMoney, so adding loanLeft here would count them twice. Held
// 1000, cards -300 and debtLeft -200 give 500.
double AssetStat::getLeft() const { return getTotalMoney() + getTotalCredit() + debtLeft; }

void AssetStat::toggleGroupVisible(AssetItem &header)
{
    // The header is found by its address, so it must be the element of itemList itself; a copy
    // changes nothing.
    for (qsizetype i = 0; i < itemList.size(); ++i) {
        if (&itemList[i] == &header) {
            toggleGroupVisibleAt(int(i));
            return;
        }
    }
}

void AssetStat::toggleGroupVisibleAt(int index)
{
    if (index < 0 || index >= itemList.size() || !itemList[index].isHeader())
        return;
    AssetItem &header = itemList[index];
    header.visible = !header.visible;
    // The group reaches to the next header. With headers at 0 and 3, toggling 0 changes rows 1 and
    // 2.
    for (qsizetype i = index + 1; i < itemList.size() && !itemList[i].isHeader(); ++i)
        itemList[i].visible = header.visible;
    KV::saveUserBool(_visibleTypeKey(header.groupType), header.visible);
}

// Judged by the codes in the map, not by amounts: a single code other than the base one is enough.
bool AssetStat::hasMultipleCurrency() const
{
    if (!currencyMap)
        return false;
    const QString base = UserApiConfigs::getBaseCurrency();
    for (const QString &code : currencyMap->codes())
        if (code != base)
            return true;
    return false;
}

bool AssetStat::needConvertCurrency() const { return CurrencyConvertor::needConvert(mapPtr()); }
