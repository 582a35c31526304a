/*
 * Reads the statistics of a range from a map, orders them for display and computes where the
 * sections sit in one flat list. fromJson keeps the received order; prepare sorts the category and
 * member lists, so indexes taken before it may point to other rows afterwards. The position
 * methods store nothing: they derive row numbers from the list sizes, going from header to start
 * to end, with -1 for a section without rows. Day and month sections use the same slots, so the
 * layout fits a range that fills one of the two.
 */
#include "bean/TimeRangeStatistics.h"

#include <algorithm>

using namespace json_utils;

namespace {
// Absent gives no list, and a value that isn't a list throws. Rows whose fromJson returns null
// stay in as null pointers, so code walking the result must test each one.
template<typename T>
std::optional<std::vector<std::shared_ptr<T>>> readList(const Json &m, const char *key)
{
    const Json *list = value(m, key);
    if (!list)
        return std::nullopt;
    if (!list->is_array())
        throw TypeError(std::string("\"") + key + "\": expected a list");
    std::vector<std::shared_ptr<T>> out;
    out.reserve(list->size());
    for (const Json &item : *list)
        out.push_back(T::fromJson(item));
    return out;
}

// Mirrors readList: an absent list becomes null, and a null row stays in its place as a null
// entry.
template<typename T>
Json writeList(const std::optional<std::vector<std::shared_ptr<T>>> &list)
{
    if (!list)
        return nullptr;
    Json a = Json::array();
    for (const auto &item : *list)
        a.push_back(item ? item->toJson() : Json(nullptr));
    return a;
}

// Largest key first, with a null row counted as 0. The comparison must stay a strict ">", as
// std::sort needs a strict order. Rows with equal keys may end up in any order.
template<typename T, typename Key>
void sortDesc(std::vector<std::shared_ptr<T>> &list, Key key)
{
    std::sort(list.begin(), list.end(), [&](const std::shared_ptr<T> &a, const std::shared_ptr<T> &b) {
        return (a ? key(*a) : 0.0) > (b ? key(*b) : 0.0);
    });
}
} // namespace

// Presence counts, not size: {"totalspend": 0} and {"catebills": []} both give true. "billlist" is
// not among the keys, so a map with bills alone gives false.
bool TimeRangeStatistics::hasFigures(const Json &m)
{
    if (!m.is_object())
        return false;
    static const char *const kFigures[] = {
        "totalincome",  "totalspend",   "dayaveragespend", "dayaverageincome", "incomecount",
        "spendcount",   "monthaveragespend", "catebills",  "incatebills",      "monthbills",
        "daybills",     "memberdata",   "totaltransfer",   "totaltransfee",    "totalcoupon",
        "totalbaoxiao", "totalbaoxiaoincome", "totalcredithuankuan", "totalrefund", "refundincome",
        "totalflag"};
    for (const char *key : kFigures)
        if (const Json *v = value(m, key); v && !v->is_null())
            return true;
    return false;
}

TimeRangeStatistics TimeRangeStatistics::fromJson(const Json &m)
{
    TimeRangeStatistics s;
    s.totalincome = optNum(m, "totalincome");
    s.totalspend = optNum(m, "totalspend");
    s.dayaveragespend = optNum(m, "dayaveragespend");
    s.dayaverageincome = optNum(m, "dayaverageincome");
    s.incomecount = optInt(m, "incomecount");
    s.spendcount = optInt(m, "spendcount");
    s.monthaveragespend = optNum(m, "monthaveragespend");
    // Spending categories whose spending with fees is 0 or less are dropped, and so are null rows.
    // The income categories below are kept as received.
    if (auto cates = readList<CategoryStat>(m, "catebills"))
        for (const auto &c : *cates)
            if (c && c->spendWithFee() > 0)
                s.catebills.push_back(c);
    s.incatebills = readList<CategoryStat>(m, "incatebills");
    s.monthbills = readList<MonthStat>(m, "monthbills");
    s.daybills = readList<DayStat>(m, "daybills");
    s.memberdata = readList<MemberStat>(m, "memberdata");
    if (hasKey(m, "billlist")) {
        if (const Json *bills = value(m, "billlist")) {
            if (!bills->is_array())
                throw TypeError("\"billlist\": expected a list");
            // Entries for which Bill::fromJson gives no bill are skipped, so billlist can be
            // shorter than the list received.
            for (const Json &b : *bills)
                if (auto bill = Bill::fromJson(b))
                    s.billlist.append(std::make_shared<Bill>(std::move(*bill)));
        }
    }
    s.totaltransfer = optNum(m, "totaltransfer");
    s.totaltransfee = optNum(m, "totaltransfee");
    s.totalcoupon = optNum(m, "totalcoupon");
    s.totalbaoxiao = optNum(m, "totalbaoxiao");
    s.totalbaoxiaoincome = optNum(m, "totalbaoxiaoincome");
    s.totalcredithuankuan = optNum(m, "totalcredithuankuan");
    s.totalrefund = optNum(m, "totalrefund");
    s.refundincome = optNum(m, "refundincome");
    s.totalflag = optNum(m, "totalflag");
    optNum(m, "totalbaoxiaoed");
    return s;
}

