// Totals and groups of asset lists, credit-card statement periods and the row texts of cards.
#include "common/TestMain.h"

#include "currency/AssetStat.h"
#include "bean/billlist/RangeBillListCredit.h"
#include "bean/billlist/RangeBillListDebt.h"
#include "utils/SessionHooks.h"
#include "core/config/UserApiConfigs.h"
#include "core/kv/KV.h"
#include "texts/S.h"
#include "ui/asset/InOutDetailsWidget.h"
#include "ui/asset/detail/AssetDetailPage.h"
#include "ui/asset/widget/AssetViews.h"
#include "utils/date_utils.h"

namespace {

// Sort and createtime both grow with the id, so ordering by either gives id order. Type 2 gets
// stype 21 and the others 11; debt() replaces it with 51 or 52. Without a currency the asset's
// currency stays unset and the amount counts in the base currency.
Asset make(qint64 id, qint64 type, double money, const QString &currency = QString(), qint64 incount = 1,
           qint64 status = 0)
{
    Asset a;
    a.assetId = id;
    a.name = QStringLiteral("a%1").arg(id);
    a.type = type;
    a.stype = type == 2 ? 21 : 11;
    a.money = money;
    a.incount = incount;
    a.status = status;
    a.sort = id;
    a.createtime = 1700000000 + id;
    if (!currency.isEmpty())
        a.setCurrency(currency);
    return a;
}

// Money is what is still open, principal the amount first borrowed or lent. They are set
// independently and totalpay stays 0, so a test can tell which of the two a total was built from.
Asset debt(qint64 id, qint64 stype, double money, double principal, qint64 status = 0)
{
    Asset a = make(id, 5, money);
    a.stype = stype;
    a.status = status;
    LoanInfo l;
    l.money = principal;
    l.totalpay = 0;
    a.loanInfo = l;
    return a;
}

// A positive installments value becomes one installment without a fee, owed on top of money. With
// 0 the list stays unset, which is not the same as an empty list.
Asset card(qint64 id, double money, double installments)
{
    Asset a = make(id, 2, money);
    if (installments > 0) {
        Installment i;
        i.money = installments;
        i.fee = 0;
        a.installmentList = std::vector<Installment>{i};
    }
    return a;
}

Currency price(const QString &code, double base)
{
    Currency c;
    c.symbol = code;
    c.baseprice = base;
    return c;
}

// A price of 0 or less gives an entry without a value: the currency is listed but its price is
// still missing. {"USD", 0} therefore differs from leaving USD out.
CurrencyMap prices(const QList<QPair<QString, double>> &list)
{
    CurrencyMap m;
    for (const auto &p : list)
        m.insert(p.first, p.second > 0 ? std::optional<Currency>(price(p.first, p.second)) : std::nullopt);
    return m;
}

// The default of noon local time keeps the date clear of midnight, as the statement tests turn on
// single days.
qint64 at(int y, int m, int d, int h = 12) { return date_utils::toSec(date_utils::localDateTime(y, m, d, h, 0, 0)); }

// -1 stands for no account. An expense or income names its account in assetId; a transfer (type 2)
// passes -1 there and names its two sides in fromId and targetId.
BillPtr bill(qint64 id, qint64 time, qint64 type, double money, qint64 assetId, qint64 fromId = -1, qint64 targetId = -1)
{
    auto b = std::make_shared<Bill>();
    b->id = id;
    b->time = time;
    b->type = type;
    b->money = money;
    b->assetid = assetId;
    b->fromid = fromId;
    b->targetid = targetId;
    b->status = 1;
    return b;
}

// The id is 9 because the bills of the statement tests are booked on account 9; a bill's direction
// is judged against that id. Only the statement day and its flag differ between tests.
Asset creditCard(qint64 stateDay, qint64 stateIn)
{
    Asset a = make(9, 2, -100);
    CreditInfo c;
    c.statedate = stateDay;
    c.paydate = 20;
    c.limit = 1000;
    c.statein = stateIn;
    a.creditInfo = c;
    return a;
}

// Title and range are joined with a space, so a group without a range ends in one, as in "02月 ".
// The cast is unchecked and relies on a credit list holding just BillGroupCredit groups.
QStringList titles(RangeBillListCredit &list)
{
    QStringList out;
    for (const BillListItem &it : list.itemList)
        if (it.isGroup()) {
            auto *g = static_cast<BillGroupCredit *>(it.group.get());
            out << g->getTitle() + QLatin1Char(' ') + g->getSubTitle();
        }
    return out;
}

} // namespace

