// The home's month list carries the unsynchronised bills: it takes turns with the synchroniser's
// passes, never sends an older version of a bill after a newer one, and leaves bills edited or
// deleted while it ran queued for the next pass.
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
            co_return co_await month_list_api::request(std::move(req));
        });
    }
    void cleanupTestCase() { month_list_api::setFetcherForTest({}); }

    void init()
    {
        QSqlQuery(DBProvider::db().database()).exec(QStringLiteral("DELETE FROM user_bill"));
        env.server.clearRequests();
        env.server.setOnRequest({});
        env.server.bills() = json::object();
        gated = false;
        requestsMade = 0;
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
        QVERIFY(!DataSyncer::instance().isRunning());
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
        QVERIFY(!DataSyncer::instance().isRunning());
    }

    // A failed month list releases the slot and keeps the bills queued.
    void failedMonthLoadKeepsBillsQueued()
    {
        BillDao().insert(makeBill(640001, 2, QStringLiteral("d1")));
        env.server.setCannedReply(QStringLiteral("bill/list"), {500, "oops"});
        run(monthLoad());
        QCOMPARE(statusOf(640001), std::optional<qint64>(2));
        QVERIFY(!DataSyncer::instance().isRunning());
        QVERIFY(run(DataSyncer::instance().startSync()));
        QCOMPARE(statusOf(640001), std::optional<qint64>(1));
    }
};

KELORA_WIDGET_TEST_MAIN(TestMonthSync)
#include "tst_monthsync.moc"
