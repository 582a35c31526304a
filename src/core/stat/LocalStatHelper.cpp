#include "core/stat/LocalStatHelper.h"

#include "account/AccountManager.h"
#include "bean/BillStatItem.h"
#include "bean/BookConfig.h"
#include "bean/filter/BookFilter.h"
#include "bean/filter/BookMemberFilter.h"
#include "bean/filter/DateFilter.h"
#include "bean/json_utils.h"
#include "core/async/AwaitFuture.h"
#include "database/BillDao.h"
#include "database/CategoryDao.h"
#include "database/DbError.h"
#include "database/ReadWorker.h"
#include "database/TableAccess.h"
#include "utils/Clock.h"
#include "utils/Decimal.h"
#include "utils/SessionHooks.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <QHash>
#include <QHashFunctions>
#include <QMutex>
#include <QSet>
#include <algorithm>
#include <deque>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// A member renamed between bills goes by the name on their latest bill that has one, whatever
// the order the bills come in: whether the name on a bill at `time` replaces the one held from a
// bill at `heldTime` (none held: null). On a tie, the greater name.
bool replacesName(qint64 time, const QString &name, qint64 heldTime, const QString *held)
{
    return !held || time > heldTime || (time == heldTime && *held < name);
}

bool isSpendType(qint64 t) { return t == 0 || t == 10; }
bool isIncomeType(qint64 t) { return t == 1 || t == 11; }

// What one bill, or a group of plain bills of one day, type, category and member, adds.
struct Unit {
    qint64 time = 0;     // latest bill time of the unit
    qint64 minTime = 0;  // earliest bill time of the unit
    QDate day;
    qint64 type = -1;
    const Category *category = nullptr;
    std::optional<qint64> cateId;  // groups: resolved to `category` once all are read
    std::optional<QString> userid;
    std::optional<QString> userName;
    BillStatItem item;
    qint64 positive = 1;  // bills with a positive counted amount that the unit stands for
};

struct RowAcc {
    qint64 time = 0;
    double spend = 0, income = 0, transfee = 0, baoxiaoincome = 0, baoxiaoleft = 0;
    qint64 count = 0;
};

using CateMap = std::map<qint64, std::shared_ptr<CategoryStat>>;
using SubCateMap = std::map<qint64, CateMap>;

// What the figures take from the date filter and the clock. Taken on the calling thread: the
// filter and the clock belong to it.
struct Plan {
    qint64 start = 0;
    qint64 end = 0;
    bool dayRows = false;
    bool monthRows = false;
    bool yearFilter = false;
    bool allDates = false;
    qint64 endOfToday = 0;
};

// The logged-in user, who names the members without a name of their own.
using StatSession = LocalStatHelper::Viewer;

class Engine {
public:
    Engine(const Plan &plan, const StatSession &session)
        : m_dayRows(plan.dayRows), m_monthRows(plan.monthRows), m_loggedIn(session.userId),
          m_loggedInName(session.name)
    {}

    // The day row and the month row (each when kept) take the same amount and bill count.
    static void addToRows(RowAcc *day, RowAcc *month, double RowAcc::*field, double amount, qint64 count)
    {
        for (RowAcc *row : {day, month}) {
            if (row) {
                row->*field += amount;
                row->count += count;
            }
        }
    }

