// Bills recorded before the first login go to the account with it, and take the account's own
// categories of the same type and name before they are sent: the statistics, a budget, the
// search and the editor then treat them as the account's bills. Where the account has no such
// category the bill keeps its own, shown by name, and saves unchanged.
#include "account/AccountManager.h"
#include "bean/CategoryStat.h"
#include "bean/filter/BookFilter.h"
#include "bean/filter/DateFilter.h"
#include "common/TestMain.h"
#include "common/TestWindow.h"
#include "common/auth/DemoLogin.h"
#include "common/database/DbFixtures.h"
#include "common/database/TestBills.h"
#include "common/home/HomeFixtures.h"
#include "core/stat/LocalStatHelper.h"
#include "core/sync/DataSyncer.h"
#include "database/BillDao.h"
#include "database/CategoryDao.h"
#include "database/TableAccess.h"
#include "database/UserBudgetDao.h"
#include "fakeserver/NetTestEnv.h"
#include "platform/SecretStore.h"
#include "ui/base/HomeWindow.h"
#include "ui/bill/SubmitBillPage.h"
#include "ui/category/ChooseCategoryPage.h"
#include "ui/category/ManagePresenter.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/mainbilllist/list/mvp/RangeBillListPresenter.h"
#include "ui/widget/KitAnimations.h"

using namespace testbills;
using nettest::run;
using json = nlohmann::ordered_json;

namespace {

const QString kDemo = QString::fromLatin1(FakeServer::kDemoUid);

struct NullView : public RangeBillListView {
    void onGetData(const std::shared_ptr<MonthBillList> &, bool) override {}
};

// The id of a parent of that name, or of its child of that name; 0 when there is none.
qint64 idIn(const QList<Category> &parents, const QString &parent, const QString &child = QString())
{
    for (const Category &p : parents) {
        if (p.name != parent)
            continue;
        if (child.isEmpty())
            return p.id.value_or(0);
        if (p.subList)
            for (const Category &c : *p.subList)
                if (c.name == child)
                    return c.id.value_or(0);
    }
    return 0;
}

Bill billOf(qint64 id, const QString &owner, qint64 type, double money, qint64 cateId, qint64 day)
{
    return make({.id = id,
                 .userid = owner,
                 .bookid = -1,
                 .status = 2,
                 .time = homefix::at(homefix::kYear, homefix::kMonth, int(day)),
                 .type = type,
                 .money = money,
                 .cateid = cateId,
                 .remark = QString()});
}

qint64 storedCateId(qint64 billId)
{
    const DbRows rows = TableAccess::rawQuery(QStringLiteral("user_bill"),
                                              QStringLiteral("SELECT cateid FROM user_bill WHERE id=?"), {billId});
    return rows.empty() ? -1 : rows.front()["cateid"].get<qint64>();
}

// "name money" of each spend group of the month's local statistics, in name order.
QStringList spendGroups()
{
    DateFilter month;
    month.setMonthFilter(homefix::kYear, homefix::kMonth, false);
    BookFilter books(Book(-1));
    const TimeRangeStatistics s = LocalStatHelper().statNow(&month, &books, nullptr);
    QStringList out;
    for (const auto &c : s.catebills)
        if (c && c->isSpend())
            out << c->category->name.value_or(QString()) + QLatin1Char(' ') + QString::number(c->getValue(), 'f', 2);
    out.sort();
    return out;
}

} // namespace

class TestTriedBills : public QObject {
    Q_OBJECT
    nettest::Env env;
    json serverCategories;

    void renameOnServer(const std::string &from, const std::string &to)
    {
        for (json &c : env.server.categories())
            if (c.value("userid", std::string()) == kDemo.toStdString() && c.value("name", std::string()) == from)
                c["name"] = to;
    }

private slots:
    void initTestCase()
    {
        homefix::initProcess();
        QVERIFY(env.setUp());
        serverCategories = env.server.categories();
        SecretStore::install(std::make_unique<MemorySecretStore>());
        home_hooks::setCurrentBookSource([] { return std::optional<Book>(Book(-1)); });
        kit_anim::setEnabledForTest(false);
    }

    void init()
    {
        dbfixtures::freshDatabase();
        AccountManager::instance().resetForTest();
        AccountManager::instance().installSources();
        env.server.categories() = serverCategories;
        env.server.bills() = json::object();
        env.toasts.clear();
    }

    void cleanup()
    {
        QVERIFY(env.waitForOpenRequests());
        AccountManager::instance().resetForTest();
    }

