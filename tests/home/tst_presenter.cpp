// The month list presenter: local first, when the server is asked, what its answer writes back,
// and answers that arrive after the book was switched.
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "database/BillDao.h"
#include "bean/filter/DateFilter.h"
#include "database/UserBudgetDao.h"
#include "fakeserver/NetTestEnv.h"
#include "texts/S.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"
#include "ui/home_page/mainbilllist/list/mvp/RangeBillListPresenter.h"

#include <QCoroTimer>

namespace {
// Stands in for the page that shows the month. It keeps the calls in order, so a test can check
// how often the presenter reported and, through the bool, whether the rows came from the database.
// A null list is what arrives after a failed or dropped reply.
struct Recorder : public RangeBillListView {
    QList<QPair<std::shared_ptr<MonthBillList>, bool>> calls;
    void onGetData(const std::shared_ptr<MonthBillList> &list, bool fromDB) override { calls.append({list, fromDB}); }
};

// Both script and log of the fake server: a test fills in the answer before run() and reads
// `requests` afterwards.
struct FakeServerReply {
    QList<MonthListRequest> requests;
    qint64 ec = 200;
    QList<Bill> bills;
    Json syncResult;
    Json budgets; // null: the reply has no "budgets"
    bool nullBudgets = false; // "budgets": null
    std::function<void()> during; // runs while the request is "in flight"
};
// fakeFetch is a free function, so it reaches the running test's reply through this pointer. It is
// dereferenced unchecked, so init() has to set it before a fetch.
FakeServerReply *g_reply = nullptr;

// Builds the answer as JSON and passes it through month_list_api::readReply, so the tests cover
// the parsing of the reply as well as the presenter. The request is taken by value, which gives
// the coroutine its own copy.
QCoro::Task<APIResult<MonthBillList>> fakeFetch(MonthListRequest req)
{
    g_reply->requests << req;
    // Runs after the request is logged and before the answer is built, so whatever it changes
    // looks to the presenter like a change made while it waited.
    if (g_reply->during)
        g_reply->during();
    if (g_reply->ec != 200)
        co_return APIResult<MonthBillList>(std::nullopt, g_reply->ec);
    Json m;
    m["year"] = req.year;
    m["month"] = req.month;
    m["list"] = Json::array();
    for (const Bill &b : g_reply->bills)
        m["list"].push_back(b.toJson());
    if (!g_reply->syncResult.is_null())
        m["sync_result"] = g_reply->syncResult;
    // Three cases must stay apart: a value, an explicit null and no key at all. A null Json in
    // `budgets` cannot tell the last two apart, hence the extra flag.
    if (!g_reply->budgets.is_null())
        m["budgets"] = g_reply->budgets;
    else if (g_reply->nullBudgets)
        m["budgets"] = nullptr;
    co_return APIResult<MonthBillList>(month_list_api::readReply(m), 200);
}

// The stamp key of the default book without a book config, for example main_bill_refresh_-1_2024_5
// for May 2024.
QString key(int y, int m) { return RangeBillListPresenterImpl::_getRefreshTimeKey(-1, y, m, std::nullopt); }

// A budget of book -1 for May 2024 in its wire form: the whole book (flag 1) or category 1 (flag 2).
Json budgetJson(qint64 id, qint64 flag, double money)
{
    // The creation time follows the id (id 7 gives 1714000007), so budgets with different ids
    // never share one.
    Json b = {{"budgetid", id}, {"userid", "u1"}, {"bookid", -1}, {"type", 1}, {"typeinfo", "2024,5"},
              {"flag", flag}, {"money", money}, {"createtime", 1714000000 + id}};
    if (flag == 2)
        b["cateid"] = 1;
    return b;
}

const DateFilter &may2024()
{
    // Static because a reference is returned. Setting the same month again on each call changes
    // nothing.
    static DateFilter f;
    f.setMonthFilter(homefix::kYear, homefix::kMonth, false);
    return f;
}

// Stores budgets of May 2024 locally, as an earlier reply would have.
void storeBudgets(const QList<Json> &budgets)
{
    BudgetSet set;
    for (const Json &b : budgets)
        set.addBudget(UserBudget::fromJson(b));
    // QVERIFY returns from this helper only: after a failed save the test is marked as failed, but
    // its remaining lines still run.
    QVERIFY(UserBudgetDao().saveBudgetList(-1, may2024(), set));
}

// Lists the whole-book budget first and the category budgets after it, an order the expected lists
// such as {7, 8} rely on. A budget without an id would show up as 0.
QList<qint64> storedBudgetIds()
{
    const BudgetSet set = UserBudgetDao().listByDateFilter(QStringLiteral("u1"), Book(-1), may2024());
    QList<qint64> ids;
    if (set.fullBudget)
        ids << set.fullBudget->budgetId.value_or(0);
    for (const auto &b : set.cateBudgets)
        ids << b->budgetId.value_or(0);
    return ids;
}
} // namespace