    void add(const Unit &u)
    {
        m_minTime = m_any ? std::min(m_minTime, u.minTime) : u.minTime;
        m_any = true;
        RowAcc *day = nullptr;
        RowAcc *month = nullptr;
        if (m_dayRows) {
            day = &m_days[u.day];
            day->time = std::max(day->time, u.time);
        }
        if (m_monthRows) {
            month = &m_months[u.day.year() * 100 + u.day.month()];
            month->time = std::max(month->time, u.time);
        }
        const BillStatItem &it = u.item;
        if (isSpendType(u.type)) {
            if (it.spend > 0) {
                m_totalSpend += it.spend;
                m_spendCount += u.positive;
                bookCategory(u, it.spend, m_spendCates, m_spendSubs);
                addToRows(day, month, &RowAcc::spend, it.spend, u.positive);
                bookMember(u, it.spend, 0, 0, 0);
            }
            if (it.refundIncome > 0) {
                m_incomeCount += 1;
                m_refundIncome += it.refundIncome;
            }
        } else if (isIncomeType(u.type)) {
            if (it.income > 0) {
                m_totalIncome += it.income;
                m_incomeCount += u.positive;
                bookCategory(u, it.income, m_incomeCates, m_incomeSubs);
                addToRows(day, month, &RowAcc::income, it.income, u.positive);
                bookMember(u, 0, it.income, 0, 0);
            }
        } else if (u.type == 2 || u.type == 3) {
            if (u.type == 2)
                m_totalTransfer += it.transfer;
            else
                m_totalCredit += it.creditHuanKuan;
            m_totalTransfee += it.transfee;
            addToRows(day, month, &RowAcc::transfee, it.transfee, 0);
            if (it.transfee > 0)
                bookMember(u, 0, 0, it.transfee, 0);
        } else if (u.type == 5) {
            m_totalBaoxiao += it.baoxiao;
            if (it.bxIncome > 0) {
                m_totalBxIncome += it.bxIncome;
                addToRows(day, month, &RowAcc::baoxiaoincome, it.bxIncome, 0);
                bookMember(u, 0, 0, 0, it.bxIncome);
            }
            if (it.bxSpend > 0) {
                m_totalSpend += it.bxSpend;
                addToRows(day, month, &RowAcc::baoxiaoleft, it.bxSpend, 0);
                bookCategory(u, it.bxSpend, m_spendCates, m_spendSubs);
                bookMember(u, it.bxSpend, 0, 0, 0);
            }
        }
        m_totalRefund += it.refund;
        m_totalFlag += it.notCountIncome - it.notCountSpend;
        m_totalCoupon += it.coupon;
    }

    // Parent categories read beforehand, all at once: `asked` found in `read` or missing, so
    // that none is read again one by one.
    void knowParents(const QHash<qint64, Category> &read, const QList<qint64> &asked)
    {
        for (qint64 id : asked)
            m_parents.insert(id, read.contains(id) ? std::optional<Category>(read.value(id)) : std::nullopt);
    }

    TimeRangeStatistics finish(const Plan &plan)
    {
        TimeRangeStatistics s = LocalStatHelper::zero();
        // Sums of cents in binary carry leftovers (0.1 + 0.2); the figures are money, to the cent.
        roundSums();
        s.totalspend = m_totalSpend;
        s.totalincome = m_totalIncome;
        s.spendcount = m_spendCount;
        s.incomecount = m_incomeCount;
        s.totaltransfer = m_totalTransfer;
        s.totalcredithuankuan = m_totalCredit;
        s.totaltransfee = m_totalTransfee;
        s.totalcoupon = m_totalCoupon;
        s.totalrefund = m_totalRefund;
        s.refundincome = m_refundIncome;
        s.totalflag = m_totalFlag;
        s.setTotalbaoxiao(m_totalBaoxiao, 0, m_totalBxIncome);

        if (m_dayRows) {
            std::vector<std::shared_ptr<DayStat>> rows;
            for (auto it = m_days.rbegin(); it != m_days.rend(); ++it) {
                auto d = std::make_shared<DayStat>();
                d->date = date_utils::time2ShortDate(it->second.time);
                d->datetime = it->second.time;
                fillRow(*d, it->second);
                rows.push_back(d);
            }
            s.daybills = std::move(rows);
        }
        if (plan.yearFilter) {
            if (!m_months.empty()) {
                std::vector<std::shared_ptr<MonthStat>> rows;
                for (auto it = m_months.rbegin(); it != m_months.rend(); ++it) {
                    auto m = std::make_shared<MonthStat>();
                    m->isaverage = false;
                    m->monthint = it->first % 100;
                    m->title = QString::number(it->first % 100) + QStringLiteral("月");
                    fillRow(*m, it->second);
                    rows.push_back(m);
                }
                const double n = double(rows.size());
                auto avg = std::make_shared<MonthStat>();
                avg->title = QStringLiteral("平均");
                avg->isaverage = true;
                avg->count = (m_spendCount + m_incomeCount) / qint64(rows.size());
                avg->spend = m_totalSpend / n;
                avg->income = m_totalIncome / n;
                avg->transfee = m_totalTransfee / n;
                avg->baoxiaoincome = m_totalBxIncome / n;
                rows.push_back(avg);
                s.monthbills = std::move(rows);
                s.monthaveragespend = (m_totalSpend + m_totalTransfee) / n;
            }
        } else {
            // "All dates" counts from the first bill's day, not from 1970.
            qint64 start = plan.start;
            if (plan.allDates)
                start = m_any ? m_minTime : -1;
            const qint64 days =
                start < 0 ? 0 : LocalStatHelper::calendarDays(start, std::min(plan.endOfToday, plan.end));
            if (days >= 1) {
                s.dayaveragespend = (m_totalSpend + m_totalTransfee) / double(days);
                s.dayaverageincome = (m_totalIncome + m_totalBxIncome + m_refundIncome) / double(days);
            }
        }

        s.catebills = output(m_spendCates, m_spendSubs);
        s.incatebills = output(m_incomeCates, m_incomeSubs);
        std::vector<std::shared_ptr<MemberStat>> members;
        for (auto &entry : m_members)
            members.push_back(entry.second.stat);
        s.memberdata = std::move(members);
        return s;
    }

private:
    void roundSums()
    {
        for (double *sum : {&m_totalSpend, &m_totalIncome, &m_totalTransfer, &m_totalCredit, &m_totalTransfee,
                            &m_totalCoupon, &m_totalRefund, &m_refundIncome, &m_totalFlag, &m_totalBaoxiao,
                            &m_totalBxIncome})
            *sum = Decimal::round2(*sum);
    }

