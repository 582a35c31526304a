// Server replies of the wrong shape or with impossible values, for every request that stores
// what it gets: the program must not crash, must say that the request failed, and must keep
// every local bill as it was.
#include "account/AccountManager.h"
#include "account/LocalAccountData.h"
#include "common/TestMain.h"
#include "common/auth/DemoLogin.h"
#include "common/TrickleServer.h"
#include "common/balance/BalanceFixtures.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/BalanceStore.h"
#include "core/balance/BillBalanceWriter.h"
#include "common/home/HomeFixtures.h"
#include "database/DBProvider.h"
#include "core/network/AbsRequest.h"
#include "core/network/api/AccountAPI.h"
#include "core/sync/DataSyncer.h"
#include "database/BillDao.h"
#include "database/CategoryDao.h"
#include "database/UserBudgetDao.h"
#include "database/AssetDao.h"
#include "ui/asset/AssetRefresh.h"
#include "fakeserver/NetTestEnv.h"
#include "platform/SecretStore.h"
#include "ui/auth/LoginFlow.h"
#include "ui/book/BookListPresenter.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/mainbilllist/list/mvp/RangeBillListPresenter.h"

#include <QSqlQuery>

using json = nlohmann::ordered_json;
using nettest::run;

namespace {
const QString kUid = QString::fromLatin1(FakeServer::kDemoUid);
constexpr qint64 kSynced = 900001;   // synchronised, in the month the home shows
constexpr qint64 kChanged = 900002;  // changed locally, waits for sync
constexpr qint64 kDeleted = 900003;  // deleted locally, waits for sync

Bill makeBill(qint64 id, qint64 status)
{
    json m = {{"id", id},         {"userid", kUid.toStdString()}, {"bookid", -1},
              {"type", 0},        {"remark", "local"},            {"money", 12.5},
              {"status", status}, {"cateid", 1},                  {"time", homefix::at(homefix::kYear, homefix::kMonth, 3)},
              {"createtime", 1700000000}, {"updatetime", 1700000000}};
    return *Bill::fromJson(m);
}

// Every row of the bill table: id -> status.
QMap<qint64, qint64> billTable()
{
    QMap<qint64, qint64> out;
    QSqlQuery q(DBProvider::db().database());
    q.exec(QStringLiteral("SELECT id, status FROM user_bill"));
    while (q.next())
        out.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
    return out;
}

void seedBills()
{
    QSqlQuery(DBProvider::db().database()).exec(QStringLiteral("DELETE FROM user_bill"));
    BillDao().insert(makeBill(kSynced, 1));
    BillDao().insert(makeBill(kChanged, 2));
    BillDao().insert(makeBill(kDeleted, 0));
}

QByteArray ok(const char *data) { return QByteArray("{\"ec\":200,\"data\":") + data + "}"; }

struct NullView : public RangeBillListView {
    int lists = 0;
    std::shared_ptr<MonthBillList> last;
    void onGetData(const std::shared_ptr<MonthBillList> &list, bool) override
    {
        lists += list ? 1 : 0;
        if (list)
            last = list;
    }
};

std::optional<double> storedMoney(qint64 id)
{
    QSqlQuery q(DBProvider::db().database());
    q.prepare(QStringLiteral("SELECT money FROM user_bill WHERE id = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return q.value(0).toDouble();
}

AccountManager &am() { return AccountManager::instance(); }
} // namespace

class TestBadReplies : public QObject {
    Q_OBJECT
    nettest::Env env;
    NullView view;
    std::shared_ptr<RangeBillListPresenterImpl> presenter;

    void dropSession() { am().onPreLogin(std::nullopt, std::nullopt); }

    bool passwordLogin() { return testlogin::demoPasswordLogin(); }

private slots:
    void initTestCase()
    {
        QVERIFY(env.setUp());
        SecretStore::install(std::make_unique<MemorySecretStore>());
        am().installSources();
        homefix::pinClock();
        home_hooks::setCurrentBookSource([] { return std::optional<Book>(Book(-1)); });
        // The accounts here are seeded without the server's: the cases store the server's
        // account list themselves where a reply's changes make the synchroniser ask it.
        DataSyncer::instance().setFollowsChanges(false);
    }

    // The account lists a reply's changes made the synchroniser ask are in before the next case.
    void cleanup() { QTRY_VERIFY(!DataSyncer::instance().isRunning()); }

    void init()
    {
        env.toasts.clear();
        env.server.clearRequests();
        env.server.clearCannedReplies();
        env.server.setOnRequest({});
        env.pointAtServer();
        AbsRequest::setDefaultTimeoutMsForTest(0);
        dropSession();
        seedBills();
        view.lists = 0;
        presenter = std::make_shared<RangeBillListPresenterImpl>();
        presenter->setView(&view);
    }

    void malformed_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("body");
        const QByteArray min = "-9223372036854775808";
        // login: a reply that names no user or carries no token logs nobody in, and says so
        QTest::newRow("login: empty data") << "login" << ok("{}");
        QTest::newRow("login: no data") << "login" << QByteArray(R"({"ec":200})");
        QTest::newRow("login: no token") << "login" << ok(R"({"user":{"id":"10001"}})");
        QTest::newRow("login: no user") << "login" << ok(R"({"token":"t0k"})");
        QTest::newRow("login: nulls") << "login" << ok(R"({"user":null,"token":null})");
        QTest::newRow("login: token number") << "login" << ok(R"({"user":{"id":"10001"},"token":5})");
        QTest::newRow("login: not json") << "login" << QByteArray("<html>oops</html>");
        QTest::newRow("login: truncated") << "login" << QByteArray("{\"ec\":200,\"data\":{\"user\":{\"id\":\"100");
        // category list during the login: no usable category fails the login
        QTest::newRow("categories: no list") << "category" << ok("{}");
        QTest::newRow("categories: missing fields") << "category" << ok(R"({"list":[{"id":7},{"id":8}]})");
        QTest::newRow("categories: nulls")
            << "category" << ok(R"({"list":[{"id":null,"name":null,"type":null,"level":null}]})");
        QTest::newRow("categories: huge negative id")
            << "category" << ok(QByteArray(R"({"list":[{"id":)") + min + R"(,"name":"x","type":0}]})");
        QTest::newRow("categories: list text") << "category" << ok(R"({"list":"x"})");
        QTest::newRow("categories: not json") << "category" << QByteArray("{\"ec\":200,\"data\":");
        // book list
        QTest::newRow("books: nulls") << "book" << ok(R"({"list":[{"bookid":null,"name":null}]})");
        QTest::newRow("books: huge negative id")
            << "book" << ok(QByteArray(R"({"list":[{"bookid":)") + min + R"(,"name":"b"}]})");
        QTest::newRow("books: list number") << "book" << ok(R"({"list":5})");
        QTest::newRow("books: array") << "book" << QByteArray("[]");
        // month list
        const QByteArray junk = QByteArray(R"({"id":)") + min + R"(,"status":)" + min + R"(,"time":)" + min
            + R"(,"createtime":)" + min + R"(,"updatetime":)" + min + R"(,"money":-1.7e308})";
        QTest::newRow("month: out-of-range bill") << "month" << ok(R"({"year":2024,"month":5,"list":[)" + junk + "]}");
        QTest::newRow("month: huge amount")
            << "month" << ok(R"({"list":[{"id":900100,"status":1,"time":1714700000,"money":-1.7e308}]})");
        QTest::newRow("month: unknown status")
            << "month" << ok(R"({"list":[{"id":900100,"status":7,"time":1714700000,"money":1.0}]})");
        QTest::newRow("month: negative time")
            << "month" << ok(R"({"list":[{"id":900100,"status":1,"time":-5,"money":1.0}]})");
        QTest::newRow("month: null entry") << "month" << ok(R"({"list":[null]})");
        QTest::newRow("month: list object") << "month" << ok(R"({"list":{}})");
        QTest::newRow("month: bad sync ids") << "month" << ok(R"({"list":[],"sync_result":{"del_ids":[-1]}})");
        QTest::newRow("month: id text") << "month" << ok(R"({"list":[{"id":"x","status":1}]})");
        QTest::newRow("month: book id beyond 64 bits")
            << "month" << ok(R"({"list":[{"id":900100,"bookid":18446744073709551615,"status":1,"time":1714700000,"money":1.0}]})");
        // sync
        QTest::newRow("sync: ids text") << "sync" << ok(R"({"new_ids":"x"})");
        QTest::newRow("sync: huge negative id") << "sync" << ok(QByteArray(R"({"del_ids":[)") + min + "]}");
        QTest::newRow("sync: zero id") << "sync" << ok(R"({"update_ids":[0]})");
        QTest::newRow("sync: result number") << "sync" << ok(R"({"sync_result":5})");
        QTest::newRow("sync: not json") << "sync" << QByteArray("nope");
    }
    void malformed()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, body);
        const QMap<qint64, qint64> before = billTable();
        const int categoriesBefore = CategoryDao().listAll().size();
        if (action == "login") {
            env.server.setCannedReply(QStringLiteral("account/login"), {200, body});
            QVERIFY(!passwordLogin());
            QVERIFY(!am().isLoggedIn());
        } else if (action == "category") {
            env.server.setCannedReply(QStringLiteral("category/listv2"), {200, body});
            QVERIFY(!passwordLogin());
            QVERIFY(!am().isLoggedIn());
            QCOMPARE(CategoryDao().listAll().size(), categoriesBefore);
        } else {
            QVERIFY(env.sessionLogin(kUid));
            if (action == "book") {
                env.server.setCannedReply(QStringLiteral("book/list"), {200, body});
                QVERIFY(!run(BookListPresenterImpl().loadFromAPI(1)).has_value());
            } else if (action == "month") {
                env.server.setCannedReply(QStringLiteral("bill/list"), {200, body});
                run(presenter->startRefresh(homefix::kYear, homefix::kMonth, true, false));
                QCOMPARE(view.lists, 0);
            } else {
                env.server.setCannedReply(QStringLiteral("bill/syncall"), {200, body});
                QVERIFY(!run(DataSyncer::instance().startSync()));
            }
        }
        QVERIFY2(!env.toasts.isEmpty(), "the person is told");
        for (const QString &t : env.toasts)
            QVERIFY2(!t.contains(QLatin1String("json")) && !t.contains(QLatin1Char('[')), qPrintable(t));
        QCOMPARE(billTable(), before);
        QVERIFY(!DataSyncer::instance().isRunning());
    }

    // A month reply without "list" replaces nothing: the month's bills stay, and a bill the same
    // reply acknowledged is kept as synchronised.
    void monthReplyWithoutList()
    {
        QVERIFY(env.sessionLogin(kUid));
        env.server.setCannedReply(QStringLiteral("bill/list"),
                                  {200, ok(R"({"year":2024,"month":5,"sync_result":{"new_ids":[900002]}})")});
        run(presenter->startRefresh(homefix::kYear, homefix::kMonth, true, false));
        const QMap<qint64, qint64> after = billTable();
        QCOMPARE(after.value(kSynced, -1), 1);
        QCOMPARE(after.value(kChanged, -1), 1);
        QCOMPARE(after.value(kDeleted, -1), 0);
        QVERIFY(env.toasts.isEmpty());
        QVERIFY(view.lists > 0);  // the stored month is shown
    }

    // A month naming one bill twice: the home is given the last copy only, and its figures are
    // those of the one row stored.
    void monthNamingABillTwice()
    {
        QVERIFY(env.sessionLogin(kUid));
        // The month holds the server's bills alone, so the figures compare one to one.
        QSqlQuery(DBProvider::db().database()).exec(QStringLiteral("DELETE FROM user_bill"));
        const QByteArray bill = R"({"id":900100,"userid":"10001","bookid":-1,"type":0,"status":1,"cateid":1,"time":)"
            + QByteArray::number(homefix::at(homefix::kYear, homefix::kMonth, 4)) + R"(,"money":)";
        env.server.setCannedReply(QStringLiteral("bill/list"),
                                  {200, ok("{\"list\":[" + bill + "33.0}," + bill + "500.0}]}")});
        run(presenter->startRefresh(homefix::kYear, homefix::kMonth, true, false));
        QVERIFY(view.last);
        qsizetype copies = 0;
        for (const BillPtr &b : view.last->dayList.billList)
            copies += b->id == 900100 ? 1 : 0;
        QCOMPARE(copies, qsizetype(1));
        QCOMPARE(storedMoney(900100), std::optional<double>(500.0));
        QVERIFY(env.toasts.isEmpty());
        // The month read back from the table shows the same figure.
        const double shown = view.last->totalSpend();
        view.last.reset();
        run(presenter->loadFromDBOffThread(false, homefix::kYear, homefix::kMonth));
        QVERIFY(view.last);
        QCOMPARE(view.last->totalSpend(), shown);
    }

    // A bill without an amount (null, or no key) is stored with 0 beside the others: it never fails
    // the month.
    void monthWithABillWithoutAmount_data()
    {
        QTest::addColumn<QByteArray>("money");
        QTest::newRow("null") << QByteArray(R"(,"money":null)");
        QTest::newRow("absent") << QByteArray();
    }
    void monthWithABillWithoutAmount()
    {
        QFETCH(QByteArray, money);
        QVERIFY(env.sessionLogin(kUid));
        const QByteArray time = QByteArray::number(homefix::at(homefix::kYear, homefix::kMonth, 4));
        env.server.setCannedReply(
            QStringLiteral("bill/list"),
            {200, ok(R"({"list":[{"id":900100,"userid":"10001","bookid":-1,"type":0,"status":1,"time":)" + time
                     + R"(,"money":20.0},{"id":900101,"userid":"10001","bookid":-1,"type":0,"status":1,"time":)" + time
                     + money + "}]}")});
        run(presenter->startRefresh(homefix::kYear, homefix::kMonth, true, false));
        QCOMPARE(storedMoney(900100), std::optional<double>(20.0));
        QCOMPARE(storedMoney(900101), std::optional<double>(0.0));
        QVERIFY(env.toasts.isEmpty());
        QVERIFY(view.last);
        bool listed = false;
        for (const BillPtr &b : view.last->dayList.billList)
            listed = listed || b->id == 900101;
        QVERIFY(listed);
    }

    // The month's budgets replace the stored ones: a budget entry with an id that is none fails the
    // whole reply, so neither a stored budget nor a bill of it goes.
    void monthWithABudgetWithoutId_data()
    {
        QTest::addColumn<QByteArray>("budgets");
        QTest::newRow("id 0") << QByteArray(R"([{"budgetid":0,"flag":1,"money":9}])");
        QTest::newRow("id null") << QByteArray(R"([{"budgetid":null,"flag":1,"money":9}])");
    }
    void monthWithABudgetWithoutId()
    {
        QFETCH(QByteArray, budgets);
        QVERIFY(env.sessionLogin(kUid));
        const std::string period = std::to_string(homefix::kYear) + "," + std::to_string(homefix::kMonth);
        auto stored = UserBudget::fromJson(json{{"budgetid", 71}, {"userid", kUid.toStdString()}, {"bookid", -1},
                                                {"type", 1}, {"typeinfo", period}, {"flag", 1}, {"money", 900.0},
                                                {"createtime", 1700000000}});
        UserBudgetDao().saveAll(QList<UserBudget>{*stored});
        const QMap<qint64, qint64> billsBefore = billTable();
        const QByteArray time = QByteArray::number(homefix::at(homefix::kYear, homefix::kMonth, 4));
        env.server.setCannedReply(
            QStringLiteral("bill/list"),
            {200, ok(QByteArray(R"({"list":[{"id":900100,"userid":"10001","bookid":-1,"type":0,"status":1,"time":)" + time
                                + R"(,"money":20.0}],"budgets":)" + budgets + "}").constData())});
        run(presenter->startRefresh(homefix::kYear, homefix::kMonth, true, false));
        QCOMPARE(env.toasts, QStringList{QStringLiteral("请求失败，请稍后重试")});
        QCOMPARE(billTable(), billsBefore);
        QSqlQuery q(DBProvider::db().database());
        QVERIFY(q.exec(QStringLiteral("SELECT budgetid, money FROM user_budget")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toLongLong(), 71);
        QCOMPARE(q.value(1).toDouble(), 900.0);
        QVERIFY(!q.next());
    }

    // A budget entry without "budgetid" names no budget and is passed over: the month keeps its
    // bills, its deletions and its other budgets, which replace the stored ones.
    void monthWithABudgetWithoutBudgetIdKeepsTheRest_data()
    {
        QTest::addColumn<QByteArray>("without");
        QTest::newRow("{}") << QByteArray("{}");
        QTest::newRow("a full budget without its key") << QByteArray(R"({"flag":1,"money":9})");
    }
    void monthWithABudgetWithoutBudgetIdKeepsTheRest()
    {
        QFETCH(QByteArray, without);
        QVERIFY(env.sessionLogin(kUid));
        const std::string period = std::to_string(homefix::kYear) + "," + std::to_string(homefix::kMonth);
        const json budget = {{"budgetid", 71}, {"userid", kUid.toStdString()}, {"bookid", -1}, {"type", 1},
                             {"typeinfo", period}, {"flag", 1}, {"money", 900.0}, {"createtime", 1700000000}};
        UserBudgetDao().saveAll(QList<UserBudget>{*UserBudget::fromJson(budget)});
        json next = budget;
        next["budgetid"] = 72;
        next["money"] = 500.0;
        const QByteArray time = QByteArray::number(homefix::at(homefix::kYear, homefix::kMonth, 4));
        env.server.setCannedReply(
            QStringLiteral("bill/list"),
            {200, ok(QByteArray(R"({"list":[{"id":900100,"userid":"10001","bookid":-1,"type":0,"status":1,"time":)" + time
                                + R"(,"money":20.0}],"sync_result":{"bill":{"del_ids":[)" + QByteArray::number(kDeleted)
                                + R"(]}},"budgets":[)" + without + "," + QByteArray::fromStdString(next.dump()) + "]}")
                         .constData())});
        run(presenter->startRefresh(homefix::kYear, homefix::kMonth, true, false));
        QVERIFY(env.toasts.isEmpty());
        QCOMPARE(storedMoney(900100), std::optional<double>(20.0));
        QVERIFY(!billTable().contains(kDeleted));
        QVERIFY(view.last);
        QVERIFY(view.last->budgets && view.last->budgets->fullBudget);
        QCOMPARE(view.last->budgets->fullBudget->budgetId, std::optional<qint64>(72));
        QSqlQuery q(DBProvider::db().database());
        QVERIFY(q.exec(QStringLiteral("SELECT budgetid, money FROM user_budget")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toLongLong(), 72);
        QCOMPARE(q.value(1).toDouble(), 500.0);
        QVERIFY(!q.next());
    }

    // The server names in "del_ids" a bill that this pass sent as a change and one recorded while
    // the pass ran: neither is deleted, their changes wait for the next pass; the bill sent as
    // deleted and the synchronised one go.
    void syncDeletionKeepsPendingChanges()
    {
        QVERIFY(env.sessionLogin(kUid));
        constexpr qint64 kLate = 900004;
        // Saved here while the first pass travels.
        env.server.setOnRequest([saved = false](const FakeServer::Request &r) mutable {
            if (r.act == QLatin1String("syncall") && !std::exchange(saved, true))
                BillDao().insert(makeBill(kLate, 2));
        });
        env.server.setCannedReply(QStringLiteral("bill/syncall"),
                                  {200, ok(R"({"sync_result":{"bill":{"new_ids":[900004],"del_ids":[900002,900003,900004,900001]}}})")});
        QVERIFY(run(DataSyncer::instance().startSync()));
        const QMap<qint64, qint64> after = billTable();
        QCOMPARE(after.value(kChanged, -1), 2);
        QCOMPARE(after.value(kLate, -1), 2);
        QVERIFY(!after.contains(kSynced));
        QVERIFY(!after.contains(kDeleted));
    }

    // A month reply whose "del_ids" names synchronised bills deleted elsewhere: each is taken
    // back from its accounts as a delete here would be, so the stored balances equal those
    // recomputed from the bills left; a bill deleted here and confirmed is not taken back twice.
    // A deletion wins over the list of the same reply that still holds the bill (a transfer
    // here). A later list that holds bills again (the spend, and the bill deleted here: another
    // device stored them after the deletion) brings each back with its money: a row and its
    // money go together.
    void serverDeletionTakesBackTheBill_data()
    {
        QTest::addColumn<bool>("listedInTheSameReply");
        QTest::newRow("the reply's list leaves them out") << false;
        QTest::newRow("the reply's list still holds the transfer") << true;
    }
    void serverDeletionTakesBackTheBill()
    {
        QFETCH(bool, listedInTheSameReply);
        QVERIFY(env.sessionLogin(kUid));
        QSqlQuery(DBProvider::db().database()).exec(QStringLiteral("DELETE FROM user_bill"));
        QSqlQuery(DBProvider::db().database()).exec(QStringLiteral("DELETE FROM user_asset"));
        const QString opening = QStringLiteral("1=1000;2=-200.5");
        const QMap<qint64, double> balances = balance_fixtures::parseBalances(opening);
        for (auto it = balances.cbegin(); it != balances.cend(); ++it)
            balance_fixtures::seedAsset(it.key(), it.value(), 1, 11, QString(), QString(), kUid);
        const qint64 day = homefix::at(homefix::kYear, homefix::kMonth, 7);
        const auto bill = [&](qint64 id, const char *fields) {
            return balance_fixtures::billFrom(
                QStringLiteral(R"({"id":%1,"userid":"%2","bookid":-1,"cateid":1,"time":%3,%4})")
                    .arg(id).arg(kUid).arg(day).arg(QLatin1String(fields)));
        };
        constexpr qint64 kSpend = 910001, kIncome = 910002, kTransfer = 910003, kKept = 910004, kMine = 910005;
        balance::BillBalanceWriter::save(bill(kSpend, R"("type":0,"money":12.34,"assetid":1)"));
        balance::BillBalanceWriter::save(bill(kIncome, R"("type":1,"money":100,"assetid":2)"));
        balance::BillBalanceWriter::save(
            bill(kTransfer, R"("type":2,"money":50,"fromid":1,"targetid":2,"extra":{"transfee":1.5})"));
        balance::BillBalanceWriter::save(bill(kKept, R"("type":0,"money":7.77,"assetid":2)"));
        balance::BillBalanceWriter::save(bill(kMine, R"("type":0,"money":3,"assetid":1)"));
        QSqlQuery(DBProvider::db().database()).exec(QStringLiteral("UPDATE user_bill SET status=1"));
        // Deleted here: its money is back at once and its deletion waits to be sent.
        balance::AssetDataHelper::deleteBill(*balance::store::findBill(kMine));
        QCOMPARE(balance_fixtures::balancesOf({1, 2}), balance_fixtures::recomputed(opening));

        // The server's copies of bills, as a list holds them.
        const auto listOf = [&](const QList<qint64> &ids) {
            json list = json::array();
            for (qint64 id : ids) {
                Bill b = *BillDao().findById(id);
                b.status = 1;
                list.push_back(b.toJson());
            }
            return QByteArray::fromStdString(list.dump());
        };
        const QByteArray sameReplyList = listedInTheSameReply ? listOf({kKept, kTransfer}) : listOf({kKept});
        env.server.setCannedReply(
            QStringLiteral("bill/list"),
            {200, ok(QByteArray(R"({"year":2024,"month":5,"sync_result":{"bill":{"del_ids":[)")
                     + QByteArray::number(kSpend) + "," + QByteArray::number(kIncome) + ","
                     + QByteArray::number(kTransfer) + "," + QByteArray::number(kMine) + "]}},\"list\":"
                     + sameReplyList + "}")});
        const QList<qint64> later{kSpend, kMine, kKept};
        const json laterList = json::parse(listOf(later).toStdString());
        run(presenter->startRefresh(homefix::kYear, homefix::kMonth, true, false));
        QCOMPARE(billTable().keys(), QList<qint64>{kKept});
        QCOMPARE(balance_fixtures::balancesOf({1, 2}), balance_fixtures::recomputed(opening));
        QCOMPARE(balance_fixtures::balancesOf({1, 2}), QStringLiteral("1=1000;2=-208.27"));

        // A later list that holds the spend deleted elsewhere and the bill deleted here again.
        env.server.setCannedReply(QStringLiteral("bill/list"),
                                  {200, ok(QByteArray(R"({"year":2024,"month":5,"list":)")
                                           + QByteArray::fromStdString(laterList.dump()) + "}")});
        run(presenter->startRefresh(homefix::kYear, homefix::kMonth, true, false));
        QCOMPARE(billTable().keys(), (QList<qint64>{kSpend, kKept, kMine}));
        // Their money comes with the server's account list, which holds them.
        QVERIFY(balance_fixtures::storeServerAccountList(kUid, balance_fixtures::recomputed(opening)));
        QCOMPARE(balance_fixtures::balancesOf({1, 2}), balance_fixtures::recomputed(opening));
        QCOMPARE(balance_fixtures::balancesOf({1, 2}), QStringLiteral("1=984.66;2=-208.27"));
    }

    // A sync answer deletes a bill (deleted elsewhere, or here), and a later list holds it again
    // with a newer amount: another device stored it after the deletion. The bill is live as
    // listed and its money is back on its accounts as the deletion took it out, in one run and
    // after a restart alike. The deleting reply's own list, which still holds the old copy, does
    // not bring it back, and the same later list again moves no money twice.
    void laterListBringsTheBillBack_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<double>("newerMoney");
        QTest::addColumn<bool>("deletedHere");
        QTest::addColumn<bool>("restart");
        const struct {
            const char *name;
            const char *fields;
            double newerMoney;
            bool deletedHere;
        } kinds[] = {
            {"spend deleted elsewhere", R"("type":0,"money":20,"assetid":1)", 25, false},
            {"spend deleted here", R"("type":0,"money":20,"assetid":1)", 25, true},
            {"income deleted here", R"("type":1,"money":100,"assetid":2)", 120, true},
            {"transfer with a fee", R"("type":2,"money":50,"fromid":1,"targetid":2,"extra":{"transfee":1.5})", 70,
             false},
            {"reimbursed spend", R"("type":5,"money":60,"assetid":1,"targetid":2,"extra":{"baoxiaoed":1,"baoxiaov":55})",
             65, false},
        };
        for (const auto &k : kinds)
            for (bool restart : {false, true})
                QTest::addRow("%s, %s", k.name, restart ? "after a restart" : "in one run")
                    << QString::fromLatin1(k.fields) << k.newerMoney << k.deletedHere << restart;
    }
    void laterListBringsTheBillBack()
    {
        QFETCH(QString, fields);
        QFETCH(double, newerMoney);
        QFETCH(bool, deletedHere);
        QFETCH(bool, restart);
        QVERIFY(env.sessionLogin(kUid));
        balance_fixtures::clearTables();
        const QString opening = QStringLiteral("1=1000;2=-200.5");
        const qint64 day = homefix::at(homefix::kYear, homefix::kMonth, 7);
        constexpr qint64 kBill = 920001, kOther = 920002;
        for (const auto &[id, fieldText] : {std::pair{kBill, fields},
                                            std::pair{kOther, QStringLiteral(R"("type":0,"money":7.77,"assetid":2)")}})
            balance::store::writeBill(balance_fixtures::billFrom(
                QStringLiteral(R"({"id":%1,"userid":"%2","bookid":-1,"cateid":1,"status":1,"time":%3,%4})")
                    .arg(id).arg(kUid).arg(day).arg(fieldText)));
        // The accounts as the bills make them.
        const QMap<qint64, double> balances = balance_fixtures::parseBalances(balance_fixtures::recomputed(opening));
        for (auto it = balances.cbegin(); it != balances.cend(); ++it)
            balance_fixtures::seedAsset(it.key(), it.value(), 1, 11, QString(), QString(), kUid);
        const auto listed = [](const QList<Bill> &bills) {
            json list = json::array();
            for (const Bill &b : bills)
                list.push_back(b.toJson());
            return QByteArray::fromStdString(list.dump());
        };
        const Bill old = *BillDao().findById(kBill);
        const Bill other = *BillDao().findById(kOther);
        if (deletedHere)
            balance::AssetDataHelper::deleteBill(*balance::store::findBill(kBill));
        env.server.setCannedReply(
            QStringLiteral("bill/list"),
            {200, ok(QByteArray(R"({"year":2024,"month":5,"sync_result":{"bill":{"del_ids":[)")
                     + QByteArray::number(kBill) + "]}},\"list\":" + listed({old, other}) + "}")});
        run(presenter->startRefresh(homefix::kYear, homefix::kMonth, true, false));
        QCOMPARE(billTable().keys(), QList<qint64>{kOther});
        QCOMPARE(balance_fixtures::balancesOf({1, 2}), balance_fixtures::recomputed(opening));
        const QString withoutIt = balance_fixtures::balancesOf({1, 2});

        if (restart)
            DBProvider::db().close();
        Bill again = old;
        again.money = newerMoney;
        for (int pass = 0; pass < 2; ++pass) {
            env.server.setCannedReply(QStringLiteral("bill/list"),
                                      {200, ok(QByteArray(R"({"year":2024,"month":5,"list":)")
                                               + listed({again, other}) + "}")});
            run(presenter->startRefresh(homefix::kYear, homefix::kMonth, true, false));
            QCOMPARE(billTable(), (QMap<qint64, qint64>{{kBill, 1}, {kOther, 1}}));
            QCOMPARE(BillDao().findById(kBill)->money, std::optional<double>(newerMoney));
            // Their money comes with the server's account list, which holds every bill it has.
            QVERIFY(balance_fixtures::storeServerAccountList(kUid, balance_fixtures::recomputed(opening)));
            QCOMPARE(balance_fixtures::balancesOf({1, 2}), balance_fixtures::recomputed(opening));
            QVERIFY(balance_fixtures::balancesOf({1, 2}) != withoutIt);
        }
    }

    // A spend of 20 on cash whose deletion (here, or on another device) the server confirmed is
    // stored again elsewhere at 25. The server's cash, which holds it, arrives first: through the
    // account list, or after the user's local data was erased. The month list that brings the
    // spend back then leaves the cash as the server gave it, equal to the bills.
    void serverBalanceAlreadyHoldsTheReturningBill_data()
    {
        QTest::addColumn<bool>("deletedHere");
        QTest::addColumn<bool>("erased");
        QTest::newRow("deleted here, account list first") << true << false;
        QTest::newRow("deleted elsewhere, account list first") << false << false;
        QTest::newRow("deleted elsewhere, local data erased") << false << true;
    }
    void serverBalanceAlreadyHoldsTheReturningBill()
    {
        QFETCH(bool, deletedHere);
        QFETCH(bool, erased);
        QVERIFY(env.sessionLogin(kUid));
        balance_fixtures::clearTables();
        const qint64 day = homefix::at(homefix::kYear, homefix::kMonth, 7);
        constexpr qint64 kBill = 920011;
        balance::store::writeBill(balance_fixtures::billFrom(
            QStringLiteral(R"({"id":%1,"userid":"%2","bookid":-1,"cateid":1,"status":1,"time":%3,"type":0,"money":20,"assetid":1})")
                .arg(kBill).arg(kUid).arg(day)));
        balance_fixtures::seedAsset(1, 980, 1, 11, QString(), QString(), kUid);
        Bill bill = *BillDao().findById(kBill);
        if (deletedHere)
            balance::AssetDataHelper::deleteBill(*balance::store::findBill(kBill));
        const auto listed = [&bill] { return QByteArray::fromStdString(json::array({bill.toJson()}).dump()); };
        env.server.setCannedReply(
            QStringLiteral("bill/list"),
            {200, ok(QByteArray(R"({"year":2024,"month":5,"sync_result":{"bill":{"del_ids":[)")
                     + QByteArray::number(kBill) + "]}},\"list\":" + listed() + "}")});
        run(presenter->startRefresh(homefix::kYear, homefix::kMonth, true, false));
        QCOMPARE(balance_fixtures::balancesOf({1}), QStringLiteral("1=1000"));

        // The server's cash, with the spend stored again at 25.
        if (erased) {
            QVERIFY(local_account_data::erase(kUid));
            balance_fixtures::seedAsset(1, 975, 1, 11, QString(), QString(), kUid);
        } else {
            const asset_refresh::LocalState asked = asset_refresh::localState(kUid);
            Asset cash = *AssetDao().findById(1);
            cash.money = 975;
            QVERIFY(asset_refresh::saveList(kUid, {cash}, 0, asked));
        }
        QCOMPARE(balance_fixtures::balancesOf({1}), QStringLiteral("1=975"));
        bill.money = 25;
        env.server.setCannedReply(QStringLiteral("bill/list"),
                                  {200, ok(QByteArray(R"({"year":2024,"month":5,"list":)") + listed() + "}")});
        run(presenter->startRefresh(homefix::kYear, homefix::kMonth, true, false));
        QCOMPARE(BillDao().findById(kBill)->money, std::optional<double>(25));
        QCOMPARE(balance_fixtures::balancesOf({1}), QStringLiteral("1=975"));
        QCOMPARE(balance_fixtures::balancesOf({1}), balance_fixtures::recomputed(QStringLiteral("1=1000")));
    }

    // A category list with some unusable records: the login goes through and no blank category
    // row is stored.
    void categoryListSkipsUnusableRecords()
    {
        env.server.setCannedReply(
            QStringLiteral("category/listv2"),
            {200, ok(R"({"list":[{"id":null,"name":null,"type":null},{"id":801,"name":"","type":0},)"
                     R"({"id":802,"name":"早餐","type":0,"level":1,"parentid":-1,)"
                     R"("sublist":[{"id":803,"name":null,"type":0,"level":2,"parentid":802}]}]})")});
        QVERIFY(passwordLogin());
        QVERIFY(am().isLoggedIn());
        QVERIFY(CategoryDao().findById(QVariant(qint64(802))));
        QVERIFY(!CategoryDao().findById(QVariant(qint64(801))));
        QVERIFY(!CategoryDao().findById(QVariant(qint64(803))));
        for (const Category &c : CategoryDao().listAll())
            QVERIFY2(c.id.value_or(0) > 0 && !c.name.value_or(QString()).isEmpty(), qPrintable(c.toString()));
        // The login's own pass ends before the next case seeds its bills.
        QTRY_VERIFY(!DataSyncer::instance().isRunning());
        dropSession();
    }

    void emptyCategoryListFailsTheLoginWithAMessage()
    {
        env.server.setCannedReply(QStringLiteral("category/listv2"), {200, ok(R"({"list":[]})")});
        QVERIFY(!passwordLogin());
        QVERIFY(!am().isLoggedIn());
        QCOMPARE(env.toasts, QStringList{login_flow::noCategoriesMessage()});
    }

    // A pass whose reply trickles ends at the request's deadline and frees the slot for the next.
    void timedOutPassReleasesTheSlot()
    {
        QVERIFY(env.sessionLogin(kUid));
        TrickleServer trickle(50);
        QVERIFY(trickle.listen());
        AbsRequest::setDefaultTimeoutMsForTest(200);
        env.pointAt(trickle.baseUrl());
        QVERIFY(!run(DataSyncer::instance().startSync()));
        QVERIFY(!DataSyncer::instance().isRunning());
        QCOMPARE(billTable().value(kChanged, -1), 2);
        env.pointAtServer();
        QVERIFY(run(DataSyncer::instance().startSync()));
        QCOMPARE(billTable().value(kChanged, -1), 1);
        QVERIFY(!billTable().contains(kDeleted));
    }
};

KELORA_WIDGET_TEST_MAIN(TestBadReplies)
#include "tst_badreplies.moc"