// The tests feed hand-made assets and bills straight into the calculating classes and compare
// numbers, row order and finished texts. Language, user and base currency are set once for the
// whole class; the stored folding switches are cleared before each test and data row.
class TestAssetStat : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(KV::init());
        // The expected texts are Chinese, so the language is fixed here and not taken from the
        // machine.
        S::load(QLocale(QLocale::Chinese, QLocale::China));
        // The user id is in place before the configs are saved and before init() touches the
        // user's keys.
        session_hooks::setUserIdSource([] { return std::optional<QString>(QStringLiteral("u1")); });
        UserApiConfigs::resetCache();
        nlohmann::ordered_json cfg;
        // CNY is the base: a dollar price of 7.0 means that 200 USD count as 1400 in the totals.
        cfg["basecur"] = "CNY";
        cfg["mcurrency"] = 1;
        UserApiConfigs::saveConfigs(cfg);
    }
    void init()
    {
        // folding() stores a switch for type 2, which would otherwise fold that group in the tests
        // that run after it.
        for (int t = 1; t <= 6; ++t)
            KV::removeUser(AssetStat::_visibleTypeKey(t));
    }

    void totalsOverCurrencies()
    {
        AssetStat s;
        // Account 4 is overdrawn, card 5 owes 500 plus 300 in installments, card 6 has 100 to its
        // credit, and account 7 has incount 0, so its 999 must not show up in any sum.
        const QList<Asset> list{make(1, 1, 100.5), make(2, 1, 200, QStringLiteral("USD")), make(3, 3, 50.25),
                                make(4, 1, -50), card(5, -500, 300), card(6, 100, 0), make(7, 1, 999, QString(), 0)};
        s.setAssetList(list, true, false, prices({{"CNY", 1.0}, {"USD", 7.0}}));
        // Money held: CNY 100.5 + 50.25 - 50 + 100 (a card owing nothing) and USD 200; credit -800.
        QCOMPARE(s.totalMoneySet->moneyMap.size(), 2);
        QCOMPARE(s.totalMoneySet->moneyMap[0].first, QStringLiteral("CNY"));
        QCOMPARE(s.totalMoneySet->moneyMap[0].second, 200.75);
        QCOMPARE(s.totalMoneySet->moneyMap[1].second, 200.0);
        QCOMPARE(s.installTotal, 300.0);
        // 200.75 CNY plus 200 USD at 7.0 gives 1600.75. Card 5 brings the credit to -500 - 300 =
        // -800, which leaves 800.75.
        QCOMPARE(s.getTotalMoney(), 1600.75);
        QCOMPARE(s.getTotalCredit(), -800.0);
        QCOMPARE(s.getLeft(), 800.75);
        QVERIFY(s.hasMultipleCurrency());
        QVERIFY(!s.needConvertCurrency());
        // Groups: credit cards first, then fund accounts, then recharge; not-counted rows stay.
        QList<qint64> order;
        // Headers are noted as their negative type and rows as their asset id, so one list of
        // numbers shows both the grouping and the order inside each group.
        for (const AssetItem &it : s.itemList)
            order << (it.isHeader() ? -it.groupType : it.asset->assetId.value_or(0));
        QCOMPARE(order, (QList<qint64>{-2, 5, 6, -1, 1, 2, 4, 7, -3, 3}));
        // A card group adds up all its cards: -500 - 300 + 100 = -700. The credit total of -800
        // leaves card 6 out, because its 100 already counts as money held.
        QCOMPARE(s.itemList[0].groupMoney->getMoneyInBase(&*s.currencyMap), -700.0);
        // 100.5 + 200 * 7 - 50 = 1450.5. Account 7 is listed in this group, but its 999 is not
        // added.
        QCOMPARE(s.itemList[3].groupMoney->getMoneyInBase(&*s.currencyMap), 1450.5);
        QVERIFY(s.itemList[2].asset->lastInGroup);
        QVERIFY(!s.itemList[1].asset->lastInGroup);
    }

    // A currency's sum: each addition is rounded to cents, the first amount is taken as it is.
    // The list's total also adds the loans left (0 here), so it is rounded as well.
    void currencySums_data()
    {
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<double>("sum");
        QTest::addColumn<double>("listTotal");
        QTest::newRow("one amount stays unrounded") << QList<double>{0.004} << 0.004 << 0.0;
        // 0.004 + 0.004 = 0.008 becomes 0.01. Rounding each amount before adding would give 0.
        QTest::newRow("0.004 + 0.004") << QList<double>{0.004, 0.004} << 0.01 << 0.01;
        // 0.012 becomes 0.01; rounding each amount first would give 0.02.
        QTest::newRow("0.006 + 0.006") << QList<double>{0.006, 0.006} << 0.01 << 0.01;
        QTest::newRow("0.1 + 0.2") << QList<double>{0.1, 0.2} << 0.3 << 0.3;
        // The rounding happens after each step: 0.008 becomes 0.01, then 0.01 + 0.004 = 0.014
        // becomes 0.01 again.
        QTest::newRow("three of 0.004") << QList<double>{0.004, 0.004, 0.004} << 0.01 << 0.01;
        QTest::newRow("-0.004 + -0.004") << QList<double>{-0.004, -0.004} << -0.01 << -0.01;
    }
    void currencySums()
    {
        QFETCH(QList<double>, amounts);
        AssetCurrencySet set;
        for (double m : amounts)
            set.record(QStringLiteral("CNY"), m);
        QCOMPARE(set.moneyMap.size(), 1);
        QTEST(set.moneyMap[0].second, "sum");
        AssetStat s;
        QList<Asset> list;
        for (int i = 0; i < amounts.size(); ++i)
            list << make(i + 1, 1, amounts[i]);
        s.setAssetList(list, true, false, prices({{"CNY", 1.0}}));
        QTEST(s.totalMoneySet->moneyMap[0].second, "listTotal");
    }

    // While a price is missing the totals and group sums wait for it; the net figure is shown
    // all the same (foreign money counting 0 in it).
    void missingPriceConverting_data()
    {
        QTest::addColumn<QString>("second"); // the currency of the second account, of 10
        QTest::addColumn<QString>("net");
        QTest::addColumn<double>("priced"); // the total once CNY 1 and USD 7 are known
        // The 10 USD count 0 in the net figure until the price is known; then the total is 100 +
        // 10 * 7 = 170.
        QTest::newRow("a dollar price missing") << "USD"
                                                << "¥100.00" << 170.0;
        // Amounts in the base currency count at face value in the net figure even without a price
        // of their own, hence 100 + 10 = 110 before and after.
        QTest::newRow("no row of the base currency") << "CNY"
                                                     << "¥110.00" << 110.0;
    }
    void missingPriceConverting()
    {
        QFETCH(QString, second);
        AssetStat s;
        // USD has no price in either row. CNY loses its price just in the row whose second account
        // is in CNY, so there the base currency itself is what is waited for.
        s.setAssetList(QList<Asset>{make(1, 1, 100), make(2, 1, 10, second)}, true, false,
                       prices({{"CNY", second == QLatin1String("CNY") ? 0 : 1.0}, {"USD", 0}}));
        QVERIFY(s.needConvertCurrency());
        const asset_item::TopHeaderTexts texts = asset_item::topHeaderTexts(s);
        QTEST(texts.net, "net");
        QCOMPARE(texts.total, S::currency_converting());
        QCOMPARE(texts.debt, S::currency_converting());
        QCOMPARE(asset_item::groupMoneyText(s, s.itemList[0]), QString());
        // Only the prices are exchanged, without another setAssetList(): the amounts are kept by
        // currency and converted when a total is asked for.
        s.currencyMap = prices({{"CNY", 1.0}, {"USD", 7.0}});
        QTEST(s.getTotalMoney(), "priced");
        QVERIFY(!s.needConvertCurrency());
    }

    void debtsAndLoans()
    {
        AssetStat s;
        // stype 51 is a debt with negative amounts, 52 a loan with positive ones. Debt 4 has
        // status 1, which means finished, so its -70 stays out of debtLeft and debtTotal.
        const QList<Asset> list{make(1, 1, 100), debt(2, 51, -1000, -1200), debt(3, 52, 300, 500),
                                debt(4, 51, -70, -70, 1)};
        s.setAssetList(list, true, false, prices({{"CNY", 1.0}}));
        QCOMPARE(s.debtLeft, -1000.0);
        QCOMPARE(s.debtTotal, -1200.0);
        QCOMPARE(s.loanLeft, 300.0);
        QCOMPARE(s.loanTotal, 500.0);
        // An open loan counts as money held: 100 + 300 = 400. The debt comes off in the net
        // figure: 400 - 1000 = -600.
        QCOMPARE(s.getTotalMoney(), 400.0);
        QCOMPARE(s.getLeft(), -600.0);
        // Without listing debts they get no header and no rows.
        for (const AssetItem &it : s.itemList)
            QVERIFY(it.groupType != 5 && (!it.asset || it.asset->type != 5));
        // The last flag decides whether debts are listed. It is the one difference from the call
        // above.
        AssetStat withDebts;
        withDebts.setAssetList(list, true, true, prices({{"CNY", 1.0}}));
        int debtRows = 0;
        for (const AssetItem &it : withDebts.itemList)
            debtRows += it.asset && it.asset->type == 5 ? 1 : 0;
        QCOMPARE(debtRows, 3);  // the finished debt too
    }

    void hiddenTypeAndEmpty()
    {
        AssetStat s;
        s.setAssetList(QList<Asset>{make(1, 1, 10), make(2, 6, 99)}, true, false, prices({{"CNY", 1.0}}));
        // Type 6 gets a header but no row: header 1, account 1, header 6. Its 99 is in neither the
        // total nor assetList.
        QCOMPARE(s.itemList.size(), 3);
        QCOMPARE(s.itemList[2].groupType, 6);
        QVERIFY(s.itemList[2].isHeader());
        QCOMPARE(s.getTotalMoney(), 10.0);
        QCOMPARE(s.assetList.size(), 1);
        // An empty list keeps the previous prices and zeroes everything.
        s.setAssetList(QList<Asset>{}, true, false, std::nullopt);
        QVERIFY(s.itemList.isEmpty());
        QVERIFY(s.currencyMap.has_value());
        QCOMPARE(s.getLeft(), 0.0);
        AssetStat none;
        none.setAssetList(QList<Asset>{make(1, 1, 10)}, true, false, std::nullopt);
        // This object has had no prices at all, so even a base currency amount counts 0 in
        // getTotalMoney().
        QCOMPARE(none.getTotalMoney(), 0.0);
    }

    void folding()
    {
        AssetStat s;
        // The rows become: 0 header of the cards, 1 card, 2 header of the accounts, 3 and 4 the
        // accounts. The indexes below refer to this order.
        const QList<Asset> list{card(1, -10, 0), make(2, 1, 5), make(3, 1, 6)};
        s.setAssetList(list, true, false, prices({{"CNY", 1.0}}));
        QCOMPARE(s.itemList[0].groupType, 2);
        s.toggleGroupVisibleAt(0);
        QVERIFY(!s.itemList[0].visible);
        QVERIFY(!s.itemList[1].visible);
        QVERIFY(s.itemList[2].visible);  // the next group is untouched
        QVERIFY(s.itemList[3].visible);
        s.toggleGroupVisibleAt(1);        // a row: nothing
        QVERIFY(!s.itemList[1].visible);
        // A reload of the same page keeps the folding without the stored switch.
        KV::saveUserBool(AssetStat::_visibleTypeKey(2), true);
        s.setAssetList(list, true, false, prices({{"CNY", 1.0}}));
        QVERIFY(!s.itemList[0].visible);
        // A new page reads the stored switch.
        KV::saveUserBool(AssetStat::_visibleTypeKey(2), false);
        AssetStat fresh;
        fresh.setAssetList(list, true, false, prices({{"CNY", 1.0}}));
        QVERIFY(!fresh.itemList[0].visible);
        QVERIFY(!fresh.itemList[1].visible);
        // The key is spelled out because stored switches are found by it; another spelling would
        // lose the ones already saved.
        QCOMPARE(AssetStat::_visibleTypeKey(2), QStringLiteral("asset_visible_type_2"));
    }

    void statementMonth_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<qint64>("day");
        QTest::addColumn<bool>("stateIn");
        QTest::addColumn<qint64>("year");
        QTest::addColumn<qint64>("month");
        // A bill before the statement day belongs to its own month, one after it to the next
        // month. On the day itself stateIn decides: true keeps the month, false moves on.
        QTest::newRow("before day") << at(2025, 1, 4) << qint64(5) << false << qint64(2025) << qint64(1);
        QTest::newRow("on day, not belonging") << at(2025, 1, 5) << qint64(5) << false << qint64(2025) << qint64(2);
        QTest::newRow("on day, belonging") << at(2025, 1, 5) << qint64(5) << true << qint64(2025) << qint64(1);
        QTest::newRow("after day, belonging") << at(2025, 1, 6) << qint64(5) << true << qint64(2025) << qint64(2);
        // December plus one has to give January 2025, not month 13 of 2024.
        QTest::newRow("December rolls into next year") << at(2024, 12, 5) << qint64(5) << false << qint64(2025) << qint64(1);
        QTest::newRow("31 December, day 1") << at(2024, 12, 31) << qint64(1) << false << qint64(2025) << qint64(1);
        // The day is compared with 31 as it stands and not cut to the length of the month, so 28
        // February is still before it.
        QTest::newRow("February never reaches 31") << at(2025, 2, 28) << qint64(31) << false << qint64(2025) << qint64(2);
        QTest::newRow("30 March stays") << at(2025, 3, 30) << qint64(31) << false << qint64(2025) << qint64(3);
        QTest::newRow("31 March moves") << at(2025, 3, 31) << qint64(31) << false << qint64(2025) << qint64(4);
    }
    void statementMonth()
    {
        QFETCH(qint64, time);
        QFETCH(qint64, day);
        QFETCH(bool, stateIn);
        QFETCH(qint64, year);
        QFETCH(qint64, month);
        const auto ym = RangeBillListCredit::getStartCreditYearMonth(time, day, stateIn);
        QCOMPARE(ym.first, year);
        QCOMPARE(ym.second, month);
        QCOMPARE(RangeBillListCredit::getStartCreditMonth(time, day, stateIn), month);
        // A time of 0 means no time and gives -1 instead of a month of 1970.
        QCOMPARE(RangeBillListCredit::getStartCreditMonth(0, day, stateIn), qint64(-1));
    }

    void groupsAndRanges_data()
    {
        QTest::addColumn<qint64>("day");
        QTest::addColumn<qint64>("stateIn");
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QStringList>("expected");
        // The bill of the 4th closes the January period, that of the 5th opens the February one. A
        // group is named after the month its period ends in, and the newest comes first although
        // the bills are passed oldest first.
        QTest::newRow("day 5 not belonging")
            << qint64(5) << qint64(0) << QList<qint64>{at(2025, 1, 4), at(2025, 1, 5)}
            << QStringList{"02月 01/05 - 02/04", "01月 12/05 - 01/04"};
        // When the day belongs to the closing period, both ends of the range move on by one day.
        QTest::newRow("day 5 belonging") << qint64(5) << qint64(1) << QList<qint64>{at(2025, 1, 5), at(2025, 1, 6)}
                                         << QStringList{"02月 01/06 - 02/05", "01月 12/06 - 01/05"};
        // The titles and ranges read the same, but the years differ, so grouping by month alone
        // would merge the two bills.
        QTest::newRow("same month a year apart stays apart")
            << qint64(10) << qint64(0) << QList<qint64>{at(2024, 3, 2), at(2025, 3, 2)}
            << QStringList{"03月 02/10 - 03/09", "03月 02/10 - 03/09"};
        // The March period would start on 31 February, which does not exist, so it starts on 1
        // March. The February period ends on the last day of its month.
        QTest::newRow("day 31: February whole, March from the 1st")
            << qint64(31) << qint64(0) << QList<qint64>{at(2025, 2, 3), at(2025, 3, 15)}
            << QStringList{"03月 03/01 - 03/30", "02月 01/31 - 02/28"};
        // With day 1 and the flag off, 1 January and 31 January both count to February. The period
        // is a calendar month, so the range stays empty.
        QTest::newRow("day 1: calendar months, no range")
            << qint64(1) << qint64(0) << QList<qint64>{at(2025, 1, 1), at(2025, 1, 31)} << QStringList{"02月 "};
        // An unset day works like day 1: 9 January goes to February, 9 February to March.
        QTest::newRow("unset day") << qint64(-1) << qint64(0) << QList<qint64>{at(2025, 1, 9), at(2025, 2, 9)}
                                   << QStringList{"03月 ", "02月 "};
        QTest::newRow("unset day belonging: the 1st keeps its month")
            << qint64(-1) << qint64(1) << QList<qint64>{at(2025, 1, 1), at(2025, 1, 9)}
            << QStringList{"02月 ", "01月 "};
    }
    void groupsAndRanges()
    {
        QFETCH(qint64, day);
        QFETCH(qint64, stateIn);
        QFETCH(QList<qint64>, times);
        QFETCH(QStringList, expected);
        RangeBillListCredit list(creditCard(day, stateIn));
        QList<BillPtr> bills;
        for (int i = 0; i < times.size(); ++i)
            bills << bill(100 + i, times[i], 0, 10, 9);
        list.refresh(bills);
        QCOMPARE(titles(list), expected);
    }

    // A card with no credit data at all is grouped like one with an unset day: 1 and 31 May go to
    // June, 1 June goes to July.
    void cardWithoutCreditData()
    {
        Asset a = make(9, 2, -1);
        RangeBillListCredit list(a);
        list.refresh({bill(1, at(2025, 5, 1), 0, 1, 9), bill(2, at(2025, 5, 31), 0, 1, 9), bill(3, at(2025, 6, 1), 0, 1, 9)});
        QCOMPARE(titles(list), (QStringList{"07月 ", "06月 "}));
    }

    void inOutHeader()
    {
        RangeBillListCredit list(creditCard(5, 0));
        // Seen from card 9: 30 spent, 200 moved in from 8, 12.5 earned, 50 moved out to 8. In is
        // 200 + 12.5 = 212.5, out is 30 + 50 = 80. A transfer counts as in or out by whether the
        // card is its target or its source.
        list.refresh({bill(1, at(2025, 1, 10), 0, 30, 9), bill(2, at(2025, 1, 11), 2, 200, -1, 8, 9),
                      bill(3, at(2025, 1, 12), 1, 12.5, 9), bill(4, at(2025, 1, 13), 2, 50, -1, 9, 8)});
        QCOMPARE(list.itemList.size(), 5);
        AbsBillGroup &g = *list.itemList[0].group;
        QCOMPARE(g.statSet.inflow(), 212.5);
        QCOMPARE(g.statSet.outflow(), 80.0);
        const asset_detail::GroupTexts t = asset_detail::groupTexts(g);
        QCOMPARE(t.title, QStringLiteral("02月"));
        QCOMPARE(t.subTitle, QStringLiteral("01/05 - 02/04"));
        QCOMPARE(t.inflow, QStringLiteral("流入: ¥212.50"));
        QCOMPARE(t.outflow, QStringLiteral("流出: ¥80.00"));
        QCOMPARE(static_cast<BillGroupCredit &>(g).getInOutTotal(), QStringLiteral("流入:212.50 流出:80.00"));
        const QStringList lines = InOutDetailsWidget::detailLines(g.statSet);
        // Income and expense stay apart from transfers, and kinds without an amount get no line.
        // The second blank line divides the two sides and needs both of them.
        QCOMPARE(lines, (QStringList{"本期汇总", "", "收入: ¥12.50", "转入: ¥200.00", "", "支出: ¥30.00", "转出: ¥50.00"}));
        // Only outflow: no divider between the sides.
        RangeBillListCredit out(creditCard(5, 0));
        out.refresh({bill(5, at(2025, 1, 10), 2, 20, -1, 9, 8)});
        QCOMPARE(InOutDetailsWidget::detailLines(out.itemList[0].group->statSet),
                 (QStringList{"本期汇总", "", "转出: ¥20.00"}));
    }

    void debtList()
    {
        RangeBillListDebt list;
        QVERIFY(list.itemList.isEmpty());
        list.refresh({bill(1, at(2025, 1, 1), 9, 1, 5), bill(2, at(2024, 1, 1), 9, 1, 5), bill(3, at(2020, 1, 1), 9, 1, 5)});
        // Bills of three different years share one group: a header and three rows, with no periods
        // as on a card.
        QCOMPARE(list.itemList.size(), 4);
        QCOMPARE(list.itemList[0].group->getTitle(), QStringLiteral("账单列表"));
    }

    void payDate_data()
    {
        QTest::addColumn<double>("money");
        QTest::addColumn<qint64>("payDay");
        QTest::addColumn<qint64>("lastPay");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("urgent");
        const QDate d10(2025, 3, 10);
        // Negative money is what is owed. Day 12 seen from the 10th is two days away, which still
        // counts as urgent; ten days do not.
        QTest::newRow("two days") << -1.0 << qint64(12) << qint64(-1) << d10 << "后天还款" << true;
        QTest::newRow("today") << -1.0 << qint64(10) << qint64(-1) << d10 << "今天还款" << true;
        QTest::newRow("tomorrow") << -1.0 << qint64(11) << qint64(-1) << d10 << "明天还款" << true;
        QTest::newRow("ten days") << -1.0 << qint64(20) << qint64(-1) << d10 << "10天内还款" << false;
        // Day 5 has passed on 25 March, so the next one is 5 April: 6 days to the end of March
        // plus 5 gives 11.
        QTest::newRow("next month") << -1.0 << qint64(5) << qint64(-1) << QDate(2025, 3, 25) << "11天内还款" << false;
        // Owing nothing is decided before the pay day, which would be just two days away here.
        QTest::newRow("no debt") << 0.0 << qint64(12) << qint64(-1) << d10 << "无欠款" << false;
        QTest::newRow("no pay day") << -1.0 << qint64(-1) << qint64(-1) << d10 << "" << false;
        // The payment of 3 March covers this month's pay day, the 8th, so the card counts as
        // repaid and does not wait for 8 April.
        QTest::newRow("repaid this month") << -1.0 << qint64(8) << at(2025, 3, 3) << d10 << "已还款" << false;
        // A payment stamped after this month's pay day does not settle it, so the reminder for the
        // 12th stays.
        QTest::newRow("repaid after the day") << -1.0 << qint64(12) << at(2025, 3, 13) << d10 << "后天还款" << true;
        // The month is the same but the year is not, so the old payment has no effect: 21 days to
        // the end of March plus 8 gives 29.
        QTest::newRow("repaid a year ago") << -1.0 << qint64(8) << at(2024, 3, 3) << d10 << "29天内还款" << false;
    }
    void payDate()
    {
        QFETCH(double, money);
        QFETCH(qint64, payDay);
        QFETCH(qint64, lastPay);
        QFETCH(QDate, today);
        QFETCH(QString, text);
        QFETCH(bool, urgent);
        CreditInfo c;
        c.paydate = payDay;
        const asset_item::PayDate d = asset_item::getPayDate(money, c, lastPay, today);
        QCOMPARE(d.text, text);
        QCOMPARE(d.urgent, urgent);
    }

    void available_data()
    {
        QTest::addColumn<double>("limit");
        QTest::addColumn<double>("money");
        QTest::addColumn<bool>("hasLimit");
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("ratio");
        // 1000 - 250 leaves 750, and 750 / 1000 is the ratio of 0.75.
        QTest::newRow("three quarters") << 1000.0 << -250.0 << true << 750.0 << 0.75;
        // The available sum stops at 0 and does not go to -200; the ratio is then 1.0, not 0.
        QTest::newRow("over the limit") << 1000.0 << -1200.0 << true << 0.0 << 1.0;
        // Both -1 and 0 mean that no limit is set, and then nothing is calculated.
        QTest::newRow("no limit") << -1.0 << -250.0 << false << 0.0 << 0.0;
        QTest::newRow("limit 0") << 0.0 << -250.0 << false << 0.0 << 0.0;
    }
    void available()
    {
        QFETCH(double, limit);
        QFETCH(double, money);
        QFETCH(bool, hasLimit);
        QFETCH(double, available);
        QFETCH(double, ratio);
        Asset a = make(1, 2, money);
        CreditInfo c;
        c.limit = limit;
        a.creditInfo = c;
        const asset_item::CreditAvailable r = asset_item::creditAvailable(a);
        QCOMPARE(r.hasLimit, hasLimit);
        QCOMPARE(r.available, available);
        QCOMPARE(r.ratio, ratio);
    }
};

KELORA_WIDGET_TEST_MAIN(TestAssetStat)
#include "tst_assetstat.moc"