    static void fillRow(BaseStat &row, const RowAcc &acc)
    {
        row.count = acc.count;
        row.spend = Decimal::add(acc.spend, acc.baoxiaoleft);
        row.transfee = Decimal::round2(acc.transfee);
        row.income = Decimal::round2(acc.income);
        row.baoxiaoincome = Decimal::round2(acc.baoxiaoincome);
    }

    static std::vector<std::shared_ptr<CategoryStat>> output(const CateMap &cates, const SubCateMap &subs)
    {
        std::vector<std::shared_ptr<CategoryStat>> out;
        for (const auto &entry : cates) {
            auto sub = subs.find(entry.first);
            if (sub != subs.end()) {
                std::vector<std::shared_ptr<CategoryStat>> list;
                for (const auto &s : sub->second)
                    list.push_back(s.second);
                entry.second->sublist = std::move(list);
            }
            out.push_back(entry.second);
        }
        return out;
    }

    static void addValue(CategoryStat &stat, qint64 billType, double value)
    {
        if (isIncomeType(billType))
            stat.addIncome(value);
        else
            stat.addSpend(value);
    }

    static std::shared_ptr<CategoryStat> single(const Unit &u, double value, CateMap &map)
    {
        const qint64 id = u.category->id.value_or(0);
        auto &stat = map[id];
        if (!stat) {
            stat = std::make_shared<CategoryStat>();
            stat->category = *u.category;
        }
        addValue(*stat, u.type, value);
        if (value != 0) {
            if (stat->category && stat->category->isParent())
                stat->addSelfValue(value);
            stat->count = stat->count.value_or(0) + u.positive;
        }
        return stat;
    }

    void bookCategory(const Unit &u, double value, CateMap &map, SubCateMap &subs)
    {
        if (!u.category)
            return;
        const Category &c = *u.category;
        const qint64 parentId = c.parentid.value_or(0);
        if (c.level == 2 && parentId > 0) {
            auto sub = single(u, value, subs[parentId]);
            auto &parent = map[parentId];
            if (!parent) {
                parent = std::make_shared<CategoryStat>();
                parent->category = findParent(parentId, u.type);
            }
            addValue(*parent, u.type, value);
            parent->count = parent->count.value_or(0) + u.positive;
            if (!sub->category)
                sub->category = c;
        } else if (c.isParent()) {
            single(u, value, map);
        }
    }

    Category findParent(qint64 id, qint64 billType)
    {
        auto it = m_parents.constFind(id);
        if (it == m_parents.constEnd()) {
            std::optional<Category> found;
            try {
                found = CategoryDao().findById(id);
            } catch (const DbError &e) {
                logger::w(QStringLiteral("parent category read failed: ") + e.message());
            }
            it = m_parents.insert(id, found);
        }
        return it->has_value() ? **it : LocalStatHelper::_buildEmptyParentCategory(id, billType);
    }