// Each test starts from the state init() builds: logged in, an empty successful reply, a stale
// stamp and the budget entry on. It then changes what it needs, calls run() and checks the
// recorded view calls, the logged requests and the database.
class TestPresenter : public QObject {
    Q_OBJECT
    FakeServerReply reply;
    Recorder view;
    std::shared_ptr<RangeBillListPresenterImpl> presenter;

    // Blocks until the whole refresh has finished, so the checks after it need no polling.
    void run(bool force, bool init = false)
    {
        QCoro::waitFor(presenter->startRefresh(homefix::kYear, homefix::kMonth, force, init));
    }

private slots:
    void initTestCase()
    {
        homefix::initProcess();
    }

    void init()
    {
        homefix::freshSession(true);
        // Assigned in place, so the member keeps its address and no script or logged request is
        // carried over from the previous test.
        reply = FakeServerReply();
        g_reply = &reply;
        month_list_api::setFetcherForTest(fakeFetch);
        view.calls.clear();
        presenter = std::make_shared<RangeBillListPresenterImpl>();
        presenter->setView(&view);
        // With this stamp even an unforced run() asks the server. A test that wants a fresh month
        // has to call recordExpire first.
        KV::saveUserInt(key(homefix::kYear, homefix::kMonth), 0); // stale
        KV::saveUserBool(QStringLiteral("budget_main_entry_-1"), true);
    }
    // An empty function takes the fake fetcher out again, so it cannot outlive the test that used
    // it.
    void cleanup() { month_list_api::setFetcherForTest({}); }

    void loggedOutLoadsOnlyLocalRows()
    {
        // Replaces the logged-in session from init(). The stamp is still stale, so it is the
        // missing login that keeps the request away.
        homefix::freshSession(false);
        homefix::seedMonth();
        run(false);
        QCOMPARE(presenter->dbLoads, 1);
        QCOMPARE(reply.requests.size(), 0);
        QCOMPARE(view.calls.size(), 1);
        QVERIFY(view.calls[0].second);
        // The local default book lists only the own rows (the other member's bill stays out).
        QCOMPARE(view.calls[0].first->dayList.billList.size(), 14);
    }

    void freshStampAsksNothing()
    {
        functions::recordExpire(key(homefix::kYear, homefix::kMonth));
        run(false);
        QCOMPARE(presenter->dbLoads, 1);
        QCOMPARE(reply.requests.size(), 0);
    }

    void deletedBillTravelsAndIsRemoved()
    {
        // The stamp is fresh, so age gives no reason to ask. The unsent deletion (status 0) alone
        // causes the request.
        functions::recordExpire(key(homefix::kYear, homefix::kMonth));
        Bill gone = homefix::bill(7, 0, 5, homefix::at(2024, 5, 3), QString(), 0);
        BillDao().saveAll(QList<Bill>{gone});
        // The server confirms the deletion of bill 7; only then does its local row go for good.
        reply.syncResult = Json::parse(R"({"bill":{"del_ids":[7]}})");
        run(false);
        QCOMPARE(reply.requests.size(), 1);
        QCOMPARE(reply.requests[0].deleted.size(), 1);
        QCOMPARE(reply.requests[0].changed.size(), 0);
        QVERIFY(!BillDao().findById(7).has_value());
        QVERIFY(!functions::isExpired(key(homefix::kYear, homefix::kMonth), 1000));
    }

    void forcedLoadSkipsLocalRows()
    {
        // A fresh stamp must not hold back a forced load, which also reports just once, with the
        // server's rows.
        functions::recordExpire(key(homefix::kYear, homefix::kMonth));
        reply.bills << homefix::bill(50, 1, 9, homefix::at(2024, 5, 9));
        run(true);
        QCOMPARE(presenter->dbLoads, 0);
        QCOMPARE(reply.requests.size(), 1);
        QCOMPARE(view.calls.size(), 1);
        QVERIFY(!view.calls[0].second);
        QVERIFY(BillDao().findById(50).has_value());
    }

    void failedReplyKeepsLocalRowsAndStamp()
    {
        homefix::seedMonth();
        reply.ec = -1;
        run(false);
        // First the local rows, then a null list for the failure.
        QCOMPARE(view.calls.size(), 2);
        QVERIFY(view.calls[0].second);
        QVERIFY(!view.calls[1].first);
        QCOMPARE(BillDao().findById(1001)->money.value_or(0), 32.5);
        // 21600000 ms are 6 hours. The stamp is still the 0 from init(), so the next unforced load
        // asks again.
        QVERIFY(functions::isExpired(key(homefix::kYear, homefix::kMonth), 21600000));
    }

