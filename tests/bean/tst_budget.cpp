/*
 * Checks budgets for a month or a year, and the set that holds one full budget plus category
 * budgets. The set tests turn on one rule: the full budget may not fall below the sum of the
 * category budgets, so a full budget that is too small is refused and a category budget that is
 * too large pulls the full amount up. The set keeps the very objects it is given, which lets a
 * test watch an amount change through its own pointer. User, book and clock sources are
 * process-wide and are emptied after each test.
 */
#include "common/TestMain.h"

#include "bean/budget/budget_set.h"
#include "bean/filter/DateFilter.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"

namespace {
// Flag 2 marks a category budget and flag 1 a full one. No budgetid is set, so the set tests
// recognise these budgets by cateid or by pointer.
std::shared_ptr<UserBudget> cate(qint64 cateid, double money)
{
    auto b = std::make_shared<UserBudget>(5, 2, money, 1, QStringLiteral("2024,6"), QStringLiteral("u1"));
    b->cateid = cateid;
    return b;
}
std::shared_ptr<UserBudget> full(double money)
{
    return UserBudget::newFullBudget(QStringLiteral("u1"), 5, 1, QStringLiteral("2024,6"), money);
}
BudgetSet setOf(std::shared_ptr<UserBudget> f, QList<std::shared_ptr<UserBudget>> cates)
{
    BudgetSet s;
    s.setData(std::move(f), cates);
    return s;
}
} // namespace

class TestBudget : public QObject {
    Q_OBJECT
private slots:
    // Needed even though some tests empty the sources themselves, because a failed check returns
    // before reaching those lines.
    void cleanup()
    {
        session_hooks::setUserIdSource({});
        session_hooks::setCurrentBookIdSource({});
        kclock::setSource({});
    }

    // A month of -1 leaves the year alone in the text, and a year of -1 gives no text. The one
    // filter is reused, with each setter replacing the previous mode: month gives type 1, year
    // gives 2, and all time or a single day gives -1.
    void typeInfo()
    {
        QCOMPARE(*UserBudget::buildTypeInfo(2023, 5), QStringLiteral("2023,5"));
        QCOMPARE(*UserBudget::buildTypeInfo(2023, -1), QStringLiteral("2023"));
        QVERIFY(!UserBudget::buildTypeInfo(-1, 5).has_value());
        DateFilter f;
        QCOMPARE(UserBudget::getTypeByFilter(f), qint64(-1));
        f.setMonthFilter(2024, 6);
        QCOMPARE(UserBudget::getTypeByFilter(f), qint64(1));
        f.setYearFilter(2024);
        QCOMPARE(UserBudget::getTypeByFilter(f), qint64(2));
        f.setSingleDayFilter(1718400000);
        QCOMPARE(UserBudget::getTypeByFilter(f), qint64(-1));
    }

    // Amounts of 0 and -5 are both raised to 100. Usage starts at 12 over 3 records; addUsed(3)
    // brings it to 15 and the count to 4, while setUseData replaces the usage instead of adding to
    // it.
    void newCategoryBudgetHasAFloor()
    {
        Category c(QStringLiteral("餐饮"));
        c.id = 9;
        QCOMPARE(*UserBudget::newCategoryBudget(QString(), -1, 1, QStringLiteral("2024,6"), 0, c, 0, 0)->money, 100.0);
        auto b = UserBudget::newCategoryBudget(QString(), -1, 1, QStringLiteral("2024,6"), -5, c, 12, 3);
        QCOMPARE(*b->money, 100.0);
        QCOMPARE(b->cateid, std::optional<qint64>(9));
        QCOMPARE(b->flag, std::optional<qint64>(2));
        QCOMPARE(b->used, 12.0);
        b->addUsed(3);
        QCOMPARE(b->used, 15.0);
        QCOMPARE(b->count, qint64(4));
        b->setUseData(1, 1);
        QCOMPARE(b->used, 1.0);
    }

    void jsonForm()
    {
        auto b = UserBudget::fromJson(Json::parse(
            R"({"budgetid":123456789012345678,"userid":"u","bookid":-1,"type":1,"typeinfo":"2024,6","flag":2,"cateid":3,
                "money":500,"createtime":9,"used":50,"count":3,"totalCateUsed":1,"category":{"id":3,"name":"n"}})"));
        QCOMPARE(b->used, 50.0);
        QCOMPARE(b->count, qint64(3));
        QCOMPARE(*b->category->name, QStringLiteral("n"));
        QCOMPARE(b->dbID(), QVariant(qint64(123456789012345678LL)));
        // The used amount, the count and the category are read but not written back, as they are
        // not part of the stored budget. Money is a floating-point value, so 500 comes back as
        // 500.0.
        QCOMPARE(QString::fromStdString(b->toJson().dump()),
                 QStringLiteral(R"({"budgetid":123456789012345678,"userid":"u","bookid":-1,"type":1,"typeinfo":"2024,6",)"
                                R"("flag":2,"cateid":3,"money":500.0,"createtime":9})"));
        // A missing budgetid gives a null pointer, but an id or amount of the wrong type throws.
        QVERIFY(!UserBudget::fromJson(Json::parse(R"({"flag":1})")));
        QVERIFY_THROWS_EXCEPTION(TypeError, UserBudget::fromJson(Json::parse(R"({"budgetid":"1"})")));
        QVERIFY_THROWS_EXCEPTION(TypeError, UserBudget::fromJson(Json::parse(R"({"budgetid":1,"money":"5"})")));
    }

