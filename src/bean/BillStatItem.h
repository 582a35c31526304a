#pragma once
#include "bean/Bill.h"

// What one bill contributes to every kind of total, in the base currency. Lists, budgets and
// statistics all take a bill's figures from here.
class BillStatItem {
public:
    double spend = 0;
    double income = 0;
    double baoxiao = 0;
    double baoxiaoed = 0;
    double bxSpend = 0;
    double bxIncome = 0;
    double notBaoxiao = 0;
    double refund = 0;
    double refundIncome = 0;
    double transfer = 0;
    double creditHuanKuan = 0;
    double transfee = 0;
    double coupon = 0;
    double notCountIncome = 0;
    double notCountSpend = 0;

    static BillStatItem fromBill(const Bill &bill) { return fromBill2(bill, false); }
    // Budget mode counts by the "not in budgets" flag instead of "not in income and spending".
    static BillStatItem fromBill2(const Bill &bill, bool budgetMode);
};
