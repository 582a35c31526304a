// The local statistics engine on a fixture ledger whose every figure is computed by hand.
#include "account/AccountManager.h"
#include "bean/Book.h"
#include "bean/filter/BookFilter.h"
#include "bean/filter/BookMemberFilter.h"
#include "bean/filter/DateFilter.h"
#include "common/TestMain.h"
#include "common/database/DbFixtures.h"
#include "common/database/TestBills.h"
#include "utils/Clock.h"
#include "core/config/UserApiConfigs.h"
#include "database/ReadConnection.h"
#include "core/kv/KV.h"
#include "core/stat/LocalStatHelper.h"
#include "database/TableAccess.h"
#include "database/BillDao.h"
#include "database/CategoryDao.h"
#include "ui/stat/StatCards.h"
#include "utils/date_utils.h"

#include <QCoroTask>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>

using namespace testbills;

namespace {

// Checks the local statistics engine against bills stored in a fresh database, with the expected
// figures worked out by hand or reached by a second route. Compact rows become stored bills and
// categories through storeLedger, a date filter and a book filter choose among them, and statOf
// reads the result on the calling thread. Where two routes must agree, such as the database read
// against a pass over a bill list, both results are flattened to text by dump and compared. The
// user, the clock and the read hook are shared by the process: init and cleanup look after the
// first two, and a test that sets the hook clears it itself.
const qint64 kShared = 7;

// The defaults give a top-level category: level 1, parent -1, book -1. The parent is not checked
// against anything, which lets the fixture name parents 98 and 99 that it does not store. The id
// serves as the sort value too.
Category category(qint64 id, const QString &name, qint64 type, qint64 level = 1, qint64 parent = -1,
                  qint64 bookId = -1)
{
    Json m{{"id", id},       {"name", name.toStdString()}, {"type", type},       {"sort", id},
           {"icon", "i"},    {"userid", "u1"},             {"parentid", parent}, {"level", level},
           {"editable", 1},  {"bookid", bookId}};
    return *Category::fromJson(m);
}

// One fixture bill, filled by position, so moving a field changes the meaning of the rows written
// below. The trailing fields default to an active bill of user u1 in book -1, at noon in May: {1,
// 10, 0, 100, 1} is bill 1 of 10 May, type 0, 100 in category 1.
struct L {
    qint64 id;
    qint64 day;
    qint64 type;
    double money;
    qint64 cate;
    Json extra = nullptr;
    qint64 book = -1;
    QString user = QStringLiteral("u1");
    // Empty means that storeLedger sets no name on the bill, which the renamed member test needs
    // for its latest bill.
    QString userName = QString();
    qint64 status = 1;
    // Month and hour stand last because few rows need them. A row that sets one must spell out the
    // user, name and status before it.
    int month = 5;
    int hour = 12;
};

// The sign decides what the amount is: in the ledger the -5 on bill 4 gives the coupon total of 5,
// while the 3 on the transfer gives the transfer fee total of 3. The 2 on bill 3 changes neither
// its spend of 50 nor the transfer fee total.
Json fee(double v) { return Json{{"transfee", v}}; }
// Flag 1 takes a bill out of spend and income and into the flag total, where income counts up and
// spend down: 50 - 200 = -150. A bill with flag 2 still counts as ordinary spend, as the 70 of
// bill 17 does.
Json flag(qint64 f) { return Json{{"flag", f}}; }
// The amount is a value in an inner object. A refund of 40 on a bill of 100 leaves 60 of spend;
// one of 120 leaves no spend and a surplus of 20, reported as refund income.
Json refund(double v) { return Json{{"rfds", Json{{"900", v}}}}; }
// What was paid back may be less or more than the bill: 80 on 100 leaves 20 as spend, 130 on 100
// leaves 30 as reimbursement income.
Json reimbursed(double v) { return Json{{"baoxiaoed", 1}, {"baoxiaov", v}}; }

// Every bill type, fees, a coupon, refunds, reimbursements, two currencies, flags 1 and 2, two
// books and two members; plus a deleted bill and one of the month before.
QList<L> ledger()
{
    // May's spend by day is 340 on the 10th (100 + 30 + 50 + 80 + 60 + 20), 60 on the 12th (45 +
    // 15) and 141.5 on the 20th (70 + 71.5), which makes 541.5. Several tests assert totals of
    // these rows, so a changed or added row moves figures in each of them. Tests that need more
    // bills append to a copy.
    return {
        {1, 10, 0, 100, 1},
        {2, 10, 0, 30, 2, nullptr, -1, "u1", "", 1, 5, 8},
        {3, 10, 0, 50, 3, fee(2)},
        {4, 10, 0, 80, 3, fee(-5)},
        {5, 10, 0, 100, 1, refund(120)},
        {6, 10, 0, 100, 3, refund(40)},
        {7, 1, 1, 5000, 4},
        {8, 12, 11, 12, 5},
        {9, 12, 2, 300, 0, fee(3)},
        {10, 1, 3, 1000, 0},
        {11, 10, 5, 100, 3, reimbursed(80)},
        {12, 10, 5, 100, 3, reimbursed(130)},
        {13, 12, 5, 60, 3},
        {14, 12, 20, 40, 1},
        {15, 20, 0, 200, 1, flag(1)},
        {16, 20, 1, 50, 4, flag(1)},
        {17, 20, 0, 70, 3, flag(2)},
        {18, 20, 0, 10, 3, Json{{"curr", Json{{"ss", "USD"}, {"sv", 10.0}, {"ts", "USD"}, {"tv", 10.0},
                                               {"bs", "CNY"}, {"bv", 71.5}}}}},
        {19, 12, 0, 45, 1, nullptr, kShared, "u2", "小红"},
        {20, 12, 10, 15, 6, nullptr, kShared, "u2", "小红"},
        {21, 12, 0, 999, 1, nullptr, -1, "u1", "", 0},
        {22, 30, 0, 500, 1, nullptr, -1, "u1", "", 1, 4},
    };
}

// Stores the six categories first and then the rows, so an empty list still gives a database with
// categories. The year applies to the whole list; a row chooses only its month, day and hour.
void storeLedger(const QList<L> &rows, int year = 2024)
{
    CategoryDao cd;
    // Category 2 lies under the stored category 1, so it must appear as its sub-category.
    // Categories 5 and 6 name the parents 99 and 98, which are not stored, so the engine has to
    // make up a parent for each.
    for (const Category &c : {category(1, "餐饮", 0), category(2, "早餐", 0, 2, 1), category(3, "交通", 0),
                              category(4, "工资", 1), category(5, "利息", 1, 2, 99), category(6, "零食", 0, 2, 98, kShared)})
        QVERIFY(cd.insert(c));
    BillDao dao;
    for (const L &l : rows) {
        B b{l.id};
        b.time = at(year, l.month, int(l.day), l.hour);
        b.type = l.type;
        b.money = l.money;
        b.cateid = l.cate;
        b.extra = l.extra;
        b.bookid = l.book;
        b.userid = l.user;
        b.status = l.status;
        Bill bill = make(b);
        // The name is set only when the row has one; otherwise the bill keeps what make gave it.
        if (!l.userName.isEmpty())
            bill.userName = l.userName;
        QVERIFY(dao.insert(bill));
    }
}

// Covers the user's book -1 and the shared book 7. Passing *bothBooks() straight into statOf works
// because the temporary filter lives until the end of that statement; a test that uses the filter
// again must keep the pointer.
std::unique_ptr<BookFilter> bothBooks()
{
    auto f = std::make_unique<BookFilter>();
    f->books = {Book(-1), Book(kShared)};
    return f;
}

// Reads synchronously on the calling thread, so the filters need to live only for this call.
// Without a member filter a null pointer is passed, and the bills of both members count.
TimeRangeStatistics statOf(const DateFilter &d, const BookFilter &b, const BookMemberFilter *m = nullptr)
{
    return LocalStatHelper().statNow(&d, &b, m);
}

// Looks through the given list alone and does not go into sub-lists, so breakfast is not found
// from the top level. The result is null when the id is absent, so verify it before use where the
// category may be missing.
std::shared_ptr<CategoryStat> findCate(const std::vector<std::shared_ptr<CategoryStat>> &list, qint64 id)
{
    for (const auto &c : list)
        if (c && c->category && c->category->id == id)
            return c;
    return nullptr;
}

// Needs a result that has a member list: memberdata is read without a check, and a result made
// without books has none. Gives null when the user is not in the list.
std::shared_ptr<MemberStat> findMember(const TimeRangeStatistics &s, const QString &id)
{
    for (const auto &m : *s.memberdata)
        if (m->userid == id)
            return m;
    return nullptr;
}

// Six decimals hide binary rounding noise but still show a difference of a cent. An absent value
// reads as zero here, so callers that care about the difference must test for it first.
QString num(std::optional<double> v) { return QString::number(v.value_or(0), 'f', 6); }

// The order is spend, income, reimbursement income, transfer fee and count. An absent count shows
// as -1, which keeps it apart from a real count of 0.
QString baseText(const BaseStat &b)
{
    return QStringLiteral("%1/%2/%3/%4/%5").arg(num(b.spend), num(b.income), num(b.baoxiaoincome), num(b.transfee),
                                                QString::number(b.count.value_or(-1)));
}

// Writes each category as id, name, figures and own value, with its sub-categories in brackets by
// calling itself. The lines are sorted at each level, so two results that differ only in category
// order give the same text.
QString cateText(const std::vector<std::shared_ptr<CategoryStat>> &list)
{
    QStringList out;
    for (const auto &c : list) {
        QString t = QString::number(c->category ? c->category->id.value_or(0) : 0) + QLatin1Char(':')
            + (c->category ? c->category->name.value_or(QString()) : QString()) + QLatin1Char(':') + baseText(*c)
            + QLatin1Char(':') + num(c->selfvalue);
        if (c->sublist)
            t += QLatin1Char('[') + cateText(*c->sublist) + QLatin1Char(']');
        out << t;
    }
    out.sort();
    return out.join(QLatin1Char(';'));
}

// Every figure, with the unordered lists in a fixed order, for comparing two results.
QString dump(const TimeRangeStatistics &s)
{
    QStringList out;
    // A total that is absent is written as a dash, not as 0, so a route that leaves a figure unset
    // does not match one that sets it to zero. A new total in the statistics is compared only once
    // it is added here.
    for (auto v : {s.totalspend, s.totalincome, s.totaltransfer, s.totalcredithuankuan, s.totaltransfee, s.totalcoupon,
                   s.totalbaoxiao, s.totalbaoxiaoincome, s.totalrefund, s.refundincome, s.totalflag, s.dayaveragespend,
                   s.dayaverageincome, s.monthaveragespend})
        out << (v ? num(v) : QStringLiteral("-"));
    out << QString::number(s.spendcount.value_or(-1)) << QString::number(s.incomecount.value_or(-1));
    out << cateText(s.catebills) << (s.incatebills ? cateText(*s.incatebills) : QStringLiteral("-"));
    QStringList members;
    if (s.memberdata)
        for (const auto &m : *s.memberdata)
            members << m->userid.value_or(QString()) + QLatin1Char(':') + m->name.value_or(QString()) + QLatin1Char(':')
                    + baseText(*m);
    // Members are sorted because their order carries no meaning for the comparison. The day and
    // month rows below are left as they come, so two results must also agree on the order of
    // those.
    members.sort();
    out << (s.memberdata ? members.join(QLatin1Char(';')) : QStringLiteral("-"));
    QStringList days;
    if (s.daybills)
        for (const auto &d : *s.daybills)
            days << d->date.value_or(QString()) + QLatin1Char('@') + QString::number(d->datetime.value_or(0))
                    + QLatin1Char(':') + baseText(*d);
    out << (s.daybills ? days.join(QLatin1Char(';')) : QStringLiteral("-"));
    QStringList months;
    if (s.monthbills)
        for (const auto &m : *s.monthbills)
            months << m->title.value_or(QString()) + QLatin1Char(':') + QString::number(m->monthint.value_or(0))
                    + (m->isaverage ? QStringLiteral("a") : QString()) + QLatin1Char(':') + baseText(*m);
    out << (s.monthbills ? months.join(QLatin1Char(';')) : QStringLiteral("-"));
    return out.join(QLatin1Char('\n'));
}

// The row layout of the statistics list the two answers give.
QList<int> layout(const TimeRangeStatistics &s)
{
    QList<int> out;
    // Asks for the positions once for spend (0) and once for income (1), since the category, day
    // and month sections may hold different rows for each. Both results must have been prepared
    // before their layouts are compared.
    for (qint64 type : {0, 1})
        out << s.getListCount(type) << s.getMemberStatPos() << s.getDailyChartPos() << s.getMonthChartPos()
            << s.getCateHeaderPos(type) << s.getCateStartPos(type) << s.getCateEndPos(type)
            << s.getDailyHeaderPos(type) << s.getDailyStartPos(type) << s.getDailyEndPos(type)
            << s.getMonthHeaderPos(type) << s.getMonthStartPos(type) << s.getMonthEndPos(type);
    return out;
}

} // namespace

