/*
 * Checks how bills turn into statistic amounts and how a statistics reply is read, sorted and laid
 * out as list rows. Small builders make bills with a fee, coupon, flag, refund or reimbursement,
 * and BillStatItem splits each into fifteen amounts compared as one list. Further tests cover the
 * readers and the value rules of the per-category, member, month and day entries. The last test
 * feeds generated replies to TimeRangeStatistics and checks the row positions it reports. The
 * order of the fifteen amounts is shared by amounts(), only() and the enum, so the three must
 * change together.
 */
#include "common/TestMain.h"

#include "bean/BillStatItem.h"
#include "bean/TimeRangeStatistics.h"
#include "core/kv/KV.h"

namespace {
// Builds a bill with the fixed id 1. A positive fee is a fee and a negative one a coupon; a fee or
// flag of 0 is not set at all, so those bills go through the counting without the field.
Bill bill(qint64 type, double money, double fee = 0, qint64 flag = 0)
{
    Bill b;
    b.id = 1;
    b.type = type;
    b.money = money;
    if (fee != 0)
        b.setFeeOrCoupon(fee);
    if (flag != 0)
        b.setFlag(flag);
    return b;
}
Bill refunded(double money, double refund)
{
    Bill b = bill(0, money);
    // The extra part is optional and must exist before the refunds can be put in it.
    b.extra.emplace();
    b.extra->refundExtras = std::vector<std::pair<qint64, double>>{{101, refund}};
    return b;
}
// A type 5 bill of which the amount back has been returned. The flag goes in first, then the
// reimbursement is marked on the same bill.
Bill reimbursed(double money, double back, qint64 flag = 0)
{
    Bill b = bill(5, money, 0, flag);
    b.markBaoxiao(nullptr, std::nullopt, back);
    return b;
}
// spend, income, baoxiao, baoxiaoed, bxSpend, bxIncome, notBaoxiao, refund, refundIncome,
// transfer, creditHuanKuan, transfee, coupon, notCountIncome, notCountSpend
QList<double> amounts(const BillStatItem &i)
{
    // The position in this list is what the enum values below index, so a new amount goes into
    // both at the same place.
    return {i.spend, i.income, i.baoxiao, i.baoxiaoed, i.bxSpend, i.bxIncome, i.notBaoxiao, i.refund,
            i.refundIncome, i.transfer, i.creditHuanKuan, i.transfee, i.coupon, i.notCountIncome, i.notCountSpend};
}
// Builds the expected list from the named amounts and leaves the rest at 0, so a row also fails
// when money shows up under an amount it does not name.
QList<double> only(std::initializer_list<std::pair<int, double>> set)
{
    // The length equals the number of enum values; an index beyond it would write outside the
    // list.
    QList<double> v(15, 0.0);
    for (const auto &p : set)
        v[p.first] = p.second;
    return v;
}
enum { Spend, Income, Baoxiao, Baoxiaoed, BxSpend, BxIncome, NotBaoxiao, Refund, RefundIncome, Transfer,
       CreditHuanKuan, Transfee, Coupon, NotCountIncome, NotCountSpend };

// Makes a reply with the given number of entries per list. With a count of 0 the day and month
// keys are left out entirely, while the category and member lists are still written as empty
// arrays.
Json stats(int days, int cates, int months, int members)
{
    Json m = Json::object();
    Json c = Json::array();
    // The spends are 10, 11, 12 and so on, none of them 0, because the reader drops a category
    // whose spend is 0 and the row count would shrink.
    for (int i = 0; i < cates; ++i)
        c.push_back(Json{{"category", Json{{"id", i + 1}, {"type", 0}}}, {"spend", 10 + i}});
    m["catebills"] = c;
    if (days > 0) {
        Json d = Json::array();
        for (int i = 0; i < days; ++i)
            d.push_back(Json{{"date", "d"}, {"spend", 1}});
        m["daybills"] = d;
    }
    if (months > 0) {
        Json d = Json::array();
        for (int i = 0; i < months; ++i)
            d.push_back(Json{{"title", "m"}, {"monthint", i + 1}});
        m["monthbills"] = d;
    }
    Json mem = Json::array();
    for (int i = 0; i < members; ++i)
        mem.push_back(Json{{"userid", std::to_string(i)}, {"spend", i}});
    m["memberdata"] = mem;
    return m;
}
} // namespace