    // The first entry wins for the full budget (id 1 over 2) and for a category (id 3 over 4 for
    // cateid 7). The entry for cateid 8 has no budgetid and the one with flag 3 is of neither
    // kind, so ids 3 and 7 remain.
    void parseKeepsFirsts()
    {
        const BudgetSet s = BudgetSet::parseFromJsonArray(Json::parse(R"([
            {"budgetid":1,"flag":1,"money":3000},{"budgetid":2,"flag":1,"money":1},
            {"budgetid":3,"flag":2,"cateid":7,"money":10},{"budgetid":4,"flag":2,"cateid":7,"money":20},
            {"flag":2,"cateid":8,"money":30},{"budgetid":6,"flag":3,"money":1},{"budgetid":7,"flag":2,"cateid":9,"money":5}])"));
        QCOMPARE(s.fullBudget->budgetId, std::optional<qint64>(1));
        QCOMPARE(s.cateBudgets.size(), 2);
        QCOMPARE(s.cateBudgets[0]->budgetId, std::optional<qint64>(3));
        QCOMPARE(s.cateBudgets[1]->budgetId, std::optional<qint64>(7));
        QVERIFY(!s.billList.has_value());
        QVERIFY(BudgetSet::parseFromJsonArray(Json::array()).isUnSet());
    }

    // A map without "budgetid" gives no budget and is passed over; the others stay.
    void entryWithoutBudgetIdIsSkipped()
    {
        QVERIFY(BudgetSet::parseFromJsonArray(Json::parse("[{}]")).isUnSet());
        // The full budget of 99 comes first but has no id, so it does not take the place of the
        // one with id 1.
        const BudgetSet s = BudgetSet::parseFromJsonArray(
            Json::parse(R"([{"flag":1,"money":99},{"budgetid":1,"flag":1,"money":30},{},{"flag":2,"cateid":8,"money":30}])"));
        QCOMPARE(s.fullBudget->budgetId, std::optional<qint64>(1));
        QVERIFY(s.cateBudgets.isEmpty());
    }

    // The list replaces the period's stored budgets: an entry that is there as a budget but names
    // none of its own fails it whole.
    void entryWithoutIdFailsTheList_data()
    {
        // A budgetid that is present but null is an error, unlike an absent one. The last row
        // shows that a valid first entry does not save the list.
        QTest::addColumn<QString>("list");
        QTest::newRow("id 0") << R"([{"budgetid":0,"flag":1,"money":30}])";
        QTest::newRow("id null") << R"([{"budgetid":null,"flag":1,"money":30}])";
        QTest::newRow("not a map") << R"([{"budgetid":1,"flag":1,"money":30},5])";
    }
    void entryWithoutIdFailsTheList()
    {
        QFETCH(QString, list);
        QVERIFY_THROWS_EXCEPTION(TypeError, BudgetSet::parseFromJsonArray(Json::parse(list.toStdString())));
    }

    // The categories add up to 800 + 200 = 1000. A full budget of 900 is refused and the old
    // object stays, while exactly 1000 is accepted and replaces it. A budget with flag 3 is
    // refused as well.
    void fullBudgetNeverBelowCategories()
    {
        auto old = full(1000);
        BudgetSet s = setOf(old, {cate(1, 800), cate(2, 200)});
        QVERIFY(!s.addBudget(full(900)));
        QCOMPARE(s.fullBudget, old);
        auto bigger = full(1000);
        QVERIFY(s.addBudget(bigger));
        QCOMPARE(s.fullBudget, bigger);
        QVERIFY(!s.addBudget(std::make_shared<UserBudget>(5, 3, 10.0, 1, QStringLiteral("2024,6"), QStringLiteral("u1"))));
    }

    // The full budget equals the category sum, so it follows in both directions: raising category
    // 2 from 200 to 300 gives 1100, and lowering it again gives 1000. The listed object is updated
    // in place, and adding an unchanged amount returns false.
    void fullBudgetFollowsAnExactSum()
    {
        auto listed = cate(2, 200);
        BudgetSet s = setOf(full(1000), {cate(1, 800), listed});
        QVERIFY(s.addBudget(cate(2, 300)));
        QCOMPARE(*listed->money, 300.0);
        QCOMPARE(s.cateBudgets.size(), 2);
        QCOMPARE(*s.fullBudget->money, 1100.0);
        QVERIFY(s.addBudget(cate(2, 200)));
        QCOMPARE(*s.fullBudget->money, 1000.0);
        QVERIFY(!s.addBudget(cate(2, 200)));
    }

