#pragma once
#include "bean/BaseStat.h"
#include "bean/Bill.h"
#include "bean/CategoryStat.h"
#include "bean/DayStat.h"
#include "bean/MemberStat.h"
#include "bean/MonthStat.h"

// The statistics of one range (from the server or the local engine), and the row layout of the
// statistics list.
class TimeRangeStatistics {
public:
    std::optional<double> totalincome;
    std::optional<double> totalspend;
    std::optional<double> dayaveragespend;
    std::optional<double> dayaverageincome;
    std::optional<qint64> incomecount;
    std::optional<qint64> spendcount;
    std::optional<double> monthaveragespend;
    std::vector<std::shared_ptr<CategoryStat>> catebills;
    std::optional<std::vector<std::shared_ptr<CategoryStat>>> incatebills;
    std::optional<std::vector<std::shared_ptr<MonthStat>>> monthbills;
    std::optional<std::vector<std::shared_ptr<DayStat>>> daybills;
    std::optional<std::vector<std::shared_ptr<MemberStat>>> memberdata;
    QList<BillPtr> billlist;
    std::optional<double> totaltransfer;
    std::optional<double> totaltransfee;
    std::optional<double> totalcoupon;
    std::optional<double> totalbaoxiao;
    std::optional<double> totalbaoxiaoincome;
    std::optional<double> totalcredithuankuan;
    std::optional<double> totalrefund;
    std::optional<double> refundincome;
    std::optional<double> totalflag;

    static TimeRangeStatistics fromJson(const Json &m);
    // Whether m is a map that gives at least one figure (a total, a count, an average or a list
    // of rows): an answer that gives none says nothing about the range.
    static bool hasFigures(const Json &m);
    Json toJson() const;

    void prepare();
    bool isEmpty() const;
    // Absent totals count as 0.
    // The total of a kind of categories: spending (0) with its transfer fees, income (1) with
    // reimbursements and refunds received.
    double kindTotal(int kind) const;
    double totalShengyu() const;
    void setTotalbaoxiao(double total, double reimbursed, double income);

    int getCateStatCount(qint64 billType) const;
    std::shared_ptr<CategoryStat> getCateStat(qint64 billType, int index) const;
    int getDayStatCount() const;
    std::shared_ptr<DayStat> getDayStat(int index) const;
    int getMonthStatCount() const;
    std::shared_ptr<MonthStat> getMonthStat(int index) const;
    bool hasDailylStats() const { return getDayStatCount() > 0; }
    bool hasMonthlStats() const { return getMonthStatCount() > 0; }

    int getMemberStatPos() const;
    int getDailyChartPos() const;
    int getMonthChartPos() const;
    int getCateHeaderPos(qint64 billType) const;
    int getCateStartPos(qint64 billType) const;
    int getCateEndPos(qint64 billType) const;
    int getDailyHeaderPos(qint64 billType) const;
    int getDailyStartPos(qint64 billType) const;
    int getDailyEndPos(qint64 billType) const;
    int getMonthHeaderPos(qint64 billType) const;
    int getMonthStartPos(qint64 billType) const;
    int getMonthEndPos(qint64 billType) const;
    int getListCount(qint64 billType) const;
    int getLastMarginPos(qint64 billType) const { return getListCount(billType) - 1; }

private:
    bool hasMemberRow() const { return memberdata && memberdata->size() >= 2; }
};
