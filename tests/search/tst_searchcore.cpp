// The bill search: local matches by remark, category name and amount under the four filters,
// wildcards taken literally, stale answers dropped, then server pages appended below with their
// cursor, repeated bills removed, a failed page shown as an empty one, no further page while the
// first is out, and the logged-out case.
#include "account/AccountManager.h"
#include "common/TestMain.h"
#include "common/bill/EditSyncedDuringList.h"
#include "common/database/DbFixtures.h"
#include "common/database/ServerSession.h"
#include "common/database/TestBills.h"
#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/search/BillSearchWorker.h"
#include "core/search/SearchPresenter.h"
#include "database/BillDao.h"
#include "database/CategoryDao.h"
#include "fakeserver/BudgetSearchHandlers.h"
#include "fakeserver/NetTestEnv.h"

#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <memory>

using namespace testbills;
using json = nlohmann::ordered_json;

namespace {
const QString kUid = QString::fromLatin1(FakeServer::kDemoUid);

// A search of the local book by keyword alone, as the worker is asked for it.
BillSearchQuery localQuery(const QString &keyword)
{
    BillSearchQuery q;
    q.userId = kUid;
    q.keyword = keyword;
    q.books = {Book(-1)};
    return q;
}

QList<qint64> shownIds(const SearchPresenterImpl &p)
{
    QList<qint64> out;
    for (const BillPtr &b : p.billList().billList)
        out << b->id.value_or(0);
    return out;
}

Bill bill(qint64 id, const QString &remark, qint64 time, double money = 10, qint64 cate = 1, qint64 type = 0,
          qint64 book = -1)
{
    return make({.id = id, .userid = kUid, .bookid = book, .time = time, .type = type, .money = money,
                 .cateid = cate, .remark = remark});
}
} // namespace

class TestSearchCore : public QObject {
    Q_OBJECT
    nettest::Env env;
    BudgetSearchHandlers *handlers = nullptr;

    QList<FakeServer::Request> searchRequests() const
    {
        return env.server.requestsTo("bill", "listbysearchv2");
    }

    // Types the keyword and waits for its local answer.
    static void type(SearchPresenterImpl &p, const QString &text)
    {
        p.setKeyword(text);
        QTRY_VERIFY(!p.searching());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(env.setUp());
        handlers = new BudgetSearchHandlers(env.server);
        handlers->attach();
    }
    void init()
    {
        QVERIFY(dbfixtures::freshSessionAs(env, kUid, -1));
        env.server.clearRequests();
        env.server.bills() = json::object();
        Category breakfast(QStringLiteral("早餐"));
        breakfast.id = 11;
        breakfast.type = 0;
        breakfast.level = 1;
        breakfast.bookId = -1;
        breakfast.userid = kUid;
        CategoryDao().saveAll(QList<Category>{breakfast});
        const int y = QDate::currentDate().year();
        BillDao().saveAll(QList<Bill>{
            bill(1, QStringLiteral("午饭 100%"), at(y, 1, 5), 35.5),
            bill(2, QStringLiteral("午饭 1000"), at(y, 1, 6), 20),
            bill(3, QStringLiteral("a_b"), at(y, 1, 7), 12, 1, 1),
            bill(4, QStringLiteral("axb"), at(y, 1, 8), 80),
            bill(5, QStringLiteral("豆浆"), at(y, 1, 9), 5, 11),
            bill(6, QStringLiteral("午饭 去年"), at(y - 1, 3, 9), 35.5),
            bill(7, QStringLiteral("午饭 别的账本"), at(y, 1, 10), 35.5, 1, 0, 88)});
    }

