// The budget manager against the fake server: loading a month and a year, the stored copy, the
// month's bills that a reply replaces, one submit per save with the server's ids kept, deletions,
// the editing rules of the page, usage from local bills, and the figures of the rings and cards.
#include "account/AccountManager.h"
#include "bean/Book.h"
#include "common/LeavePage.h"
#include "common/TestMain.h"
#include "common/database/DbFixtures.h"
#include "common/database/ServerSession.h"
#include "common/database/TestBills.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/budget/BudgetEditor.h"
#include "core/budget/BudgetFigures.h"
#include "core/budget/BudgetManagePresenter.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/sync/DataSyncer.h"
#include "database/BillDao.h"
#include "database/CategoryDao.h"
#include "database/UserBudgetDao.h"
#include "fakeserver/BudgetSearchHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "utils/Decimal.h"
#include "utils/date_utils.h"

#include <QPointer>
#include <QScopeGuard>

using namespace testbills;
using json = nlohmann::ordered_json;

namespace {

const QString kUid = QString::fromLatin1(FakeServer::kDemoUid);

json budgetJson(qint64 id, qint64 flag, qint64 cateid, double money, qint64 type, const std::string &info)
{
    return json{{"budgetid", id}, {"userid", "10001"}, {"bookid", -1}, {"type", type}, {"typeinfo", info},
                {"flag", flag},   {"cateid", cateid},  {"money", money}, {"createtime", 1700000000}};
}

struct View : BudgetManageView {
    QList<std::pair<std::optional<BudgetSet>, bool>> data;
    QList<std::optional<BudgetSet>> saved;
    QList<BudgetPeriod> periods; // of every answer, loads and saves
    void onGetData(const std::optional<BudgetSet> &set, bool fromServer, const BudgetPeriod &period) override
    {
        data.append({set, fromServer});
        periods.append(period);
    }
    void onSaveFinished(const std::optional<BudgetSet> &set, const BudgetPeriod &period) override
    {
        saved.append(set);
        periods.append(period);
    }
};

// A page as the budget page holds it: the presenter inside, the page its view and guard.
struct PageWithPresenter : QObject, View {
    BudgetManagePresenterImpl presenter{this, QPointer<QObject>(this)};
};

Category spendCategory(qint64 id, const QString &name, qint64 parent = -1)
{
    Category c(name);
    c.id = id;
    c.type = 0;
    c.level = parent > 0 ? 2 : 1;
    c.parentid = parent;
    c.bookId = -1;
    c.userid = QStringLiteral("10001");
    return c;
}

} // namespace

class TestBudgetCore : public QObject {
    Q_OBJECT
    nettest::Env env;
    BudgetSearchHandlers *handlers = nullptr;

private slots:
    void initTestCase()
    {
        // The stored rows here are the subject: no follow-up sends or replaces them meanwhile.
        DataSyncer::instance().setFollowsChanges(false);
        QVERIFY(env.setUp());
        handlers = new BudgetSearchHandlers(env.server);
        handlers->attach();
    }
    void init()
    {
        QVERIFY(dbfixtures::freshSessionAs(env, kUid, -1));
        env.server.clearRequests();
        env.server.budgets() = json::array();
        env.toasts.clear();
        handlers->monthBills.reset();
        CategoryDao().saveAll(QList<Category>{spendCategory(1, QStringLiteral("三餐")),
                                              spendCategory(2, QStringLiteral("购物")),
                                              spendCategory(11, QStringLiteral("早餐"), 1)});
    }

