/*
 * Runs DataSyncer against a local fake server and checks what a sync pass sends and what it leaves
 * in the user_bill table. A typical test inserts bills with chosen statuses, runs startSync(),
 * then compares the recorded syncall requests, the stored statuses and the number of success
 * events. In these tests status 2 is a change waiting to be sent, 0 a deletion waiting to be sent,
 * and 1 a bill with nothing to send. Canned replies force particular answers, and an onRequest
 * hook changes local data while a pass is under way. Environment, account singleton and database
 * are shared by the tests, so init() has to reset them before each one.
 */
#include "account/AccountManager.h"
#include "bean/Bill.h"
#include "common/TestMain.h"
#include "core/eventbus/EventBus.h"
#include "core/sync/DataSyncer.h"
#include "database/BillDao.h"
#include "fakeserver/NetTestEnv.h"

#include <QSqlQuery>
#include "database/DBProvider.h"

using json = nlohmann::ordered_json;
using nettest::run;

namespace {
const QString kUid = QString::fromLatin1(FakeServer::kDemoUid);

// Goes through Bill::fromJson, so the keys and value types here must stay ones it accepts. Only
// the time varies with the id: 100001 gives 1700000001. An empty uid makes a bill recorded while
// logged out.
Bill makeBill(qint64 id, qint64 status, const QString &uid = kUid, const QString &remark = QStringLiteral("r"))
{
    json m = {{"id", id},           {"userid", uid.toStdString()}, {"bookid", -1},        {"type", 0},
              {"remark", remark.toStdString()}, {"money", 12.5}, {"status", status},  {"cateid", 1},
              {"time", 1700000000 + id % 1000}, {"createtime", 1700000000}, {"updatetime", 1700000000}};
    return *Bill::fromJson(m);
}

// Reads the row afresh on each call. An empty result means the row is gone, which tests must tell
// apart from status 0, a row still waiting for its deletion to be sent.
std::optional<qint64> statusOf(qint64 id)
{
    const auto b = BillDao().findById(id);
    if (!b)
        return std::nullopt;
    return b->status;
}

// The em value is itself JSON text, hence the two levels of escaping.
const QByteArray kOther8888 = "{\"ec\":8888,\"em\":\"{\\\"code\\\":1,\\\"msg\\\":\\\"x\\\"}\"}";

// Removes the rows outright. Tests reuse ids such as 5 and 9, and a leftover row with status 0 or
// 2 would be sent by the next test's pass.
void clearBills()
{
    QSqlQuery q(DBProvider::db().database());
    q.exec(QStringLiteral("DELETE FROM user_bill"));
}
} // namespace

class TestSync : public QObject {
    Q_OBJECT
    nettest::Env env;
    // Raised by the listener added in initTestCase() and set back to 0 by init(), so it counts the
    // success events of one test.
    int syncEvents = 0;

    QList<FakeServer::Request> syncRequests() const { return env.server.requestsTo("bill", "syncall"); }
    json sentV(const FakeServer::Request &r) const { return json::parse(r.field("v").toStdString()); }
    // Ids of the changed bills in one request.
    QList<qint64> changedIds(const FakeServer::Request &r) const
    {
        QList<qint64> ids;
        const json bills = sentV(r)["bills"];
        // The key is missing when a pass only deletes, and operator[] on a const json requires the
        // key to exist. The list is a string holding JSON, so it is parsed a second time.
        if (bills.contains("changelist"))
            for (const auto &b : json::parse(bills["changelist"].get<std::string>()))
                ids << b["id"].get<qint64>();
        return ids;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(env.setUp());
        QVERIFY(env.sessionLogin(kUid));
        // Added once for the whole run. Adding it in init() would count one event several times in
        // later tests.
        EventBus::instance().addListener(events::kBillOnSyncSuccess, [this](const QVariant &) { ++syncEvents; });
    }
    void init()
    {
        clearBills();
        env.server.clearRequests();
        env.server.clearCannedReplies();
        // Hooks capture locals of the test that set them by reference, so an old hook must be gone
        // before the next test sends a request.
        env.server.setOnRequest({});
        env.toasts.clear();
        syncEvents = 0;
        // loggedOutBillsGoAfterLogin() clears the token, so each test starts by taking the
        // server's current one again.
        AccountManager::instance().token = env.server.tokenOf(kUid);
    }

