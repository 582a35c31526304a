/*
 * Runs Qt tests on how bills are turned into budget usage and how budgets are stored. Most cases
 * write budgets and bills through the DAOs into a database rebuilt before each test, then ask
 * UserBudgetDao for a month and compare the used amounts and bill counts. One table-driven case
 * checks the amount a single bill contributes. The cases share a May 2024 filter and four
 * categories, of which 31 is a child of 3, so the expected sums depend on both.
 */
#include "bean/Book.h"
#include "bean/UserBudget.h"
#include "bean/budget/budget_set.h"
#include "bean/filter/DateFilter.h"
#include "book/BookManager.h"
#include "core/budget/BudgetManagePresenter.h"
#include "common/TestMain.h"
#include "common/database/DbFixtures.h"
#include "common/database/TestBills.h"
#include "utils/SessionHooks.h"
#include "database/DBProvider.h"
#include "database/BillDao.h"
#include "database/BookDao.h"
#include "database/CategoryDao.h"
#include "database/UserBudgetDao.h"

using namespace testbills;

namespace {

// Builds a budget by way of fromJson, so the tests go through the same parsing as stored JSON. A
// missing cateid becomes a JSON null. In these tests flag 1 marks the full budget and flag 2 a
// category budget. The result is dereferenced unchecked, so the JSON must keep every field that
// fromJson needs.
UserBudget budget(qint64 id, qint64 flag, double money, std::optional<qint64> cateid = std::nullopt,
                  qint64 bookId = -1, const QString &user = QStringLiteral("u1"), qint64 sort = 0,
                  const std::string &typeinfo = "2024,5", qint64 type = 1)
{
    Json m{{"budgetid", id}, {"userid", user.toStdString()}, {"bookid", bookId}, {"type", type},
           {"typeinfo", typeinfo}, {"flag", flag}, {"cateid", cateid ? Json(*cateid) : Json(nullptr)},
           {"money", money}, {"createtime", 100 + id}};
    UserBudget b = *UserBudget::fromJson(m);
    Q_UNUSED(sort);
    return b;
}

// Defaults give a top-level category; a child needs level 2 and its parent's id, as with
// category(31, 2, 3).
Category category(qint64 id, qint64 level = 1, qint64 parent = -1, qint64 bookId = -1)
{
    return *Category::fromJson(Json{{"id", id},          {"name", "c"},   {"type", 0},      {"sort", 0},
                                    {"icon", "i"},       {"userid", "u1"}, {"parentid", parent}, {"level", level},
                                    {"editable", 1},     {"bookid", bookId}});
}

// Falls inside both the May filter and the default typeinfo "2024,5", so a bill on this day is
// never left out because of its date.
const qint64 kDay = at(2024, 5, 10);

} // namespace

class TestBudget : public QObject {
    Q_OBJECT
private:
    // Set once in initTestCase and then only read, so every case counts the same month.
    DateFilter may;

private slots:
    void initTestCase() { may.setMonthFilter(2024, 5, false); }
    void init()
    {
        // Each case starts from an empty bill and budget store, so ids can be reused freely
        // between cases.
        dbfixtures::freshDatabaseAs(QStringLiteral("u1"), -1);
        CategoryDao().saveAll(QList<Category>{category(1), category(2), category(3), category(31, 2, 3)});
    }