    void bookMember(const Unit &u, double spend, double income, double fee, double bxIncome)
    {
        if (!u.userid)
            return;
        Member &member = m_members[*u.userid];
        if (!member.stat)
            member.stat = std::make_shared<MemberStat>();
        const std::shared_ptr<MemberStat> &m = member.stat;
        std::optional<QString> name = u.userName;
        if (!name && m_loggedIn && *u.userid == *m_loggedIn)
            name = m_loggedInName;
        m->userid = u.userid;
        if (name && replacesName(u.time, *name, member.nameTime, m->name ? &*m->name : nullptr)) {
            member.nameTime = u.time;
            m->name = name;
        }
        m->addSpend(spend);
        m->addIncome(income);
        m->transfee = m->transfee.value_or(0) + fee;
        m->baoxiaoincome = m->baoxiaoincome.value_or(0) + bxIncome;
        m->count = m->count.value_or(0) + u.positive;
    }

    bool m_dayRows;
    bool m_monthRows;
    std::optional<QString> m_loggedIn;
    std::optional<QString> m_loggedInName;
    bool m_any = false;
    qint64 m_minTime = 0;
    double m_totalSpend = 0, m_totalIncome = 0, m_totalTransfer = 0, m_totalCredit = 0, m_totalTransfee = 0,
           m_totalCoupon = 0, m_totalBaoxiao = 0, m_totalBxIncome = 0, m_totalRefund = 0, m_refundIncome = 0,
           m_totalFlag = 0;
    qint64 m_spendCount = 0, m_incomeCount = 0;
    CateMap m_spendCates, m_incomeCates;
    SubCateMap m_spendSubs, m_incomeSubs;
    struct Member {
        std::shared_ptr<MemberStat> stat;
        qint64 nameTime = 0; // the time of the bill the name is from
    };
    std::map<QString, Member> m_members;
    std::map<QDate, RowAcc> m_days;
    std::map<int, RowAcc> m_months;
    QHash<qint64, std::optional<Category>> m_parents;
};

Plan planFor(const DateFilter &date, const BookFilter &books)
{
    Plan p;
    const QList<qint64> range = BookConfig::getTimeRangeByDateFilter(date, books.getBookConfig());
    p.start = range.value(0);
    p.end = range.value(1);
    if (date.isMonthFilter())
        p.dayRows = true;
    else if (date.start && date.end)
        p.dayRows = LocalStatHelper::calendarDays(date.getStartDayInSec(), date.getEndDayInSec()) < 366;
    else if (date.isYearFilter())
        p.monthRows = true;
    p.yearFilter = date.isYearFilter();
    p.allDates = date.isAll();
    p.endOfToday = date_utils::getEndOfDay(kclock::nowSec());
    return p;
}

// day: the bill's day, or the first of its period where the figures need no finer grain.
Unit unitOf(const Bill &b, QDate day)
{
    Unit u;
    u.time = b.time.value_or(0);
    u.minTime = u.time;
    u.day = day;
    u.type = b.type.value_or(-1);
    u.category = b.category ? &*b.category : nullptr;
    u.userid = b.userid;
    u.userName = b.userName;
    u.item = BillStatItem::fromBill(b);
    return u;
}

// Categories by id in one read; none on a failure (each missing parent is then named by its id).
QHash<qint64, Category> readParents(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return {};
    try {
        return CategoryDao().findByIds(ids);
    } catch (const DbError &e) {
        logger::w(QStringLiteral("parent category read failed: ") + e.message());
        return {};
    }
}

template<typename Each>
TimeRangeStatistics runList(const DateFilter &date, const BookFilter &books, const StatSession &session, Each each)
{
    const Plan plan = planFor(date, books);
    Engine engine(plan, session);
    // The parents of the bills' sub-categories, all in one read before the bills are added.
    QSet<qint64> parentIds;
    each([&](const Bill &b) {
        if (b.category && b.category->level == 2 && b.category->parentid.value_or(0) > 0)
            parentIds.insert(*b.category->parentid);
    });
    const QList<qint64> asked(parentIds.cbegin(), parentIds.cend());
    engine.knowParents(readParents(asked), asked);
    each([&](const Bill &b) { engine.add(unitOf(b, date_utils::fromSec(b.time.value_or(0)).date())); });
    return engine.finish(plan);
}

// Everything a statistics run reads apart from the database, taken on the calling thread, so
// that the reading can run on another.
struct StatJob {
    Plan plan;
    StatSession session;
    QString userId;
    QList<qint64> bookIds;
    QStringList memberIds;
    std::function<void()> beforeRead;
};

