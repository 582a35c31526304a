/*
 * Feeds hand-made bills to the bill lists and checks the rows, group headers, position index,
 * category sums and money totals they build. Lists are filled through refresh, append or
 * MonthBillList::fromJson, then read through itemList, statSet and the group objects. An Asset
 * given to a list's constructor sets the account from whose side money counts as in or out. Titles
 * depend on the current date, so initTestCase pins the clock before the cases run and
 * cleanupTestCase releases it.
 */
#include "common/TestMain.h"

#include "bean/billlist/MonthBillList.h"
#include "bean/billlist/BillGroupDay.h"
#include "bean/billlist/BillGroupMonth.h"
#include "bean/billlist/BillGroupSingle.h"
#include "bean/billlist/RangeBillListMonth.h"
#include "bean/billlist/RangeBillListSingleGroup.h"
#include "utils/Clock.h"
#include "core/config/UserApiConfigs.h"
#include "core/kv/KV.h"

namespace {
// Works in local time, as the day and month groups do, so expected dates hold in any time zone.
// The default noon keeps a bill well away from both edges of its day.
qint64 localSec(int y, int m, int d, int h = 12)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::LocalTime).toSecsSinceEpoch();
}
// "Now" is 15 June 2024 (a Saturday), 20:00 local.
const qint64 kNow = localSec(2024, 6, 15, 20);
// Runs on through all cases, so two bills from make() never share an id, which the update and
// remove checks rely on.
qint64 nextId = 100;

BillPtr make(qint64 type, double money, qint64 time, qint64 assetid = -1)
{
    auto b = std::make_shared<Bill>();
    b->id = nextId++;
    b->type = type;
    b->money = money;
    b->time = time;
    b->assetid = assetid;
    return b;
}
// The sign of fee matters: a positive one is a charge on top, a negative one adds to the amount
// that arrives. Zero leaves the bill without either.
BillPtr transfer(qint64 type, double money, double fee, qint64 from, qint64 to)
{
    BillPtr b = make(type, money, kNow);
    b->fromid = from;
    b->targetid = to;
    if (fee != 0)
        b->setFeeOrCoupon(fee);
    return b;
}
Asset account(qint64 id)
{
    Asset a;
    a.assetId = id;
    return a;
}
} // namespace