    // The full budget of 3000 has room to spare, so a sum of 1100 leaves it alone. Category 3 then
    // brings the sum to 800 + 300 + 2500 = 3600, and the full budget is raised to match.
    void fullBudgetAboveSumIsRaisedOnlyWhenNeeded()
    {
        BudgetSet s = setOf(full(3000), {cate(1, 800), cate(2, 200)});
        QVERIFY(s.addBudget(cate(2, 300)));
        QCOMPARE(*s.fullBudget->money, 3000.0);
        QVERIFY(s.addBudget(cate(3, 2500)));
        QCOMPARE(*s.fullBudget->money, 3600.0);
        QCOMPARE(s.getTotalCategoryBudget(), 3600.0);
    }

    // The new full budget takes its user and book from the session sources, not from the category
    // budget, which carries u1. The period text does come from the category budget. With no
    // sources the user is empty and the book is -1.
    void firstCategoryBudgetCreatesTheFullBudget()
    {
        session_hooks::setUserIdSource([] { return std::optional<QString>(QStringLiteral("u9")); });
        session_hooks::setCurrentBookIdSource([] { return std::optional<qint64>(42); });
        BudgetSet s;
        QVERIFY(s.addBudget(cate(1, 500)));
        QCOMPARE(*s.fullBudget->money, 500.0);
        QCOMPARE(*s.fullBudget->userid, QStringLiteral("u9"));
        QCOMPARE(*s.fullBudget->bookid, qint64(42));
        QCOMPARE(*s.fullBudget->typeinfo, QStringLiteral("2024,6"));
        QCOMPARE(*s.fullBudget->flag, qint64(1));
        session_hooks::setUserIdSource({});
        session_hooks::setCurrentBookIdSource({});
        BudgetSet logged;
        logged.addBudget(cate(1, 5));
        QCOMPARE(*logged.fullBudget->userid, QString());
        QCOMPARE(*logged.fullBudget->bookid, qint64(-1));
    }

    void removing()
    {
        BudgetSet empty;
        QVERIFY(!empty.removeCategoryBudget(cate(1, 1)));
        auto a = cate(1, 10);
        BudgetSet s = setOf(full(100), {a, cate(2, 20)});
        // Removal goes by object, not by cateid or amount. This look-alike returns true yet leaves
        // both entries in place, so the result does not prove that anything was removed.
        QVERIFY(s.removeCategoryBudget(cate(1, 10)));
        QCOMPARE(s.cateBudgets.size(), 2);
        QVERIFY(s.removeCategoryBudget(a));
        QCOMPARE(s.cateBudgets.size(), 1);
        // The full budget is not lowered when a category goes: it stays at 100 with 20 left in
        // categories.
        QCOMPARE(*s.fullBudget->money, 100.0);
        s.removeFullBudget();
        QVERIFY(!s.fullBudget);
        QVERIFY(s.hasCategory());
        QVERIFY(!s.isUnSet());
    }

    void demoList()
    {
        // The clock is fixed because the demo period text is compared with 2024,6 below.
        kclock::setSource([] { return QDateTime(QDate(2024, 6, 15), QTime(12, 0)).toMSecsSinceEpoch(); });
        DateFilter year;
        year.setYearFilter(2023);
        const BudgetSet s = UserBudget::buildDemoList(year);
        QCOMPARE(*s.fullBudget->money, 3000.0);
        QCOMPARE(*s.fullBudget->type, qint64(2));
        QCOMPARE(*s.fullBudget->typeinfo, QStringLiteral("2024,6"));
        QCOMPARE(s.cateBudgets.size(), 4);
        QCOMPARE(*s.cateBudgets[2]->category->name, QStringLiteral("购物"));
        QCOMPARE(s.cateBudgets[2]->used, 1000.35);
        // One demo category is overspent on purpose of the check: its usage of 1000.35 has to stay
        // above its own amount.
        QVERIFY(s.cateBudgets[2]->used > *s.cateBudgets[2]->money);
        QVERIFY(!s.cateBudgets[0]->cateid.has_value());
        QVERIFY(s.cateBudgets[3]->category->icon->endsWith(QStringLiteral("ic_cate2_youxi.png")));
        DateFilter month;
        month.setMonthFilter(2024, 6);
        QCOMPARE(*UserBudget::buildDemoList(month).cateBudgets[0]->type, qint64(1));
    }
};

KELORA_TEST_MAIN(TestBudget)
#include "tst_budget.moc"
