// The home's month list carries the unsynchronised bills: it takes turns with the synchroniser's
// passes, never sends an older version of a bill after a newer one, and leaves bills edited or
// deleted while it ran queued for the next pass. The server's month is stored on a worker while
// the window goes on.
#include "account/AccountManager.h"
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "database/DBProvider.h"
#include "core/sync/DataSyncer.h"
#include "database/BillDao.h"
#include "fakeserver/NetTestEnv.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomeState.h"
#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"
#include "ui/home_page/mainbilllist/list/mvp/RangeBillListPresenter.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

using json = nlohmann::ordered_json;
using nettest::run;

namespace {
const QString kUid = QString::fromLatin1(FakeServer::kDemoUid);

Bill makeBill(qint64 id, qint64 status, const QString &remark)
{
    json m = {{"id", id},         {"userid", kUid.toStdString()}, {"bookid", -1},
              {"type", 0},        {"remark", remark.toStdString()}, {"money", 12.5},
              {"status", status}, {"cateid", 1},                    {"time", homefix::at(2024, 5, 3)},
              {"createtime", 1700000000}, {"updatetime", 1700000000}};
    return *Bill::fromJson(m);
}

std::optional<qint64> statusOf(qint64 id)
{
    const auto b = BillDao().findById(id);
    return b ? b->status : std::nullopt;
}

QString remarkOf(qint64 id)
{
    const auto b = BillDao().findById(id);
    return b ? b->remark.value_or(QString()) : QString();
}

struct NullView : public RangeBillListView {
    int lists = 0;
    void onGetData(const std::shared_ptr<MonthBillList> &list, bool) override { lists += list ? 1 : 0; }
};
} // namespace

class TestMonthSync : public QObject {
    Q_OBJECT
    nettest::Env env;
    NullView view;
    std::shared_ptr<RangeBillListPresenterImpl> presenter;
    // Closed: a month request waits before it goes out; started: it goes.
    QTimer gate;
    bool gated = false;
    // Month requests made (their pending bills read), gated or not.
    int requestsMade = 0;
    // Set: once the server has answered, another connection takes the file's write lock until
    // the case lets it go, so storing the month has to wait.
    bool lockAfterReply = false;
    bool replied = false;
    static constexpr const char *kHolder = "monthsync_holder";