    void serverRowsNeverReplacePendingRows()
    {
        // Status 2 marks a local change not sent yet. The server's copy of the same id (99, status
        // 1) must not overwrite its 11.
        Bill pending = homefix::bill(60, 0, 11, homefix::at(2024, 5, 4), QStringLiteral("mine"), 2);
        BillDao().saveAll(QList<Bill>{pending});
        Bill server = homefix::bill(60, 0, 99, homefix::at(2024, 5, 4), QStringLiteral("theirs"), 1);
        reply.bills << server;
        run(false);
        const auto stored = BillDao().findById(60);
        QVERIFY(stored.has_value());
        QCOMPARE(stored->status.value_or(-1), qint64(2));
        QCOMPARE(stored->money.value_or(0), 11.0);
    }

    void replyForSwitchedBookIsDropped()
    {
        homefix::seedMonth();
        reply.bills << homefix::bill(70, 0, 1, homefix::at(2024, 5, 2));
        // Switches the current book to 88 while the request for book -1 is under way, so the reply
        // no longer belongs to the book shown.
        reply.during = [] {
            home_hooks::setCurrentBookSource([] {
                Book b(88);
                b.name = QStringLiteral("旅行");
                return std::optional<Book>(b);
            });
        };
        run(true);
        QCOMPARE(presenter->droppedReplies, 1);
        QVERIFY(!BillDao().findById(70).has_value());
        // The old book's stored month stays as it was, and no stamp was written for either book.
        QVERIFY(BillDao().findById(1001).has_value());
        QVERIFY(functions::isExpired(RangeBillListPresenterImpl::_getRefreshTimeKey(88, 2024, 5, std::nullopt), 1000));
        // The view still hears about the dropped reply, once and with a null list.
        QCOMPARE(view.calls.size(), 1);
        QVERIFY(!view.calls[0].first);
    }

