/*
 * Turns a flat list of bills into rows in which a group header stands before its bills. Each
 * successful change to billList ends in __setup, which clears the derived state and walks the
 * bills once, asking the variant's isSameGroup and buildNewGroup where groups begin. addBill then
 * books each bill twice, into its group's totals and into the list's. Rows are rebuilt from
 * scratch, so a row index or group pointer taken before a change is stale after it.
 */
#include "bean/billlist/AbsRangeBillList.h"

#include "bean/BillStatItem.h"
#include "utils/LocalDayCache.h"
#include "utils/date_utils.h"

#include <cmath>

void AbsRangeBillList::refresh(const QList<BillPtr> &bills, bool sortByTimeDesc)
{
    billList = bills;
    __setup(sortByTimeDesc);
}

// No check for duplicates: a bill that is already in the list gets a second row and is counted
// twice.
void AbsRangeBillList::append(const QList<BillPtr> &bills)
{
    billList.append(bills);
    __setup(true);
}

// Replaces the first bill that compares equal and rebuilds with sorting, since the new copy may
// have another time. False means nothing matched and rows and totals are untouched.
bool AbsRangeBillList::update(const BillPtr &bill)
{
    if (!bill)
        return false;
    for (qsizetype i = 0; i < billList.size(); ++i) {
        if (*billList[i] == *bill) {
            billList[i] = bill;
            __setup(true);
            return true;
        }
    }
    return false;
}

bool AbsRangeBillList::remove(const BillPtr &bill)
{
    if (!bill)
        return false;
    for (qsizetype i = 0; i < billList.size(); ++i) {
        // Entries are dereferenced unchecked here and in __setup, so billList must hold no null
        // pointers.
        if (*billList[i] == *bill) {
            billList.removeAt(i);
            __setup(true);
            return true;
        }
    }
    return false;
}

// Clears only what __setup derives; billList and asset stay, as the rebuild reads them right
// afterwards. A variant that keeps state for a pass overrides this and must call it.
void AbsRangeBillList::reset()
{
    statSet = StatSet();
    itemList.clear();
    cateStatMap.clear();
    groupPosMap.clear();
}

std::optional<qint64> AbsRangeBillList::getGroupIndex(qint64 timeInSec) const
{
    auto it = groupPosMap.constFind(_groupPosKey(timeInSec));
    // The result is the header's row in itemList, not the group's ordinal. Only the day of the
    // bill that opened the group is a key, so in a month group another day of that month finds
    // nothing.
    if (it == groupPosMap.constEnd())
        return std::nullopt;
    return *it;
}

QString AbsRangeBillList::_groupPosKey(qint64 timeInSec)
{
    const QDate d = date_utils::localDateOf(timeInSec);
    return QString::number(d.year()) + QString::number(d.month()) + QString::number(d.day());
}

void AbsRangeBillList::__setup(bool sortByTimeDesc)
{
    // Clearing comes before the empty check, so that removing the last bill also removes its
    // header and totals.
    reset();
    if (billList.isEmpty())
        return;
    const qint64 assetId = asset ? asset->assetId.value_or(-1) : -1;
    if (sortByTimeDesc)
        Bill::sortByTime(billList);
    // Room for one row per bill plus a guess of one header per four bills: 100 bills reserve 126
    // rows. More headers only make the list grow.
    itemList.reserve(billList.size() + billList.size() / 4 + 1);

    Bill *previous = nullptr;
    StatSet *current = nullptr;
    for (const BillPtr &bill : std::as_const(billList)) {
        // Every bill is asked, so that variants with state see the whole pass.
        const bool same = isSameGroup(*bill, previous);
        // Without a current group one is opened whatever the variant answered, so current is set
        // before addBill uses it.
        if (!current || !same) {
            std::shared_ptr<AbsBillGroup> group = buildNewGroup(*bill);
            // Points into the group that itemList takes over below; the group lives on the heap,
            // so the pointer survives the row list growing.
            current = &group->statSet;
            if (previous)
                previous->lastInGroup = true;
            // Taken before the header is appended, when the size equals the row the header will
            // get.
            groupPosMap.insert(_groupPosKey(bill->time.value_or(0)), itemList.size());
            itemList.append(BillListItem{std::move(group), nullptr});
        }
        // The shared bill may still carry true from an earlier pass.
        bill->lastInGroup = false;
        itemList.append(BillListItem{nullptr, bill});
        const BillStatItem item = BillStatItem::fromBill2(*bill, false);
        addBill(*current, *bill, item, assetId);
        addBill(statSet, *bill, item, assetId);
        previous = bill.get();
    }
    // No later header closes the last group, so its final bill is marked here.
    if (previous)
        previous->lastInGroup = true;
}

