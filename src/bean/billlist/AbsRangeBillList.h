#pragma once
#include "bean/Asset.h"
#include "bean/BaseStat.h"
#include "bean/Bill.h"
#include "bean/CategoryStat.h"
#include "bean/billlist/AbsBillGroup.h"

#include <QHash>
#include <map>
#include <memory>

class BillStatItem;

// One row of a grouped list: a group header or a bill.
struct BillListItem {
    std::shared_ptr<AbsBillGroup> group;
    BillPtr bill;
    bool isGroup() const { return group != nullptr; }
};

// Bills newest first, split into groups by the variant's rule, with running totals per group
// and for the whole list, per-category totals and the row of each group header. Every change
// rebuilds everything from billList. The bills are shared with the caller; the pass sets their
// lastInGroup flag.
class AbsRangeBillList {
public:
    explicit AbsRangeBillList(std::optional<Asset> asset = std::nullopt) : asset(std::move(asset)) {}
    virtual ~AbsRangeBillList() = default;
    // Moves stay moves (and never throw): a list moved out of a finished future is otherwise
    // copied, and the reply it came with too.
    AbsRangeBillList(const AbsRangeBillList &) = default;
    AbsRangeBillList(AbsRangeBillList &&) noexcept = default;
    AbsRangeBillList &operator=(const AbsRangeBillList &) = default;
    AbsRangeBillList &operator=(AbsRangeBillList &&) noexcept = default;

    std::optional<Asset> asset;
    StatSet statSet;
    QList<BillPtr> billList;
    QList<BillListItem> itemList;
    std::map<qint64, std::shared_ptr<CategoryStat>> cateStatMap;
    QHash<QString, qint64> groupPosMap;

    void refresh(const QList<BillPtr> &bills, bool sortByTimeDesc = true);
    void append(const QList<BillPtr> &bills);
    bool update(const BillPtr &bill);
    bool remove(const BillPtr &bill);
    virtual void reset();
    std::optional<qint64> getGroupIndex(qint64 timeInSec) const;

    // The group-position key of a time: local year, month and day without padding.
    static QString _groupPosKey(qint64 timeInSec);

protected:
    // The first bill of a pass has no previous bill and always opens a group.
    virtual bool isSameGroup(const Bill &bill, const Bill *previous) = 0;
    virtual std::shared_ptr<AbsBillGroup> buildNewGroup(const Bill &bill) = 0;
    void __setup(bool sortByTimeDesc = true);

private:
    void addBill(StatSet &set, const Bill &bill, const BillStatItem &item, qint64 assetId);
    void _onAddCategoryStat(const Bill &bill, double amount);
};

// The lists built on this base, for the files that include only this header.
#include "bean/billlist/RangeBillListDay.h"
#include "bean/billlist/RangeBillListMonth.h"
#include "bean/billlist/RangeBillListSingleGroup.h"
