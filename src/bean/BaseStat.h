#pragma once
#include "bean/IBean.h"

// Totals of one statistics block; absent values count as 0 everywhere.
class BaseStat {
public:
    virtual ~BaseStat() = default;

    std::optional<double> spend = 0.0;
    std::optional<double> income = 0.0;
    std::optional<double> baoxiaoincome = 0.0;
    std::optional<double> transfee = 0.0;
    std::optional<qint64> count = 0;

    void addSpend(double v) { spend = spend.value_or(0) + v; }
    void addIncome(double v) { income = income.value_or(0) + v; }
    void addCount() { count = count.value_or(0) + 1; }
    // 1: income with reimbursement; 0: spending with fees; otherwise whichever is present.
    double getValue(qint64 billType = -2) const;
    double getJieYu() const;
    double spendWithFee() const { return spend.value_or(0) + transfee.value_or(0); }
    double incomeWithBaoxiao() const { return income.value_or(0) + baoxiaoincome.value_or(0); }

protected:
    // "spend", "income", "count", "baoxiaoincome" and "transfee"; a missing key leaves the
    // field absent.
    void readBase(const Json &m, bool withExtraAmounts);
};

// The records built on this base, for the files that include only this header.
#include "bean/CategoryStat.h"
#include "bean/DayStat.h"
#include "bean/MemberStat.h"
#include "bean/MonthStat.h"