// Books one bill by its type. Plain totals come from item; the In and Out fields change only when
// the bill names the list's account on the matching side.
void AbsRangeBillList::addBill(StatSet &set, const Bill &bill, const BillStatItem &item, qint64 assetId)
{
    // Called once for the group and once for the list: category totals only with the list.
    const bool forList = &set == &statSet;
    const qint64 type = bill.type.value_or(-1);
    auto is = [assetId](const std::optional<qint64> &field) { return field.value_or(-1) == assetId; };
    switch (type) {
    case 0:
    case 10:
    case 1:
    case 11: {
        if (item.spend > 0)
            set.addSpend(item.spend);
        if (item.income > 0)
            set.addIncome(item.income);
        if (item.refundIncome > 0)
            set.addRefundIncome(item.refundIncome);
        const bool spendType = type == 0 || type == 10;
        // Account flows take the bill's own base amount instead of item's figures, and are booked
        // even when those are 0.
        if (is(bill.assetid)) {
            if (spendType)
                set.addSpendOut(bill.getMoneyInBase());
            else
                set.addIncomeIn(bill.getMoneyInBase());
        }
        if (forList)
            _onAddCategoryStat(bill, spendType ? item.spend : item.income);
        break;
    }
    case 2:
    case 3: {
        const bool transfer = type == 2;
        // A fee counts as spending for any list, but as an outflow only for the paying account.
        if (item.transfee > 0) {
            set.addTransferFee(item.transfee);
            if (is(bill.fromid))
                set.transferFeeOut += item.transfee;
        }
        const double amount = transfer ? item.transfer : item.creditHuanKuan;
        // With an amount of 100 and a coupon of 5, the paying account loses 100, the receiving one
        // gains 105 and the total grows by 105. A bill with the same account on both sides counts
        // only as outflow.
        if (is(bill.fromid)) {
            if (transfer)
                set.addTransferOut(amount);
            else
                set.addCreditHuanKuanOut(amount);
        } else if (is(bill.targetid)) {
            if (transfer)
                set.addTransferIn(amount + item.coupon);
            else
                set.addCreditHuanKuanIn(amount + item.coupon);
        }
        if (transfer)
            set.addTransfer(amount + item.coupon);
        else
            set.addCreditHuanKuan(amount + item.coupon);
        break;
    }
    // Types 4, 6, 7 and 9 change account flows only, so they move neither total income nor total
    // spending.
    case 4:
        if (is(bill.targetid))
            set.addZhaiwuShouKuanIn(bill.getMoneyInBase());
        break;
    case 5:
        set.addBaoXiao(item.baoxiao);
        if (is(bill.assetid))
            set.baoxiaoOut += item.baoxiao;
        // Once reimbursed, only the bxSpend and bxIncome parts reach the spending and income
        // totals; until then the amount is kept in notBaoxiao, outside both.
        if (bill.hasBaoxiaoed()) {
            if (item.bxSpend > 0) {
                set.bxSpend += item.bxSpend;
                set.spendCount += 1;
            }
            if (item.bxIncome > 0) {
                set.bxIncome += item.bxIncome;
                set.incomeCount += 1;
            }
            if (is(bill.targetid))
                set.baoxiaoIn += bill.hasCustomeBaoxiaoMoney() ? *bill.extra->baoxiaov : bill.money.value_or(0);
        } else {
            set.addNotBaoXiao(item.notBaoxiao);
        }
        break;
    // Borrowed and lent count by their size: the server's first bill of a new debt carries the
    // amount negative.
    case 6:
        if (is(bill.targetid))
            set.addZhaiwuDebtIn(std::fabs(bill.getMoneyInBase()));
        break;
    case 7:
        if (is(bill.fromid))
            set.addZhaiwuLoanOut(std::fabs(bill.getMoneyInBase()));
        break;
    case 9:
        if (is(bill.fromid))
            set.addZhaiwuHuanKuanOut(bill.getMoneyInBase());
        break;
    case 20:
        set.addRefund(item.refund);
        if (is(bill.assetid))
            set.refundIn += item.refund;
        break;
    // An unknown or absent type still has its row but adds to no total.
    default:
        break;
    }
}

void AbsRangeBillList::_onAddCategoryStat(const Bill &bill, double amount)
{
    if (!bill.category || amount <= 0)
        return;
    const qint64 cateid = bill.cateid.value_or(-1);
    // The lookup inserts an empty pointer for a new id, filled at once below. The category object
    // of the first bill with that id is the one kept.
    std::shared_ptr<CategoryStat> &stat = cateStatMap[cateid];
    if (!stat) {
        stat = std::make_shared<CategoryStat>();
        stat->category = bill.category;
    }
    if (bill.isAllSpend())
        stat->addSpend(amount);
    else if (bill.isAllIncome())
        stat->addIncome(amount);
}

