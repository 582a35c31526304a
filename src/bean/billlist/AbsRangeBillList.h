#pragma once
#include "bean/Asset.h"
#include "bean/BaseStat.h"
#include "bean/Bill.h"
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

// One group per local day.
class RangeBillListDay : public AbsRangeBillList {
public:
    using AbsRangeBillList::AbsRangeBillList;

protected:
    bool isSameGroup(const Bill &bill, const Bill *previous) override;
    std::shared_ptr<AbsBillGroup> buildNewGroup(const Bill &bill) override;

private:
    // The local date of the previous bill, kept so that each bill's date is computed once.
    qint64 previousTime = 0;
    QDate previousDate;
};

// One group per local month.
class RangeBillListMonth : public AbsRangeBillList {
public:
    using AbsRangeBillList::AbsRangeBillList;

protected:
    bool isSameGroup(const Bill &bill, const Bill *previous) override;
    std::shared_ptr<AbsBillGroup> buildNewGroup(const Bill &bill) override;
};

// Every bill in one group.
class RangeBillListSingleGroup : public AbsRangeBillList {
public:
    using AbsRangeBillList::AbsRangeBillList;
    bool firstGroupBuilt = false;
    void reset() override;

protected:
    bool isSameGroup(const Bill &bill, const Bill *previous) override;
    std::shared_ptr<AbsBillGroup> buildNewGroup(const Bill &bill) override;
};