// No job without a date or book filter, or without a chosen book: the figures are zero.
std::optional<StatJob> jobOf(const DateFilter *date, const BookFilter *books, const BookMemberFilter *members)
{
    if (!date || !books || books->books.isEmpty())
        return std::nullopt;
    StatJob job;
    job.plan = planFor(*date, *books);
    job.session = LocalStatHelper::viewerNow();
    job.userId = session_hooks::userIdOrEmpty();
    for (const Book &book : books->books)
        job.bookIds << book.bookid.value_or(-1);
    if (members)
        for (const BookMember &m : members->members)
            job.memberIds << m.id.value_or(QString());
    return job;
}

// The grain of the groups: the figures need a bill's day for day rows and its month for month
// rows; totals, categories and members need neither. The periods' first seconds are taken
// once, so that a bill finds its period by a search among them, not by a time conversion.
class Grain {
public:
    explicit Grain(const Plan &plan)
    {
        if ((!plan.dayRows && !plan.monthRows) || plan.start > plan.end)
            return;
        QDate period = date_utils::fromSec(plan.start).date();
        if (!plan.dayRows)
            period = QDate(period.year(), period.month(), 1);
        const QDate last = date_utils::fromSec(plan.end).date();
        while (period <= last) {
            m_starts.push_back(date_utils::dayStartSec(period));
            m_periods.push_back(period);
            period = plan.dayRows ? period.addDays(1) : period.addMonths(1);
        }
    }

    // The period of a bill time, by index; 0 without a grain.
    int indexOf(qint64 time) const
    {
        const auto it = std::upper_bound(m_starts.cbegin(), m_starts.cend(), time);
        return it == m_starts.cbegin() ? 0 : int(it - m_starts.cbegin()) - 1;
    }

    // The day of a period (the 1st of a month); an invalid date without a grain.
    QDate dayOf(int index) const { return index < int(m_periods.size()) ? m_periods[size_t(index)] : QDate(); }

private:
    std::vector<qint64> m_starts;
    std::vector<QDate> m_periods;
};

// The few texts a column repeats from bill to bill (members' ids and names), each made a string
// once: a year of bills carries the same handful thousands of times. Index -1 is no text.
class TextTable {
public:
    int indexOf(QByteArrayView utf8)
    {
        if (utf8.isNull())
            return -1;
        const std::string_view bytes(utf8.data(), size_t(utf8.size()));
        if (m_last && m_last->first == bytes)
            return m_last->second;
        auto it = m_index.find(bytes);
        if (it == m_index.end()) {
            m_texts.push_back(QString::fromUtf8(utf8));
            it = m_index.emplace(bytes, int(m_texts.size()) - 1).first;
        }
        m_last = &*it; // the table's entries stay where they are as it grows
        return it->second;
    }

    // Null for -1.
    const QString *text(int index) const { return index < 0 ? nullptr : &m_texts[size_t(index)]; }
    std::optional<QString> textOf(int index) const
    {
        const QString *t = text(index);
        return t ? std::optional<QString>(*t) : std::nullopt;
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::vector<QString> m_texts;
    std::unordered_map<std::string, int, Hash, std::equal_to<>> m_index;
    const std::pair<const std::string, int> *m_last = nullptr;
};

// Plain bills of one period, type, category and member: summed as they are read.
struct GroupKey {
    int period = 0;
    qint64 type = 0;
    std::optional<qint64> cateId;
    int userid = -1; // in the walk's table of member ids

    bool operator==(const GroupKey &o) const = default;
};

size_t qHash(const GroupKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.period, k.type, k.cateId.value_or(-1), k.cateId.has_value(), k.userid);
}

struct GroupSum {
    double all = 0;       // every amount
    double positive = 0;  // the positive amounts
    qint64 positiveCount = 0;
    qint64 maxTime = 0;
    qint64 minTime = 0;
    int userName = -1;   // in the walk's table of names
    qint64 nameTime = 0; // the time of the bill the name is from
};