    void loadsMonthAndYearFromTheServer_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<qint64>("type");
        QTest::addColumn<QString>("info");
        QTest::newRow("month") << 5 << qint64(1) << QStringLiteral("2024,5");
        QTest::newRow("year") << 0 << qint64(2) << QStringLiteral("2024");
    }
    void loadsMonthAndYearFromTheServer()
    {
        QFETCH(int, month);
        QFETCH(qint64, type);
        QFETCH(QString, info);
        env.server.budgets() = json::array({budgetJson(71, 1, 0, 3000, type, info.toStdString()),
                                            budgetJson(72, 2, 1, 800, type, info.toStdString()),
                                            budgetJson(73, 1, 0, 99, 1, "2024,6")});
        QObject page;
        View view;
        BudgetManagePresenterImpl p(&view, &page);
        BudgetEditor editor(2024, month);
        nettest::run(p.refreshByUser(editor.filter, Book(-1)));
        QCOMPARE(view.data.size(), 1);
        QVERIFY(view.data[0].second);
        const BudgetSet &set = *view.data[0].first;
        QCOMPARE(set.fullBudget->money.value(), 3000.0);
        QCOMPARE(set.cateBudgets.size(), 1);
        const auto req = env.server.requestsTo("budget", "list");
        QCOMPARE(req.size(), 1);
        QCOMPARE(req[0].field("flts"), month > 0 ? QStringLiteral("{\"month\":\"2024,5\"}") : QStringLiteral("{\"year\":\"2024\"}"));
        // Stored for the next local load, and the period's stamp is fresh.
        const BudgetSet local = UserBudgetDao().listByDateFilter(kUid, Book(-1), editor.filter);
        QCOMPARE(local.fullBudget->budgetId.value(), qint64(71));
        QCOMPARE(local.cateBudgets.first()->category->name.value(), QStringLiteral("三餐"));
        QVERIFY(!functions::isExpired(BudgetManagePresenterImpl::refreshKey(editor.filter), 86400000));
    }

    // The automatic load answers from the table, then asks the server once the stamp is stale.
    void autoLoadIsLocalFirst()
    {
        env.server.budgets() = json::array({budgetJson(71, 1, 0, 500, 1, "2024,4")});
        QObject page;
        View view;
        BudgetManagePresenterImpl p(&view, &page);
        BudgetEditor editor(2024, 4);  // a period no other case has stamped
        nettest::run(p.refreshAuto(editor.filter, Book(-1)));
        QCOMPARE(view.data.size(), 2);
        QVERIFY(!view.data[0].second);
        QVERIFY(!view.data[0].first->fullBudget);
        QCOMPARE(view.data[1].first->fullBudget->money.value(), 500.0);
        // Fresh now: the next automatic load stays local.
        nettest::run(p.refreshAuto(editor.filter, Book(-1)));
        QCOMPARE(view.data.size(), 3);
        QCOMPARE(env.server.requestsTo("budget", "list").size(), 1);
    }

    // A month reply with its bills replaces only synchronised bills; one without bills keeps them.
    void monthBillsReplaceOnlySynchronisedRows_data()
    {
        QTest::addColumn<bool>("billsSent");
        QTest::newRow("reply with the month's bills") << true;
        QTest::newRow("reply without bills") << false;
    }
    void monthBillsReplaceOnlySynchronisedRows()
    {
        QFETCH(bool, billsSent);
        BillDao dao;
        dao.saveAll(QList<Bill>{make({.id = 1, .userid = kUid, .status = 1, .time = at(2024, 5, 3)}),
                                make({.id = 2, .userid = kUid, .status = 2, .time = at(2024, 5, 4)}),
                                make({.id = 3, .userid = kUid, .status = 0, .time = at(2024, 5, 5)})});
        if (billsSent) {
            json b = make({.id = 9, .userid = kUid, .status = 1, .time = at(2024, 5, 6)}).toJson();
            handlers->monthBills = json::array({b});
        }
        env.server.budgets() = json::array({budgetJson(71, 1, 0, 500, 1, "2024,5")});
        QObject page;
        View view;
        BudgetManagePresenterImpl p(&view, &page);
        BudgetEditor editor(2024, 5);
        nettest::run(p.refreshByUser(editor.filter, Book(-1)));
        QVERIFY(dao.findById(qint64(2)));
        QVERIFY(dao.findById(qint64(3)));
        QCOMPARE(bool(dao.findById(qint64(1))), !billsSent);
        QCOMPARE(bool(dao.findById(qint64(9))), billsSent);
    }

    // The page closes while the server answers: the answer is stored all the same, and nothing
    // reads the closed page or the presenter inside it.
    void survivesLeavingThePage_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("load") << false;
        QTest::newRow("save") << true;
    }
    void survivesLeavingThePage()
    {
        QFETCH(bool, save);
        if (!save)
            env.server.budgets() = json::array({budgetJson(71, 1, 0, 500, 1, "2024,3")});
        BudgetEditor editor(2024, 3);
        QVERIFY(editor.setFullLimit(1000));
        int homeRefreshes = 0;
        QObject listener;
        EventBus::instance().addListener(
            QStringLiteral("bill.main_refresh_local"),
            [&homeRefreshes](const QVariant &) { ++homeRefreshes; }, &listener);
        auto *page = new leave_page::Scribbled<PageWithPresenter>();
        const QString act = save ? QStringLiteral("budget/submit") : QStringLiteral("budget/list");
        env.server.setOnRequest([&page, act](const FakeServer::Request &r) {
            if (r.ctrlAct() == act && page) {
                delete page;
                page = nullptr;
            }
        });
        if (save)
            async::startDetached(page->presenter.saveBudget(editor.set, editor.deletedIds, editor.filter));
        else
            async::startDetached(page->presenter.refreshByUser(editor.filter, Book(-1)));
        const auto stored = [&editor, save] {
            const BudgetSet local = UserBudgetDao().listByDateFilter(kUid, Book(-1), editor.filter);
            return local.fullBudget && local.fullBudget->money.value_or(0) == (save ? 1000.0 : 500.0) &&
                   local.fullBudget->budgetId.value_or(0) > 0;
        };
        const bool done = QTest::qWaitFor(stored, 3000);
        env.server.setOnRequest({});
        QVERIFY(!page);
        QVERIFY(done);
        // The home's budget card follows a save the page did not see end.
        if (save)
            QTRY_VERIFY_WITH_TIMEOUT(homeRefreshes > 0, 3000);
        leave_page::releaseScribbled();
    }

    // The request is for the book it was started with, whatever becomes of the caller's book
    // (the page's is a local, gone) while a sync pass under way holds the request back. The
    // answer is stored and reported for that book too, also when another book has become the
    // current one meanwhile; that book's bills of the month are left alone.
    void requestKeepsItsBook()
    {
        env.server.budgets() = json::array({budgetJson(71, 1, 0, 500, 1, "2024,5")});
        handlers->monthBills =
            json::array({make({.id = 9, .userid = kUid, .status = 1, .time = at(2024, 5, 6)}).toJson()});
        BillDao().saveAll(QList<Bill>{
            make({.id = 1, .userid = kUid, .bookid = 4242, .status = 1, .time = at(2024, 5, 3)})});
        BudgetEditor editor(2024, 5);
        // Stored before: one the server no longer has in the book asked, and the other book's.
        UserBudgetDao().saveBudgetList(
            -1, editor.filter,
            BudgetSet::parseFromJsonArray(json::array({budgetJson(60, 1, 0, 100, 1, "2024,5")})));
        json others = budgetJson(90, 1, 0, 900, 1, "2024,5");
        others["bookid"] = 4242;
        UserBudgetDao().saveBudgetList(4242, editor.filter,
                                       BudgetSet::parseFromJsonArray(json::array({others})));
        std::optional<SyncPass> held;
        auto take = [&held]() -> QCoro::Task<> { held = co_await DataSyncer::instance().acquirePass(); };
        nettest::run(take());
        QObject page;
        View view;
        BudgetManagePresenterImpl p(&view, &page);
        Book book(qint64(-1));
        async::startDetached(p.refreshByUser(editor.filter, book));
        book = Book(qint64(4242));
        session_hooks::setCurrentBookIdSource([] { return std::optional<qint64>(4242); });
        held.reset();
        QTRY_COMPARE(env.server.requestsTo("budget", "list").size(), 1);
        QCOMPARE(env.server.requestsTo("budget", "list")[0].field("bookid"), QStringLiteral("-1"));
        QTRY_COMPARE(view.data.size(), 1);
        QCOMPARE(view.periods[0], (BudgetPeriod{-1, QStringLiteral("2024,5")}));
        const auto storedId = [&editor](qint64 bookId) {
            const BudgetSet local = UserBudgetDao().listByDateFilter(kUid, Book(bookId), editor.filter);
            return local.fullBudget ? local.fullBudget->budgetId.value_or(0) : 0;
        };
        QTRY_COMPARE(storedId(-1), qint64(71));
        QCOMPARE(storedId(4242), qint64(90));
        QVERIFY(BillDao().findById(qint64(1)));
        QVERIFY(!BillDao().findById(qint64(9)));
    }

    // The answer may replace the month's synchronised bills, so the request waits for a sync pass
    // under way to end (one ending in between would have its bills removed).
    void serverRequestWaitsForASyncPass()
    {
        std::optional<SyncPass> held;
        auto take = [&held]() -> QCoro::Task<> { held = co_await DataSyncer::instance().acquirePass(); };
        nettest::run(take());
        QVERIFY(held.has_value());
        QObject page;
        View view;
        BudgetManagePresenterImpl p(&view, &page);
        BudgetEditor editor(2024, 5);
        async::startDetached(p.refreshByUser(editor.filter, Book(-1)));
        QTest::qWait(150);
        QCOMPARE(env.server.requestsTo("budget", "list").size(), 0);
        held.reset();
        QTRY_COMPARE(env.server.requestsTo("budget", "list").size(), 1);
    }

    // Another user logs in while the request waits for the slot: the old session's budgets are
    // not asked for, and the view hears that no server answer comes.
    void sessionChangedWhileWaitingForTheSlot()
    {
        std::optional<SyncPass> held;
        auto take = [&held]() -> QCoro::Task<> { held = co_await DataSyncer::instance().acquirePass(); };
        nettest::run(take());
        QObject page;
        View view;
        BudgetManagePresenterImpl p(&view, &page);
        BudgetEditor editor(2024, 5);
        async::startDetached(p.refreshByUser(editor.filter, Book(-1)));
        env.addTestUser(QStringLiteral("u2"));
        QVERIFY(env.sessionLogin(QStringLiteral("u2")));
        held.reset();
        QTRY_COMPARE(view.data.size(), 1);
        QCOMPARE(view.data[0].first.has_value(), false);
        QCOMPARE(view.data[0].second, true);
        QTest::qWait(50);
        QCOMPARE(env.server.requestsTo("budget", "list").size(), 0);
        QVERIFY(!DataSyncer::instance().isRunning());
    }

    // Another user logs in while a load or a save is under way: the reply is the first user's, so
    // it neither replaces the new user's budgets of the default book (the same id in every
    // session) nor writes their stamp.
    void replyForASessionLeftIsNotStored_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("load") << false;
        QTest::newRow("save") << true;
    }
    void replyForASessionLeftIsNotStored()
    {
        QFETCH(bool, save);
        env.server.budgets() = json::array({budgetJson(71, 1, 0, 3000, 1, "2024,5")});
        BudgetEditor editor(2024, 5);
        BudgetSet theirs;
        theirs.addBudget(
            UserBudget::newFullBudget(QStringLiteral("u2"), -1, 1, QStringLiteral("2024,5"), 777));
        theirs.fullBudget->budgetId = 9077;
        UserBudgetDao().saveAll(QList<std::shared_ptr<UserBudget>>{theirs.fullBudget});
        env.addTestUser(QStringLiteral("u2"));
        const QString ctrlAct = save ? QStringLiteral("budget/submit") : QStringLiteral("budget/list");
        env.server.setOnRequest([this, ctrlAct](const FakeServer::Request &r) {
            if (r.ctrlAct() == ctrlAct)
                QVERIFY(env.sessionLogin(QStringLiteral("u2")));
        });
        auto unhook = qScopeGuard([this] { env.server.setOnRequest({}); });
        QObject page;
        View view;
        BudgetManagePresenterImpl p(&view, &page);
        if (save) {
            QVERIFY(editor.setFullLimit(1000));
            nettest::run(p.saveBudget(editor.set, editor.deletedIds, editor.filter));
        } else {
            nettest::run(p.refreshByUser(editor.filter, Book(-1)));
        }
        QCOMPARE(env.server.requestsTo("budget", save ? "submit" : "list").size(), 1);
        QCOMPARE(session_hooks::userIdOrEmpty(), QStringLiteral("u2"));
        const BudgetSet local =
            UserBudgetDao().listByDateFilter(QStringLiteral("u2"), Book(-1), editor.filter);
        QVERIFY(local.fullBudget);
        QCOMPARE(local.fullBudget->budgetId.value_or(0), qint64(9077));
        QCOMPARE(local.fullBudget->money.value_or(0), 777.0);
        QVERIFY(functions::isExpired(BudgetManagePresenterImpl::refreshKey(editor.filter), 86400000));
        if (save) {
            QCOMPARE(view.saved.size(), 1);
            QVERIFY(!view.saved[0]);
        } else {
            QCOMPARE(view.data.size(), 1);
            QVERIFY(!view.data[0].first);
        }
    }

    // Whole-book and category budgets saved in one submit; the server's ids are kept, so the next
    // edit changes them instead of adding copies, and a deletion is sent once.
    void saveKeepsServerIdsAndSendsDeletionsOnce()
    {
        QObject page;
        View view;
        BudgetManagePresenterImpl p(&view, &page);
        BudgetEditor editor(2024, 5);
        QVERIFY(editor.finalAddCategory(spendCategory(1, QStringLiteral("三餐")), 600));
        QVERIFY(editor.finalAddCategory(spendCategory(2, QStringLiteral("购物")), 300));
        QVERIFY(editor.setFullLimit(1000));
        nettest::run(p.saveBudget(editor.set, editor.deletedIds, editor.filter));
        QCOMPARE(env.server.requestsTo("budget", "submit").size(), 1);
        const auto first = env.server.requestsTo("budget", "submit")[0];
        QVERIFY(!first.hasField("dellist"));
        QCOMPARE(json::parse(first.field("changelist").toStdString()).size(), size_t(3));
        QCOMPARE(view.saved.size(), 1);
        editor.takeSaved(*view.saved[0]);
        QVERIFY(editor.set.fullBudget->budgetId.value_or(0) > 0);
        for (const auto &c : editor.set.cateBudgets)
            QVERIFY(c->budgetId.value_or(0) > 0);

        // Delete one category budget, raise the whole-book limit, save twice.
        std::shared_ptr<UserBudget> shopping;
        for (const auto &c : editor.set.cateBudgets)
            if (c->cateid == 2)
                shopping = c;
        const qint64 deletedId = *shopping->budgetId;
        editor.deleteBudget(shopping);
        QVERIFY(editor.setFullLimit(1200));
        nettest::run(p.saveBudget(editor.set, editor.deletedIds, editor.filter));
        editor.takeSaved(*view.saved.last());
        const auto second = env.server.requestsTo("budget", "submit")[1];
        QCOMPARE(second.field("dellist"), QStringLiteral("[%1]").arg(deletedId));
        QVERIFY(editor.deletedIds.isEmpty());
        nettest::run(p.saveBudget(editor.set, editor.deletedIds, editor.filter));
        QVERIFY(!env.server.requestsTo("budget", "submit")[2].hasField("dellist"));
        QCOMPARE(env.server.budgets().size(), size_t(2));  // no copies on the server
        const BudgetSet local = UserBudgetDao().listByDateFilter(kUid, Book(-1), editor.filter);
        QCOMPARE(local.fullBudget->money.value(), 1200.0);
        QCOMPARE(local.cateBudgets.size(), 1);
    }

    // A failed save reports null and keeps nothing new.
    void failedSaveKeepsTheEdits()
    {
        env.server.setCannedReply("budget/submit", {200, R"({"ec":500,"em":"忙"})"});
        QObject page;
        View view;
        BudgetManagePresenterImpl p(&view, &page);
        BudgetEditor editor(2024, 5);
        QVERIFY(editor.setFullLimit(1000));
        nettest::run(p.saveBudget(editor.set, editor.deletedIds, editor.filter));
        QCOMPARE(view.saved.size(), 1);
        QVERIFY(!view.saved[0]);
        QVERIFY(editor.editing);
        QVERIFY(!UserBudgetDao().listByDateFilter(kUid, Book(-1), editor.filter).fullBudget);
    }

    // Logged out: budgets are kept locally and nothing is sent.
    void loggedOutStaysLocal()
    {
        env.logout();
        AccountManager::instance().user.reset();
        QVERIFY(!session_hooks::loggedInUserId());
        QObject page;
        View view;
        BudgetManagePresenterImpl p(&view, &page);
        BudgetEditor editor(2024, 5);
        QVERIFY(editor.setFullLimit(700));
        nettest::run(p.saveBudget(editor.set, editor.deletedIds, editor.filter));
        nettest::run(p.refreshByUser(editor.filter, Book(-1)));
        QCOMPARE(env.server.requests().size(), 0);
        QCOMPARE(view.saved.size(), 1);
        QCOMPARE(view.saved[0]->fullBudget->money.value(), 700.0);
    }

    // Usage comes from the local bills: sub-categories count for their parent, bills flagged as
    // not in budgets count nothing, and the whole book counts only budgeted categories when its
    // limit equals the category sum.
    void usageFromLocalBills()
    {
        BillDao().saveAll(QList<Bill>{
            make({.id = 1, .userid = kUid, .time = at(2024, 5, 3), .money = 100, .cateid = 1}),
            make({.id = 2, .userid = kUid, .time = at(2024, 5, 3), .money = 40, .cateid = 11}),
            make({.id = 3, .userid = kUid, .time = at(2024, 5, 4), .money = 70, .cateid = 2}),
            make({.id = 4, .userid = kUid, .time = at(2024, 5, 4), .money = 500, .cateid = 1,
                  .extra = Json{{"flag", 2}}}),
            make({.id = 5, .userid = kUid, .time = at(2024, 6, 1), .money = 900, .cateid = 1})});
        BudgetEditor editor(2024, 5);
        QVERIFY(editor.finalAddCategory(spendCategory(1, QStringLiteral("三餐")), 600));
        QCOMPARE(editor.set.cateBudgets[0]->used, 140.0);
        QCOMPARE(editor.set.cateBudgets[0]->count, qint64(3));  // the flagged bill counts, for 0
        UserBudgetDao().saveBudgetList(-1, editor.filter, editor.set);
        BudgetSet set = UserBudgetDao().listByDateFilter(kUid, Book(-1), editor.filter);
        QCOMPARE(set.fullBudget->money.value(), 600.0);
        QCOMPARE(BudgetEditor::usedOfFull(set), 140.0);  // equal to the sum: categories only
        editor.set = set;
        QVERIFY(editor.setFullLimit(1000));
        UserBudgetDao().saveBudgetList(-1, editor.filter, editor.set);
        set = UserBudgetDao().listByDateFilter(kUid, Book(-1), editor.filter);
        QCOMPARE(BudgetEditor::usedOfFull(set), 210.0);  // above the sum: every counted bill
    }

    void wholeBookLimitAgainstCategorySum_data()
    {
        QTest::addColumn<double>("limit");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("equal") << 900.0 << true;
        QTest::newRow("one cent less") << 899.99 << false;
        QTest::newRow("above") << 1000.0 << true;
    }
    void wholeBookLimitAgainstCategorySum()
    {
        QFETCH(double, limit);
        QFETCH(bool, accepted);
        BudgetEditor editor(2024, 5);
        editor.finalAddCategory(spendCategory(1, QStringLiteral("三餐")), 600);
        editor.finalAddCategory(spendCategory(2, QStringLiteral("购物")), 300);
        editor.editing = false;
        env.toasts.clear();
        QCOMPARE(editor.setFullLimit(limit), accepted);
        QCOMPARE(editor.editing, accepted);
        QCOMPARE(editor.set.fullBudget->money.value(), accepted ? limit : 900.0);
        QCOMPARE(env.toasts.contains(QStringLiteral("总预算不能小于分类预算总和")), !accepted);
    }

    // Limits whose plain double sum drifts from the cents (190.16 + 593.05 is 783.2099999999999,
    // 1394.7 + 268.62 is 1663.3200000000002): a whole-book limit typed as their sum equals it.
    void categorySumInCents_data()
    {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        QTest::addColumn<double>("sum");
        QTest::newRow("sum below its cents") << 190.16 << 593.05 << 783.21;
        QTest::newRow("sum above its cents") << 1394.7 << 268.62 << 1663.32;
    }
    void categorySumInCents()
    {
        QFETCH(double, first);
        QFETCH(double, second);
        QFETCH(double, sum);
        BillDao().saveAll(
            QList<Bill>{make({.id = 1, .userid = kUid, .time = at(2024, 5, 3), .money = 10, .cateid = 1}),
                        make({.id = 2, .userid = kUid, .time = at(2024, 5, 3), .money = 50, .cateid = 3})});
        BudgetEditor editor(2024, 5);
        QVERIFY(editor.finalAddCategory(spendCategory(1, QStringLiteral("三餐")), first));
        QVERIFY(editor.finalAddCategory(spendCategory(2, QStringLiteral("购物")), second));
        QCOMPARE(editor.set.getTotalCategoryBudget(), sum);
        // Typed as the sum: accepted, and the whole book still counts only category spending.
        editor.set.fullBudget->money = 1;
        env.toasts.clear();
        QVERIFY(editor.setFullLimit(sum));
        QVERIFY(env.toasts.isEmpty());
        UserBudgetDao().saveBudgetList(-1, editor.filter, editor.set);
        const BudgetSet stored = UserBudgetDao().listByDateFilter(kUid, Book(-1), editor.filter);
        QCOMPARE(stored.fullBudget->used, 10.0);
        QCOMPARE(BudgetEditor::usedOfFull(stored), 10.0);
        MonthBillList list(2024, 5);
        list.budgets = stored;
        QCOMPARE(budget_figures::mobileCard(list, at(2024, 7, 1), std::nullopt).leftText,
                 QStringLiteral("剩余:") + date_utils::formatMoney(sum - 10));
        // Equal to the sum, the whole book follows a lowered category down.
        editor.set = stored;
        QVERIFY(editor.finalAddCategory(spendCategory(2, QStringLiteral("购物")), second - 1));
        QCOMPARE(editor.set.fullBudget->money.value(), Decimal::sub(sum, 1));
    }

    // Usage is kept in cents: a budget used up to the cent shows nothing left, not overspent.
    void usageInCents()
    {
        BillDao().saveAll(QList<Bill>{
            make({.id = 1, .userid = kUid, .time = at(2024, 5, 3), .money = 23.8, .cateid = 1}),
            make({.id = 2, .userid = kUid, .time = at(2024, 5, 4), .money = 35.6, .cateid = 1}),
            make({.id = 3, .userid = kUid, .time = at(2024, 5, 5), .money = 18.9, .cateid = 11})});
        BudgetEditor editor(2024, 5);
        QVERIFY(editor.finalAddCategory(spendCategory(1, QStringLiteral("三餐")), 78.3));
        QVERIFY(editor.set.cateBudgets[0]->used == 78.3);
        UserBudgetDao().saveBudgetList(-1, editor.filter, editor.set);
        const BudgetSet stored = UserBudgetDao().listByDateFilter(kUid, Book(-1), editor.filter);
        QVERIFY(stored.cateBudgets[0]->used == 78.3);
        QVERIFY(stored.fullBudget->used == 78.3);
        QVERIFY(stored.fullBudget->totalCateUsed == 78.3);
        MonthBillList list(2024, 5);
        list.budgets = stored;
        const budget_figures::MobileCard c = budget_figures::mobileCard(list, at(2024, 7, 1), std::nullopt);
        QVERIFY(!c.over);
        QCOMPARE(c.leftText, QStringLiteral("剩余:0.00"));
        QCOMPARE(c.ratio, 0.0);
    }

    // Raising a category above the whole-book limit asks once; the whole book then follows.
    void categoryChangesAndTheTip()
    {
        BudgetEditor editor(2024, 5);
        // The first category without a whole-book budget asks (full counts as 0).
        QCOMPARE(editor.checkCategoryLimit(nullptr, 0, 600), BudgetEditor::CategoryStep::TipThenAdd);
        editor.finalAddCategory(spendCategory(1, QStringLiteral("三餐")), 600);
        QCOMPARE(editor.set.fullBudget->money.value(), 600.0);
        editor.finalAddCategory(spendCategory(2, QStringLiteral("购物")), 300);
        QCOMPARE(editor.set.fullBudget->money.value(), 900.0);  // it equalled the sum: it follows
        QVERIFY(editor.setFullLimit(1000));
        auto shopping = editor.set.cateBudgets[1];
        QCOMPARE(editor.checkCategoryLimit(shopping, 300, 500), BudgetEditor::CategoryStep::Add);  // shown once
        editor.finalAddCategory(spendCategory(2, QStringLiteral("购物")), 500);
        QCOMPARE(editor.set.fullBudget->money.value(), 1100.0);
        editor.finalAddCategory(spendCategory(2, QStringLiteral("购物")), 400);
        QCOMPARE(editor.set.fullBudget->money.value(), 1000.0);  // equal to the sum: follows down
        QCOMPARE(editor.set.cateBudgets.size(), 2);               // changed, not added
        // Zero on a new category is refused; on an existing one it deletes.
        QCOMPARE(editor.checkCategoryLimit(nullptr, 0, 0), BudgetEditor::CategoryStep::RefusedNew);
        QVERIFY(env.toasts.contains(QStringLiteral("预算额度必须大于0")));
        shopping->budgetId = 77;
        QCOMPARE(editor.checkCategoryLimit(shopping, 400, 0), BudgetEditor::CategoryStep::DeletedExisting);
        QCOMPARE(editor.set.cateBudgets.size(), 1);
        QCOMPARE(editor.deletedIds, QList<qint64>{77});
        QCOMPARE(editor.set.fullBudget->money.value(), 1000.0);  // a deletion keeps the limit
        // A period change drops the edits, and the budgets of the period left: none of them is
        // shown (or saved) under the new one, should its load fail.
        editor.changePeriod(2024, 6);
        QVERIFY(!editor.editing);
        QVERIFY(editor.deletedIds.isEmpty());
        QVERIFY(editor.set.isUnSet());
        QCOMPARE(BudgetEditor::title(editor.filter), QStringLiteral("6月预算"));
        editor.changePeriod(2024, 0);
        QCOMPARE(BudgetEditor::title(editor.filter), QStringLiteral("2024年预算"));
        // Without a whole-book budget the list has no category rows.
        BudgetSet onlyCategories;
        onlyCategories.cateBudgets.append(shopping);
        editor.set = onlyCategories;
        QCOMPARE(editor.rowCount(), 3);
    }

    void ring_data()
    {
        QTest::addColumn<double>("used");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("share");
        QTest::addColumn<bool>("over");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("amount");
        QTest::newRow("300 of 1000") << 300.0 << 1000.0 << 0.7 << false << QStringLiteral("剩余") << QStringLiteral("700");
        QTest::newRow("all used") << 1000.0 << 1000.0 << 0.0 << false << QStringLiteral("剩余") << QStringLiteral("0.00");
        QTest::newRow("overspent") << 1500.0 << 1000.0 << 1.5 << true << QStringLiteral("超支") << QStringLiteral("500");
        QTest::newRow("no total") << 50.0 << 0.0 << 0.0 << false << QStringLiteral("剩余") << QStringLiteral("50");
        // Bills of 23.8, 35.6 and 18.9 summed as plain doubles: 78.30000000000001.
        QTest::newRow("used to the cent")
            << 23.8 + 35.6 + 18.9 << 78.3 << 0.0 << false << QStringLiteral("剩余") << QStringLiteral("0.00");
    }
    void ring()
    {
        QFETCH(double, used);
        QFETCH(double, total);
        QFETCH(double, share);
        QFETCH(bool, over);
        QFETCH(QString, label);
        QFETCH(QString, amount);
        const budget_figures::Ring r = budget_figures::ring(used, total);
        QCOMPARE(r.share, share);
        QCOMPARE(r.over, over);
        QCOMPARE(r.label, label);
        QCOMPARE(r.amount, amount);
    }

    void mobileCard_data()
    {
        QTest::addColumn<double>("budget");
        QTest::addColumn<double>("cateSum");
        QTest::addColumn<double>("used");
        QTest::addColumn<double>("cateUsed");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("left");
        QTest::addColumn<double>("ratio");
        QTest::newRow("all spending, past month") << 3000.0 << 1000.0 << 1200.0 << 0.0 << 0 << QStringLiteral("剩余:1800.00") << 0.6;
        QTest::newRow("categories only") << 1000.0 << 1000.0 << 900.0 << 400.0 << 0 << QStringLiteral("剩余:600.00") << 0.6;
        QTest::newRow("overspent this month") << 1000.0 << 0.0 << 1300.0 << 0.0 << 10
                                               << QStringLiteral("超支:300.00 | 剩余日均:0.00") << 1.3;
        QTest::newRow("last day") << 100.0 << 0.0 << 0.0 << 0.0 << 31 << QStringLiteral("剩余:100.00 | 剩余日均:100.00") << 1.0;
        QTest::newRow("ten days left") << 1100.0 << 0.0 << 0.0 << 0.0 << 21 << QStringLiteral("剩余:1100.00 | 剩余日均:100.00") << 1.0;
    }
    void mobileCard()
    {
        QFETCH(double, budget);
        QFETCH(double, cateSum);
        QFETCH(double, used);
        QFETCH(double, cateUsed);
        QFETCH(int, day);
        QFETCH(QString, left);
        QFETCH(double, ratio);
        MonthBillList list(2024, 5);
        BudgetSet set;
        set.fullBudget = UserBudget::newFullBudget(kUid, -1, 1, QStringLiteral("2024,5"), budget);
        set.fullBudget->used = used;
        set.fullBudget->totalCateUsed = cateUsed;
        if (cateSum > 0)
            set.cateBudgets.append(UserBudget::newCategoryBudget(kUid, -1, 1, QStringLiteral("2024,5"), cateSum,
                                                                 spendCategory(1, QStringLiteral("三餐")), 0, 0));
        list.budgets = set;
        const qint64 now = day > 0 ? at(2024, 5, day, 9) : at(2024, 7, 1);
        const budget_figures::MobileCard c = budget_figures::mobileCard(list, now, std::nullopt);
        QVERIFY(c.set);
        QCOMPARE(c.leftText, left);
        QCOMPARE(c.totalText, QStringLiteral("总额:") + date_utils::formatMoney(budget));
        QVERIFY(qAbs(c.ratio - ratio) < 1e-9);

        MonthBillList none(2024, 5);
        QCOMPARE(budget_figures::mobileCard(none, now, std::nullopt).leftText, QStringLiteral("未设置"));
    }

    void desktopRingsAndChart()
    {
        MonthBillList list(2024, 5, {std::make_shared<Bill>(make({.id = 1, .userid = kUid, .time = at(2024, 5, 31, 8), .money = 40}))});
        BudgetSet set;
        set.fullBudget = UserBudget::newFullBudget(kUid, -1, 1, QStringLiteral("2024,5"), 1000);
        set.fullBudget->used = 700;
        set.fullBudget->totalCateUsed = 650;
        auto food = UserBudget::newCategoryBudget(kUid, -1, 1, QStringLiteral("2024,5"), 500,
                                                  spendCategory(1, QStringLiteral("三餐")), 650, 3);
        set.cateBudgets.append(food);
        list.budgets = set;
        budget_figures::PcRings r = budget_figures::pcRings(list, at(2024, 5, 31, 12));
        QVERIFY(r.currentMonth);
        QCOMPARE(r.used, 700.0);
        QCOMPARE(r.todaySpend, 40.0);
        QCOMPARE(r.perDay, 300.0);  // the 31st: one day left
        food->money = 1000;          // whole budget not above the sum: categories only
        r = budget_figures::pcRings(list, at(2024, 6, 2, 12));
        QCOMPARE(r.used, 650.0);
        QVERIFY(!r.currentMonth);
        food->money = 500;
        QCOMPARE(budget_figures::chartTooltip(650, 500), QStringLiteral("支出 650.00\n预算 500.00\n超额 150.00"));
        QCOMPARE(budget_figures::chartTooltip(100, 500), QStringLiteral("支出 100.00\n预算 500.00\n可用 400.00"));
        const auto bounds = budget_figures::chartBounds(set.cateBudgets);
        QCOMPARE(bounds.first, 650.0);
        QCOMPARE(bounds.second, 0.0);
    }
};

KELORA_TEST_MAIN(TestBudgetCore)
#include "tst_budgetcore.moc"