    // Each row is one bill and the amount it should add to a budget. Spending counts less its
    // refunds: 100 - 30 = 70. A type 5 bill counts nothing until it is reimbursed, then what was
    // not paid back: 300 - 100 = 200. A type 2 transfer counts only its fee, and a negative fee
    // counts as 0.
    void budgetAmounts_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<double>("money");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<double>("amount");
        QTest::newRow("spend") << qint64(0) << 50.0 << "" << 50.0;
        QTest::newRow("refund 30 of 100") << qint64(0) << 100.0 << R"({"rfds":{"9":30}})" << 70.0;
        QTest::newRow("refund all") << qint64(0) << 100.0 << R"({"rfds":{"9":100}})" << 0.0;
        QTest::newRow("reimbursed 100 of 300") << qint64(5) << 300.0 << R"({"baoxiaoed":1,"baoxiaov":100})" << 200.0;
        QTest::newRow("not reimbursed yet") << qint64(5) << 300.0 << "" << 0.0;
        QTest::newRow("transfer fee") << qint64(2) << 100.0 << R"({"transfee":5})" << 5.0;
        QTest::newRow("coupon") << qint64(2) << 100.0 << R"({"transfee":-5})" << 0.0;
        QTest::newRow("not counted in budgets") << qint64(0) << 80.0 << R"({"flag":2})" << 0.0;
        QTest::newRow("income") << qint64(1) << 80.0 << "" << 0.0;
    }
    void budgetAmounts()
    {
        QFETCH(qint64, type);
        QFETCH(double, money);
        QFETCH(QString, extra);
        QFETCH(double, amount);
        B b{1, "u1", -1, 1, kDay, type, money};
        // An empty column leaves the bill's extra as it was built, which covers bills without any
        // extra data.
        if (!extra.isEmpty())
            b.extra = Json::parse(extra.toStdString());
        QCOMPARE(UserBudgetDao::budgetAmount(make(b)), amount);
    }

    void usageOfTheMonth()
    {
        UserBudgetDao dao;
        // The category budgets add up to 800 + 200 = 1000, well below the full 3000. That
        // difference matters: it lets the full budget also count bills whose category has no
        // budget.
        dao.saveAll(QList<UserBudget>{budget(1, 1, 3000), budget(2, 2, 800, 1), budget(3, 2, 200, 3),
                                      budget(9, 2, 500, 2, -1, "u2")});
        BillDao().saveAll(QList<Bill>{
            make({1, "u1", -1, 1, kDay, 0, 50, 2}),                       // no category budget: full budget only
            make({2, "u1", -1, 2, kDay, 0, 40, 1}),                       // pending bills count too
            make({3, "u1", -1, 0, kDay, 0, 1000, 1}),                     // deleted locally: not counted
            make({4, "u1", -1, 1, kDay, 0, 30, 31}),                      // child category counts for parent 3
            make({5, "u1", -1, 1, kDay, 2, 100, 0, "t", Json{{"transfee", 5}}}),
            make({6, "u1", -1, 1, kDay, 0, 70, 1, "n", Json{{"flag", 2}}}),  // not counted: 0, but one more bill
            make({7, "u1", -1, 1, at(2024, 6, 1), 0, 999, 1}),
        });
        const BudgetSet set = dao.listByDateFilter("u1", Book(-1), may);
        QVERIFY(set.fullBudget);
        QCOMPARE(set.cateBudgets.size(), 2);  // u2's budget is not the default book's of u1
        QCOMPARE(set.cateBudgets[0]->used, 40.0);
        // Bills 2 and 6 both count here, although bill 6 adds nothing to the used sum.
        QCOMPARE(set.cateBudgets[0]->count, 2);
        QCOMPARE(set.cateBudgets[1]->used, 30.0);
        QVERIFY(set.cateBudgets[1]->category);
        QCOMPARE(set.fullBudget->used, 50.0 + 40.0 + 30.0 + 5.0);
        // Bills 1, 2, 4, 5 and 6 are counted. Bill 3 is out by its status and bill 7 by its June
        // date.
        QCOMPARE(set.fullBudget->count, 5);
        // Sums the category budgets alone, 40 + 30, without category 2's 50 or the transfer fee of
        // 5.
        QCOMPARE(set.fullBudget->totalCateUsed, 70.0);
        QCOMPARE(set.billList->size(), 5);
    }

    void fullBudgetEqualToCategoriesOnlyFollowsThem()
    {
        UserBudgetDao dao;
        // Here 800 + 200 equals the full 1000, so the full budget takes its usage from the
        // category budgets. Category 2's 50 and the fee of 5 drop out, leaving one bill of 20.
        dao.saveAll(QList<UserBudget>{budget(1, 1, 1000), budget(2, 2, 800, 1), budget(3, 2, 200, 3)});
        BillDao().saveAll(QList<Bill>{make({1, "u1", -1, 1, kDay, 0, 50, 2}), make({2, "u1", -1, 1, kDay, 0, 20, 1}),
                                      make({3, "u1", -1, 1, kDay, 2, 10, 0, "t", Json{{"transfee", 5}}})});
        const BudgetSet set = dao.listByDateFilter("u1", Book(-1), may);
        QCOMPARE(set.fullBudget->used, 20.0);
        QCOMPARE(set.fullBudget->count, 1);
    }

    void sharedBookBudgetsOfEveryone()
    {
        // Neither budget belongs to u1, yet both must show up: in book 101 the owner does not
        // narrow the list, unlike in book -1.
        UserBudgetDao dao;
        dao.saveAll(QList<UserBudget>{budget(1, 1, 100, std::nullopt, 101, "u2"), budget(2, 2, 50, 1, 101, "u3")});
        const BudgetSet set = dao.listByDateFilter("u1", Book(101), may);
        QVERIFY(set.fullBudget);
        QCOMPARE(set.cateBudgets.size(), 1);
    }

    // Budgets 1 and 2 match user, book and month and give way to 6 and 7. Budget 3 stays for its
    // user, 4 for its month and 5 for its book.
    void saveBudgetListReplacesOnlyThisUsersLocalBudgets()
    {
        UserBudgetDao dao;
        dao.saveAll(QList<UserBudget>{budget(1, 1, 100), budget(2, 2, 50, 1), budget(3, 1, 300, std::nullopt, -1, "u2"),
                                      budget(4, 1, 100, std::nullopt, -1, "u1", 0, "2024,6"),
                                      budget(5, 1, 100, std::nullopt, 101, "u2")});
        BudgetSet set;
        auto cat = std::make_shared<UserBudget>(budget(6, 2, 70, 2));
        cat->category = category(2);
        set.setData(std::make_shared<UserBudget>(budget(7, 1, 900)), {cat});
        QVERIFY(dao.saveBudgetList(-1, may, set));
        // Ids are read in ascending order so that the list comparison does not depend on storage
        // order.
        QList<qint64> ids;
        for (const UserBudget &b : dao.listAll(std::nullopt, {}, QList<OrderByCol>{{"budgetid", true}}))
            ids << b.budgetId.value_or(0);
        QCOMPARE(ids, (QList<qint64>{3, 4, 5, 6, 7}));
        // An empty set removes without adding. In book 101 that takes away budget 5 although u2
        // owns it, so five rows become four.
        QVERIFY(dao.saveBudgetList(101, may, BudgetSet()));
        QCOMPARE(dao.listAll().size(), 4);
    }

    void categoryBudgetStat()
    {
        BillDao().saveAll(QList<Bill>{make({1, "u1", -1, 1, kDay, 0, 10, 3}), make({2, "u1", -1, 1, kDay, 0, 20, 31}),
                                      make({3, "u1", -1, 1, kDay, 0, 5, 3, "n", Json{{"flag", 2}}}),
                                      make({4, "u1", -1, 0, kDay, 0, 99, 3})});
        UserBudget b = budget(1, 2, 100, 3);
        // The result is written into b itself. Child category 31 adds its 20 to 3's 10; the
        // flagged bill adds 0 but is counted, and the status 0 bill is ignored.
        UserBudgetDao().loadCateBudgetStat("u1", Book(-1), may, b);
        QCOMPARE(b.used, 30.0);
        QCOMPARE(b.count, 3);
    }

    // The stored row of the current book says months start on the 15th (another member's change
    // that the book list stored); the current book the home counts with still has calendar
    // months, and so does a new category budget's usage.
    void categoryBudgetStatCountsTheCurrentBooksMonth()
    {
        dbfixtures::freshDatabaseAs(QStringLiteral("u1"), 12);
        BookManager::instance().currentBook = Book(12);
        Book stored(12);
        stored.config = BookConfig(QStringLiteral("m15"));
        BookDao().saveAll(QList<Book>{stored});
        // Calendar May takes 10 + 20 = 30. A month from 15 May would take 20 + 40 = 60, also two
        // bills, so it is the used sum that tells the two apart.
        BillDao().saveAll(QList<Bill>{make({1, "u1", 12, 1, at(2024, 5, 3), 0, 10, 3}),
                                      make({2, "u1", 12, 1, at(2024, 5, 20), 0, 20, 3}),
                                      make({3, "u1", 12, 1, at(2024, 6, 5), 0, 40, 3})});
        UserBudget b = budget(1, 2, 100, 3, 12);
        UserBudgetDao().loadCateBudgetStat("u1", BudgetManagePresenterImpl::currentBook(), may, b);
        // Reset before the checks, because a failing QCOMPARE returns at once and would leave book
        // 12 current for later tests.
        BookManager::instance().resetForTest();
        QCOMPARE(b.used, 30.0);
        QCOMPARE(b.count, 2);
    }
};

KELORA_TEST_MAIN(TestBudget)
#include "tst_budget.moc"