// Extras as read, by their text: ledgers repeat the same few extras, and reading JSON costs
// more than the rest of a bill's figures. No value for extras that cannot be read.
class ExtrasMemo {
public:
    // Throws on extras of a wrong kind, once per text, as the records do.
    std::optional<BillExtra> of(const QString &text)
    {
        auto it = m_read.constFind(text);
        if (it == m_read.constEnd()) {
            Entry e;
            try {
                const Json cell = text.toStdString();
                if (const std::optional<Json> map = json_utils::string_to_map(cell))
                    e.extra = BillExtra::fromJson(*map);
            } catch (const std::exception &err) {
                e.error = QString::fromUtf8(err.what());
            }
            it = m_read.insert(text, e);
        }
        if (it->error)
            throw std::runtime_error(it->error->toStdString());
        return it->extra;
    }

private:
    struct Entry {
        std::optional<BillExtra> extra;
        std::optional<QString> error;
    };
    QHash<QString, Entry> m_read;
};

// The columns of the statistics' bill statement, in this order.
enum StatColumn { kTime, kType, kCateId, kUserId, kUserName, kMoney, kExtra };

// A bill with extras: the columns its figures read.
Bill billOfRow(const StatementRow &row, ExtrasMemo &extras)
{
    auto integer = [&](int column) {
        return row.kind(column) == StatementRow::Null ? std::nullopt : std::optional<qint64>(row.integer(column));
    };
    auto text = [&](int column) {
        return row.kind(column) == StatementRow::Null ? std::nullopt : std::optional<QString>(row.text(column));
    };
    Bill b;
    b.type = integer(kType);
    b.cateid = integer(kCateId);
    b.userid = text(kUserId);
    b.userName = text(kUserName);
    b.time = integer(kTime);
    if (row.kind(kMoney) != StatementRow::Null)
        b.money = row.real(kMoney);
    if (const std::optional<QString> extra = text(kExtra))
        b.extra = extras.of(*extra);
    return b;
}

