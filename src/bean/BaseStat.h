#pragma once
#include "bean/Category.h"

#include <memory>
#include <vector>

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

class CategoryStat : public BaseStat {
public:
    std::optional<Category> category;
    // Null items of the reply stay null.
    std::optional<std::vector<std::shared_ptr<CategoryStat>>> sublist;
    std::optional<double> selfvalue = 0.0;

    static std::shared_ptr<CategoryStat> fromJson(const Json &m);
    Json toJson() const { return Json::object(); }
    bool isSpend() const { return category && category->type == 0; }
    double getValue() const { return isSpend() ? spendWithFee() : incomeWithBaoxiao(); }
    void addSelfValue(double v) { selfvalue = selfvalue.value_or(0) + v; }
    bool hasSubList() const { return sublist && !sublist->empty(); }
};

class MemberStat : public BaseStat {
public:
    std::optional<QString> userid;
    std::optional<QString> name;
    static std::shared_ptr<MemberStat> fromJson(const Json &m);
};

class DayStat : public BaseStat {
public:
    std::optional<QString> date;
    std::optional<qint64> datetime;
    static std::shared_ptr<DayStat> fromJson(const Json &m);
    Json toJson() const { return Json::object(); }
};

class MonthStat : public BaseStat {
public:
    std::optional<QString> title;
    std::optional<qint64> monthint;
    bool isaverage = false;
    static std::shared_ptr<MonthStat> fromJson(const Json &m);
    Json toJson() const { return Json::object(); }
    QString toString() const;
};