    void triedBillsAtLogin_data()
    {
        QTest::addColumn<bool>("sameNames"); // the account has 交通 › 打车 as well
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("shownInEditor");
        QTest::newRow("the account's categories") << true << QStringList{"交通 33.50"} << "交通-打车";
        QTest::newRow("no such category in the account")
            << false << QStringList{"交通 23.50", "出行 10.00"} << "打车";
    }
    void triedBillsAtLogin()
    {
        QFETCH(bool, sameNames);
        // Logged out: the editor's categories come from the server for nobody; two bills tried.
        QVERIFY(!AccountManager::instance().isLoggedIn());
        run(ManagePresenter::refresh(-1, -1));
        const qint64 outTaxi = idIn(ManagePresenter::loadList(-1, 0), QStringLiteral("交通"), QStringLiteral("打车"));
        const qint64 outSalary = idIn(ManagePresenter::loadList(-1, 1), QStringLiteral("工资"));
        QVERIFY(outTaxi > 0 && outSalary > 0);
        QVERIFY(BillDao().insert(billOf(1, QString(), 0, 23.5, outTaxi, 3)));
        QVERIFY(BillDao().insert(billOf(2, QString(), 1, 5000, outSalary, 4)));
        if (!sameNames)
            renameOnServer("交通", "出行");

        QVERIFY(testlogin::demoPasswordLogin());
        const QList<Category> mySpend = CategoryDao().getListByType(kDemo, -1, 0);
        const qint64 myTraffic = idIn(mySpend, sameNames ? QStringLiteral("交通") : QStringLiteral("出行"));
        const qint64 myTaxi = idIn(mySpend, sameNames ? QStringLiteral("交通") : QStringLiteral("出行"),
                                   QStringLiteral("打车"));
        const qint64 mySalary = idIn(CategoryDao().getListByType(kDemo, -1, 1), QStringLiteral("工资"));
        QVERIFY(myTaxi > 0 && mySalary > 0 && myTaxi != outTaxi && mySalary != outSalary);
        // The first sync after the login sends them, with the categories they took.
        QTRY_VERIFY(!BillDao().hasUnSync(kDemo));
        const qint64 taxiSent = sameNames ? myTaxi : outTaxi;
        QVERIFY(env.server.bills().contains("1") && env.server.bills().contains("2"));
        QCOMPARE(env.server.bills()["1"].value("cateid", qint64(0)), taxiSent);
        QCOMPARE(env.server.bills()["2"].value("cateid", qint64(0)), mySalary);

        // A second taxi ride recorded logged in; the home's month list brings the server's copies.
        QVERIFY(BillDao().insert(billOf(3, kDemo, 0, 10, myTaxi, 5)));
        QVERIFY(run(DataSyncer::instance().startSync()));
        NullView view;
        auto presenter = std::make_shared<RangeBillListPresenterImpl>();
        presenter->setView(&view);
        run(presenter->startRefresh(homefix::kYear, homefix::kMonth, true, false));
        QCOMPARE(storedCateId(1), taxiSent);
        QCOMPARE(storedCateId(2), mySalary);

        // The statistics: one group per category, each named.
        QTEST(spendGroups(), "groups");
        // A budget of the account's 交通 (出行) counts its bills, the tried one when it took it.
        UserBudget budget;
        budget.cateid = myTraffic;
        DateFilter month;
        month.setMonthFilter(homefix::kYear, homefix::kMonth, false);
        UserBudgetDao().loadCateBudgetStat(kDemo, Book(-1), month, budget);
        QCOMPARE(budget.used, sameNames ? 33.5 : 10.0);
        QCOMPARE(budget.count, sameNames ? qint64(2) : qint64(1));
        if (sameNames) {
            // The search by a category's name finds the tried bills with the account's own.
            BookFilter books(Book(-1));
            QCOMPARE(ids(BillDao().searchWalk(kDemo, QStringLiteral("打车"), nullptr, nullptr, nullptr, books).next(100)),
                     (QList<qint64>{3, 1}));
            QCOMPARE(ids(BillDao().searchWalk(kDemo, QStringLiteral("工资"), nullptr, nullptr, nullptr, books).next(100)),
                     (QList<qint64>{2}));
        }

        // The editor shows the tried bill's category, chosen, and saves the bill unchanged.
        HomeWindow *win = testui::mainWindow(400, 800);
        SubmitBillArgs args;
        args.editBill = BillDao().findById(1, true);
        QVERIFY(args.editBill);
        QPointer<SubmitBillPage> page = SubmitBillPage::open(win, args);
        QPointer<ChooseCategoryPage> grid = page->categoryPage(0);
        QVERIFY(grid);
        QTRY_VERIFY(grid->isLoaded());
        QVERIFY(env.waitForOpenRequests());
        QStringList chosen;
        for (CategoryCell *c : grid->cells())
            if (c->isChosen())
                chosen << c->shownName();
        QFETCH(QString, shownInEditor);
        QCOMPARE(chosen, QStringList{shownInEditor});
        QVERIFY(page->state().onSave(false));
        QVERIFY2(!env.toasts.contains(QStringLiteral("请选择一个分类")), qPrintable(env.toasts.join(u'|')));
        QCOMPARE(storedCateId(1), taxiSent);
        const DbRows row = TableAccess::rawQuery(
            QStringLiteral("user_bill"), QStringLiteral("SELECT money, bookid, type FROM user_bill WHERE id=1"), {});
        QCOMPARE(row.front()["money"].get<double>(), 23.5);
        QCOMPARE(row.front()["bookid"].get<qint64>(), qint64(-1));
        QCOMPARE(row.front()["type"].get<qint64>(), qint64(0));
        QVERIFY(env.waitForOpenRequests());
        testui::closeWindow(win);
    }
};

KELORA_WIDGET_TEST_MAIN(TestTriedBills)
#include "tst_triedbills.moc"