class TestBillList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(KV::init());
        // The source returns milliseconds, while bill times are in seconds.
        kclock::setSource([] { return kNow * 1000; });
    }
    void cleanupTestCase() { kclock::setSource({}); }

    void emptyList()
    {
        RangeBillListDay list;
        list.refresh({});
        QVERIFY(list.itemList.isEmpty());
        QVERIFY(list.cateStatMap.empty());
        QVERIFY(list.groupPosMap.isEmpty());
        QCOMPARE(list.statSet.totalSpend(), 0.0);
        QCOMPARE(list.statSet.jieYu(), 0.0);
        // A group without bills gives an empty total text, not one with zero amounts.
        QCOMPARE(BillGroupSingle().getTotal(), QString());
    }

    void daysWithHeadersAndPositions()
    {
        RangeBillListDay list;
        // The input is out of order on purpose. Expected rows are the 15 June header, the bills of
        // 11, 10 and 9 o'clock, then the 14 June header and its bill: 2 + 4 = 6.
        QList<BillPtr> bills{make(0, 1, localSec(2024, 6, 15, 9)), make(0, 2, localSec(2024, 6, 14, 9)),
                             make(0, 3, localSec(2024, 6, 15, 11)), make(1, 4, localSec(2024, 6, 15, 10))};
        list.refresh(bills);
        QCOMPARE(list.itemList.size(), 6);
        QVERIFY(list.itemList[0].isGroup());
        QVERIFY(list.itemList[0].group->getTitle().endsWith(QStringLiteral(" 今天")));
        QCOMPARE(list.itemList[0].group->getTitle(), QStringLiteral("06.15 今天"));
        QCOMPARE(*list.itemList[1].bill->money, 3.0);
        QCOMPARE(*list.itemList[3].bill->money, 1.0);
        QVERIFY(list.itemList[4].isGroup());
        QCOMPARE(list.itemList[4].group->getTitle(), QStringLiteral("06.14 昨天"));
        QCOMPARE(*list.itemList[5].bill->money, 2.0);

        // The mark sits on the bill itself, not on the row, and is set for the oldest bill of each
        // day.
        QList<bool> last;
        for (const BillListItem &row : list.itemList)
            if (!row.isGroup())
                last << row.bill->lastInGroup;
        QCOMPARE(last, (QList<bool>{false, false, true, true}));
        // The result is the header's row in itemList, whatever the hour asked for. The second
        // header is at 4, after one header and three bills; a day without bills has no index.
        QCOMPARE(list.getGroupIndex(localSec(2024, 6, 15, 23)), std::optional<qint64>(0));
        QCOMPARE(list.getGroupIndex(localSec(2024, 6, 14, 0)), std::optional<qint64>(4));
        QVERIFY(!list.getGroupIndex(localSec(2024, 6, 13)).has_value());
        // Year, month and day are joined without leading zeros.
        QCOMPARE(AbsRangeBillList::_groupPosKey(localSec(2024, 3, 5)), QStringLiteral("202435"));

        // Group and list totals.
        QCOMPARE(list.itemList[0].group->getTotalSpend(), 4.0);
        QCOMPARE(list.itemList[0].group->getTotalIncome(), 4.0);
        QCOMPARE(list.itemList[0].group->getTotal(), QStringLiteral("支:4.00 收:4.00"));
        // Spending is 3 + 1 + 2 = 6 over three bills; jieYu is income less spending, 4 - 6 = -2.
        QCOMPARE(list.statSet.spend, 6.0);
        QCOMPARE(list.statSet.spendCount, qint64(3));
        QCOMPARE(list.statSet.incomeCount, qint64(1));
        QCOMPARE(list.statSet.jieYu(), -2.0);

        // A later bill goes to the top of its day; the last bill of the day stays last.
        BillPtr late = make(0, 9, localSec(2024, 6, 15, 19));
        list.append({late});
        QCOMPARE(list.itemList[1].bill, late);
        QVERIFY(!late->lastInGroup);
        QVERIFY(list.itemList[4].bill->lastInGroup);
        // The inserted row pushes the 14 June header from 4 to 5, so stored positions must move
        // along with the rows.
        QCOMPARE(list.getGroupIndex(localSec(2024, 6, 14)), std::optional<qint64>(5));
    }

    void dayTitles()
    {
        // Counted from the pinned 15 June, two days back still has a word of its own; from three
        // days back the weekday is shown.
        QCOMPARE(BillGroupDay(localSec(2024, 6, 13)).getTitle(), QStringLiteral("06.13 前天"));
        QCOMPARE(BillGroupDay(localSec(2024, 6, 12)).getTitle(), QStringLiteral("06.12 星期三"));
        QCOMPARE(BillGroupDay(localSec(2024, 6, 9)).getTitle(), QStringLiteral("06.09 星期日"));
    }

    void updateAndRemove()
    {
        RangeBillListDay list;
        BillPtr a = make(0, 10, localSec(2024, 6, 15)), b = make(0, 20, localSec(2024, 6, 1));
        list.refresh({a, b});
        // A separate object with a's id, so update has to match by id and not by pointer. The
        // total becomes 15 + 20 = 35.
        auto changed = std::make_shared<Bill>(*a);
        changed->money = 15;
        QVERIFY(list.update(changed));
        QCOMPARE(list.statSet.spend, 35.0);
        // A fresh id is unknown to the list, so update reports false and adds nothing.
        QVERIFY(!list.update(make(0, 1, kNow)));
        QVERIFY(!list.update(nullptr));
        QVERIFY(list.remove(b));
        QCOMPARE(list.statSet.spend, 15.0);
        // b was the only bill of its day, so its header goes too and four rows become two.
        QCOMPARE(list.itemList.size(), 2);
        QVERIFY(!list.remove(b));
    }

    void refundsAndFlags()
    {
        RangeBillListDay list(account(7));
        BillPtr part = make(0, 100, kNow, 7);
        part->extra.emplace();
        part->extra->refundExtras = std::vector<std::pair<qint64, double>>{{1, 30}};
        BillPtr over = make(0, 100, kNow, 8);
        over->extra.emplace();
        over->extra->refundExtras = std::vector<std::pair<qint64, double>>{{2, 130}};
        BillPtr notCounted = make(0, 50, kNow, 7);
        // Flag 1 keeps the bill out of spend but not out of the account's outflow.
        notCounted->setFlag(1);
        list.refresh({part, over, notCounted});
        // The first bill counts 100 - 30 = 70. The second is refunded beyond its price, so it
        // counts 0 and its surplus of 30 becomes refundIncome. spendOut takes full prices on
        // account 7 only: 100 + 50 = 150, leaving out the bill on account 8.
        QCOMPARE(list.statSet.spend, 70.0);
        QCOMPARE(list.statSet.refundIncome, 30.0);
        QCOMPARE(list.statSet.spendOut, 150.0);
        QCOMPARE(list.statSet.totalIncome(), 30.0);
    }

    void transfersAgainstTheAccount()
    {
        RangeBillListDay list(account(7));
        list.refresh({transfer(2, 100, 2, 7, 8)});
        QCOMPARE(list.statSet.transferOut, 100.0);
        // The fee is kept apart from the 100 moved, and it alone makes the transfer count as one
        // spending.
        QCOMPARE(list.statSet.transferFee, 2.0);
        QCOMPARE(list.statSet.transferFeeOut, 2.0);
        QCOMPARE(list.statSet.spendCount, qint64(1));
        QCOMPARE(list.statSet.transfer, 100.0);

        // Now account 7 receives, and the -5 raises the amount to 105. transferOut is back at 0
        // because refresh starts the totals anew.
        list.refresh({transfer(2, 100, -5, 8, 7)});
        QCOMPARE(list.statSet.transferIn, 105.0);
        QCOMPARE(list.statSet.transfer, 105.0);
        QCOMPARE(list.statSet.transferOut, 0.0);

        // Type 3 has totals of its own: 300 leaves account 7 and 50 + 1 = 51 arrives, 351
        // together.
        list.refresh({transfer(3, 300, 0, 7, 9), transfer(3, 50, -1, 9, 7)});
        QCOMPARE(list.statSet.creditHuanKuanOut, 300.0);
        QCOMPARE(list.statSet.creditHuanKuanIn, 51.0);
        QCOMPARE(list.statSet.creditHuanKuan, 351.0);
        QCOMPARE(list.statSet.outflow(), 300.0);
        QCOMPARE(list.statSet.inflow(), 51.0);
    }

    void reimbursement()
    {
        RangeBillListDay list(account(7));
        // Both settled bills are paid back into account 7, but only the second was paid from it;
        // that decides the in and out figures below.
        Asset into = account(7);
        BillPtr less = make(5, 100, kNow, 3);
        less->markBaoxiao(&into, std::nullopt, 80);
        BillPtr more = make(5, 100, kNow, 7);
        more->markBaoxiao(&into, std::nullopt, 120);
        BillPtr open = make(5, 100, kNow, 3);
        list.refresh({less, more, open});
        QCOMPARE(list.statSet.baoxiao, 300.0);
        // 80 back for 100 leaves a cost of 20, and 120 back for 100 leaves a gain of 20. Each is
        // counted once, though spend itself stays 0. The open bill makes up notBaoxiao.
        QCOMPARE(list.statSet.bxSpend, 20.0);
        QCOMPARE(list.statSet.bxIncome, 20.0);
        QCOMPARE(list.statSet.notBaoxiao, 100.0);
        // 80 + 120 = 200 came into account 7, while only the one bill of 100 went out of it.
        QCOMPARE(list.statSet.baoxiaoIn, 200.0);
        QCOMPARE(list.statSet.baoxiaoOut, 100.0);
        QCOMPARE(list.statSet.spend, 0.0);
        QCOMPARE(list.statSet.spendCount, qint64(1));
        QCOMPARE(list.statSet.incomeCount, qint64(1));
        QVERIFY(list.itemList[0].group->getTotal().contains(QStringLiteral(" 报销:300.00")));
    }

    // The first bill of a new debt comes from the server with its amount negative: it counts by
    // its size like the others.
    void debtsAndRefunds_data()
    {
        QTest::addColumn<double>("borrowedMoney");
        QTest::newRow("entered here") << 500.0;
        QTest::newRow("first bill of a new debt") << -500.0;
    }
    void debtsAndRefunds()
    {
        QFETCH(double, borrowedMoney);
        RangeBillListDay list(account(7));
        BillPtr borrowed = make(6, borrowedMoney, kNow, 3);
        // For types 6 and 4 the account is matched through targetid, for 7 and 9 through fromid.
        // assetid is 3 in all four, so it can't be what ties them to account 7.
        borrowed->targetid = 7;
        BillPtr collected = make(4, 40, kNow, 3);
        collected->targetid = 7;
        BillPtr lent = make(7, 60, kNow, 3);
        lent->fromid = 7;
        BillPtr repaid = make(9, 70, kNow, 3);
        repaid->fromid = 7;
        BillPtr refund = make(20, 15, kNow, 7);
        list.refresh({borrowed, collected, lent, repaid, refund});
        QCOMPARE(list.statSet.zhaiwuDebtIn, 500.0);
        QCOMPARE(list.statSet.zhaiwuShouKuanIn, 40.0);
        QCOMPARE(list.statSet.zhaiwuLoanOut, 60.0);
        QCOMPARE(list.statSet.zhaiwuHuanKuanOut, 70.0);
        QCOMPARE(list.statSet.refund, 15.0);
        QCOMPARE(list.statSet.refundIn, 15.0);
        // Borrowing, lending and paying back move money but are not spending.
        QCOMPARE(list.statSet.totalSpend(), 0.0);
    }

    void categoryTotals()
    {
        RangeBillListDay list;
        BillPtr a = make(0, 10, kNow), b = make(0, 5, kNow), c = make(1, 7, kNow), none = make(0, 3, kNow);
        for (const BillPtr &x : {a, b}) {
            x->cateid = 1;
            x->category = Category(QStringLiteral("餐饮"));
            x->category->type = 0;
        }
        c->cateid = 2;
        c->category = Category(QStringLiteral("工资"));
        // This bill has a category id but no category object, so it gets no entry and the map ends
        // with two.
        none->cateid = 3;
        list.refresh({a, b, c, none});
        QCOMPARE(list.cateStatMap.size(), size_t(2));
        QCOMPARE(*list.cateStatMap[1]->spend, 15.0);
        QCOMPARE(*list.cateStatMap[1]->count, qint64(0));
        QCOMPARE(*list.cateStatMap[2]->income, 7.0);
        QCOMPARE(*list.cateStatMap[1]->category->name, QStringLiteral("餐饮"));
    }

    void singleGroup()
    {
        RangeBillListSingleGroup list;
        // Dates in different years still share one header, giving 1 + 3 rows.
        list.refresh({make(0, 1, localSec(2024, 1, 1)), make(0, 2, localSec(2023, 5, 1)), make(1, 3, kNow)});
        QCOMPARE(list.itemList.size(), 4);
        QCOMPARE(list.itemList[0].group->getTitle(), QStringLiteral("笔账单"));
        // The list is handed its own billList, so refresh must not lose the bills while clearing
        // itself. The count of 4 also shows that the header is built again and nothing is doubled.
        list.refresh(list.billList);
        QCOMPARE(list.itemList.size(), 4);
        QVERIFY(list.firstGroupBuilt);
        list.reset();
        QVERIFY(!list.firstGroupBuilt);
    }

    void monthGroups()
    {
        RangeBillListMonth list;
        // March 2024 and March 2023 are separate groups, so there are 2 headers and 3 bills. The
        // title names the year only when it differs from the current one.
        list.refresh({make(0, 1, localSec(2024, 3, 2)), make(0, 1, localSec(2024, 3, 30)), make(0, 1, localSec(2023, 3, 9))});
        QCOMPARE(list.itemList.size(), 5);
        // The row keeps ownership, so this pointer is good only while the list holds its rows.
        auto *group = dynamic_cast<BillGroupMonth *>(list.itemList[0].group.get());
        QCOMPARE(group->getTitle(), QStringLiteral("03月"));
        QCOMPARE(list.itemList[3].group->getTitle(), QStringLiteral("2023-03月"));
        // Kept once computed, even when the year changes.
        kclock::setSource([] { return localSec(2025, 1, 2) * 1000; });
        QCOMPARE(group->getTitle(), QStringLiteral("03月"));
        // Later cases read the same clock, so the pinned time has to be put back.
        kclock::setSource([] { return kNow * 1000; });
    }

    void keepsGivenOrderWhenAsked()
    {
        RangeBillListDay list;
        BillPtr older = make(0, 1, localSec(2024, 6, 1)), newer = make(0, 2, localSec(2024, 6, 2));
        // Passing false keeps the caller's order; by default the newest bill comes first.
        list.refresh({older, newer}, false);
        QCOMPARE(list.billList.first(), older);
        list.refresh({older, newer});
        QCOMPARE(list.billList.first(), newer);
    }

    void monthJson()
    {
        // The two times lie 100000 seconds apart, more than a day, so they fall on different dates
        // in any time zone and give 2 headers plus 2 bills. The long id is beyond what a double
        // holds exactly.
        Json m = Json::parse(R"({"year":2024,"month":6,"list":[{"id":123456789012345678,"type":0,"money":5,"time":1718400000},
                                  {"id":2,"type":1,"money":8,"time":1718300000}],
                                  "sync_result":{"bill":{"new_ids":[123456789012345678]}},
                                  "budgets":[{"budgetid":1,"flag":1,"money":3000,"type":1,"typeinfo":"2024,6"}]})");
        MonthBillList month = MonthBillList::fromJson(m);
        QCOMPARE(month.size(), 4);
        QCOMPARE(month.totalSpend(), 5.0);
        QCOMPARE(month.totalIncome(), 8.0);
        QCOMPARE(month.getYuE(), 3.0);
        QVERIFY(month.hasBudget());
        QCOMPARE(month.syncResult->bill->newIds, (std::optional<QList<qint64>>{{123456789012345678LL}}));
        const Json back = month.toJson();
        QCOMPARE(back["list"][0]["id"], Json(123456789012345678LL));
        // Budgets are read but not written back, while the sync result is, with its unset id lists
        // as null.
        QVERIFY(!back.contains("budgets"));
        QCOMPARE(QString::fromStdString(back["sync_result"].dump()),
                 QStringLiteral(R"({"bill":{"update_ids":null,"new_ids":[123456789012345678],"del_ids":null}})"));

        // Year and month are enough: a missing list, budget or sync result is not an error.
        const MonthBillList bare = MonthBillList::fromJson(Json::parse(R"({"year":2024,"month":6})"));
        QVERIFY(bare.isEmpty());
        QVERIFY(!bare.hasBudget());
        QVERIFY(!bare.syncResult.has_value());

        // A parsed month can still grow: 5 + 1 = 6. A null bill is turned down with false, by
        // append and update alike.
        QVERIFY(month.append(make(0, 1, kNow)));
        QVERIFY(!month.append(nullptr));
        QCOMPARE(month.totalSpend(), 6.0);
        QVERIFY(!month.update(nullptr));
    }
};

KELORA_TEST_MAIN(TestBillList)
#include "tst_billlist.moc"
