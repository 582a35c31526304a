/*
 * Splits one bill into the figures that totals are summed from. The bill's kind picks the main
 * field, the counted choice steers spending, income and reimbursement differences to the normal or
 * the not-counted fields, and the fee or coupon is added last on top of that.
 */
#include "bean/BillStatItem.h"

BillStatItem BillStatItem::fromBill2(const Bill &bill, bool budgetMode)
{
    BillStatItem item;
    const double money = bill.getMoneyInBase();
    const double fee = bill.getTransFeeForStat();
    const bool counted = budgetMode ? !bill.isNotBudget() : !bill.isNotCount();
    const qint64 type = bill.type.value_or(-1);

    if (bill.isAllSpend()) {
        if (!counted) {
            item.notCountSpend = money;
        } else {
            // For a spend of 100, a refund of 30 leaves spend 70, while a refund of 120 leaves
            // spend 0 and refundIncome 20.
            const double refunded = bill.getTotalRefundMoneyForStat();
            if (refunded > 0) {
                const double left = money - refunded;
                if (left > 0)
                    item.spend = left;
                else
                    item.refundIncome = refunded - money;
            } else {
                item.spend = money;
            }
        }
    } else if (bill.isAllIncome()) {
        if (counted)
            item.income = money;
        else
            item.notCountIncome = money;
    } else if (type == 2) {
        item.transfer = money;
    } else if (type == 3) {
        item.creditHuanKuan = money;
    } else if (type == 20) {
        item.refund = money;
    } else if (type == 5) {
        item.baoxiao = money;
        if (bill.hasBaoxiaoed()) {
            item.baoxiaoed = bill.getBaoXiaoedMoney();
            // With 100 claimed, 80 paid back gives a spend of 20 and 120 paid back gives an income
            // of 20.
            const double diff = money - item.baoxiaoed;
            if (diff > 0) {
                (counted ? item.bxSpend : item.notCountSpend) = diff;
            } else {
                (counted ? item.bxIncome : item.notCountIncome) = diff < 0 ? -diff : 0.0;
            }
        } else {
            item.notBaoxiao = money;
        }
    }

    if (fee > 0) {
        if (counted)
            item.transfee = fee;
        else
            item.notCountSpend += fee;
    } else if (fee < 0) {
        if (counted)
            item.coupon = -fee;
        else
            item.notCountIncome += -fee;
    }
    return item;
}
