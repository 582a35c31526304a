/*
 * Collects amounts by kind in plain doubles and derives totals and account flows from them on
 * request. The adders apply no check or sign change, so the caller decides what is booked and with
 * which sign. AbsRangeBillList starts over by assigning a fresh object.
 */
#pragma once
#include <QtGlobal>

// Running totals of a bill group or a whole grouped list, in the base currency, including the
// in- and outflows of the list's account.
class StatSet {
public:
    // The fields ending in In or Out concern the list's account alone; inflow() and outflow() sum
    // them, and the income and spending totals ignore them.
    double incomeIn = 0;
    double baoxiaoIn = 0;
    double refundIn = 0;
    double transferIn = 0;
    double creditHuanKuanIn = 0;
    double income = 0;
    double bxIncome = 0;
    double refundIncome = 0;
    double zhaiwuDebtIn = 0;
    double zhaiwuShouKuanIn = 0;
    double spendOut = 0;
    double baoxiaoOut = 0;
    double transferOut = 0;
    double transferFeeOut = 0;
    double creditHuanKuanOut = 0;
    double zhaiwuLoanOut = 0;
    double zhaiwuHuanKuanOut = 0;
    double spend = 0;
    double bxSpend = 0;
    double transferFee = 0;
    double baoxiao = 0;
    double notBaoxiao = 0;
    double transfer = 0;
    double creditHuanKuan = 0;
    // The counts go up per amount added, not per bill: a transfer fee raises spendCount just as a
    // spending does.
    qint64 spendCount = 0;
    qint64 incomeCount = 0;
    double refund = 0;

    void addIncome(double v)
    {
        income += v;
        incomeCount += 1;
    }
    void addSpend(double v)
    {
        spend += v;
        spendCount += 1;
    }
    void addTransferFee(double v)
    {
        transferFee += v;
        spendCount += 1;
    }
    void addIncomeIn(double v) { incomeIn += v; }
    void addTransferIn(double v) { transferIn += v; }
    void addCreditHuanKuanIn(double v) { creditHuanKuanIn += v; }
    // Raises total income but not incomeCount.
    void addRefundIncome(double v) { refundIncome += v; }
    void addZhaiwuDebtIn(double v) { zhaiwuDebtIn += v; }
    void addZhaiwuShouKuanIn(double v) { zhaiwuShouKuanIn += v; }
    void addSpendOut(double v) { spendOut += v; }
    void addTransferOut(double v) { transferOut += v; }
    void addCreditHuanKuanOut(double v) { creditHuanKuanOut += v; }
    void addZhaiwuLoanOut(double v) { zhaiwuLoanOut += v; }
    void addZhaiwuHuanKuanOut(double v) { zhaiwuHuanKuanOut += v; }
    void addBaoXiao(double v) { baoxiao += v; }
    void addNotBaoXiao(double v) { notBaoxiao += v; }
    void addTransfer(double v) { transfer += v; }
    void addCreditHuanKuan(double v) { creditHuanKuan += v; }
    void addRefund(double v) { refund += v; }

    // Income 100, bxIncome 5 and refundIncome 10 give 115; the plain refund field is not part of
    // it.
    double totalIncome() const { return income + bxIncome + refundIncome; }
    // Transfers, card repayments and unreimbursed amounts stay out; of a transfer only its fee
    // counts.
    double totalSpend() const { return spend + bxSpend + transferFee; }
    double inflow() const
    {
        return incomeIn + baoxiaoIn + refundIn + transferIn + creditHuanKuanIn + zhaiwuDebtIn + zhaiwuShouKuanIn;
    }
    double outflow() const
    {
        return spendOut + baoxiaoOut + transferOut + transferFeeOut + creditHuanKuanOut + zhaiwuLoanOut
            + zhaiwuHuanKuanOut;
    }
    // Total income less total spending, rounded to cents.
    double jieYu() const;
};