// Not a full copy: memberdata, billlist and totalbaoxiaoincome are not written, so a range read
// back from this map lacks them, and its income total lacks the reimbursement part.
Json TimeRangeStatistics::toJson() const
{
    Json m = Json::object();
    m["totalincome"] = j(totalincome);
    m["totalspend"] = j(totalspend);
    m["dayaveragespend"] = j(dayaveragespend);
    m["dayaverageincome"] = j(dayaverageincome);
    m["incomecount"] = j(incomecount);
    m["spendcount"] = j(spendcount);
    m["monthaveragespend"] = j(monthaveragespend);
    // catebills is a plain vector, so it is wrapped to fit writeList and comes out as a list,
    // empty if need be, but not as null.
    m["catebills"] = writeList(std::optional<std::vector<std::shared_ptr<CategoryStat>>>(catebills));
    m["incatebills"] = writeList(incatebills);
    m["monthbills"] = writeList(monthbills);
    m["daybills"] = writeList(daybills);
    m["totaltransfer"] = j(totaltransfer);
    m["totaltransfee"] = j(totaltransfee);
    m["totalcoupon"] = j(totalcoupon);
    m["totalbaoxiao"] = j(totalbaoxiao);
    m["totalcredithuankuan"] = j(totalcredithuankuan);
    m["totalrefund"] = j(totalrefund);
    m["refundincome"] = j(refundincome);
    m["totalflag"] = j(totalflag);
    return m;
}

// Sorts in place by the amounts including fees or reimbursements. Day and month rows keep their
// order.
void TimeRangeStatistics::prepare()
{
    sortDesc(catebills, [](const CategoryStat &c) { return c.spendWithFee(); });
    if (incatebills)
        sortDesc(*incatebills, [](const CategoryStat &c) { return c.incomeWithBaoxiao(); });
    if (memberdata && !memberdata->empty())
        sortDesc(*memberdata, [](const MemberStat &s) { return s.spendWithFee(); });
}

// Looks at the category lists alone; a range with totals or day rows but no categories still
// counts as empty.
bool TimeRangeStatistics::isEmpty() const
{
    return catebills.empty() && (!incatebills || incatebills->empty());
}

// Kind 1 is income and any other value is spending. Income 500, reimbursed 80 and refunds 20 give
// 600 for kind 1; spending 300 with transfer fees 5 gives 305 for kind 0.
double TimeRangeStatistics::kindTotal(int kind) const
{
    return kind == 1 ? totalincome.value_or(0) + totalbaoxiaoincome.value_or(0) + refundincome.value_or(0)
                     : totalspend.value_or(0) + totaltransfee.value_or(0);
}

// With the amounts 600 and 305 from kindTotal, 295 is left; the result goes negative when spending
// is larger.
double TimeRangeStatistics::totalShengyu() const
{
    return kindTotal(1) - kindTotal(0);
}

// The second amount is not stored. The income part feeds kindTotal(1), so this call also changes
// totalShengyu.
void TimeRangeStatistics::setTotalbaoxiao(double total, double, double income)
{
    totalbaoxiao = total;
    totalbaoxiaoincome = income;
}

int TimeRangeStatistics::getCateStatCount(qint64 billType) const
{
    if (billType == 1)
        return incatebills ? int(incatebills->size()) : 0;
    return int(catebills.size());
}

// The index must be below getCateStatCount for the same billType; otherwise at() throws
// std::out_of_range, also for a negative index, which turns into a huge size_t. Without an income
// list the result is null.
std::shared_ptr<CategoryStat> TimeRangeStatistics::getCateStat(qint64 billType, int index) const
{
    if (billType == 1)
        return incatebills ? incatebills->at(size_t(index)) : nullptr;
    return catebills.at(size_t(index));
}