    void releaseLock()
    {
        if (!QSqlDatabase::contains(QLatin1String(kHolder)))
            return;
        {
            QSqlDatabase holder = QSqlDatabase::database(QLatin1String(kHolder), false);
            QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
            holder.close();
        }
        QSqlDatabase::removeDatabase(QLatin1String(kHolder));
    }
    bool takeLock()
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kHolder));
        holder.setDatabaseName(DBProvider::databasePath());
        QSqlQuery q(holder);
        return holder.open() && q.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    // The month's bill the server holds, synchronised.
    void serverHolds(qint64 id, const QString &remark)
    {
        Bill b = makeBill(id, 1, remark);
        env.server.bills()[std::to_string(id)] = b.toJson();
    }

    QCoro::Task<> monthLoad() { return presenter->startRefresh(homefix::kYear, homefix::kMonth, true, false); }

    // Remarks of one bill in the order the server received them, with the action that carried it.
    QStringList receivedVersions(qint64 id) const
    {
        QStringList out;
        for (const auto &r : env.server.requests()) {
            QString text;
            if (r.act == QLatin1String("syncall")) {
                const json bills = json::parse(r.field(QStringLiteral("v")).toStdString())["bills"];
                if (bills.contains("changelist"))
                    text = QString::fromStdString(bills["changelist"].get<std::string>());
            } else if (r.ctrl == QLatin1String("bill") && r.act == QLatin1String("list")) {
                text = r.field(QStringLiteral("changelist"));
            }
            if (text.isEmpty())
                continue;
            for (const auto &b : json::parse(text.toStdString()))
                if (b["id"].get<qint64>() == id)
                    out << r.act + QLatin1Char(':') + QString::fromStdString(b["remark"].get<std::string>());
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(env.setUp());
        QVERIFY(env.sessionLogin(kUid));
        homefix::pinClock();
        home_hooks::setCurrentBookSource([] { return std::optional<Book>(Book(-1)); });
        gate.setSingleShot(true);
        month_list_api::setFetcherForTest([this](MonthListRequest req) -> QCoro::Task<APIResult<MonthBillList>> {
            ++requestsMade;
            if (gated)
                co_await qCoro(&gate, &QTimer::timeout);
            APIResult<MonthBillList> result = co_await month_list_api::request(std::move(req));
            if (lockAfterReply && !takeLock())
                qWarning("the write lock was not taken");
            replied = true;
            co_return result;
        });
    }
    void cleanupTestCase() { month_list_api::setFetcherForTest({}); }

    void cleanup()
    {
        releaseLock();
        // A month that brought changes is followed by the server's account lists.
        QTRY_VERIFY(!DataSyncer::instance().isRunning());
    }

    void init()
    {
        QSqlQuery(DBProvider::db().database()).exec(QStringLiteral("DELETE FROM user_bill"));
        env.server.clearRequests();
        env.server.setOnRequest({});
        env.server.bills() = json::object();
        gated = false;
        requestsMade = 0;
        lockAfterReply = false;
        replied = false;
        // A case may have switched the session or the book.
        QVERIFY(env.sessionLogin(kUid));
        home_hooks::setCurrentBookSource([] { return std::optional<Book>(Book(-1)); });
        view.lists = 0;
        presenter = std::make_shared<RangeBillListPresenterImpl>();
        presenter->setView(&view);
    }

    // The month list is in flight with version 1 when the user saves version 2 and the editor
    // starts a pass: the pass waits, so version 2 reaches the server last.
    void syncPassWaitsForMonthLoad()
    {
        BillDao().insert(makeBill(610001, 2, QStringLiteral("v1")));
        gated = true;
        auto load = monthLoad();
        // The pending bills are read aside: the request is made once they are.
        QTRY_COMPARE(requestsMade, 1);
        BillDao().update(makeBill(610001, 2, QStringLiteral("v2")));
        auto pass = DataSyncer::instance().startSync();
        QTest::qWait(50);
        QVERIFY(env.server.requests().isEmpty()); // the pass did not overtake the month list
        gate.start(0);
        run(std::move(load));
        QVERIFY(run(std::move(pass)));
        QCOMPARE(receivedVersions(610001), (QStringList{"list:v1", "syncall:v2"}));
        QCOMPARE(env.server.bills()["610001"]["remark"].get<std::string>(), std::string("v2"));
        QCOMPARE(statusOf(610001), std::optional<qint64>(1));
        QCOMPARE(remarkOf(610001), QStringLiteral("v2"));
        QTRY_VERIFY(!DataSyncer::instance().isRunning());
    }

    // A pass is in flight when the home asks for the month: the month list waits for the pass's
    // answer, so it neither sends the bills the pass took again nor an older version.
    void monthLoadWaitsForSyncPass()
    {
        BillDao().insert(makeBill(620001, 2, QStringLiteral("a1")));
        BillDao().insert(makeBill(620002, 2, QStringLiteral("b1")));
        std::optional<QCoro::Task<>> load;
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.act == QLatin1String("syncall") && !load) {
                BillDao().update(makeBill(620001, 2, QStringLiteral("a2")));
                load.emplace(monthLoad());
            }
        });
        QVERIFY(run(DataSyncer::instance().startSync()));
        QVERIFY(load);
        run(std::move(*load));
        QCOMPARE(receivedVersions(620001), (QStringList{"syncall:a1", "list:a2"}));
        QCOMPARE(receivedVersions(620002), QStringList{"syncall:b1"}); // sent once
        QCOMPARE(statusOf(620001), std::optional<qint64>(1));
        QCOMPARE(statusOf(620002), std::optional<qint64>(1));
        QCOMPARE(env.server.bills()["620001"]["remark"].get<std::string>(), std::string("a2"));
        QCOMPARE(view.lists, 1);
    }

    // Edited or deleted while the month list was in flight: the server's answer does not mark the
    // row synchronised, its month rows do not overwrite it, and the next pass sends it.
    void changedDuringMonthLoad_data()
    {
        QTest::addColumn<bool>("deleteIt");
        QTest::newRow("edited") << false;
        QTest::newRow("deleted") << true;
    }
    void changedDuringMonthLoad()
    {
        QFETCH(bool, deleteIt);
        BillDao().insert(makeBill(630001, 2, QStringLiteral("c1")));
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.act == QLatin1String("list"))
                BillDao().update(makeBill(630001, deleteIt ? 0 : 2, QStringLiteral("c2")));
        });
        run(monthLoad());
        QCOMPARE(env.server.bills()["630001"]["remark"].get<std::string>(), std::string("c1"));
        QCOMPARE(statusOf(630001), std::optional<qint64>(deleteIt ? 0 : 2));
        QCOMPARE(remarkOf(630001), QStringLiteral("c2"));

        env.server.setOnRequest({});
        QVERIFY(run(DataSyncer::instance().startSync()));
        if (deleteIt) {
            QVERIFY(!statusOf(630001));
            QVERIFY(!env.server.bills().contains("630001"));
        } else {
            QCOMPARE(statusOf(630001), std::optional<qint64>(1));
            QCOMPARE(env.server.bills()["630001"]["remark"].get<std::string>(), std::string("c2"));
        }
    }

    // The month list waits for the slot while a pass holds it; meanwhile the user logs out, another
    // logs in or the book changes. Once the slot is free nothing goes out: the first user's bills
    // never travel in another session, and they stay queued for that user.
    void sessionOrBookChangedWhileWaitingForTheSlot_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("another user logged in") << QStringLiteral("user");
        QTest::newRow("logged out") << QStringLiteral("logout");
        QTest::newRow("another book") << QStringLiteral("book");
    }
    void sessionOrBookChangedWhileWaitingForTheSlot()
    {
        QFETCH(QString, change);
        BillDao().insert(makeBill(650001, 2, QStringLiteral("e1")));
        std::optional<SyncPass> held = run(DataSyncer::instance().acquirePass());
        auto load = monthLoad();
        if (change == QLatin1String("user")) {
            env.addTestUser(QStringLiteral("u2"));
            QVERIFY(env.sessionLogin(QStringLiteral("u2")));
        } else if (change == QLatin1String("logout")) {
            AccountManager::instance().user.reset();
        } else {
            home_hooks::setCurrentBookSource([] { return std::optional<Book>(Book(4242)); });
        }
        held.reset();
        run(std::move(load));
        QVERIFY(receivedVersions(650001).isEmpty());
        QVERIFY(env.server.requestsTo("bill", "list").isEmpty());
        QCOMPARE(statusOf(650001), std::optional<qint64>(2));
        QCOMPARE(view.lists, 0);
        QTRY_VERIFY(!DataSyncer::instance().isRunning());
    }

    // Storing the server's month waits for another writer of the file: the window goes on
    // meanwhile and the month load keeps the sync slot; the month is stored and shown once the
    // file is free.
    void monthIsStoredWhileTheWindowGoesOn()
    {
        serverHolds(660001, QStringLiteral("from the server"));
        lockAfterReply = true;
        // Stored on this thread, the month would hold it until the lock's wait ran out (5 s).
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this,
                [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        sinceTick.start();
        tick.start(10);
        auto load = monthLoad();
        QTRY_VERIFY(replied);
        QTest::qWait(300);
        QVERIFY2(longestGap < 2500,
                 qPrintable(QStringLiteral("the window stood still %1 ms").arg(longestGap)));
        QCOMPARE(view.lists, 0);
        QVERIFY(!BillDao().findById(660001));
        QVERIFY(DataSyncer::instance().isRunning()); // the load still holds the slot
        releaseLock();
        run(std::move(load));
        QCOMPARE(view.lists, 1);
        QCOMPARE(remarkOf(660001), QStringLiteral("from the server"));
        QCOMPARE(statusOf(660001), std::optional<qint64>(1));
        QTRY_VERIFY(!DataSyncer::instance().isRunning());
    }

    // The user logs out or the book changes while the month is stored: it is stored for its
    // book, and the view, which shows another one now, is not given it.
    void sessionOrBookChangedWhileTheMonthIsStored_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("another book") << QStringLiteral("book");
        QTest::newRow("logged out") << QStringLiteral("logout");
    }
    void sessionOrBookChangedWhileTheMonthIsStored()
    {
        QFETCH(QString, change);
        serverHolds(670001, QStringLiteral("book -1"));
        lockAfterReply = true;
        auto load = monthLoad();
        QTRY_VERIFY(replied);
        if (change == QLatin1String("book"))
            home_hooks::setCurrentBookSource([] { return std::optional<Book>(Book(4242)); });
        else
            AccountManager::instance().user.reset();
        const int dropped = presenter->droppedReplies;
        releaseLock();
        run(std::move(load));
        QCOMPARE(view.lists, 0);
        QCOMPARE(presenter->droppedReplies, dropped + 1);
        const auto stored = BillDao().findById(670001);
        QVERIFY(stored);
        QCOMPARE(stored->bookId, std::optional<qint64>(-1));
        QTRY_VERIFY(!DataSyncer::instance().isRunning());
    }

    // A failed month list releases the slot and keeps the bills queued.
    void failedMonthLoadKeepsBillsQueued()
    {
        BillDao().insert(makeBill(640001, 2, QStringLiteral("d1")));
        env.server.setCannedReply(QStringLiteral("bill/list"), {500, "oops"});
        run(monthLoad());
        QCOMPARE(statusOf(640001), std::optional<qint64>(2));
        QTRY_VERIFY(!DataSyncer::instance().isRunning());
        QVERIFY(run(DataSyncer::instance().startSync()));
        QCOMPARE(statusOf(640001), std::optional<qint64>(1));
    }
};

KELORA_WIDGET_TEST_MAIN(TestMonthSync)
#include "tst_monthsync.moc"