// Qt Test carries the bill column in a QVariant, which needs the type declared.
Q_DECLARE_METATYPE(Bill)

class TestStats : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other tests and skips them if it fails.
    void initTestCase() { QVERIFY(KV::init()); }

    void contributions_data()
    {
        QTest::addColumn<Bill>("bill");
        QTest::addColumn<bool>("budgetMode");
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("spend with fee") << bill(0, 100, 3) << false << only({{Spend, 100}, {Transfee, 3}});
        QTest::newRow("spend with coupon") << bill(0, 100, -3) << false << only({{Spend, 100}, {Coupon, 3}});
        // With flag 1 the fee joins the amount: 100 + 3 = 103, and nothing is left under the plain
        // fee.
        QTest::newRow("not counted with fee") << bill(0, 100, 3, 1) << false << only({{NotCountSpend, 103}});
        // A coupon is not netted off here: 100 goes to the uncounted spend and 3 to the uncounted
        // income.
        QTest::newRow("not counted with coupon") << bill(0, 100, -3, 1) << false
                                                 << only({{NotCountSpend, 100}, {NotCountIncome, 3}});
        // Flag 2 matters in budget mode only; the next row has the same bill with the mode on.
        QTest::newRow("budget flag outside budget mode") << bill(0, 100, 0, 2) << false << only({{Spend, 100}});
        QTest::newRow("budget flag in budget mode") << bill(0, 100, 0, 2) << true << only({{NotCountSpend, 100}});
        // More came back than was spent: 80 - 50 = 30 is income and the spend is 0.
        QTest::newRow("refund beyond spend") << refunded(50, 80) << false << only({{RefundIncome, 30}});
        QTest::newRow("refund equal") << refunded(50, 50) << false << only({});
        // 100 - 30 = 70 remains as spend; the refund is not listed separately for the original
        // bill.
        QTest::newRow("refund part") << refunded(100, 30) << false << only({{Spend, 70}});
        QTest::newRow("interest paid") << bill(10, 5) << false << only({{Spend, 5}});
        QTest::newRow("income") << bill(1, 20) << false << only({{Income, 20}});
        QTest::newRow("income not counted") << bill(11, 20, 0, 1) << false << only({{NotCountIncome, 20}});
        QTest::newRow("transfer") << bill(2, 100, 2) << false << only({{Transfer, 100}, {Transfee, 2}});
        QTest::newRow("repayment") << bill(3, 100, -5) << false << only({{CreditHuanKuan, 100}, {Coupon, 5}});
        QTest::newRow("refund bill") << bill(20, 30) << false << only({{Refund, 30}});
        // 120 came back for 100, so the surplus of 20 is reimbursement income.
        QTest::newRow("reimbursed more") << reimbursed(100, 120) << false
                                         << only({{Baoxiao, 100}, {Baoxiaoed, 120}, {BxIncome, 20}});
        // In budget mode flag 2 moves the surplus of 20 to the uncounted income, while the two
        // reimbursement totals stay.
        QTest::newRow("reimbursed more, budget flag") << reimbursed(100, 120, 2) << true
                                                      << only({{Baoxiao, 100}, {Baoxiaoed, 120}, {NotCountIncome, 20}});
        // 80 came back for 100, so 20 was paid by the user and counts as reimbursement spend.
        QTest::newRow("reimbursed less") << reimbursed(100, 80) << false
                                         << only({{Baoxiao, 100}, {Baoxiaoed, 80}, {BxSpend, 20}});
        QTest::newRow("reimbursed less, not counted") << reimbursed(100, 80, 1) << false
                                                      << only({{Baoxiao, 100}, {Baoxiaoed, 80}, {NotCountSpend, 20}});
        // Nothing was marked as returned, so the whole 100 also stands as not reimbursed.
        QTest::newRow("not reimbursed") << bill(5, 100) << false << only({{Baoxiao, 100}, {NotBaoxiao, 100}});
        QTest::newRow("debt borrowed") << bill(6, 100) << false << only({});
        // The principal of 100 is no spend; only the fee of 1 is counted.
        QTest::newRow("debt repaid with fee") << bill(9, 100, 1) << false << only({{Transfee, 1}});
    }
    void contributions()
    {
        QFETCH(Bill, bill);
        QFETCH(bool, budgetMode);
        QFETCH(QList<double>, expected);
        QCOMPARE(amounts(BillStatItem::fromBill2(bill, budgetMode)), expected);
    }

    void foreignCurrencyBill()
    {
        Bill b = bill(0, 10, 1);
        // 10 USD are worth 70 CNY, a rate of 7. The spend is taken as 70 and the fee of 1 is
        // converted by the same rate to 7.
        b.setCurrencyExtra(CurrencyExtra(QStringLiteral("USD"), 10.0, QStringLiteral("USD"), 10.0,
                                         QStringLiteral("CNY"), 70.0));
        const BillStatItem i = BillStatItem::fromBill(b);
        QCOMPARE(i.spend, 70.0);
        QCOMPARE(i.transfee, 7.0);
    }

    void statValues()
    {
        BaseStat s;
        s.spend = 0;
        s.transfee = 0;
        s.income = 10;
        s.baoxiaoincome = 2;
        // With no type given and a spend side of 0 + 0, the value falls back to the income side:
        // 10 + 2 = 12.
        QCOMPARE(s.getValue(), 12.0);
        s.spend = 5;
        // Once there is a spend, the spend side wins although the income side is larger.
        QCOMPARE(s.getValue(), 5.0);
        QCOMPARE(s.getValue(1), 12.0);
        // What is left over is the income side less the spend side: 12 - 5 = 7.
        QCOMPARE(s.getJieYu(), 7.0);
        s.spend.reset();
        s.income.reset();
        QCOMPARE(s.getValue(0), 0.0);
        // Adding to an empty amount starts from 0, so callers need not set it first.
        s.addSpend(3);
        s.addCount();
        QCOMPARE(*s.spend, 3.0);
        QCOMPARE(*s.count, qint64(1));

        CategoryStat income;
        income.category = Category(QStringLiteral("工资"));
        income.category->type = 1;
        income.income = 9;
        income.spend = 50;
        // The category's type 1 decides, so the value is the income of 9 and not the larger spend
        // of 50.
        QCOMPARE(income.getValue(), 9.0);
        QVERIFY(!income.isSpend());
        income.addSelfValue(2);
        QCOMPARE(*income.selfvalue, 2.0);
    }

    void readers()
    {
        auto c = CategoryStat::fromJson(Json::parse(
            R"({"category":{"id":1,"type":0},"spend":10,"income":2.5,"count":3,"baoxiaoincome":9,"sublist":[null,{"spend":1}]})"));
        QCOMPARE(*c->spend, 10.0);
        QCOMPARE(*c->count, qint64(3));
        // The 9 in the JSON is not taken over; for a category this field comes out as 0.
        QCOMPARE(*c->baoxiaoincome, 0.0);
        QVERIFY(!c->selfvalue.has_value());
        QCOMPARE(c->sublist->size(), size_t(2));
        // A null in the sublist keeps its place as an empty pointer, so code walking the list has
        // to check each entry.
        QVERIFY(!c->sublist->at(0));
        QVERIFY(c->hasSubList());
        QVERIFY(c->isSpend());

        auto m = MemberStat::fromJson(Json::parse(
            R"({"userid":"u","name":"n","spend":1,"transfee":0.5,"user":{"id":"u"},"refundincome":2,"coupon":1})"));
        QCOMPARE(*m->transfee, 0.5);
        QVERIFY(!m->income.has_value());
        QVERIFY_THROWS_EXCEPTION(TypeError, MemberStat::fromJson(Json::parse(R"({"coupon":"1"})")));

        auto month = MonthStat::fromJson(Json::parse(R"({"title":"3月","monthint":3,"spend":12.5,"income":4})"));
        QVERIFY(!month->isaverage);
        // Whole amounts are written with one decimal, 4 as 4.0.
        QCOMPARE(month->toString(), QStringLiteral("month=3 spend=12.5;income=4.0"));
        auto day = DayStat::fromJson(Json::parse(R"({"date":"03-05","datetime":1709568000,"spend":1})"));
        QCOMPARE(*day->datetime, qint64(1709568000));
        // A day entry writes an empty map, so it cannot be rebuilt from its own JSON.
        QVERIFY(day->toJson().empty());
    }

    void statisticsReply()
    {
        const TimeRangeStatistics s = TimeRangeStatistics::fromJson(Json::parse(R"({
            "totalincome":100,"totalspend":40.5,"totalbaoxiaoincome":5,"refundincome":2,"totaltransfee":1.5,
            "catebills":[{"category":{"id":1,"type":0},"spend":0},{"category":{"id":2,"type":0},"spend":3},null],
            "billlist":[{"id":5,"type":0},null],
            "totalbaoxiaoed":3})"));
        // Of three entries the one with spend 0 and the null are dropped, which leaves category 2.
        QCOMPARE(s.catebills.size(), size_t(1));
        QCOMPARE(s.billlist.size(), 1);
        // An absent income list stays unset instead of becoming an empty list.
        QVERIFY(!s.incatebills.has_value());
        QVERIFY(!s.isEmpty());
        // Income 100 + 5 + 2 less spend and fees 40.5 + 1.5 gives 65.
        QCOMPARE(s.totalShengyu(), 65.0);
        QVERIFY(TimeRangeStatistics::fromJson(Json::object()).isEmpty());
        QVERIFY_THROWS_EXCEPTION(TypeError, TimeRangeStatistics::fromJson(Json::parse(R"({"totalbaoxiaoed":"3"})")));

        const QString written = QString::fromStdString(s.toJson().dump());
        // Amounts are written as decimals and unset ones as null. The prefix check also fixes the
        // order of the first keys.
        QVERIFY(written.startsWith(QStringLiteral(R"({"totalincome":100.0,"totalspend":40.5,"dayaveragespend":null,)")));
        QVERIFY(written.contains(QStringLiteral(R"("catebills":[{}],"incatebills":null)")));
        QVERIFY(written.endsWith(QStringLiteral(R"("refundincome":2.0,"totalflag":null})")));
        QVERIFY(!written.contains(QStringLiteral("memberdata")));
        QVERIFY(!written.contains(QStringLiteral("totalbaoxiaoincome")));

        TimeRangeStatistics t;
        t.setTotalbaoxiao(100, 80, 20);
        QCOMPARE(*t.totalbaoxiao, 100.0);
        QCOMPARE(*t.totalbaoxiaoincome, 20.0);
    }

    void prepareSortsLargestFirst()
    {
        TimeRangeStatistics s = TimeRangeStatistics::fromJson(Json::parse(R"({
            "catebills":[{"spend":1},{"spend":5},{"spend":3}],
            "incatebills":[{"income":1},{"income":7}],
            "memberdata":[{"spend":2,"transfee":0},{"spend":1,"transfee":9}]})"));
        // The lists keep the order of the reply until prepare() is called, so it has to run before
        // anything reads them by rank.
        s.prepare();
        QCOMPARE(*s.catebills[0]->spend, 5.0);
        QCOMPARE(*s.catebills[2]->spend, 1.0);
        QCOMPARE(*s.incatebills->at(0)->income, 7.0);
        // The fee counts in the ranking: 1 + 9 = 10 goes before 2 + 0 = 2.
        QCOMPARE(*s.memberdata->at(0)->transfee, 9.0);
        // The argument 1 selects the income list, which has two entries; 0 would mean the spend
        // list.
        QCOMPARE(s.getCateStatCount(1), 2);
        QCOMPARE(*s.getCateStat(1, 0)->income, 7.0);
    }

    void rowLayout_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("cates");
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("members");
        // member, daily chart, month chart, cate header, cate start, cate end, daily header, daily start,
        // daily end, month header, month start, month end, list count, last margin
        QTest::addColumn<QList<int>>("rows");
        // Chart at 1, category header at 2, five categories at 3 to 7, day header at 8, thirty
        // days at 9 to 38, margin at 39: 40 rows. A part that is not there has the position -1.
        QTest::newRow("30 days, 5 categories") << 30 << 5 << 0 << 0
                                               << QList<int>{-1, 1, -1, 2, 3, 7, 8, 9, 38, -1, -1, -1, 40, 39};
        QTest::newRow("with members") << 30 << 5 << 0 << 2
                                      << QList<int>{1, 2, -1, 3, 4, 8, 9, 10, 39, -1, -1, -1, 40, 39};
        // A single member gets no row, so the positions equal those of the first case.
        QTest::newRow("one member is no row") << 30 << 5 << 0 << 1
                                              << QList<int>{-1, 1, -1, 2, 3, 7, 8, 9, 38, -1, -1, -1, 40, 39};
        // The month chart takes row 1, the three categories 3 to 5, the month header 6 and the
        // twelve months 7 to 18, followed by the margin at 19.
        QTest::newRow("12 months") << 0 << 3 << 12 << 0
                                   << QList<int>{-1, -1, 1, 2, 3, 5, -1, -1, -1, 6, 7, 18, 20, 19};
        QTest::newRow("categories only") << 0 << 3 << 0 << 0
                                         << QList<int>{-1, -1, -1, 1, 2, 4, -1, -1, -1, -1, -1, -1, 6, 5};
        // Without categories their header goes too, so the day header moves up to 2 and the seven
        // days fill 3 to 9.
        QTest::newRow("days only") << 7 << 0 << 0 << 0
                                   << QList<int>{-1, 1, -1, -1, -1, -1, 2, 3, 9, -1, -1, -1, 11, 10};
        // Two rows remain for an empty reply, the second of them the margin.
        QTest::newRow("nothing") << 0 << 0 << 0 << 0
                                 << QList<int>{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 1};
    }
    void rowLayout()
    {
        QFETCH(int, days);
        QFETCH(int, cates);
        QFETCH(int, months);
        QFETCH(int, members);
        const TimeRangeStatistics s = TimeRangeStatistics::fromJson(stats(days, cates, months, members));
        // Same order as the column comment in rowLayout_data; a swapped pair would compare the
        // wrong rows.
        const QList<int> rows{s.getMemberStatPos(),     s.getDailyChartPos(),   s.getMonthChartPos(),
                              s.getCateHeaderPos(0),    s.getCateStartPos(0),   s.getCateEndPos(0),
                              s.getDailyHeaderPos(0),   s.getDailyStartPos(0),  s.getDailyEndPos(0),
                              s.getMonthHeaderPos(0),   s.getMonthStartPos(0),  s.getMonthEndPos(0),
                              s.getListCount(0),        s.getLastMarginPos(0)};
        QTEST(rows, "rows");
        QCOMPARE(s.hasDailylStats(), days > 0);
        QCOMPARE(s.hasMonthlStats(), months > 0);
    }
};

KELORA_TEST_MAIN(TestStats)
#include "tst_stats.moc"