    void refreshInterval_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<qint64>("interval");
        // 43200000 ms are 12 hours, 21600000 ms are 6. The longer interval needs both conditions,
        // the first day of a month and that same month being shown; each of the other rows breaks
        // one of them.
        QTest::newRow("first day, this month") << 1 << 5 << qint64(43200000);
        QTest::newRow("second day, this month") << 2 << 5 << qint64(21600000);
        QTest::newRow("first day, other month") << 1 << 4 << qint64(21600000);
    }
    void refreshInterval()
    {
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(qint64, interval);
        // homefix::at gives seconds and the clock wants milliseconds. `day` is captured by value
        // because the source stays installed until pinClock() replaces it.
        kclock::setSource([day] { return homefix::at(2024, 5, day, 8) * 1000; });
        QCOMPARE(RangeBillListPresenterImpl::getRefreshInterval(2024, month), interval);
        homefix::pinClock();
    }

    void stampKeyCarriesTheRange()
    {
        BookConfig c;
        c.range = QStringLiteral("m10");
        // The range becomes a suffix of the key, so the same month under another range has a stamp
        // of its own. Without a config there is no suffix.
        QCOMPARE(RangeBillListPresenterImpl::_getRefreshTimeKey(5, 2024, 3, c), QStringLiteral("main_bill_refresh_5_2024_3_m10"));
        QCOMPARE(RangeBillListPresenterImpl::_getRefreshTimeKey(-1, 2024, 3, std::nullopt),
                 QStringLiteral("main_bill_refresh_-1_2024_3"));
    }

    // With the budget entry on, the local load reads the month's budgets with their usage and the
    // same bills as without them.
    void localLoadHoldsTheMonthBudgets_data()
    {
        QTest::addColumn<bool>("entryOn");
        QTest::newRow("entry on") << true;
        QTest::newRow("entry off") << false;
    }
    void localLoadHoldsTheMonthBudgets()
    {
        QFETCH(bool, entryOn);
        KV::saveUserBool(QStringLiteral("budget_main_entry_-1"), entryOn);
        homefix::seedMonth();
        storeBudgets({budgetJson(1, 1, 5000), budgetJson(2, 2, 300)});
        // Keeps the server out of it, so calls[0] can only be the local load.
        functions::recordExpire(key(homefix::kYear, homefix::kMonth));
        run(false);
        QVERIFY(!view.calls.isEmpty());
        QVERIFY(view.calls[0].second);
        const auto list = view.calls[0].first;
        QCOMPARE(list->dayList.billList.size(), 14);
        // The budgets are stored in both rows of the test; with the entry off the load must leave
        // them out.
        if (!entryOn) {
            QVERIFY(!list->budgets);
            return;
        }
        QVERIFY(list->hasBudget());
        QCOMPARE(list->budgets->fullBudget->money.value_or(0), 5000.0);
        QCOMPARE(list->budgets->cateBudgets.size(), 1);
        QVERIFY(list->budgets->fullBudget->used > 0); // usage comes from the month's bills
    }

    // What the reply's budgets do to the stored ones: none in the reply (or null) keeps them, an
    // empty list clears them, a list replaces them. The request asks for them only with the entry on.
    void replyBudgetsAreStored_data()
    {
        QTest::addColumn<bool>("entryOn");
        QTest::addColumn<QString>("budgets"); // JSON text; empty: no "budgets" in the reply
        QTest::addColumn<QList<qint64>>("stored");
        const QString two = QString::fromStdString(Json::array({budgetJson(7, 1, 900), budgetJson(8, 2, 100)}).dump());
        QTest::newRow("no budgets in the reply") << true << QString() << QList<qint64>{1};
        QTest::newRow("budgets null") << true << QStringLiteral("null") << QList<qint64>{1};
        QTest::newRow("empty list") << true << QStringLiteral("[]") << QList<qint64>{};
        QTest::newRow("replaced") << true << two << QList<qint64>{7, 8};
        QTest::newRow("entry off, none sent") << false << QString() << QList<qint64>{1};
    }
    void replyBudgetsAreStored()
    {
        QFETCH(bool, entryOn);
        QFETCH(QString, budgets);
        QFETCH(QList<qint64>, stored);
        KV::saveUserBool(QStringLiteral("budget_main_entry_-1"), entryOn);
        storeBudgets({budgetJson(1, 1, 5000)});
        reply.budgets = budgets.isEmpty() ? Json() : Json::parse(budgets.toStdString());
        // The text "null" parses to a null Json, just like the missing case, so the flag has to
        // carry the difference to fakeFetch.
        reply.nullBudgets = budgets == QLatin1String("null");
        // An empty list counts as sent: "[]" is not null, so the list holds a budget set while the
        // stored budgets end up empty.
        const bool sent = !reply.budgets.is_null();
        // Forced, so there is no local load and calls[0] is the list made from the reply.
        run(true);
        QCOMPARE(reply.requests.size(), 1);
        QCOMPARE(reply.requests[0].withBudget, entryOn);
        QCOMPARE(storedBudgetIds(), stored);
        QCOMPARE(view.calls.size(), 1);
        QCOMPARE(view.calls[0].first->budgets.has_value(), sent);
    }

    // The real request against the protocol fake: form fields of a sync-carrying month list.
    void requestFormAgainstFakeServer()
    {
        // Removes the fake fetcher init() installed, so the real request goes out to the fake
        // server.
        month_list_api::setFetcherForTest({});
        nettest::Env env;
        QVERIFY(env.setUp());
        const QString token = env.server.addUser(Json{{"id", "u1"}, {"name", "u1"}}, QStringLiteral("a"), QStringLiteral("p"));
        env.loginAs(QStringLiteral("u1"), token);
        homefix::freshSession(true);
        // A deletion not sent yet (status 0) and no edits: the form must therefore carry dellist
        // but no changelist.
        BillDao().saveAll(QList<Bill>{homefix::bill(80, 0, 5, homefix::at(2024, 5, 3), QString(), 0)});
        env.server.budgets() = Json::array({budgetJson(91, 1, 2000), budgetJson(92, 2, 400), budgetJson(93, 1, 10)});
        // Index 2 is budget 93. Moved to April, it must not come back with May, which leaves 91
        // and 92.
        env.server.budgets()[2]["typeinfo"] = "2024,4";
        // Replaces the presenter init() made before this test's server and login existed.
        presenter = std::make_shared<RangeBillListPresenterImpl>();
        presenter->setView(&view);
        run(true);
        const auto reqs = env.server.requestsTo(QStringLiteral("bill"), QStringLiteral("list"));
        QCOMPARE(reqs.size(), 1);
        QCOMPARE(reqs[0].field(QStringLiteral("year")), QStringLiteral("2024"));
        QCOMPARE(reqs[0].field(QStringLiteral("month")), QStringLiteral("5"));
        QVERIFY(reqs[0].hasField(QStringLiteral("dellist")));
        QVERIFY(!reqs[0].hasField(QStringLiteral("changelist")));
        // The budget entry is on by default for a logged-in user.
        QCOMPARE(reqs[0].field(QStringLiteral("withbudget")), QStringLiteral("true"));
        // The month's budgets came back and were stored; another month's stayed on the server.
        QCOMPARE(storedBudgetIds(), (QList<qint64>{91, 92}));
        QVERIFY(view.calls.last().first && view.calls.last().first->hasBudget());
    }
};

// The moc include below is needed because a Q_OBJECT class is defined in this .cpp file.
KELORA_WIDGET_TEST_MAIN(TestPresenter)
#include "tst_presenter.moc"