    void localMatches_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("remark") << QStringLiteral("午饭") << QList<qint64>{2, 1};
        QTest::newRow("category name") << QStringLiteral("早") << QList<qint64>{5};
        QTest::newRow("amount") << QStringLiteral("35.5") << QList<qint64>{1};
        QTest::newRow("percent is literal") << QStringLiteral("100%") << QList<qint64>{1};
        QTest::newRow("underscore is literal") << QStringLiteral("a_b") << QList<qint64>{3};
        QTest::newRow("blank around") << QStringLiteral("  豆浆 ") << QList<qint64>{5};
        QTest::newRow("empty") << QString() << QList<qint64>{};
    }
    void localMatches()
    {
        QFETCH(QString, keyword);
        QFETCH(QList<qint64>, ids);
        SearchPresenterImpl p;
        type(p, keyword);
        QCOMPARE(shownIds(p), ids);
        QVERIFY(!p.fromServer());
    }

    void filters()
    {
        SearchPresenterImpl p;
        type(p, QStringLiteral("午饭"));
        QCOMPARE(shownIds(p), (QList<qint64>{2, 1}));
        DateFilter lastYear;
        lastYear.setYearFilter(QDate::currentDate().year() - 1, false);
        p.setDateFilter(lastYear);
        QTRY_COMPARE(shownIds(p), QList<qint64>{6});
        DateFilter all;
        p.setDateFilter(all);
        MoneyFilter money;
        money.min = 30;
        money.max = 40;
        TypesFilter types(true);
        BookFilter books(Book(-1));
        p.setMoreFilters(money, types, books);
        QTRY_COMPARE(shownIds(p), (QList<qint64>{1, 6}));
        QVERIFY(p.moreFilterActive());
        // A range whose max is below its min narrows nothing.
        money.min = 50;
        p.setMoreFilters(money, types, books);
        QTRY_COMPARE(shownIds(p), (QList<qint64>{2, 1, 6}));
        QVERIFY(!p.moreFilterActive());
        types.add(1);
        money.clear();
        p.setMoreFilters(money, types, books);
        type(p, QStringLiteral("a"));
        QCOMPARE(shownIds(p), QList<qint64>{3});
        TypesFilter allTypes(true);
        BookFilter other(Book(88));
        p.setMoreFilters(money, allTypes, other);
        type(p, QStringLiteral("午饭"));
        QCOMPARE(shownIds(p), QList<qint64>{7});
    }

    // Keystrokes faster than the database: only the newest answer is shown.
    void staleAnswersAreDropped()
    {
        SearchPresenterImpl p;
        QList<QList<qint64>> shown;
        connect(&p, &SearchPresenterImpl::changed, this, [&] { shown << shownIds(p); });
        p.setKeyword(QStringLiteral("a"));
        p.setKeyword(QStringLiteral("a_"));
        p.setKeyword(QStringLiteral("a_b"));
        QTRY_VERIFY(!p.searching());
        QTest::qWait(100);
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last(), QList<qint64>{3});
        for (const auto &ids : shown)
            QCOMPARE(ids, QList<qint64>{3});
    }

    // Many matches: the newest first page shows at once, still searching, then all of them.
    void manyMatchesComeInTwoAnswers()
    {
        const int y = QDate::currentDate().year();
        QList<Bill> many;
        const int n = BillSearchWorker::kFirstPage + 150;
        for (int i = 0; i < n; ++i)
            many << bill(1000 + i, QStringLiteral("咖啡 %1").arg(i), at(y, 1, 1, 8) + i * 60);
        BillDao().saveAll(many);
        SearchPresenterImpl p;
        QList<std::pair<int, bool>> answers;  // (bills, still searching)
        connect(&p, &SearchPresenterImpl::changed, this,
                [&] { answers << std::make_pair(int(p.billList().billList.size()), p.searching()); });
        p.setKeyword(QStringLiteral("咖啡"));
        QTRY_VERIFY(!p.searching());
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers[0], std::make_pair(int(BillSearchWorker::kFirstPage), true));
        QCOMPARE(answers[1], std::make_pair(n, false));
        // The first page is the newest of them.
        QCOMPARE(p.billList().billList.first()->id.value_or(0), qint64(1000 + n - 1));
        QCOMPARE(p.billList().statSet.spend, 10.0 * n);
    }

    // A newer keystroke stops the walk of the one before between two slices: the older search
    // reads no further slice and is never answered; the newer one walks to the end.
    void overtakenWalkStopsReading()
    {
        const int y = QDate::currentDate().year();
        QList<Bill> many;
        for (int i = 0; i < 60; ++i)
            many << bill(2000 + i, QStringLiteral("咖啡 %1").arg(i), at(y, 1, 2, 8) + i * 60);
        BillDao().saveAll(many);
        QSemaphore reached, resume;
        QMutex mutex;
        QList<quint64> slices; // the search each slice was read for, in order
        bool held = false;
        // Five bills of the book a slice at first: the walk takes several slices.
        BillSearchWorker::setWalkHooksForTest({5, [&](quint64 id) {
                                                   {
                                                       QMutexLocker lock(&mutex);
                                                       slices << id;
                                                       if (held)
                                                           return;
                                                       held = true;
                                                   }
                                                   reached.release();
                                                   resume.acquire();
                                               }});
        auto unhook = qScopeGuard([&] {
            resume.release(10);
            BillSearchWorker::setWalkHooksForTest({});
        });
        BillSearchWorker worker;
        QList<std::pair<quint64, bool>> answers; // (search, complete)
        connect(&worker, &BillSearchWorker::finished, this,
                [&](quint64 id, std::shared_ptr<RangeBillListSingleGroup>, bool complete) { answers << std::make_pair(id, complete); });
        const quint64 older = worker.search(localQuery(QStringLiteral("咖啡")));
        // The older walk has read its first slice and waits there while the person types on.
        QVERIFY(reached.tryAcquire(1, 30000));
        const quint64 newer = worker.search(localQuery(QStringLiteral("咖啡 1")));
        resume.release();
        QTRY_VERIFY(answers.contains(std::make_pair(newer, true)));
        QMutexLocker lock(&mutex);
        QCOMPARE(slices.count(older), 1);
        QVERIFY(slices.count(newer) > 1);
        for (const auto &a : answers)
            QCOMPARE(a.first, newer);
    }

    // A search page closed during a long walk: the walk stops at its next slice, and the window
    // does not wait for the rest of it.
    void closingStopsTheWalk()
    {
        const int y = QDate::currentDate().year();
        QList<Bill> many;
        for (int i = 0; i < 500; ++i)
            many << bill(3000 + i, QStringLiteral("咖啡 %1").arg(i), at(y, 1, 3, 8) + i * 60);
        BillDao().saveAll(many);
        QSemaphore first;
        std::atomic<int> slices = 0;
        // One bill of the book a slice at first, doubling: the whole walk takes nine slices or
        // more, each held a while.
        BillSearchWorker::setWalkHooksForTest({1, [&](quint64) {
                                                   if (slices++ == 0)
                                                       first.release();
                                                   QThread::msleep(20);
                                               }});
        auto unhook = qScopeGuard([] { BillSearchWorker::setWalkHooksForTest({}); });
        auto worker = std::make_unique<BillSearchWorker>();
        bool answered = false;
        connect(worker.get(), &BillSearchWorker::finished, this, [&] { answered = true; });
        worker->search(localQuery(QStringLiteral("咖啡")));
        QVERIFY(first.tryAcquire(1, 30000));
        const int before = slices.load();
        worker.reset();
        // At most the slice under way and one begun meanwhile.
        QVERIFY2(slices.load() <= before + 2,
                 qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(slices.load())));
        QCoreApplication::processEvents();
        QVERIFY(!answered);
    }

    // Local results first, then the server's pages appended with their cursor; bills that
    // share the cursor's second come again on the next page and are shown once.
    void serverPages()
    {
        handlers->pageSize = 10;
        const qint64 base = at(2024, 3, 1);
        for (int i = 0; i < 25; ++i) {
            // Bills 100..124; 109, 110 and 111 share one second at the first page's end.
            const qint64 t = (i >= 9 && i <= 11) ? base - 9 * 60 : base - i * 60;
            Bill b = bill(100 + i, QStringLiteral("咖啡 %1").arg(i), t);
            env.server.bills()[std::to_string(100 + i)] = b.toJson();
        }
        SearchPresenterImpl p;
        type(p, QStringLiteral("咖啡"));
        QVERIFY(p.billList().billList.isEmpty());
        nettest::run(p.loadFromServer(true));
        QVERIFY(p.fromServer());
        QCOMPARE(p.billList().billList.size(), 10);
        QVERIFY(p.hasMore());
        auto reqs = env.server.requestsTo("bill", "listbysearchv2");
        QVERIFY(reqs[0].field("mt").toLongLong() > 100000000000LL);  // milliseconds
        QCOMPARE(reqs[0].field("keyword"), QStringLiteral("咖啡"));
        while (p.canLoadMore())
            nettest::run(p.loadFromServer(false));
        reqs = env.server.requestsTo("bill", "listbysearchv2");
        QCOMPARE(reqs[1].field("mt").toLongLong(), base - 9 * 60);  // the last bill's second
        QVERIFY(!p.hasMore());
        QList<qint64> ids = shownIds(p);
        QCOMPARE(ids.size(), 25);
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids.first(), qint64(100));
        QCOMPARE(ids.last(), qint64(124));
        QCOMPARE(QSet<qint64>(ids.begin(), ids.end()).size(), 25);
        // The pages were kept locally.
        QTRY_VERIFY(BillDao().findById(qint64(124)).has_value());
        // A new keystroke goes back to local results (the cached pages, over all dates).
        p.setDateFilter(DateFilter());
        type(p, QStringLiteral("咖啡 3"));
        QVERIFY(!p.fromServer());
        QCOMPARE(shownIds(p), QList<qint64>{103});
    }

    // A failed page is an empty one: a failed first page empties the results (the local ones
    // are no start for the server's pages), a failed later page adds nothing; both leave the
    // load-more row, which asks again.
    void failedPagesAreEmpty()
    {
        handlers->pageSize = 1;
        env.server.bills()["300"] = bill(300, QStringLiteral("午饭 服务器"), at(2024, 2, 1)).toJson();
        env.server.bills()["301"] = bill(301, QStringLiteral("午饭 服务器2"), at(2024, 1, 1)).toJson();
        SearchPresenterImpl p;
        type(p, QStringLiteral("午饭"));
        env.server.setCannedReply("bill/listbysearchv2", {200, R"({"ec":500,"em":"忙"})"});
        nettest::run(p.loadFromServer(true));
        QVERIFY(shownIds(p).isEmpty());
        QVERIFY(p.fromServer());
        QVERIFY(p.hasMore());
        QCOMPARE(p.billList().statSet.totalSpend(), 0.0);
        // The load-more row asks from now on, and its page is the first bills shown.
        nettest::run(p.loadFromServer(false));
        QCOMPARE(shownIds(p), QList<qint64>{300});
        QVERIFY(searchRequests().last().field("mt").toLongLong() > 100000000000LL);
        nettest::run(p.loadFromServer(true));
        QCOMPARE(shownIds(p), QList<qint64>{300});
        env.server.setCannedReply("bill/listbysearchv2", {200, R"({"ec":500,"em":"忙"})"});
        nettest::run(p.loadFromServer(false));
        QCOMPARE(shownIds(p), QList<qint64>{300});
        QVERIFY(p.hasMore());
        handlers->pageSize = 2;  // the next page starts at 300's second again
        QVERIFY(p.canLoadMore());
        nettest::run(p.loadFromServer(false));
        QCOMPARE(shownIds(p), (QList<qint64>{300, 301}));
    }

    // While the first page is out the list still holds the local results: no further page is
    // asked for, whose cursor would be the oldest local bill's time.
    void noFurtherPageWhileTheFirstIsOut()
    {
        env.server.bills()["300"] = bill(300, QStringLiteral("午饭 服务器"), at(2024, 2, 1)).toJson();
        SearchPresenterImpl p;
        type(p, QStringLiteral("午饭"));
        int further = 0;
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.ctrlAct() != QLatin1String("bill/listbysearchv2") || searchRequests().size() != 1)
                return;
            QVERIFY(!p.canLoadMore());
            async::startDetached(p.loadFromServer(false));
            ++further;
        });
        nettest::run(p.loadFromServer(true));
        env.server.setOnRequest({});
        QCOMPARE(further, 1);
        QTest::qWait(100);
        QCOMPARE(searchRequests().size(), 1);
        QCOMPARE(shownIds(p), QList<qint64>{300});
    }

    // While the server is searched, the user edits a bill it finds (100 to 50) and a sync starts.
    // The page's answer still holds 100: it does not replace the edit the sync confirms.
    void pageAskedBeforeASyncKeepsTheEdit_data()
    {
        QTest::addColumn<bool>("nextPage");
        QTest::newRow("first page") << false;
        QTest::newRow("next page") << true;
    }
    void pageAskedBeforeASyncKeepsTheEdit()
    {
        QFETCH(bool, nextPage);
        // The edited bill is the oldest of three: on the second page when a page holds two (a
        // page starts at the second the one before ended at).
        handlers->pageSize = nextPage ? 2 : 20;
        auto restore = qScopeGuard([this] { handlers->pageSize = 20; });
        const Bill stored = bill(301, QStringLiteral("午饭 服务器2"), at(2024, 1, 1), 100);
        env.server.bills()["300"] = bill(300, QStringLiteral("午饭 服务器"), at(2024, 2, 1)).toJson();
        env.server.bills()["302"] = bill(302, QStringLiteral("午饭 服务器3"), at(2024, 1, 15)).toJson();
        env.server.bills()["301"] = stored.toJson();
        BillDao().saveAll(QList<Bill>{stored});
        SearchPresenterImpl p;
        type(p, QStringLiteral("午饭"));
        if (nextPage)
            nettest::run(p.loadFromServer(true));
        Bill edited = stored;
        edited.money = 50;
        EditSyncedDuringList race(env.server, QStringLiteral("bill/listbysearchv2"), edited);
        nettest::run(p.loadFromServer(!nextPage));
        QVERIFY(race.edited());
        QVERIFY(shownIds(p).contains(301));
        QVERIFY(race.finishPass());
        QVERIFY(race.storedIsTheEdit());
    }

    // A sync pass holds the slot when the server is to be searched: the search waits for it. When
    // another user logged in meanwhile, the first user's search is not sent and stops loading.
    void serverSearchWaitsForTheSlot_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("same session") << false;
        QTest::newRow("another user logged in") << true;
    }
    void serverSearchWaitsForTheSlot()
    {
        QFETCH(bool, otherUser);
        env.server.bills()["300"] = bill(300, QStringLiteral("午饭 服务器"), at(2024, 2, 1)).toJson();
        SearchPresenterImpl p;
        type(p, QStringLiteral("午饭"));
        std::optional<SyncPass> held = nettest::run(DataSyncer::instance().acquirePass());
        bool done = false;
        auto search = [&p, &done]() -> QCoro::Task<> {
            co_await p.loadFromServer(true);
            done = true;
        };
        async::startDetached(search());
        QTest::qWait(100);
        QVERIFY(searchRequests().isEmpty());
        QVERIFY(p.pageLoading());
        if (otherUser) {
            env.addTestUser(QStringLiteral("u2"));
            QVERIFY(env.sessionLogin(QStringLiteral("u2")));
        }
        held.reset();
        QTRY_VERIFY(done);
        QCOMPARE(searchRequests().size(), otherUser ? 0 : 1);
        QVERIFY(!p.pageLoading());
        QCOMPARE(shownIds(p), otherUser ? QList<qint64>{} : QList<qint64>{300});
        // The slot goes with the page stored in a later turn.
        QTRY_VERIFY(!DataSyncer::instance().isRunning());
    }

    // A server answer that arrives after a newer local search is dropped.
    void lateServerAnswerIsDropped()
    {
        env.server.bills()["300"] = bill(300, QStringLiteral("午饭 服务器"), at(2024, 2, 1)).toJson();
        SearchPresenterImpl p;
        type(p, QStringLiteral("午饭"));
        async::startDetached(p.loadFromServer(true));
        type(p, QStringLiteral("豆浆"));
        QTRY_COMPARE(env.server.requestsTo("bill", "listbysearchv2").size(), 1);
        QTest::qWait(200);
        QCOMPARE(shownIds(p), QList<qint64>{5});
        QVERIFY(!p.fromServer());
    }

    void loggedOutSearchesLocally()
    {
        env.logout();
        AccountManager::instance().user.reset();
        QVERIFY(!session_hooks::loggedInUserId());
        Bill mine = bill(400, QStringLiteral("午饭 本机"), at(QDate::currentDate().year(), 1, 2));
        mine.userid = QString();
        BillDao().saveAll(QList<Bill>{mine});
        SearchPresenterImpl p;
        type(p, QStringLiteral("午饭"));
        QCOMPARE(shownIds(p), QList<qint64>{400});
        nettest::run(p.loadFromServer(true));
        QVERIFY(!p.fromServer());
        QCOMPARE(env.server.requests().size(), 0);
    }

    void summary_data()
    {
        QTest::addColumn<QList<qint64>>("types");
        QTest::addColumn<QString>("text");
        QTest::newRow("transfers only") << QList<qint64>{2, 3} << QStringLiteral("转账&还款:30.00 ");
        QTest::newRow("spend and income") << QList<qint64>{1, 0} << QStringLiteral("支出:20.00 收入:10.00 ");
    }
    void summary()
    {
        QFETCH(QList<qint64>, types);
        QFETCH(QString, text);
        RangeBillListSingleGroup list;
        QList<BillPtr> bills;
        for (int i = 0; i < types.size(); ++i) {
            Bill b = bill(900 + i, QStringLiteral("x"), at(2024, 1, 1 + i), 10.0 * (i + 1), 1, types[i]);
            bills << std::make_shared<Bill>(b);
        }
        list.refresh(bills);
        QCOMPARE(SearchPresenterImpl::summaryText(list.statSet), text);
    }
};

KELORA_TEST_MAIN(TestSearchCore)
#include "tst_searchcore.moc"