int TimeRangeStatistics::getDayStatCount() const { return daybills ? int(daybills->size()) : 0; }
// daybills is dereferenced unchecked, so call this only when getDayStatCount is above 0. The same
// holds for getMonthStat and its count.
std::shared_ptr<DayStat> TimeRangeStatistics::getDayStat(int index) const { return daybills->at(size_t(index)); }
int TimeRangeStatistics::getMonthStatCount() const { return monthbills ? int(monthbills->size()) : 0; }
std::shared_ptr<MonthStat> TimeRangeStatistics::getMonthStat(int index) const { return monthbills->at(size_t(index)); }

// The member row needs at least two members; with one there is nothing to compare.
int TimeRangeStatistics::getMemberStatPos() const { return hasMemberRow() ? 1 : -1; }

// The chart comes at row 1, or at row 2 when the member row takes row 1. getMonthChartPos returns
// the same slot.
int TimeRangeStatistics::getDailyChartPos() const
{
    if (getDayStatCount() == 0)
        return -1;
    return hasMemberRow() ? 2 : 1;
}

int TimeRangeStatistics::getMonthChartPos() const
{
    if (getMonthStatCount() == 0)
        return -1;
    return hasMemberRow() ? 2 : 1;
}

// Row 0 is taken, then a chart and a member row push the header down by one each. With neither it
// is 1, with a chart 2, with both 3.
int TimeRangeStatistics::getCateHeaderPos(qint64 billType) const
{
    if (getCateStatCount(billType) == 0)
        return -1;
    const int base = (getDayStatCount() > 0 || getMonthStatCount() > 0) ? 2 : 1;
    return base + (hasMemberRow() ? 1 : 0);
}

int TimeRangeStatistics::getCateStartPos(qint64 billType) const
{
    const int h = getCateHeaderPos(billType);
    return h < 0 ? -1 : h + 1;
}

// The end is inclusive: a header at 2 with 3 categories gives start 3 and end 5.
int TimeRangeStatistics::getCateEndPos(qint64 billType) const
{
    const int s = getCateStartPos(billType);
    return s < 0 ? -1 : s + getCateStatCount(billType) - 1;
}

// Follows the last category row: an end at 5 puts this header at 6. Without categories it is 2,
// right after a chart at row 1.
int TimeRangeStatistics::getDailyHeaderPos(qint64 billType) const
{
    if (getDayStatCount() == 0)
        return -1;
    return getCateStatCount(billType) == 0 ? 2 : getCateEndPos(billType) + 1;
}

int TimeRangeStatistics::getDailyStartPos(qint64 billType) const
{
    const int h = getDailyHeaderPos(billType);
    return h < 0 ? -1 : h + 1;
}

// Inclusive as well: a header at 6 with 10 days puts the day rows at 7 to 16.
int TimeRangeStatistics::getDailyEndPos(qint64 billType) const
{
    const int h = getDailyHeaderPos(billType);
    return h < 0 ? -1 : h + getDayStatCount();
}

int TimeRangeStatistics::getMonthHeaderPos(qint64 billType) const
{
    if (getMonthStatCount() == 0)
        return -1;
    return getCateStatCount(billType) == 0 ? 2 : getCateEndPos(billType) + 1;
}

int TimeRangeStatistics::getMonthStartPos(qint64 billType) const
{
    const int h = getMonthHeaderPos(billType);
    return h < 0 ? -1 : h + 1;
}

int TimeRangeStatistics::getMonthEndPos(qint64 billType) const
{
    const int h = getMonthHeaderPos(billType);
    return h < 0 ? -1 : h + getMonthStatCount();
}

// Without a member row, 10 days, 3 categories and no months give 13 + 4 + 0 + 1 = 18 rows. The
// days then end at 16 and getLastMarginPos is 17. The 3 added to the days covers row 0, the chart
// and the day header.
int TimeRangeStatistics::getListCount(qint64 billType) const
{
    const int d = getDayStatCount(), c = getCateStatCount(billType), mo = getMonthStatCount();
    return (d == 0 ? 1 : d + 3) + (c == 0 ? 0 : c + 1) + (mo == 0 ? 0 : mo + 2) + 1;
}