    // A pass with nothing to send succeeds without a request and without a success event.
    void nothingWaits()
    {
        BillDao().insert(makeBill(100001, 1));
        QVERIFY(run(DataSyncer::instance().startSync()));
        QVERIFY(syncRequests().isEmpty());
        QCOMPARE(syncEvents, 0);
    }

    // With no user, startSync() gives false and sends nothing, even though a bill with status 2
    // waits.
    void loggedOutDoesNothing()
    {
        BillDao().insert(makeBill(100002, 2));
        auto &am = AccountManager::instance();
        const auto saved = am.user;
        am.user.reset();
        QVERIFY(!run(DataSyncer::instance().startSync()));
        am.user = saved;
        QVERIFY(syncRequests().isEmpty());
    }

    void loggedOutBillsGoAfterLogin()
    {
        auto &am = AccountManager::instance();
        const auto savedUser = am.user;
        const auto savedToken = am.token;
        am.user.reset();
        am.token.reset();
        BillDao().insert(makeBill(100003, 2, QString()));
        QVERIFY(am.onPreLogin(savedUser, savedToken));
        run(am.afterLogin());
        // Polls while the event loop runs, because the status may reach 1 only after afterLogin()
        // has returned.
        QTRY_COMPARE(statusOf(100003), std::optional<qint64>(1));
        QCOMPARE(syncRequests().size(), 1);
        QVERIFY(env.server.bills().contains("100003"));
    }

    // One bill of each kind in a single pass: 11 and 14 (last digits) go into changelist, 12 into
    // dellist, and 13, already at status 1, into neither.
    void changeAndDeleteLists()
    {
        BillDao dao;
        // These ids lie above 2^53, so a detour through a double would alter their last digits and
        // fail the comparisons below.
        dao.insert(makeBill(170000000000000011, 2));
        dao.insert(makeBill(170000000000000012, 0));
        dao.insert(makeBill(170000000000000013, 1));
        dao.insert(makeBill(170000000000000014, 2, QString())); // recorded while logged out
        // The server already knows the deleted bill.
        env.server.bills()["170000000000000012"] = makeBill(170000000000000012, 1).toJson();
        QVERIFY(run(DataSyncer::instance().startSync()));
        QCOMPARE(syncRequests().size(), 1);
        const auto req = syncRequests().first();
        QCOMPARE(req.fieldNames(), (QStringList{"uid", "v", "fr"}));
        QCOMPARE(req.field("uid"), kUid);
        const json bills = sentV(req)["bills"];
        QCOMPARE(bills.size(), size_t(2));
        // ordered_json keeps keys in the order of the received text, so begin() is the key that
        // was sent first.
        QCOMPARE(bills.begin().key(), std::string("changelist"));
        QVERIFY(bills["changelist"].is_string()); // JSON text inside the JSON
        QCOMPARE(bills["dellist"].dump(), std::string("[170000000000000012]"));
        const QList<qint64> changed = changedIds(req);
        // Compared as sets because the order inside changelist does not matter.
        QCOMPARE(QSet<qint64>(changed.begin(), changed.end()),
                 (QSet<qint64>{170000000000000011, 170000000000000014}));
        QCOMPARE(statusOf(170000000000000011), std::optional<qint64>(1));
        QCOMPARE(statusOf(170000000000000014), std::optional<qint64>(1));
        QVERIFY(!statusOf(170000000000000012)); // row removed
        // One event for the pass, not one for each of the three bills sent.
        QCOMPARE(syncEvents, 1);
        QVERIFY(env.server.bills().contains("170000000000000011"));
    }

    // With no changed bills the changelist key is left out altogether, not sent empty; comparing
    // the whole payload text shows this.
    void onlyDeletions()
    {
        BillDao().insert(makeBill(200001, 0));
        QVERIFY(run(DataSyncer::instance().startSync()));
        QCOMPARE(sentV(syncRequests().first()).dump(), std::string(R"({"bills":{"dellist":[200001]}})"));
    }