// Each test starts from an empty database with user u1 logged in and the clock fixed, and stores
// the bills it needs itself.
class TestEngine : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        dbfixtures::freshDatabaseAs(QStringLiteral("u1"), -1);
        testenv::setUserId([] { return QStringLiteral("u1"); });
        User me;
        me.id = QStringLiteral("u1");
        me.name = QStringLiteral("我");
        AccountManager::instance().user = me;
        // The clock is fixed at 14 December 2026 because averages and future months depend on
        // today. With it, May 2024 is a finished month, January 2027 lies ahead, and an average
        // over all dates ends on a known day. The source gives milliseconds while at gives
        // seconds, hence the factor.
        kclock::setSource([] { return at(2026, 12, 14) * 1000; });
    }
    void cleanup()
    {
        // An empty function takes each override away again, so the fixed clock and user do not
        // reach code that runs after this test.
        kclock::setSource({});
        AccountManager::instance().user.reset();
        testenv::setUserId({});
    }

    void monthTotalsByHand()
    {
        storeLedger(ledger());
        DateFilter d;
        d.setMonthFilter(2024, 5, false);
        const TimeRangeStatistics s = statOf(d, *bothBooks());
        QCOMPARE(s.totalspend.value(), 541.5);
        // Nine is five on the 10th, two on the 12th and two on the 20th, the same as the day rows
        // count. Bill 5 is refunded in full and is not among them, and the reimbursement bills add
        // their remainder to the spend without adding to this count.
        QCOMPARE(s.spendcount.value(), 9);
        QCOMPARE(s.totalincome.value(), 5012.0);
        QCOMPARE(s.incomecount.value(), 3);  // two incomes and the refund surplus
        QCOMPARE(s.refundincome.value(), 20.0);
        QCOMPARE(s.totaltransfer.value(), 300.0);
        QCOMPARE(s.totalcredithuankuan.value(), 1000.0);
        QCOMPARE(s.totaltransfee.value(), 3.0);
        QCOMPARE(s.totalcoupon.value(), 5.0);
        // The reimbursement total takes the full amounts, whether paid back or not: 100 + 100 +
        // 60. What was overpaid, 130 - 100, is the separate 30 on the next line.
        QCOMPARE(s.totalbaoxiao.value(), 260.0);
        QCOMPARE(s.totalbaoxiaoincome.value(), 30.0);
        QCOMPARE(s.totalrefund.value(), 40.0);
        QCOMPARE(s.totalflag.value(), -150.0);
        // The daily averages take in more than the plain totals: the transfer fee of 3 joins the
        // spend, and the reimbursement surplus of 30 and refund surplus of 20 join the income. The
        // divisor is the 31 days of May, not the four days that have bills.
        QCOMPARE(s.dayaveragespend.value(), (541.5 + 3) / 31);
        QCOMPARE(s.dayaverageincome.value(), (5012.0 + 30 + 20) / 31);
        QCOMPARE(s.monthaveragespend.value(), 0.0);
        QVERIFY(!s.monthbills);
    }

    void monthCategoriesByHand()
    {
        storeLedger(ledger());
        DateFilter d;
        d.setMonthFilter(2024, 5, false);
        const TimeRangeStatistics s = statOf(d, *bothBooks());
        QCOMPARE(int(s.catebills.size()), 3);
        auto food = findCate(s.catebills, 1);
        QVERIFY(food);
        // Bill 1, the breakfast of 30 and the shared book's 45 make 175. The fully refunded bill 5
        // and the flagged bill 15 are in this category too but add neither money nor count.
        QCOMPARE(food->spend.value(), 175.0);
        QCOMPARE(food->count.value(), 3);
        QCOMPARE(food->selfvalue.value(), 145.0);  // the breakfast sub-category is not its own
        QCOMPARE(int(food->sublist->size()), 1);
        QCOMPARE(food->sublist->at(0)->spend.value(), 30.0);
        QCOMPARE(food->sublist->at(0)->category->name.value(), QStringLiteral("早餐"));
        auto traffic = findCate(s.catebills, 3);
        // The six bills are 50 + 80 + 60 + 20 + 70 + 71.5. The foreign bill adds its value in the
        // base currency, 71.5, and not its 10 dollars.
        QCOMPARE(traffic->spend.value(), 351.5);  // with the unreimbursed 20 and the dollar bill
        QCOMPARE(traffic->count.value(), 6);
        QVERIFY(!traffic->sublist);
        auto missing = findCate(s.catebills, 98);
        // Parent 98 is not stored, so the engine puts a placeholder in its place, named after the
        // id and given the type of its child. The snack bill of 15 is thus still part of the
        // category list.
        QCOMPARE(missing->category->name.value(), QStringLiteral("98"));
        QCOMPARE(missing->category->type.value(), 0);
        QCOMPARE(missing->spend.value(), 15.0);
        // An interest income under a parent missing locally is an income placeholder.
        auto interest = findCate(*s.incatebills, 99);
        QVERIFY(interest);
        QCOMPARE(interest->category->type.value(), 1);
        QCOMPARE(interest->income.value(), 12.0);
        QCOMPARE(findCate(*s.incatebills, 4)->income.value(), 5000.0);
        QCOMPARE(int(s.incatebills->size()), 2);
    }

    void monthMembersAndDaysByHand()
    {
        storeLedger(ledger());
        DateFilter d;
        d.setMonthFilter(2024, 5, false);
        const TimeRangeStatistics s = statOf(d, *bothBooks());
        QCOMPARE(int(s.memberdata->size()), 2);
        auto me = findMember(s, QStringLiteral("u1"));
        // The bills of u1 carry no name in the ledger, so this one is the name of the logged-in
        // user set in init.
        QCOMPARE(me->name.value(), QStringLiteral("我"));
        QCOMPARE(me->spend.value(), 481.5);
        QCOMPARE(me->income.value(), 5012.0);
        QCOMPARE(me->transfee.value(), 3.0);
        QCOMPARE(me->baoxiaoincome.value(), 30.0);
        QCOMPARE(me->count.value(), 12);
        auto her = findMember(s, QStringLiteral("u2"));
        QCOMPARE(her->name.value(), QStringLiteral("小红"));
        QCOMPARE(her->spend.value(), 60.0);
        QCOMPARE(her->count.value(), 2);

        // Days run from newest to oldest, and a day without bills gets no row. The flagged bills
        // of the 20th do not show in that day's figures.
        QCOMPARE(int(s.daybills->size()), 4);
        const auto &days = *s.daybills;
        QCOMPARE(days[0]->date.value(), QStringLiteral("05-20"));
        QCOMPARE(baseText(*days[0]), QStringLiteral("141.500000/0.000000/0.000000/0.000000/2"));
        QCOMPARE(days[1]->date.value(), QStringLiteral("05-12"));
        QCOMPARE(days[1]->spend.value(), 60.0);
        QCOMPARE(days[1]->income.value(), 12.0);
        QCOMPARE(days[1]->transfee.value(), 3.0);
        // The three are the interest of 12 and the two shared bills. The transfer of 300 is not
        // counted, yet its fee of 3 appears in the row.
        QCOMPARE(days[1]->count.value(), 3);
        QCOMPARE(days[2]->spend.value(), 340.0);
        QCOMPARE(days[2]->baoxiaoincome.value(), 30.0);
        QCOMPARE(days[2]->count.value(), 5);
        QCOMPARE(days[2]->datetime.value(), at(2024, 5, 10, 12));  // the day's latest bill
        QCOMPARE(days[3]->date.value(), QStringLiteral("05-01"));
        QCOMPARE(days[3]->income.value(), 5000.0);
        QCOMPARE(days[3]->count.value(), 1);
    }

    // A member renamed between bills shows the name on their latest bill that has one,
    // whichever way the bills come: summed from the database, or listed newest or oldest first.
    void renamedMemberGoesByTheLatestName()
    {
        // Bill 35 is the latest but has no name, so it must not blank the member. Bill 33 at 18:00
        // then beats bill 34 at 8:00 on the same day, so going by the day alone would not be
        // enough to find the new name.
        storeLedger({{31, 3, 0, 10, 1, nullptr, kShared, "u2", "旧名"},
                     {32, 9, 0, 10, 6, fee(1), kShared, "u2", "旧名"},
                     {33, 20, 0, 10, 1, nullptr, kShared, "u2", "新名", 1, 5, 18},
                     {34, 20, 0, 10, 1, nullptr, kShared, "u2", "旧名", 1, 5, 8},
                     {35, 20, 0, 10, 1, nullptr, kShared, "u2", "", 1, 5, 20}});
        DateFilter d;
        d.setMonthFilter(2024, 5, false);
        const auto books = bothBooks();
        QCOMPARE(findMember(statOf(d, *books), QStringLiteral("u2"))->name.value(), QStringLiteral("新名"));
        QList<Bill> bills = BillDao().listByTime(QStringLiteral("u1"), *books, d, books->getBookConfig());
        QCOMPARE(bills.size(), 5);
        // The second turn passes the same bills reversed. A name taken from the first or the last
        // bill met would fail in one of the two turns.
        for (int turn = 0; turn < 2; ++turn) {
            const TimeRangeStatistics s = LocalStatHelper().processStatNow(d, *books, bills);
            QCOMPARE(findMember(s, QStringLiteral("u2"))->name.value(), QStringLiteral("新名"));
            std::reverse(bills.begin(), bills.end());
        }
    }

    // Cents added in binary leave leftovers (0.1 + 0.2 is not 0.3); the figures are exact to the
    // cent, so a day that evens out has a balance of nothing, written without a sign.
    void centsAddUpExactly()
    {
        // The two days mirror each other: on the 10th the spend is the sum of 0.1 and 0.2, on the
        // 11th the income is. Unrounded, one day would be left slightly below zero and the other
        // slightly above, so both signs are covered.
        storeLedger({{1, 10, 0, 0.1, 1},
                     {2, 10, 0, 0.2, 3},
                     {3, 10, 1, 0.3, 4},
                     {4, 11, 0, 0.3, 1},
                     {5, 11, 1, 0.1, 4},
                     {6, 11, 1, 0.2, 4}});
        DateFilter d;
        d.setMonthFilter(2024, 5, false);
        const TimeRangeStatistics s = statOf(d, *bothBooks());
        // Compared with == so that no leftover at all is accepted, however small.
        QVERIFY(s.totalincome.value() - s.totalspend.value() == 0.0);
        QCOMPARE(date_utils::formatMoney(s.totalincome.value() - s.totalspend.value()),
                 QStringLiteral("0.00"));
        QCOMPARE(int(s.daybills->size()), 2);
        for (const auto &day : *s.daybills) {
            QVERIFY2(day->income.value() - day->spend.value() == 0.0, qPrintable(day->date.value()));
            QCOMPARE(stat_cards::StatDetailRowWidget::balanceText(day->income.value() - day->spend.value()),
                     QStringLiteral("0.00"));
        }
        // Leftovers that reach the table from elsewhere read the same.
        QCOMPARE(stat_cards::StatDetailRowWidget::balanceText(0.3 - (0.1 + 0.2)), QStringLiteral("0.00"));
        // The leftover here is positive and the one in the line before negative; neither may bring
        // a sign into the text.
        QCOMPARE(stat_cards::StatDetailRowWidget::balanceText((0.1 + 0.2) - 0.3), QStringLiteral("0.00"));
    }

    // The database path (SQL sums for plain bills) and the list path give the same figures.
    void databaseAndListAgree_data()
    {
        // Kind 3 sets nothing on the date filter, and an untouched filter means all dates.
        QTest::addColumn<int>("kind");
        QTest::newRow("month") << 0;
        QTest::newRow("year") << 1;
        QTest::newRow("range") << 2;
        QTest::newRow("all") << 3;
    }
    void databaseAndListAgree()
    {
        QFETCH(int, kind);
        // Extras of every shape: default ones (summed by SQL), fees, an unreimbursed bill, flags.
        QList<L> rows = ledger();
        // The first of these extras holds only default values and must count like a bill without
        // extras. The others include a reimbursement bill marked as not paid back, flags on spend
        // and income, and a currency entry that is null, so the two routes must read such odd
        // shapes alike.
        rows << L{30, 20, 0, 9, 3, Json{{"baoxiaoed", nullptr}, {"baoxiaotime", 0}, {"baoxiaov", -1.0}, {"transfee", 0.0}}}
             << L{31, 12, 2, 50, 0, Json{{"transfee", 1.5}}} << L{32, 12, 5, 70, 3, Json{{"baoxiaoed", 0}}}
             << L{33, 10, 0, 20, 1, Json{{"flag", 1}}} << L{34, 10, 1, 15, 4, Json{{"flag", 2}}}
             << L{35, 10, 0, 12, 1, Json::parse("{\"curr\":null}")};
        storeLedger(rows);
        DateFilter d;
        if (kind == 0)
            d.setMonthFilter(2024, 5, false);
        else if (kind == 1)
            d.setYearFilter(2024, false);
        else if (kind == 2)
            d.setTimeRangeFilter(QDateTime(QDate(2024, 4, 20), QTime()), QDateTime(QDate(2024, 5, 15), QTime()), false);
        // The filter is kept in a variable because the database read and the list read must both
        // use the same books and the same book settings.
        const auto books = bothBooks();
        const TimeRangeStatistics fromDb = statOf(d, *books);
        QList<Bill> bills = BillDao().listByTime(QStringLiteral("u1"), *books, d, books->getBookConfig());
        Bill::sortByTime(bills);
        // The list read gets bills already fetched for the same period and books, so what is
        // compared is the summing and not a second choice of bills.
        const TimeRangeStatistics fromList = LocalStatHelper().processStatNow(d, *books, bills);
        QCOMPARE(dump(fromDb), dump(fromList));
    }

    // Bills of many days and months, of two books and members, with and without extras: the
    // database sums them in groups (of a day, a month or the whole range, as the figures need)
    // and gives the figures of the same bills taken one by one.
    void groupsGiveTheFiguresOfTheBills_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("member");
        QTest::newRow("month") << 0 << false;
        QTest::newRow("year") << 1 << false;
        QTest::newRow("range of days") << 2 << false;
        QTest::newRow("range longer than a year") << 4 << false;
        QTest::newRow("all") << 3 << false;
        QTest::newRow("year of one member") << 1 << true;
    }
    void groupsGiveTheFiguresOfTheBills()
    {
        QFETCH(int, kind);
        QFETCH(bool, member);
        // Stores the categories alone; the bills of this test follow below.
        storeLedger({});
        // The fixed seed gives the same bills on each run of a build, so a failing row can be
        // repeated. Adding or moving a draw changes the bills that come after it.
        QRandomGenerator rng(47);
        const QList<qint64> types{0, 0, 0, 1, 1, 2, 3, 5, 10, 11, 20};
        const QList<Json> extras{nullptr, nullptr, nullptr, nullptr, fee(2), fee(-1.5), flag(1), flag(2),
                                 refund(5), reimbursed(8), Json{{"transfee", 0}}, Json::object()};
        BillDao dao;
        for (int i = 0; i < 600; ++i) {
            B b{5000 + i};
            // Days stop at 28 so that the date exists in each month, February included.
            b.time = at(2023 + int(rng.bounded(2)), 1 + int(rng.bounded(12)), 1 + int(rng.bounded(28)),
                        int(rng.bounded(24)), int(rng.bounded(60)));
            b.type = types[rng.bounded(types.size())];
            // Amounts run from 0.01 to 200.00. Each 37th bill is zero and each 41st negative
            // unless it is also a 37th, so the sums meet values that ordinary bills do not have.
            b.money = i % 37 == 0 ? 0.0 : (i % 41 == 0 ? -3.25 : (1 + rng.bounded(20000)) / 100.0);
            b.cateid = i % 29 == 0 ? 0 : 1 + rng.bounded(6);
            b.extra = extras[rng.bounded(extras.size())];
            // About a third of the bills go to the shared book, and only there may u2 be the
            // owner. User u1 has bills in both books, so grouping by book and by member cannot be
            // mistaken for one another.
            const bool shared = rng.bounded(3) == 0;
            b.bookid = shared ? kShared : -1;
            b.userid = shared && rng.bounded(2) ? QStringLiteral("u2") : QStringLiteral("u1");
            // Mixes in bills with status 0, which the ledger uses for a deleted bill, and with
            // status 2. Both routes must make the same choice of which ones count.
            b.status = i % 53 == 0 ? 0 : (i % 7 == 0 ? 2 : 1);
            Bill bill = make(b);
            // A member renamed on some bills: the figures name them as the records do.
            if (b.userid == QLatin1String("u2"))
                bill.userName = rng.bounded(4) ? QStringLiteral("小红") : QStringLiteral("小明");
            QVERIFY(dao.insert(bill));
        }
        // Bills on the first and last second of days and months, some with extras that are
        // empty texts or no object at all: each counts in its own day and month.
        const QList<QPair<qint64, const char *>> edges{
            {at(2024, 3, 1, 0, 0, 0), nullptr},        {at(2024, 2, 29, 23, 59, 59), "{}"},
            {at(2024, 1, 1, 0, 0, 0), "null"},         {at(2023, 12, 31, 23, 59, 59), ""},
            {at(2024, 12, 31, 23, 59, 59), "[1]"},     {at(2024, 3, 31, 23, 59, 59), "{\"transfee\":1}"},
            {at(2024, 3, 15, 0, 0, 0), "{\"flag\":1}"}, {at(2024, 3, 14, 23, 59, 59), nullptr}};
        for (int i = 0; i < edges.size(); ++i) {
            // The ids start at 9000, clear of the 5000 to 5599 used by the random bills.
            B b{9000 + i};
            b.time = edges[i].first;
            b.type = i % 3 == 2 ? 1 : 0;
            b.money = 10 + i;
            b.cateid = 1 + i % 6;
            b.bookid = -1;
            b.userid = QStringLiteral("u1");
            QVERIFY(dao.insert(make(b)));
            // The text is written straight into the table because a bill inserted through the DAO
            // would not carry an empty string or malformed extra as raw text. A null entry leaves
            // the column as the insert wrote it.
            if (edges[i].second)
                QVERIFY(TableAccess::rawExec(QStringLiteral("UPDATE user_bill SET extra=? WHERE id=?"),
                                             {QString::fromUtf8(edges[i].second), 9000 + i}) >= 0);
        }
        DateFilter d;
        if (kind == 0)
            d.setMonthFilter(2024, 3, false);
        else if (kind == 1)
            d.setYearFilter(2024, false);
        else if (kind == 2)
            d.setTimeRangeFilter(QDateTime(QDate(2023, 11, 20), QTime()), QDateTime(QDate(2024, 2, 10), QTime()), false);
        else if (kind == 4)
            d.setTimeRangeFilter(QDateTime(QDate(2023, 3, 1), QTime()), QDateTime(QDate(2024, 6, 30), QTime()), false);
        const auto books = bothBooks();
        BookMemberFilter members;
        if (member)
            members.members = {BookMember(QStringLiteral("u2"), QStringLiteral("小红"), std::nullopt, kShared)};
        // The member filter is passed even when it holds no members, and must then keep everybody:
        // the list side below is left unfiltered in that case.
        const TimeRangeStatistics fromDb = statOf(d, *books, &members);
        QList<Bill> bills;
        for (const Bill &b : BillDao().listByTime(QStringLiteral("u1"), *books, d, books->getBookConfig()))
            if (!member || b.userid == QLatin1String("u2"))
                bills << b;
        // Guards against a hollow pass, since two nearly empty results would agree whatever the
        // summing does.
        QVERIFY(bills.size() > 20);
        const TimeRangeStatistics fromList = LocalStatHelper().processStatNow(d, *books, bills);
        QCOMPARE(dump(fromDb), dump(fromList));
    }

    // The page's figures are read on a worker thread with a read connection of its own, and
    // they are those of the reading on the calling thread. The user's name, the clock and the
    // filters are taken before the worker starts.
    void workerGivesTheSameFigures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("member");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("freshBase");
        QTest::newRow("month") << 0 << false << true << false;
        QTest::newRow("year") << 1 << false << true << false;
        QTest::newRow("range") << 2 << false << true << false;
        QTest::newRow("all") << 3 << false << true << false;
        QTest::newRow("month of one member") << 0 << true << true << false;
        QTest::newRow("all, logged out") << 3 << false << false << false;
        // The base currency (not the default) not read since the settings were reset: the worker
        // must still count the foreign bill in it.
        QTest::newRow("month, base currency not yet read") << 0 << false << true << true;
    }
    void workerGivesTheSameFigures()
    {
        QFETCH(int, kind);
        QFETCH(bool, member);
        QFETCH(bool, loggedIn);
        QFETCH(bool, freshBase);
        // Puts the base currency back when the test ends, also when a check fails halfway, because
        // the setting outlasts the test.
        auto base = qScopeGuard([] { UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY")); });
        if (freshBase) {
            QVERIFY(KV::init());
            // The base currency must differ from the default for this case to show anything. A
            // worker that fell back to the default would count bill 18 differently from the
            // expected text.
            UserApiConfigs::updateBaseCurrency(QStringLiteral("USD"));
        }
        storeLedger(ledger());
        if (!loggedIn) {
            testenv::setUserId({});
            AccountManager::instance().user.reset();
        }
        auto d = std::make_unique<DateFilter>();
        if (kind == 0)
            d->setMonthFilter(2024, 5, false);
        else if (kind == 1)
            d->setYearFilter(2024, false);
        else if (kind == 2)
            d->setTimeRangeFilter(QDateTime(QDate(2024, 4, 20), QTime()),
                                  QDateTime(QDate(2024, 5, 15), QTime()), false);
        auto books = bothBooks();
        auto members = std::make_unique<BookMemberFilter>();
        if (member)
            members->members = {
                BookMember(QStringLiteral("u2"), QStringLiteral("小红"), std::nullopt, kShared)};
        // Read on the calling thread before the hook is set and before the cache is dropped, so it
        // is the reference for the worker's answer.
        const QString expected = dump(statOf(*d, *books, members.get()));
        // Forgets the base currency that the reference read may have loaded, so the asynchronous
        // read has to start without it.
        if (freshBase)
            UserApiConfigs::resetCache();

        QThread *readOn = nullptr;
        QString connection;
        // The hook runs on the thread that reads, just before the read, and notes which thread and
        // connection are in use. It writes to locals of this test, which are looked at only after
        // the task has finished.
        LocalStatHelper::setBeforeReadForTest([&] {
            readOn = QThread::currentThread();
            connection = read_connection::ofThisThread();
        });
        // Declared after the locals the hook refers to, so it is destroyed first and the hook is
        // gone before they are.
        auto restore = qScopeGuard([] { LocalStatHelper::setBeforeReadForTest({}); });
        // The helper is a temporary that ends with this statement, while the task goes on. The
        // task may therefore not depend on the helper any more than on the filters freed below.
        QCoro::Task<TimeRangeStatistics> task = LocalStatHelper().stat({d.get(), books.get(), members.get()});
        // The caller's filters may go while the worker reads.
        d.reset();
        books.reset();
        members.reset();
        const TimeRangeStatistics fromWorker = QCoro::waitFor(std::move(task));
        QVERIFY(readOn);
        // A read that fell back to the calling thread would give the right figures too, so the
        // thread is checked separately from them.
        QVERIFY(readOn != QThread::currentThread());
        QVERIFY(!connection.isEmpty());
        QCOMPARE(dump(fromWorker), expected);
    }

    // A period of up to a year reads on the reading thread's kept connection, which holds the
    // pages of the read before; all dates read aside, each time on a connection of their own.
    void readsKeepTheirConnection_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("kept");
        QTest::newRow("month") << 0 << true;
        QTest::newRow("year") << 1 << true;
        QTest::newRow("all dates") << 2 << false;
    }
    void readsKeepTheirConnection()
    {
        QFETCH(int, kind);
        QFETCH(bool, kept);
        storeLedger(ledger());
        DateFilter d;
        if (kind == 0)
            d.setMonthFilter(2024, 5, false);
        else if (kind == 1)
            d.setYearFilter(2024, false);
        // Makes sure the untouched filter of the last row really means all dates, since the choice
        // of connection is tested on that.
        QCOMPARE(d.isAll(), kind == 2);
        BookFilter one;
        one.books = {Book(-1)};
        QStringList used;
        LocalStatHelper::setBeforeReadForTest([&used] { used << read_connection::ofThisThread(); });
        auto restore = qScopeGuard([] { LocalStatHelper::setBeforeReadForTest({}); });
        const QString expected = dump(statOf(d, one));
        for (int i = 0; i < 2; ++i)
            QCOMPARE(dump(QCoro::waitFor(LocalStatHelper().stat({&d, &one}))), expected);
        // Two entries for three reads: the synchronous reference read does not run the hook, the
        // two asynchronous ones do. The comparison below relies on this, as it takes the entries
        // to be two worker reads in a row.
        QCOMPARE(used.size(), 2);
        QVERIFY(!used[0].isEmpty());
        QCOMPARE(used[0] == used[1], kept);
    }

    void yearMonthRowsAndAverage()
    {
        // March gets a spend of 100 and an income of 40, May a spend of 60 and a transfer with a
        // fee of 4. The other ten months stay empty and must give no rows.
        storeLedger({{1, 3, 0, 100, 1, nullptr, -1, "u1", "", 1, 3}, {2, 4, 1, 40, 4, nullptr, -1, "u1", "", 1, 3},
                     {3, 9, 0, 60, 3, nullptr, -1, "u1", "", 1, 5}, {4, 9, 2, 10, 0, fee(4), -1, "u1", "", 1, 5}});
        DateFilter d;
        d.setYearFilter(2024, false);
        BookFilter one;
        one.books = {Book(-1)};
        const TimeRangeStatistics s = statOf(d, one);
        QVERIFY(!s.daybills);
        QCOMPARE(int(s.monthbills->size()), 3);
        const auto &m = *s.monthbills;
        QCOMPARE(m[0]->title.value(), QStringLiteral("5月"));
        QCOMPARE(m[0]->monthint.value(), 5);
        QCOMPARE(m[0]->spend.value(), 60.0);
        QCOMPARE(m[0]->transfee.value(), 4.0);
        // The transfer adds its fee to the month but not to the count, so only the spend of 60 is
        // counted.
        QCOMPARE(m[0]->count.value(), 1);
        QCOMPARE(m[1]->title.value(), QStringLiteral("3月"));
        QCOMPARE(m[1]->count.value(), 2);
        // The average comes as one more row after the months and divides by the months that have
        // bills, here two: (100 + 60) / 2 = 80, 40 / 2 = 20 and 4 / 2 = 2. Code that walks the
        // month rows must expect it at the end.
        QVERIFY(m[2]->isaverage);
        QCOMPARE(m[2]->title.value(), QStringLiteral("平均"));
        QCOMPARE(m[2]->spend.value(), 80.0);
        QCOMPARE(m[2]->income.value(), 20.0);
        QCOMPARE(m[2]->transfee.value(), 2.0);
        QCOMPARE(m[2]->count.value(), 1);  // 3 counted bills over 2 months, remainder dropped
        // Unlike the average row's spend, this figure includes the transfer fee: 164 / 2 = 82
        // against 80. Only the monthly average is filled for a year; the daily one stays zero.
        QCOMPARE(s.monthaveragespend.value(), (160.0 + 4) / 2);
        QCOMPARE(s.dayaveragespend.value(), 0.0);
    }

    void memberFilterKeepsChosenMembers()
    {
        storeLedger(ledger());
        DateFilter d;
        d.setMonthFilter(2024, 5, false);
        BookMemberFilter m;
        m.members = {BookMember(QStringLiteral("u2"), QStringLiteral("小红"), std::nullopt, kShared)};
        const TimeRangeStatistics s = statOf(d, *bothBooks(), &m);
        // The two bills of u2 are 45 and 15, both on 12 May, which is why a single day row is
        // left.
        QCOMPARE(s.totalspend.value(), 60.0);
        QCOMPARE(s.spendcount.value(), 2);
        QCOMPARE(int(s.memberdata->size()), 1);
        QCOMPARE(int(s.daybills->size()), 1);
    }

    void emptyAndFutureMonths_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<double>("avgDivisor");
        QTest::newRow("past month without bills") << 2023 << 2 << 28.0;
        QTest::newRow("future month") << 2027 << 1 << 0.0;
    }
    void emptyAndFutureMonths()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        DateFilter d;
        d.setMonthFilter(year, month, false);
        BookFilter one;
        one.books = {Book(-1)};
        const TimeRangeStatistics s = statOf(d, one);
        QCOMPARE(s.totalspend.value(), 0.0);
        // A valid filter without matching bills gives lists that are present but empty. That
        // differs from a missing filter, where the lists are absent altogether.
        QVERIFY(s.daybills);
        QCOMPARE(int(s.daybills->size()), 0);
        QVERIFY(s.catebills.empty());
        QCOMPARE(int(s.incatebills->size()), 0);
        QCOMPARE(int(s.memberdata->size()), 0);
        QCOMPARE(s.dayaveragespend.value(), 0.0);
    }

    void missingFiltersGiveZero()
    {
        DateFilter d;
        d.setMonthFilter(2024, 5, false);
        BookFilter none;
        const TimeRangeStatistics s = statOf(d, none);
        QCOMPARE(s.totalspend.value(), 0.0);
        // Without books there is nothing to read, so the totals are zero and the lists are not set
        // at all. Callers must test the lists before reading them.
        QVERIFY(!s.daybills && !s.monthbills && !s.memberdata && !s.incatebills);
        // A null date filter is accepted as well and gives zero counts.
        const TimeRangeStatistics s2 = LocalStatHelper().statNow(nullptr, &none, nullptr);
        QCOMPARE(s2.spendcount.value(), 0);
    }

    // "All dates" averages over the days since the first bill, not since 1970.
    void allDatesAverageStartsAtFirstBill()
    {
        storeLedger({{1, 5, 0, 310, 1, nullptr, -1, "u1", "", 1, 12}}, 2026);  // 5 December 2026
        DateFilter all;
        BookFilter one;
        one.books = {Book(-1)};
        const TimeRangeStatistics s = statOf(all, one);
        // Both end days count, so 310 over 10 days gives 31. The end is the day of the fixed
        // clock, so changing the clock in init changes this figure.
        QCOMPARE(s.dayaveragespend.value(), 31.0);  // 5 to 14 December: 10 days
        QVERIFY(!s.daybills && !s.monthbills);
    }

    void customRangeRowsByCalendarDays_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("rows");
        QTest::newRow("365 days") << 365 << true;
        QTest::newRow("366 days") << 366 << false;
    }
    void customRangeRowsByCalendarDays()
    {
        QFETCH(int, days);
        QFETCH(bool, rows);
        DateFilter d;
        const QDate from(2023, 1, 1);
        // The last day is part of the range, hence days - 1: 365 days end on 31 December 2023 and
        // 366 on 1 January 2024. Day rows are given up to 365 days and dropped from 366 on.
        d.setTimeRangeFilter(QDateTime(from, QTime()), QDateTime(from.addDays(days - 1), QTime()), false);
        BookFilter one;
        one.books = {Book(-1)};
        // No bills are needed, because the day list is present even when empty and absent only
        // when the range is too long.
        QCOMPARE(bool(statOf(d, one).daybills), rows);
    }

    // A range across a daylight-saving change counts each calendar day once.
    void calendarDaysAcrossDaylightSaving()
    {
        const QByteArray old = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        // The C library reads the changed zone only after this call, so it must come before the
        // first date is turned into seconds.
        tzset();
        const qint64 start = QDateTime(QDate(2024, 3, 1), QTime(0, 0)).toSecsSinceEpoch();
        const qint64 end = QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59)).toSecsSinceEpoch();
        // Berlin's clocks go forward on 31 March 2024, so the month is an hour short: 743 hours of
        // 24 make 30 whole days, while the calendar has 31.
        QCOMPARE(LocalStatHelper::calendarDays(start, end), 31);
        QCOMPARE((end - start + 1) / 86400, 30);  // what second-counting would have said
        const qint64 octStart = QDateTime(QDate(2024, 10, 27), QTime(0, 0)).toSecsSinceEpoch();
        // The clocks go back on 27 October, a day of 25 hours. Midnight plus 24 hours is therefore
        // 23:00 of the same date and must count as one day.
        QCOMPARE(LocalStatHelper::calendarDays(octStart, octStart + 24 * 3600), 1);  // still 27 October
        qputenv("TZ", old);
        tzset();
    }

    // The local result and a server reply for the same filter lay out the same rows.
    void sameFormAsServerReply()
    {
        storeLedger(ledger());
        DateFilter d;
        d.setMonthFilter(2024, 5, false);
        TimeRangeStatistics local = statOf(d, *bothBooks());
        // Holds the hand-computed figures of the same ledger, with the averages rounded to cents.
        // A change to the ledger has to be carried over here as well.
        const Json reply = Json::parse(R"({"totalincome":5012.0,"totalspend":541.5,"dayaveragespend":17.56,
            "dayaverageincome":163.29,"incomecount":3,"spendcount":9,"monthaveragespend":0.0,
            "catebills":[{"spend":351.5,"income":0.0,"count":6,"category":{"id":3,"name":"交通","type":0,"level":1,"parentid":-1}},
                         {"spend":175.0,"income":0.0,"count":3,"selfvalue":145.0,"category":{"id":1,"name":"餐饮","type":0,"level":1,"parentid":-1},
                          "sublist":[{"spend":30.0,"count":1,"category":{"id":2,"name":"早餐","type":0,"level":2,"parentid":1}}]},
                         {"spend":15.0,"count":1,"category":{"id":98,"name":"98","type":0,"level":1,"parentid":-1},
                          "sublist":[{"spend":15.0,"count":1,"category":{"id":6,"name":"零食","type":0,"level":2,"parentid":98}}]}],
            "incatebills":[{"income":5000.0,"count":1,"category":{"id":4,"name":"工资","type":1,"level":1,"parentid":-1}},
                           {"income":12.0,"count":1,"category":{"id":99,"name":"99","type":1,"level":1,"parentid":-1}}],
            "memberdata":[{"userid":"u1","name":"我","spend":481.5,"income":5012.0,"count":12},
                          {"userid":"u2","name":"小红","spend":60.0,"income":0.0,"count":2}],
            "daybills":[{"date":"05-20","datetime":1716177600,"spend":141.5,"count":2},{"date":"05-12","spend":60.0,"count":3},
                        {"date":"05-10","spend":340.0,"count":5},{"date":"05-01","income":5000.0,"count":1}],
            "totaltransfer":300.0,"totaltransfee":3.0,"totalcoupon":5.0,"totalbaoxiao":260.0,"totalbaoxiaoincome":30.0,
            "totalcredithuankuan":1000.0,"totalrefund":40.0,"refundincome":20.0,"totalflag":-150.0})");
        TimeRangeStatistics server = TimeRangeStatistics::fromJson(reply);
        // Both results go through prepare before positions are asked for, so the rows are laid out
        // by the same step whichever source they came from.
        local.prepare();
        server.prepare();
        QCOMPARE(layout(local), layout(server));
        // The category order is checked apart from the layout, since equal row counts would give
        // equal positions even with the categories swapped.
        for (int i = 0; i < int(local.catebills.size()); ++i)
            QCOMPARE(local.catebills[size_t(i)]->category->id, server.catebills[size_t(i)]->category->id);
        using Field = std::optional<double> TimeRangeStatistics::*;
        // The daily averages are left out of these fields because the reply holds them rounded:
        // 544.5 / 31 is about 17.5645, given there as 17.56.
        for (Field field : {&TimeRangeStatistics::totalspend, &TimeRangeStatistics::totalincome,
                            &TimeRangeStatistics::totaltransfee, &TimeRangeStatistics::totalflag,
                            &TimeRangeStatistics::refundincome})
            QCOMPARE((local.*field).value(), (server.*field).value());
    }
};

KELORA_TEST_MAIN(TestEngine)
#include "tst_engine.moc"