// Reads through the calling thread's connection: one statement per book, one walk over its
// range in an index that holds every column read. Bills without extras are summed per group at
// the grain the figures need as they come; each bill with extras is split like a listed bill.
TimeRangeStatistics runJob(const StatJob &job)
{
    // Categories are read once per call, whatever the number of bills.
    QHash<qint64, Category> categories;
    std::deque<Unit> units; // grows without moving what it holds
    QList<qint64> cateIds;  // may repeat; findByIds reads each once
    const Grain grain(job.plan);
    ExtrasMemo extras;
    QHash<GroupKey, GroupSum> groups;
    groups.reserve(1024); // about a year's groups of a busy ledger: growing the table rehashes it
    TextTable userIds;
    TextTable userNames;
    for (const qint64 bookId : job.bookIds) {
        QStringList wheres;
        QVariantList args;
        if (bookId == -1) {
            wheres << QStringLiteral("userid=?") << QStringLiteral("bookid=?");
            args << job.userId << qint64(-1);
        } else {
            wheres << QStringLiteral("bookid=?");
            args << bookId;
        }
        wheres << QStringLiteral("time>=?") << QStringLiteral("time<=?") << QStringLiteral("status!=?");
        args << job.plan.start << job.plan.end << qint64(0);
        if (!job.memberIds.isEmpty()) {
            QStringList marks;
            for (const QString &id : job.memberIds) {
                marks << QStringLiteral("?");
                args << id;
            }
            wheres << QStringLiteral("userid IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        const QString sql =
            QStringLiteral(
                "SELECT time, type, cateid, userid, username, money, extra FROM user_bill WHERE ") +
            wheres.join(QStringLiteral(" AND "));
        TableAccess::eachRow(sql, args, [&](const StatementRow &row) {
            const qint64 time = row.integer(kTime);
            if (const QByteArrayView extra = row.utf8(kExtra); !extra.isNull()) {
                // "{}" and "null" are no extras; any other text is read as the lists read it.
                if (extra != "{}" && extra != "null") {
                    // A bill with extras; one whose extras cannot be read is left out, as lists do.
                    Bill b;
                    try {
                        b = billOfRow(row, extras);
                    } catch (const std::exception &e) {
                        logger::w(QStringLiteral("bill row rejected: ") + QString::fromUtf8(e.what()));
                        return;
                    }
                    // Its day at the grain of the groups: a time conversion per bill costs more.
                    Unit u = unitOf(b, grain.dayOf(grain.indexOf(time)));
                    if (b.cateid.value_or(0) != 0) {
                        cateIds << *b.cateid;
                        u.cateId = b.cateid;
                    }
                    units.push_back(std::move(u));
                    return;
                }
            }
            GroupKey key;
            key.period = grain.indexOf(time);
            // A null type reads as 0, as does a null amount, which adds nothing.
            key.type = row.integer(kType);
            if (row.kind(kCateId) != StatementRow::Null)
                key.cateId = row.integer(kCateId);
            key.userid = userIds.indexOf(row.utf8(kUserId));
            auto it = groups.find(key);
            if (it == groups.end()) {
                it = groups.insert(key, GroupSum());
                it->maxTime = it->minTime = time;
            }
            GroupSum &g = *it;
            g.maxTime = std::max(g.maxTime, time);
            g.minTime = std::min(g.minTime, time);
            const double money = row.real(kMoney);
            g.all += money;
            if (money > 0) {
                g.positive += money;
                ++g.positiveCount;
            }
            // The group's name is chosen as a member's name is.
            const int name = userNames.indexOf(row.utf8(kUserName));
            if (name >= 0 &&
                replacesName(time, *userNames.text(name), g.nameTime, userNames.text(g.userName))) {
                g.userName = name;
                g.nameTime = time;
            }
        });
    }
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const GroupKey &key = it.key();
        const GroupSum &g = it.value();
        Unit u;
        u.day = grain.dayOf(key.period);
        u.type = key.type;
        u.userid = userIds.textOf(key.userid);
        u.userName = userNames.textOf(g.userName);
        u.time = g.maxTime;
        u.minTime = g.minTime;
        u.positive = g.positiveCount;
        // Bills without extras: their money is in the base currency, nothing is refunded,
        // reimbursed, flagged or charged.
        if (isSpendType(u.type))
            u.item.spend = g.positive;
        else if (isIncomeType(u.type))
            u.item.income = g.positive;
        else if (u.type == 2)
            u.item.transfer = g.all;
        else if (u.type == 3)
            u.item.creditHuanKuan = g.all;
        else if (u.type == 20)
            u.item.refund = g.all;
        else if (u.type == 5)
            u.item.baoxiao = u.item.notBaoxiao = g.all;
        if (key.cateId) {
            cateIds << *key.cateId;
            u.cateId = key.cateId;
        }
        units.push_back(std::move(u));
    }
    if (!cateIds.isEmpty())
        categories = CategoryDao().findByIds(cateIds);
    Engine engine(job.plan, job.session);
    // The parents of the sub-categories, all in one read; those read already as the bills' own
    // categories are not read again.
    QSet<qint64> wanted;
    for (const Category &c : std::as_const(categories))
        if (c.level == 2 && c.parentid.value_or(0) > 0)
            wanted.insert(*c.parentid);
    QList<qint64> parentIds;
    QHash<qint64, Category> parents;
    for (qint64 id : std::as_const(wanted)) {
        if (auto it = categories.constFind(id); it != categories.constEnd())
            parents.insert(id, *it);
        else
            parentIds << id;
    }
    parents.insert(readParents(parentIds));
    engine.knowParents(parents, wanted.values());
    for (Unit &u : units) {
        if (u.cateId) {
            auto it = categories.constFind(*u.cateId);
            u.category = it == categories.constEnd() ? nullptr : &*it;
        }
        engine.add(u);
    }
    return engine.finish(job.plan);
}

// Longer than a leap year: the period reads aside.
constexpr qint64 kLongRangeSec = 367 * 86400;

QMutex &beforeReadMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<void()> &beforeReadHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

TimeRangeStatistics LocalStatHelper::zero()
{
    TimeRangeStatistics s;
    s.totalincome = 0.0;
    s.totalspend = 0.0;
    s.dayaveragespend = 0.0;
    s.dayaverageincome = 0.0;
    s.incomecount = 0;
    s.spendcount = 0;
    s.monthaveragespend = 0.0;
    s.totaltransfer = 0.0;
    s.totaltransfee = 0.0;
    s.totalcoupon = 0.0;
    s.totalbaoxiao = 0.0;
    s.totalbaoxiaoincome = 0.0;
    s.totalcredithuankuan = 0.0;
    s.totalrefund = 0.0;
    s.refundincome = 0.0;
    s.totalflag = 0.0;
    return s;
}

Category LocalStatHelper::_buildEmptyParentCategory(qint64 id, qint64 billType)
{
    Category c;
    c.id = id;
    c.name = QString::number(id);
    c.type = isIncomeType(billType) ? 1 : 0;
    c.parentid = Category::NON_PARENT_ID;
    c.level = 1;
    return c;
}

qint64 LocalStatHelper::calendarDays(qint64 startSec, qint64 endSec)
{
    if (endSec < startSec)
        return 0;
    return date_utils::fromSec(startSec).date().daysTo(date_utils::fromSec(endSec).date()) + 1;
}

TimeRangeStatistics LocalStatHelper::processStatNow(const DateFilter &date, const BookFilter &books,
                                                    const QList<Bill> &bills)
{
    return runList(date, books, LocalStatHelper::viewerNow(), [&](auto add) {
        for (const Bill &b : bills)
            add(b);
    });
}

TimeRangeStatistics LocalStatHelper::processStatNow(const DateFilter &date, const BookFilter &books,
                                                    const QList<BillPtr> &bills)
{
    return processStatNow(date, books, bills, viewerNow());
}

LocalStatHelper::Viewer LocalStatHelper::viewerNow()
{
    // Taken on the calling thread: the session belongs to it.
    Viewer v;
    if (auto uid = session_hooks::loggedInUserId())
        v.userId = *uid;
    if (const auto &user = AccountManager::instance().user)
        v.name = user->name;
    return v;
}

TimeRangeStatistics LocalStatHelper::processStatNow(const DateFilter &date, const BookFilter &books,
                                                    const QList<BillPtr> &bills, const Viewer &viewer)
{
    return runList(date, books, viewer, [&](auto add) {
        for (const BillPtr &b : bills)
            if (b)
                add(*b);
    });
}

std::pair<qint64, qint64> LocalStatHelper::billCounts(const DateFilter &date, const BookFilter &books,
                                                      const QList<BillPtr> &bills)
{
    // The counts do not depend on who is logged in: no session is read.
    const TimeRangeStatistics s = runList(date, books, StatSession(), [&](auto add) {
        for (const BillPtr &b : bills)
            if (b)
                add(*b);
    });
    return {s.spendcount.value_or(0), s.incomecount.value_or(0)};
}

QCoro::Task<TimeRangeStatistics> LocalStatHelper::processStat(const DateFilter &date, const BookFilter &books,
                                                              const QList<Bill> &bills)
{
    co_return processStatNow(date, books, bills);
}

QCoro::Task<TimeRangeStatistics> LocalStatHelper::stat(const QList<const BaseFilter *> &filters)
{
    const DateFilter *date = nullptr;
    const BookFilter *books = nullptr;
    const BookMemberFilter *members = nullptr;
    for (const BaseFilter *f : filters) {
        if (auto *d = dynamic_cast<const DateFilter *>(f))
            date = d;
        else if (auto *b = dynamic_cast<const BookFilter *>(f))
            books = b;
        else if (auto *m = dynamic_cast<const BookMemberFilter *>(f))
            members = m;
    }
    std::optional<StatJob> job = jobOf(date, books, members);
    if (!job)
        co_return zero();
    {
        QMutexLocker lock(&beforeReadMutex());
        job->beforeRead = beforeReadHook();
    }
    // A period of up to a year reads on the reading thread, whose connection stays open, maps the
    // file and keeps the pages it read last: a fresh connection would read every page again. A
    // longer one (all dates: seconds at a million bills) reads aside on a connection of its own,
    // so that the short reads queued on that thread are not held up behind it.
    const bool longRange = job->plan.allDates || job->plan.end - job->plan.start > kLongRangeSec;
    auto read = [job = std::move(*job)] {
        if (job.beforeRead)
            job.beforeRead();
        return runJob(job);
    };
    QFuture<TimeRangeStatistics> work = longRange ? read_worker::runAside(std::move(read))
                                                  : read_worker::run(std::move(read));
    co_return co_await awaitFuture(work);
}

TimeRangeStatistics LocalStatHelper::statNow(const DateFilter *date, const BookFilter *books,
                                             const BookMemberFilter *members)
{
    const std::optional<StatJob> job = jobOf(date, books, members);
    if (!job)
        return zero();
    return runJob(*job);
}

void LocalStatHelper::setBeforeReadForTest(std::function<void()> hook)
{
    QMutexLocker lock(&beforeReadMutex());
    beforeReadHook() = std::move(hook);
}