    // Two layouts of a successful reply. A deleted value of 0 means the row expects no removal.
    void replyShapes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("synced");
        QTest::addColumn<qint64>("deleted");
        QTest::newRow("bare ids") << QByteArray(R"({"ec":200,"data":{"new_ids":[5]}})") << qint64(5) << qint64(0);
        QTest::newRow("nested") << QByteArray(R"({"ec":200,"data":{"sync_result":{"bill":{"update_ids":[7],"del_ids":[9]}}}})")
                                << qint64(7) << qint64(9);
    }
    // Only ids named in the reply are settled. In the nested row 7 becomes 1 and 9 is removed,
    // while 5, sent but not named, stays at 2 for a later pass.
    void replyShapes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(qint64, synced);
        QFETCH(qint64, deleted);
        BillDao dao;
        dao.insert(makeBill(5, 2));
        dao.insert(makeBill(7, 2));
        dao.insert(makeBill(9, 0));
        env.server.setCannedReply("bill/syncall", {200, reply});
        QVERIFY(run(DataSyncer::instance().startSync()));
        QCOMPARE(statusOf(synced), std::optional<qint64>(1));
        if (deleted)
            QVERIFY(!statusOf(deleted));
        for (qint64 id : {qint64(5), qint64(7)})
            if (id != synced)
                QCOMPARE(statusOf(id), std::optional<qint64>(2));
        QCOMPARE(syncEvents, 1);
    }

    void failuresKeepStatuses_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("8888") << 200 << kOther8888;
        QTest::newRow("server code") << 200 << QByteArray(R"({"ec":500,"em":""})");
        QTest::newRow("http error") << 502 << QByteArray("bad gateway");
        QTest::newRow("malformed") << 200 << QByteArray("{not json");
        // HTTP status and ec both report success here, but new_ids is a string instead of an
        // array, and the pass must still fail.
        QTest::newRow("wrong shape") << 200 << QByteArray(R"({"ec":200,"data":{"new_ids":"5"}})");
    }
    // After a failed pass the bills keep 2 and 0, so they remain queued. The user gets one toast,
    // and no success event is sent.
    void failuresKeepStatuses()
    {
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, reply);
        BillDao dao;
        dao.insert(makeBill(5, 2));
        dao.insert(makeBill(9, 0));
        env.server.setCannedReply("bill/syncall", {httpStatus, reply});
        QVERIFY(!run(DataSyncer::instance().startSync()));
        QCOMPARE(statusOf(5), std::optional<qint64>(2));
        QCOMPARE(statusOf(9), std::optional<qint64>(0));
        QCOMPARE(syncEvents, 0);
        QCOMPARE(env.toasts.size(), 1);
    }

    void editDuringPassGoesNext()
    {
        BillDao dao;
        dao.insert(makeBill(300001, 2, kUid, QStringLiteral("first")));
        bool edited = false;
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            // The hook runs once the request has reached the server, so "first" is already on its
            // way when "second" is stored. The flag limits this to one edit; otherwise the second
            // pass would be overtaken as well and the status would not settle at 1.
            if (r.act == QLatin1String("syncall") && !edited) {
                edited = true;
                Bill b = makeBill(300001, 2, kUid, QStringLiteral("second"));
                BillDao().update(b);
            }
        });
        QVERIFY(run(DataSyncer::instance().startSync()));
        QVERIFY(edited);
        QCOMPARE(statusOf(300001), std::optional<qint64>(2)); // the edit was not sent yet
        QVERIFY(run(DataSyncer::instance().startSync()));
        QCOMPARE(syncRequests().size(), 2);
        QCOMPARE(statusOf(300001), std::optional<qint64>(1));
        QCOMPARE(env.server.bills()["300001"]["remark"].get<std::string>(), std::string("second"));
    }

    // The reply to the upload must not turn the newer status 0 into 1, or the deletion would be
    // lost. The next pass then sends it as a dellist entry.
    void deleteDuringPassStaysQueued()
    {
        BillDao dao;
        dao.insert(makeBill(300002, 2));
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.act == QLatin1String("syncall"))
                BillDao().updateFields(qint64(300002), json{{"status", 0}});
        });
        QVERIFY(run(DataSyncer::instance().startSync()));
        QCOMPARE(statusOf(300002), std::optional<qint64>(0));
        // Without this the hook would write status 0 again during the pass that is to remove the
        // row.
        env.server.setOnRequest({});
        QVERIFY(run(DataSyncer::instance().startSync()));
        QCOMPARE(sentV(syncRequests().last()).dump(), std::string(R"({"bills":{"dellist":[300002]}})"));
        QVERIFY(!statusOf(300002));
        QVERIFY(!env.server.bills().contains("300002"));
    }

    void twoPassesAtOnceSendEachBillOnce()
    {
        BillDao dao;
        for (qint64 id = 400001; id <= 400005; ++id)
            dao.insert(makeBill(id, 2));
        // All three are started before any is awaited, so their passes overlap.
        auto a = DataSyncer::instance().startSync();
        auto b = DataSyncer::instance().startSync();
        auto c = DataSyncer::instance().startSync();
        QVERIFY(run(std::move(a)));
        QVERIFY(run(std::move(b)));
        QVERIFY(run(std::move(c)));
        // Kept as a list, not a set, so that a bill sent twice shows up as an extra element.
        QList<qint64> sent;
        for (const auto &r : syncRequests())
            sent += changedIds(r);
        std::sort(sent.begin(), sent.end());
        QCOMPARE(sent, (QList<qint64>{400001, 400002, 400003, 400004, 400005}));
        for (qint64 id = 400001; id <= 400005; ++id)
            QCOMPARE(statusOf(id), std::optional<qint64>(1));
        QVERIFY(!DataSyncer::instance().isRunning());
    }

    void queuedPassSendsEditMadeMeanwhile()
    {
        BillDao dao;
        dao.insert(makeBill(500001, 2, kUid, QStringLiteral("v1")));
        bool edited = false;
        // Keeps the task alive after the hook returns, so the test can await it later.
        std::optional<QCoro::Task<bool>> second;
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.act == QLatin1String("syncall") && !edited) {
                edited = true;
                BillDao().update(makeBill(500001, 2, kUid, QStringLiteral("v2")));
                second.emplace(DataSyncer::instance().startSync()); // the editor's pass after saving
            }
        });
        QVERIFY(run(DataSyncer::instance().startSync()));
        QVERIFY(second);
        QVERIFY(run(std::move(*second)));
        // The pass asked for during the first one is not merged into it: request one carries v1,
        // request two carries v2, and only then is the status 1.
        QCOMPARE(syncRequests().size(), 2);
        QCOMPARE(statusOf(500001), std::optional<qint64>(1));
        QCOMPARE(env.server.bills()["500001"]["remark"].get<std::string>(), std::string("v2"));
    }

    // Whoever holds the pass slot (the month list does) keeps passes out until it lets go, also
    // when it fails; waiters then get the slot in the order they asked.
    void slotIsHeldAndHandedOverInOrder()
    {
        BillDao().insert(makeBill(600001, 2));
        QList<QString> order;
        std::optional<SyncPass> held = run(DataSyncer::instance().acquirePass());
        auto pass = DataSyncer::instance().startSync();
        // The list comes in as a pointer parameter because parameters are copied into the
        // coroutine frame, while captures would die with the temporary lambda at the end of this
        // statement.
        auto failing = [](QList<QString> *order) -> QCoro::Task<> {
            try {
                // Declared inside the try block, so unwinding destroys it and frees the slot
                // before the catch block runs.
                SyncPass p = co_await DataSyncer::instance().acquirePass();
                *order << QStringLiteral("holder");
                throw std::runtime_error("database failure while holding the slot");
            } catch (const std::runtime_error &) {
                *order << QStringLiteral("failed");
            }
        }(&order);
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.act == QLatin1String("syncall"))
                order << QStringLiteral("pass");
        });
        // Runs the event loop for a while, giving the waiting pass a real chance to start too
        // early.
        QTest::qWait(50);
        QVERIFY(syncRequests().isEmpty());
        held.reset();
        QVERIFY(run(std::move(pass)));
        run(std::move(failing));
        QCOMPARE(order, (QList<QString>{"pass", "holder", "failed"}));
        QVERIFY(!DataSyncer::instance().isRunning());
        // One more pass shows that the slot is usable again after the holder threw.
        BillDao().update(makeBill(600001, 2, kUid, QStringLiteral("again")));
        QVERIFY(run(DataSyncer::instance().startSync()));
        QCOMPARE(statusOf(600001), std::optional<qint64>(1));
    }
};

KELORA_TEST_MAIN(TestSync)
#include "tst_sync.moc"
