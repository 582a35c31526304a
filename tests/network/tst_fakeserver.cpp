// The fake server's own data handling, through the program's requests: filtered bill lists,
// statistics and budget usage from its stored bills, bills it makes itself landing in the store,
// account balances following synchronised bills, its answers in the server's record forms (the
// default book first in the book list, budgets with their categories, export rows naming their
// accounts, currencies with every key, new debts keeping their account and remark), installment
// bills in their plan's book, refunds going with their spend, pictures of its own, the logged-out
// user's default categories, and its state outliving a restart. Numbers the program leaves null
// read as none (the reimbursement list, the category delete check), a failure answers a plain
// message, a deleted refund leaves its spend, a deleted account takes its transfers, a repayment
// dates the card's last repayment, and each device of a user keeps its own session.
#include "bean/filter/BookFilter.h"
#include "bean/filter/DateFilter.h"
#include "common/TestMain.h"
#include "core/kv/KV.h"
#include "core/Configs.h"
#include "core/network/api/AccountAPI.h"
#include "core/network/api/AssetAPI.h"
#include "core/network/api/StatAPI.h"
#include "core/network/api/BillAPI.h"
#include "core/network/api/BookAPI.h"
#include "core/network/api/CardAPI.h"
#include "core/network/api/CategoryAPI.h"
#include "core/network/api/BudgetAPI.h"
#include "core/network/api/ClientAPI.h"
#include "core/network/api/CurrencyAPI.h"
#include "core/network/api/InstallmentAPI.h"
#include "fakeserver/AccountBookHandlers.h"
#include "fakeserver/AccountSettingsHandlers.h"
#include "fakeserver/AssetHandlers.h"
#include "fakeserver/AuthHandlers.h"
#include "fakeserver/BillExtrasHandlers.h"
#include "fakeserver/BookHandlers.h"
#include "fakeserver/BudgetSearchHandlers.h"
#include "fakeserver/CategoryHandlers.h"
#include "fakeserver/DebtCardHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "fakeserver/PlanHandlers.h"
#include "utils/Clock.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

using json = nlohmann::ordered_json;
using nettest::run;

namespace {
// The string form goes into API calls and logins; the stored JSON records take the raw constant
// FakeServer::kDemoUid, so both always name the same user.
const QString kUid = QString::fromLatin1(FakeServer::kDemoUid);
// Bills carry the book as this number, while the server's member table uses the same number as
// text: initTestCase() writes to members()["2001"]. Changing one without the other would leave the
// second member outside the book the tests query.
constexpr qint64 kBook = 2001;

// Noon in local time, so a date stays well inside its day when a filter cuts at local midnight.
// For example at(3, 10) is 10 March 2024, 12:00, in seconds since the epoch.
qint64 at(int month, int day)
{
    return QDateTime(QDate(2024, month, day), QTime(12, 0)).toSecsSinceEpoch();
}

// The records' keys in the order the server writes them.
const QStringList kBillKeys = {"id",         "userid",   "bookid",   "type",     "remark",   "money",
                               "status",     "cateid",   "time",     "createtime", "updatetime", "assetid",
                               "fromid",     "targetid", "descinfo", "category", "extra",    "fromact",
                               "targetact",  "packid",   "platform", "username", "bookname", "images"};
// One list serves three places: the category inside a bill, the category inside a budget, and the
// rows of the category list. All of them have to be written in the same form.
const QStringList kCategoryKeys = {"id",     "name",     "type",     "sort",  "icon",
                                   "userid", "parentid", "editable", "level", "bookid"};
const QStringList kBookKeys = {"bookid", "userid",      "name",     "cover",    "createtime", "sort",   "type",
                               "visible", "membercount", "typename", "memberid", "config",     "members"};
const QStringList kMemberKeys = {"bookid", "id", "name", "avatar"};
// The last four keys are filled in by the server when it answers. The tests store budgets without
// "used", "totalCateUsed", "count" and "category", and still expect them in every row of the
// answer.
const QStringList kBudgetKeys = {"budgetid", "userid", "bookid", "type", "typeinfo", "flag", "cateid",
                                 "money",    "createtime", "used", "totalCateUsed", "count", "category"};
const QStringList kCurrencyKeys = {"symbol", "name", "sign", "iscommon", "type", "baseprice", "pricetime", "logo"};

// The picture at an address, as the program would load it (null when there is none).
QImage fetchPicture(const QString &address)
{
    // A local manager is enough because the function waits for the reply before it returns.
    // Nothing of the request lives on after the call.
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(address)));
    // The spy is connected before the wait starts, so a finish signal that arrives while the event
    // loop runs is recorded.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QImage image;
    // isFinished() is asked first because a reply that is already done emits no further signal,
    // and wait() would then sit out its 10 seconds. On a timeout, a network error or bytes that
    // are no picture, the image stays null, which is what callers test for.
    if ((reply->isFinished() || finished.wait(10000)) && reply->error() == QNetworkReply::NoError)
        image.loadFromData(reply->readAll());
    // The reply is the caller's to delete, and this has to come after readAll(), which takes the
    // bytes out of it.
    delete reply;
    return image;
}

// The json type here is the ordered one, so iteration gives the keys as they were written.
// Comparing the result with one of the lists above therefore checks the order as well as the set
// of keys, and an extra or missing key fails too.
QStringList keysOf(const json &o)
{
    QStringList keys;
    for (auto it = o.begin(); it != o.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

// Reduces an answer to its bill ids so a test can compare whole lists in one step. A bill without
// an id turns into 0, which no expected list contains, so it shows up as a mismatch instead of
// being lost.
QList<qint64> idsOf(const QList<Bill> &bills)
{
    QList<qint64> ids;
    for (const Bill &b : bills)
        ids << b.id.value_or(0);
    // Sorted because the tests using this check which bills are answered, not in which order the
    // server lists them.
    std::sort(ids.begin(), ids.end());
    return ids;
}
} // namespace

// Runs the program's own API classes against a fake server and compares the parsed answers, the
// raw replies and the server's stored data. One environment is shared by all tests: initTestCase()
// attaches the handlers once, and init() puts back only bills, budgets and accounts before each
// data row. Categories, members, books, plans and toasts carry over, so a test that depends on
// them clears them itself. Tests that need other handlers, a restart or several sessions build a
// server of their own, point the environment at it and point it back afterwards.
class TestFakeServer : public QObject {
    Q_OBJECT
    nettest::Env env;
    // Owned here and deleted in cleanupTestCase(), like budgets, plans and categories further
    // down.
    AccountBookHandlers *accountBook = nullptr;
    // Points at a member of accountBook, as do debts and extras. These three must not be deleted
    // on their own and are dangling once accountBook is gone.
    AssetHandlers *assets = nullptr;
    DebtCardHandlers *debts = nullptr;
    BudgetSearchHandlers *budgets = nullptr;
    BillExtrasHandlers *extras = nullptr;
    PlanHandlers *plans = nullptr;
    CategoryHandlers *categories = nullptr;
    // Category ids of the demo book, looked up once in initTestCase(). childCate is a sub-category
    // of parentCate, otherCate is a second spending category with no child among the test bills,
    // and incomeCate takes the income bill.
    qint64 parentCate = 0, childCate = 0, otherCate = 0, incomeCate = 0;

    // Builds the minimal stored form of a bill. Accounts, remark, "extra" and the like are left
    // out, and tests add just what they need. Answers must nevertheless contain every key of
    // kBillKeys, so these sparse records also check that the server fills in the rest.
    json bill(qint64 id, qint64 type, double money, qint64 time, qint64 cate,
              const char *uid = FakeServer::kDemoUid, qint64 book = kBook)
    {
        return json{{"id", id},       {"userid", uid}, {"bookid", book}, {"type", type},
                    {"money", money}, {"status", 1},   {"time", time},   {"cateid", cate}};
    }
    // Writes straight into the server's map, keyed by the id as text, so a second bill with the
    // same id replaces the first. No request is made and no account balance moves; tests that
    // check balances send their bills through syncAll() instead.
    void store(const json &b) { env.server.bills()[std::to_string(b["id"].get<qint64>())] = b; }
    Book demoBook() const
    {
        // Only the id, the owner and the name are given, which is enough for the book filters
        // built from it. The result of fromJson() is dereferenced unchecked, since this fixed
        // input is expected to parse.
        return *Book::fromJson(
            json{{"bookid", kBook}, {"userid", FakeServer::kDemoUid}, {"name", "家庭账本"}});
    }
    // The server's statistics of March 2024 in the demo book.
    APIResult<TimeRangeStatistics> marchStatistics()
    {
        // Both filters are locals handed over by address. That works because run() returns the
        // finished result, so the request is over before they go out of scope.
        DateFilter march;
        march.setMonthFilter(2024, 3, false);
        BookFilter books(demoBook());
        return run(StatAPI().full(kUid, {&march, &books}, QString(), QString()));
    }

    // The addresses the local server program prints for the program, read while it runs on the
    // state file; it is stopped after.
    void addressesOfARun(const QString &statePath, QString &line)
    {
        // The server program is looked for beside the test binary, so both have to be built into
        // the same directory. The next check names the expected path when it is not there.
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/kelora_fakeserver_app");
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QProcess server;
        // Its log is thrown away; only standard output is read here, where the line with the
        // addresses appears.
        server.setStandardErrorFile(QProcess::nullDevice());
        server.start(program, {QStringLiteral("--state"), statePath});
        QVERIFY(server.waitForStarted());
        QByteArray out;
        // Gives the line only once its newline has arrived and an empty string until then. Output
        // comes in pieces, and without the check for '\n' a half-printed line could be taken for
        // the whole and its last address be cut short.
        const auto environmentLine = [&out] {
            const qsizetype at = out.indexOf("program environment:");
            const qsizetype end = at < 0 ? -1 : out.indexOf('\n', at);
            return end < 0 ? QString() : QString::fromUtf8(out.mid(at, end - at));
        };
        // The comma expression appends whatever has arrived on each poll before looking for the
        // line, so text split over several reads is put together. QTRY keeps the event loop
        // running meanwhile, for up to 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!(out += server.readAllStandardOutput(), environmentLine()).isEmpty(), 30000);
        line = environmentLine();
        // Waiting for the exit matters as much as asking for it: the caller starts the program a
        // second time on the same state file, and the first run has to be gone by then.
        server.terminate();
        QVERIFY(server.waitForFinished(10000));
    }

private slots:
    void initTestCase()
    {
        // A failure in this function makes Qt Test skip all the tests, so the lookups and checks
        // here guard everything that follows.
        QVERIFY(env.setUp());
        env.loginAs(kUid, env.server.tokenOf(kUid));
        // The app's arrangement: accounts follow bills, a new debt moves its account, refunds and
        // reimbursements move theirs.
        accountBook = new AccountBookHandlers(env.server);
        accountBook->attach();
        // From here on the handlers are reached through these shortcuts, most of all assets, whose
        // account list the tests fill and read directly.
        assets = &accountBook->assets;
        debts = &accountBook->debts;
        extras = &accountBook->extras;
        budgets = new BudgetSearchHandlers(env.server);
        // Set before attach(). The budget, month list and search tests expect figures and hits
        // that come from env.server.bills().
        budgets->storedBills = true;
        budgets->attach();
        plans = new PlanHandlers(env.server);
        // Bills a plan makes do not arrive through a synchronisation, so their effect on the
        // account has to be applied by this hook. installmentBillsTakeThePlansBook() relies on it:
        // without it the card's balance would not change.
        plans->onBillBooked = [this](const json &b) { assets->move(b, 1); };
        plans->attach();
        categories = new CategoryHandlers(env.server, env.server.categories());
        categories->attach();
        // A second member of the demo book.
        env.server.addUser(json{{"id", "10002"}, {"name", "家人"}}, QStringLiteral("13800000001"),
                           QStringLiteral("1"));
        // Makes the second user a member of the demo book as well as a user of the server. The
        // statistics by member, the member list, the export's user names and the copied book's
        // members all count on exactly two.
        env.server.members()["2001"].push_back("10002");
        // The names are matched only within the demo book, because the server's category list
        // holds those of other books too and the same name can stand there with another id.
        for (const json &c : env.server.categories()) {
            if (c.value("bookid", qint64(0)) != kBook)
                continue;
            if (c["name"] == "餐饮")
                parentCate = c["id"].get<qint64>();
            else if (c["name"] == "交通")
                otherCate = c["id"].get<qint64>();
            else if (c["name"] == "工资")
                incomeCate = c["id"].get<qint64>();
        }
        // A fixed id put straight into the store. The level of 2 and the parent id are what make
        // it a sub-category. It has no icon, which picturesAreTheServersOwn() has to allow for.
        childCate = 88001;
        env.server.categories().push_back(json{{"id", childCate},
                                               {"name", "早餐"},
                                               {"type", 0},
                                               {"parentid", parentCate},
                                               {"level", 2},
                                               {"bookid", kBook},
                                               {"userid", FakeServer::kDemoUid}});
        // The ids start at 0, so a seeded category that was renamed or removed is noticed here and
        // not as odd numbers in later tests.
        QVERIFY(parentCate > 0 && otherCate > 0 && incomeCate > 0);
    }
    void cleanupTestCase()
    {
        // Deleted in the reverse of the order they were made. plans holds a callback that uses
        // assets, and assets lives inside accountBook, so accountBook has to go last.
        delete categories;
        delete plans;
        delete budgets;
        delete accountBook;
    }
    // Runs before every test function and before every data row. The eight bills below are the
    // basis of most expected numbers in this class, so changing an amount, a date or a category
    // here changes the sums in the statistics, budget, list and delete check tests.
    void init()
    {
        // The accessors return references, so these assignments empty the running server's own
        // data. Handlers stay attached and the login stays valid.
        env.server.bills() = json::object();
        env.server.budgets() = json::array();
        assets->assets = json::array();
        // March 2024 in the demo book, unless said otherwise.
        store(bill(1, 0, 10, at(3, 10), parentCate));
        // Stands in the sub-category. It must be missing from the list of parentCate alone, but be
        // found by the parent category list and be added to the parent in the statistics.
        store(bill(2, 0, 20, at(3, 11), childCate));
        // The only bill recorded by the second member, which is what the member filter looks for.
        store(bill(3, 0, 30, at(3, 12), otherCate, "10002"));
        store(bill(4, 1, 100, at(3, 13), incomeCate));
        // A positive "transfee" marks a fee and the negative one on bill 6 a coupon. Neither
        // changes the amount of the bill itself: the two count as 5 and 6 in the March spend.
        json fee = bill(5, 0, 5, at(3, 14), otherCate);
        fee["extra"] = json{{"transfee", 2.0}};
        store(fee);
        json coupon = bill(6, 0, 6, at(3, 15), otherCate);
        coupon["extra"] = json{{"transfee", -3.0}};
        store(coupon);
        store(bill(7, 0, 7, at(4, 2), parentCate));                             // April
        store(bill(8, 0, 8, at(3, 16), otherCate, FakeServer::kDemoUid, 9999)); // another book
    }

    void billListsFollowTheirFilters_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QList<qint64>>("ids");
        // Only bill 1 is filed under the parent itself in March. Bill 2 is in the child category
        // and bill 7 is dated 2 April; with the month start of the next row bill 7 comes in, while
        // bill 1 of 10 March stays.
        QTest::newRow("category") << "cate" << QString() << QList<qint64>{1};
        // The book's month starts on the 5th: 5 March to 4 April.
        QTest::newRow("category in the month start") << "cate"
                                                     << "m5" << QList<qint64>{1, 7};
        // The same category asked for together with its children, so bill 2 joins bill 1.
        QTest::newRow("parent category") << "parent" << QString() << QList<qint64>{1, 2};
        QTest::newRow("member") << "member" << QString() << QList<qint64>{3};
        // Bill 7 drops out by its date and bill 8 by its book. The export row at the end expects
        // the same six, reached through another request.
        QTest::newRow("day") << "day" << QString() << QList<qint64>{1, 2, 3, 4, 5, 6};
        QTest::newRow("type") << "type" << QString() << QList<qint64>{4};
        // Told apart by the sign of the stored "transfee": 2.0 on bill 5 is found here and -3.0 on
        // bill 6 in the next row. Bills without one are in neither list.
        QTest::newRow("fee") << "fee" << QString() << QList<qint64>{5};
        QTest::newRow("coupon") << "coupon" << QString() << QList<qint64>{6};
        QTest::newRow("export") << "export" << QString() << QList<qint64>{1, 2, 3, 4, 5, 6};
    }
    void billListsFollowTheirFilters()
    {
        QFETCH(QString, list);
        QFETCH(QString, range);
        QFETCH(QList<qint64>, ids);
        DateFilter march;
        march.setMonthFilter(2024, 3, false);
        BookFilter books(demoBook());
        // An empty column means that no month start is sent at all, which is a different request
        // from sending an empty string.
        const std::optional<QString> r = range.isEmpty() ? std::nullopt : std::optional<QString>(range);
        // Every branch below gives the same result type, so the checks at the end are shared. A
        // list name that matches none of the branches runs the export.
        APIResult<QList<Bill>> res;
        if (list == QLatin1String("cate"))
            res = run(BillAPI().listByCategory(kUid, parentCate, march, r));
        else if (list == QLatin1String("parent"))
            res = run(BillAPI().listByParentCategory(kUid, parentCate, march, r));
        else if (list == QLatin1String("member"))
            res = run(BillAPI().listByMember(kUid, QStringLiteral("10002"), books, march));
        else if (list == QLatin1String("day"))
            res = run(BillAPI().listByDay(kUid, march, &books));
        else if (list == QLatin1String("type"))
            res = run(BillAPI().listbyType(kUid, &march, books, 1));
        else if (list == QLatin1String("fee") || list == QLatin1String("coupon"))
            res = run(BillAPI().listbyFee(kUid, &march, &books, list == QLatin1String("fee")));
        else
            res = run(BillAPI().fetchList(kUid, kBook, {&march}, 0));
        QCOMPARE(res.ec, 200);
        // Checked before the dereference that follows: an answer can have a good code and still
        // carry no parsed data.
        QVERIFY(res.data);
        QCOMPARE(idsOf(*res.data), ids);
    }

    // The expected values come from the bills of init(). Bill 7 lies in April and bill 8 in
    // another book, so neither may show up in any figure here.
    void statisticsComeFromTheStoredBills()
    {
        const auto res = marchStatistics();
        QCOMPARE(res.ec, 200);
        QVERIFY(res.data);
        const TimeRangeStatistics &s = *res.data;
        // 10 + 20 + 30 + 5 + 6 = 71 over five bills. The fee of 2 on bill 5 is not added and the
        // coupon of 3 on bill 6 is not taken off.
        QCOMPARE(s.totalspend.value_or(-1), 71.0);
        // The -1 given for a missing value differs from every expected number, so an absent total
        // fails instead of passing as zero.
        QCOMPARE(s.totalincome.value_or(-1), 100.0);
        QCOMPARE(s.spendcount.value_or(-1), 5);
        QCOMPARE(s.incomecount.value_or(-1), 1);
        // Stored as -3.0 and reported without its sign.
        QCOMPARE(s.totalcoupon.value_or(-1), 3.0);
        // One entry for each top-level spending category: the child's bill is folded into its
        // parent, and the income category is not among them.
        QCOMPARE(int(s.catebills.size()), 2);
        // Entries and their categories may be null, so both are tested before the id is compared.
        const auto parent = std::find_if(s.catebills.begin(), s.catebills.end(), [&](const auto &c) {
            return c && c->category && c->category->id == parentCate;
        });
        QVERIFY(parent != s.catebills.end());
        QCOMPARE((*parent)->spend.value_or(0), 30.0); // its own 10 and its child's 20
        // The sub-list holds the child category alone; the parent's own bill does not get an entry
        // there.
        QVERIFY((*parent)->sublist && (*parent)->sublist->size() == 1);
        QVERIFY(s.memberdata && s.memberdata->size() == 2);
        // One entry for each day with bills, 10 to 15 March. The 16th has only bill 8, which
        // belongs to another book.
        QVERIFY(s.daybills && s.daybills->size() == 6);
    }

    // A parent whose bills all stand in its sub-categories is named as it is stored, not blank.
    void statisticsNameAParentWithOnlyChildBills()
    {
        // Leaves no bill filed directly under the parent. The server then cannot take the parent's
        // name from a bill and has to look the category up.
        env.server.bills() = json::object();
        store(bill(2, 0, 20, at(3, 11), childCate));
        const auto res = marchStatistics();
        QCOMPARE(res.ec, 200);
        QVERIFY(res.data);
        QCOMPARE(int(res.data->catebills.size()), 1);
        // The top entry must be the parent although the single stored bill names only the child's
        // id.
        const auto &top = res.data->catebills.front();
        QVERIFY(top && top->category);
        QCOMPARE(top->category->id, std::optional<qint64>(parentCate));
        QCOMPARE(top->category->name.value_or(QString()), QStringLiteral("餐饮"));
    }

    void budgetsCountTheirPeriodsBills()
    {
        // The record with flag 1 is read back as the whole budget, the one with flag 2 and a
        // category id as a category budget. "2024,3" names the month, which has to match the
        // filter sent below for the budgets to be answered.
        env.server.budgets().push_back(json{{"budgetid", 1},
                                            {"userid", FakeServer::kDemoUid},
                                            {"bookid", kBook},
                                            {"type", 1},
                                            {"typeinfo", "2024,3"},
                                            {"flag", 1},
                                            {"money", 500.0}});
        env.server.budgets().push_back(json{{"budgetid", 2},
                                            {"userid", FakeServer::kDemoUid},
                                            {"bookid", kBook},
                                            {"type", 1},
                                            {"typeinfo", "2024,3"},
                                            {"flag", 2},
                                            {"cateid", otherCate},
                                            {"money", 100.0}});
        DateFilter march;
        march.setMonthFilter(2024, 3, false);
        const auto res = run(BudgetAPI().list(kUid, kBook, march, QString()));
        QCOMPARE(res.ec, 200);
        QVERIFY(res.data && res.data->fullBudget && res.data->cateBudgets.size() == 1);
        // The same five spends as in the statistics, 71 in all. The income bill does not count
        // against a budget.
        QCOMPARE(res.data->fullBudget->used, 71.0);
        QCOMPARE(res.data->fullBudget->count, 5);
        // What the category budgets cover together. With a single one, for otherCate, that is
        // bills 3, 5 and 6: 30 + 5 + 6 = 41, the same as that budget's own use.
        QCOMPARE(res.data->fullBudget->totalCateUsed, 41.0);
        QCOMPARE(res.data->cateBudgets.first()->used, 41.0);
        // One more than the count above, because the bill list that comes with the budgets also
        // holds the income.
        QVERIFY(res.data->billList && res.data->billList->size() == 6);
    }

    // A balance correction and a new debt's first bill are the user's bills, dated as asked.
    void serverMadeBillsJoinTheStore()
    {
        assets->assets.push_back(AssetHandlers::asset(11, "现金", 0, FakeServer::kDemoUid));
        // Read back from the stored record, so the edit below keeps its id and reaches the server
        // as a change of the same account, not as a new one.
        Asset cash = *Asset::fromJson(assets->assets[0]);
        // The balance goes from 0 to 50. The true passed to submit() asks for a bill over the
        // difference, and the answer brings it as bindBill.
        cash.money = 50.0;
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const auto corrected = run(AssetAPI().submit(kUid, cash, std::nullopt, true, kBook));
        QCOMPARE(corrected.ec, 200);
        QVERIFY(corrected.data && corrected.data->bindBill);
        // The store is keyed by the id as text, so the number from the answer is converted before
        // it is looked up.
        const std::string id = std::to_string(*corrected.data->bindBill->id);
        QVERIFY(env.server.bills().contains(id));
        // A lower bound is enough: the correction has to carry the time of the request and not be
        // left without a date.
        QVERIFY(env.server.bills()[id]["time"].get<qint64>() >= before);
        const QDate today = QDate::currentDate();
        // The month is asked for over the network as well, since a bill in the store that the list
        // leaves out would still be invisible to the program.
        const auto month =
            run(BillAPI().list(kUid, kBook, today.year(), today.month(), std::nullopt, {}, {}, false));
        QVERIFY(month.data);
        const auto &listed = month.data->dayList.billList;
        QVERIFY(std::any_of(listed.begin(), listed.end(),
                            [&](const BillPtr &b) { return b && b->id == corrected.data->bindBill->id; }));

        // Negative money, because a debt is an account the user owes on. Type 5 with sub-type 51
        // is the form the tests use for borrowed money, and the loan part gives the start date
        // that the first bill must take over.
        json debtJson = AssetHandlers::asset(0, "借老王", -200, FakeServer::kDemoUid, 5, 51);
        debtJson["loan"] = json{{"money", -200.0}, {"startdate", "2024-03-20"}};
        Asset debt = *Asset::fromJson(debtJson);
        // Without an id the server treats the submission as a new account and gives it one.
        debt.assetId.reset();
        // accountId names the account that receives the borrowed money, which is why account 11
        // grows although only the debt is submitted.
        const auto made = run(AssetAPI().submit(kUid, debt, json{{"accountId", 11}}, false, kBook));
        QCOMPARE(made.ec, 200);
        QVERIFY(made.data && made.data->bindBill);
        const json &first = env.server.bills()[std::to_string(*made.data->bindBill->id)];
        // Dated by the loan's start and not by the time of the request, unlike the correction
        // above.
        QCOMPARE(QDateTime::fromSecsSinceEpoch(first["time"].get<qint64>()).date(), QDate(2024, 3, 20));
        QCOMPARE(assets->findAsset(11)->value("money", 0.0), 250.0); // 50 and the 200 borrowed
    }

    // Follows two accounts through three synchronised bills, then through a change and a deletion,
    // so that both applying a bill and taking it back are covered.
    void balancesFollowSynchronisedBills()
    {
        assets->assets.push_back(AssetHandlers::asset(11, "现金", 100, FakeServer::kDemoUid));
        assets->assets.push_back(AssetHandlers::asset(12, "银行卡", 0, FakeServer::kDemoUid));
        json spend = bill(101, 0, 30, at(3, 20), otherCate);
        spend["assetid"] = 11;
        json income = bill(102, 1, 10, at(3, 20), incomeCate);
        income["assetid"] = 12;
        json transfer = bill(103, 2, 48, at(3, 20), -1);
        transfer["fromid"] = 11;
        transfer["targetid"] = 12;
        // The fee is paid by the sending account on top of the amount: account 11 loses 50 while
        // account 12 receives 48.
        transfer["extra"] = json{{"transfee", 2.0}};
        // Sends changed and deleted bills in one request, as the program's synchronisation does,
        // and returns only the code. The balances are then read from the server's own list.
        const auto sync = [&](const QList<json> &changed, const QList<json> &deleted) {
            QList<Bill> c, d;
            for (const json &b : changed)
                c << *Bill::fromJson(b);
            for (const json &b : deleted)
                d << *Bill::fromJson(b);
            return run(BillAPI().syncAll(kUid, c, d)).ec;
        };
        QCOMPARE(sync({spend, income, transfer}, {}), 200);
        QCOMPARE(assets->findAsset(11)->value("money", 0.0), 20.0); // 100 - 30 - (48 + 2)
        QCOMPARE(assets->findAsset(12)->value("money", 0.0), 58.0); // 10 + 48
        // Keeps id 101, so the server has to undo the old amount before applying the new one: 20 +
        // 30 - 40 = 10. Applying it on top would give -20.
        spend["money"] = 40.0;
        QCOMPARE(sync({spend}, {income}), 200);
        QCOMPARE(assets->findAsset(11)->value("money", 0.0), 10.0);
        // The deleted income is taken back: 58 - 10 = 48.
        QCOMPARE(assets->findAsset(12)->value("money", 0.0), 48.0);
        // The account's page lists them from the store.
        const auto page = run(BillAPI().listByAsset(kUid, 11, 0));
        QVERIFY(page.data);
        // The transfer belongs to the page of account 11 because that account is its sending side,
        // though it has no "assetid". Bill 102 was on account 12 and is deleted.
        QCOMPARE(idsOf(*page.data), (QList<qint64>{101, 103}));
    }

    void bookEditKeepsTheMonthStartAndCopyTakesCategoriesAndMembers()
    {
        // The month start is sent as a plain "range" beside the name and is expected back inside
        // the book's config. Both the edited book and the copy made below stay on the shared
        // server for the tests that follow.
        const auto edited =
            run(BookAPI().submit(kUid, json{{"bookid", kBook}, {"name", "家庭账本"}, {"range", "m5"}}));
        QCOMPARE(edited.ec, 200);
        QVERIFY(edited.data && edited.data->config);
        QCOMPARE(edited.data->config->range.value_or(QString()), QStringLiteral("m5"));
        const auto copied = run(BookAPI().copy(kUid, kBook));
        QCOMPARE(copied.ec, 200);
        QVERIFY(copied.data);
        // The copy gets an id of its own, and everything below tells source and copy apart by it.
        const qint64 copy = copied.data->bookid.value_or(0);
        qint64 source = 0, copies = 0;
        bool childUnderCopiedParent = false;
        std::set<qint64> copiedIds;
        // Collected in a pass of its own because a child may stand before its parent in the list.
        // Checking parents while still collecting would depend on that order.
        for (const json &c : env.server.categories())
            if (c.value("bookid", qint64(0)) == copy)
                copiedIds.insert(c["id"].get<qint64>());
        for (const json &c : env.server.categories()) {
            source += c.value("bookid", qint64(0)) == kBook ? 1 : 0;
            copies += c.value("bookid", qint64(0)) == copy ? 1 : 0;
            // The copied child must point at the copied parent. If its parent id were taken over
            // unchanged it would name a category of the source book and not be found among the
            // copied ids.
            if (c.value("bookid", qint64(0)) == copy && c["name"] == "早餐")
                childUnderCopiedParent = copiedIds.count(c.value("parentid", qint64(0))) == 1;
        }
        // Compares the numbers of categories, the test's own child included, so nothing is lost or
        // copied twice.
        QCOMPARE(copies, source);
        QVERIFY(childUnderCopiedParent);
        QCOMPARE(env.server.members()[std::to_string(copy)].size(), size_t(2));
    }
    // Every answer that carries bills writes each in the bill's form, with its category; the
    // export names who recorded each bill.
    void billAnswersCarryTheBillForm_data()
    {
        // The second column is the key under which the reply holds its bills: "list" for the bill
        // requests, "billlist" for the statistics and "bills" for the budgets.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("key");
        QTest::newRow("month") << "month" << "list";
        QTest::newRow("category") << "cate" << "list";
        QTest::newRow("parent category") << "parent" << "list";
        QTest::newRow("member") << "member" << "list";
        QTest::newRow("day") << "day" << "list";
        QTest::newRow("type") << "type" << "list";
        QTest::newRow("fee") << "fee" << "list";
        QTest::newRow("search") << "search" << "list";
        QTest::newRow("export") << "export" << "list";
        QTest::newRow("statistics") << "stat" << "billlist";
        QTest::newRow("budgets") << "budget" << "bills";
    }
    // Looks at the raw reply and not at parsed bills, since the parser would hide a missing key or
    // a changed order. The requests are made only to get that reply, so just their code is kept.
    void billAnswersCarryTheBillForm()
    {
        QFETCH(QString, list);
        QFETCH(QString, key);
        DateFilter march;
        march.setMonthFilter(2024, 3, false);
        BookFilter books(demoBook());
        int ec = 0;
        if (list == QLatin1String("month"))
            ec = run(BillAPI().list(kUid, kBook, 2024, 3, std::nullopt, {}, {}, false)).ec;
        else if (list == QLatin1String("cate"))
            ec = run(BillAPI().listByCategory(kUid, otherCate, march, std::nullopt)).ec;
        else if (list == QLatin1String("parent"))
            ec = run(BillAPI().listByParentCategory(kUid, parentCate, march, std::nullopt)).ec;
        else if (list == QLatin1String("member"))
            ec = run(BillAPI().listByMember(kUid, QStringLiteral("10002"), books, march)).ec;
        else if (list == QLatin1String("day"))
            ec = run(BillAPI().listByDay(kUid, march, &books)).ec;
        else if (list == QLatin1String("type"))
            ec = run(BillAPI().listbyType(kUid, &march, books, 1)).ec;
        else if (list == QLatin1String("fee"))
            ec = run(BillAPI().listbyFee(kUid, &march, &books, true)).ec;
        else if (list == QLatin1String("search"))
            ec = run(BillAPI().search(kUid, QDateTime::currentMSecsSinceEpoch(), QString(), &march, nullptr,
                                      nullptr, &books))
                     .ec;
        else if (list == QLatin1String("export"))
            ec = run(BillAPI().fetchList(kUid, kBook, {&march}, 0)).ec;
        else if (list == QLatin1String("stat"))
            ec = run(StatAPI().full(kUid, {&march, &books}, QString(), QString())).ec;
        else
            ec = run(BudgetAPI().list(kUid, kBook, march, QString())).ec;
        QCOMPARE(ec, 200);
        // Takes the reply of the newest request, so no other request may be made between the call
        // above and this line. The check for an empty list keeps the loop below from passing
        // without having looked at anything.
        const json bills = env.server.requests().last().reply[key.toStdString()];
        QVERIFY(bills.is_array() && !bills.empty());
        // Taken from the store and used as the reference for the names in the replies, so a
        // category written with the right id but another name is noticed.
        std::map<qint64, std::string> names;
        for (const json &c : env.server.categories())
            names[c["id"].get<qint64>()] = c["name"].get<std::string>();
        for (const json &b : bills) {
            QCOMPARE(keysOf(b), kBillKeys);
            // An object is required for every bill here because init() stores spends and an income
            // only; transfers, which have no category, would not fit this test.
            QVERIFY2(b["category"].is_object(), b.dump().c_str());
            QCOMPARE(keysOf(b["category"]), kCategoryKeys);
            QCOMPARE(b["category"]["id"], b["cateid"]);
            QCOMPARE(b["category"]["name"].get<std::string>(), names[b["cateid"].get<qint64>()]);
            // Names are compared for the export alone. In the other answers the key has to exist,
            // as kBillKeys demands, but its value is not looked at.
            if (list == QLatin1String("export"))
                QCOMPARE(b["username"].get<std::string>(),
                         std::string(b["userid"] == "10002" ? "家人" : "演示用户"));
        }
    }

    // The books carry their members, each in the member's form.
    void bookListCarriesTheMembers()
    {
        // The -1 asks for the books whatever their visibility; bookListStartsWithTheDefaultBook()
        // goes through the other values.
        const auto res = run(BookAPI().list(kUid, -1));
        QCOMPARE(res.ec, 200);
        const json books = env.server.requests().last().reply["list"];
        QVERIFY(books.is_array() && !books.empty());
        for (const json &b : books) {
            QCOMPARE(keysOf(b), kBookKeys);
            for (const json &m : b["members"])
                QCOMPARE(keysOf(m), kMemberKeys);
        }
        // The default book first, its owner alone; then the shared book with both members.
        QVERIFY(books.size() >= 2);
        QCOMPARE(books[0]["bookid"].get<qint64>(), qint64(-1));
        QCOMPARE(books[0]["members"].size(), size_t(1));
        QCOMPARE(books[0]["members"][0]["id"].get<std::string>(), kUid.toStdString());
        QCOMPARE(books[1]["bookid"].get<qint64>(), kBook);
        QCOMPARE(books[1]["members"].size(), size_t(2));
        QCOMPARE(books[1]["members"][1]["name"].get<std::string>(), std::string("家人"));
        // The same facts again after parsing, to show that the program can read the members out of
        // the reply.
        QVERIFY(res.data && res.data->size() >= 2 && res.data->at(1).members && res.data->at(1).members->size() == 2);
    }

    // The local server's book list names every account's default book first (the program takes
    // a list as the whole list), and the program reads it: an account with books, one without;
    // hidden books never include it. So does the server's own list without the book actions.
    void bookListStartsWithTheDefaultBook_data()
    {
        QTest::addColumn<bool>("withBookActions");
        QTest::addColumn<bool>("newUser");
        QTest::addColumn<qint64>("visibility");
        QTest::addColumn<QList<qint64>>("ids");
        // Each case runs twice, once with the book handlers attached and once with the server
        // answering by itself, and the expected ids are the same for both. The kind goes into the
        // row's name so a failure tells which of the two differs.
        for (const bool actions : {true, false}) {
            const char *const kind = actions ? "book actions" : "server's own";
            QTest::addRow("%s, demo, all", kind) << actions << false << qint64(-1) << QList<qint64>{-1, kBook};
            QTest::addRow("%s, demo, shown", kind) << actions << false << qint64(1) << QList<qint64>{-1, kBook};
            // The demo book is a shown one and the default book counts as shown too, so a request
            // for hidden books finds nothing.
            QTest::addRow("%s, demo, hidden", kind) << actions << false << qint64(0) << QList<qint64>{};
            QTest::addRow("%s, new account", kind) << actions << true << qint64(-1) << QList<qint64>{-1};
        }
    }
    void bookListStartsWithTheDefaultBook()
    {
        QFETCH(bool, withBookActions);
        QFETCH(bool, newUser);
        QFETCH(qint64, visibility);
        QFETCH(QList<qint64>, ids);
        // A server of its own, because the shared one has handlers attached for good and books
        // changed by earlier tests. The handlers object is always built but answers only when it
        // is attached.
        FakeServer server;
        server.seedDemo();
        BookHandlers books(server);
        if (withBookActions)
            books.attach();
        QVERIFY(server.start());
        env.pointAt(server.baseUrl());
        const QString who = newUser ? QStringLiteral("u7") : kUid;
        QString token = server.tokenOf(kUid);
        // addUser() returns the token of the new account, which replaces the demo user's. This
        // user has been given no book, so just the default one can be listed.
        if (newUser)
            token = server.addUser(json{{"id", "u7"}, {"name", "新人"}}, QStringLiteral("u7@example.com"),
                                   QStringLiteral("1"));
        env.loginAs(who, token);
        const auto res = run(BookAPI().list(who, visibility));
        // The environment goes back to the shared server before the first check. A failing
        // QCOMPARE returns at once, and later tests would otherwise talk to a server that no
        // longer exists.
        env.pointAtServer();
        env.loginAs(kUid, env.server.tokenOf(kUid));
        QCOMPARE(res.ec, 200);
        QVERIFY(res.data);
        QList<qint64> listed;
        for (const Book &b : *res.data)
            listed << b.bookid.value_or(0);
        QCOMPARE(listed, ids);
        // The rest reads the first book, which an empty list does not have.
        if (ids.isEmpty())
            return;
        const Book &first = res.data->first();
        QCOMPARE(first.name.value_or(QString()), QStringLiteral("默认账本"));
        QCOMPARE(first.userid.value_or(QString()), who);
        QCOMPARE(first.visible.value_or(0), qint64(1));
        // Read from the local server's log, not from env.server, since that is where the request
        // went.
        const json wire = server.requests().last().reply["list"][0];
        QCOMPARE(keysOf(wire), kBookKeys);
        QCOMPARE(wire["members"].size(), size_t(1));
        // The cover has to be an address of this very server, so the picture can be loaded
        // wherever it happens to listen.
        QVERIFY(QString::fromStdString(wire["cover"].get<std::string>()).startsWith(server.pictureHost()));
    }

    // The budgets of a month carry their categories, as the bills do; the whole budget none.
    void budgetsCarryTheirCategories_data()
    {
        QTest::addColumn<bool>("monthList");
        QTest::newRow("budget list") << false;
        QTest::newRow("month list with budgets") << true;
    }
    // Both ways to budgets are checked with the same two records: the budget request itself, and
    // the month's bill list with its last argument set to true, which adds the budgets to the
    // answer.
    void budgetsCarryTheirCategories()
    {
        QFETCH(bool, monthList);
        env.server.budgets().push_back(json{{"budgetid", 1}, {"userid", FakeServer::kDemoUid}, {"bookid", kBook},
                                            {"type", 1}, {"typeinfo", "2024,3"}, {"flag", 1}, {"money", 500.0}});
        env.server.budgets().push_back(json{{"budgetid", 2}, {"userid", FakeServer::kDemoUid}, {"bookid", kBook},
                                            {"type", 1}, {"typeinfo", "2024,3"}, {"flag", 2}, {"cateid", otherCate},
                                            {"money", 100.0}});
        DateFilter march;
        march.setMonthFilter(2024, 3, false);
        std::optional<BudgetSet> set;
        if (monthList) {
            const auto res = run(BillAPI().list(kUid, kBook, 2024, 3, std::nullopt, {}, {}, true));
            QCOMPARE(res.ec, 200);
            QVERIFY(res.data && res.data->budgets);
            // Copied out of the result, which ends with this block, so the checks below can serve
            // both branches.
            set = *res.data->budgets;
        } else {
            const auto res = run(BudgetAPI().list(kUid, kBook, march, QString()));
            QCOMPARE(res.ec, 200);
            QVERIFY(res.data);
            set = *res.data;
        }
        // The same records stand under different keys in the two replies. Their order is that of
        // the store, so the whole budget is at 0 and the category budget at 1.
        const json items = env.server.requests().last().reply[monthList ? "budgets" : "list"];
        QCOMPARE(items.size(), size_t(2));
        for (const json &b : items)
            QCOMPARE(keysOf(b), kBudgetKeys);
        // The key is present, as kBudgetKeys requires, but holds null because the whole budget
        // belongs to no category.
        QVERIFY(items[0]["category"].is_null());
        QCOMPARE(keysOf(items[1]["category"]), kCategoryKeys);
        QCOMPARE(items[1]["category"]["id"].get<qint64>(), otherCate);
        QVERIFY(set->cateBudgets.size() == 1 && set->cateBudgets.first()->category);
        QCOMPARE(set->cateBudgets.first()->category->name.value_or(QString()), QStringLiteral("交通"));
        // The icon is given as a full address on the server and not as a bare file name.
        QCOMPARE(set->cateBudgets.first()->category->icon.value_or(QString()).startsWith(env.server.pictureHost()),
                 true);
    }

    // A child category's spend counts under its parent's budget, as the program counts it too.
    void childSpendCountsUnderItsParentsBudget()
    {
        // Replaces the bills of init() with three simple ones, so that child and parent can be
        // seen apart in the sums.
        env.server.bills() = json::object();
        env.server.budgets().push_back(json{{"budgetid", 3}, {"userid", FakeServer::kDemoUid}, {"bookid", kBook},
                                            {"type", 1}, {"typeinfo", "2024,3"}, {"flag", 1}, {"money", 500.0}});
        env.server.budgets().push_back(json{{"budgetid", 4}, {"userid", FakeServer::kDemoUid}, {"bookid", kBook},
                                            {"type", 1}, {"typeinfo", "2024,3"}, {"flag", 2}, {"cateid", parentCate},
                                            {"money", 100.0}});
        store(bill(701, 0, 12, at(3, 10), childCate));
        store(bill(702, 0, 30, at(3, 11), parentCate));
        store(bill(703, 0, 5, at(3, 12), otherCate));
        DateFilter march;
        march.setMonthFilter(2024, 3, false);
        const auto res = run(BudgetAPI().list(kUid, kBook, march, QString()));
        QCOMPARE(res.ec, 200);
        const json items = env.server.requests().last().reply["list"];
        QCOMPARE(items.size(), size_t(2));
        // The whole budget counts every spend: 12 + 30 + 5 = 47.
        QCOMPARE(items[0]["used"].get<double>(), 47.0);
        // Only what falls under the category budget: 12 from the child and 30 from the parent make
        // 42. The 5 in otherCate has no budget of its own and is missing here.
        QCOMPARE(items[0]["totalCateUsed"].get<double>(), 42.0);
        QCOMPARE(items[1]["used"].get<double>(), 42.0);
        // Two bills, one from the child and one from the parent itself, so the count follows the
        // same rule as the amount.
        QCOMPARE(items[1]["count"].get<qint64>(), qint64(2));
        env.server.budgets() = json::array();
    }

    // The server's search matches a bill's category, remark or amount; a bill without a remark
    // (null, as stored bills have it) is simply not matched by remark.
    void searchMatchesCategoryRemarkOrAmount_data()
    {
        // Each keyword finds one bill at most. That is why the test can compare the ids in the
        // order they come, without sorting.
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QList<qint64>>("found");
        // Bill 803 has a null remark, so it can be found only through the name of its category, or
        // through its amount in a later row.
        QTest::newRow("category") << QStringLiteral("交通") << QList<qint64>{803};
        QTest::newRow("child category") << QStringLiteral("早餐") << QList<qint64>{801};
        QTest::newRow("remark") << QStringLiteral("同事") << QList<qint64>{802};
        QTest::newRow("amount") << QStringLiteral("23.5") << QList<qint64>{803};
        QTest::newRow("nothing") << QStringLiteral("旅行") << QList<qint64>{};
    }
    void searchMatchesCategoryRemarkOrAmount()
    {
        QFETCH(QString, keyword);
        QFETCH(QList<qint64>, found);
        env.server.bills() = json::object();
        json breakfast = bill(801, 0, 12, at(3, 10), childCate);
        // Set to null on purpose and not left out: reading it as text would fail, and then the
        // searches for other bills would fail with it.
        breakfast["remark"] = nullptr;
        json lunch = bill(802, 0, 30, at(3, 11), parentCate);
        lunch["remark"] = "和同事午饭";
        json taxi = bill(803, 0, 23.5, at(3, 12), otherCate);
        taxi["remark"] = nullptr;
        for (const json &b : {breakfast, lunch, taxi})
            store(b);
        // No filter is given, so the keyword alone decides and the whole store is searched.
        const auto res = run(BillAPI().search(kUid, QDateTime::currentMSecsSinceEpoch(), keyword, nullptr, nullptr,
                                              nullptr, nullptr));
        QCOMPARE(res.ec, 200);
        QVERIFY(res.data);
        QList<qint64> ids;
        for (const Bill &b : *res.data)
            ids.push_back(b.id.value_or(0));
        QCOMPARE(ids, found);
    }

    // The export names the accounts of each bill: the paying or own account first, the receiving
    // one (a transfer's target, a reimbursement's account) second.
    void exportRowsNameTheirAccounts()
    {
        env.server.bills() = json::object();
        assets->assets.push_back(AssetHandlers::asset(11, "现金", 100, FakeServer::kDemoUid));
        assets->assets.push_back(AssetHandlers::asset(12, "银行卡", 0, FakeServer::kDemoUid));
        // Spends and incomes name their account in "assetid" alone. Either way it has to appear as
        // the first name, with the second left empty.
        json spend = bill(601, 0, 30, at(3, 20), otherCate);
        spend["assetid"] = 11;
        json income = bill(602, 1, 10, at(3, 21), incomeCate);
        income["assetid"] = 12;
        json transfer = bill(603, 2, 48, at(3, 22), -1);
        transfer["fromid"] = 11;
        transfer["targetid"] = 12;
        // Here the first name comes from "assetid" and the second from "targetid", while a
        // transfer has its first in "fromid". The server must pick the field by the kind of bill.
        json reimbursed = bill(604, 5, 20, at(3, 23), otherCate);
        reimbursed["assetid"] = 11;
        reimbursed["targetid"] = 12;
        json none = bill(605, 0, 5, at(3, 24), otherCate);
        for (const json &b : {spend, income, transfer, reimbursed, none})
            store(b);
        DateFilter march;
        march.setMonthFilter(2024, 3, false);
        const auto res = run(BillAPI().fetchList(kUid, kBook, {&march}, 0));
        QCOMPARE(res.ec, 200);
        QVERIFY(res.data);
        // Keyed by id, so the checks do not depend on the order of the rows. A missing name and an
        // empty one are treated alike.
        std::map<qint64, std::pair<QString, QString>> shown;
        for (const Bill &b : *res.data)
            shown[b.id.value_or(0)] = {b.fromact.value_or(QString()), b.targetact.value_or(QString())};
        using Pair = std::pair<QString, QString>;
        QCOMPARE(shown[601], Pair(QStringLiteral("现金"), QString()));
        QCOMPARE(shown[602], Pair(QStringLiteral("银行卡"), QString()));
        QCOMPARE(shown[603], Pair(QStringLiteral("现金"), QStringLiteral("银行卡")));
        QCOMPARE(shown[604], Pair(QStringLiteral("现金"), QStringLiteral("银行卡")));
        // Both names are empty when a bill has no account, rather than borrowed from another row.
        QCOMPARE(shown[605], Pair());
    }

    // The currency list writes every key of the currency record, "iscommon" included, and a
    // logo of the server's own.
    void currencyListCarriesEveryKey()
    {
        const auto res = run(CurrencyAPI().list(kUid));
        QCOMPARE(res.ec, 200);
        QVERIFY(res.data && !res.data->isEmpty());
        // Compared with a filled optional, so a currency whose key is missing fails here, although
        // its value is only 0.
        for (const Currency &c : *res.data)
            QCOMPARE(c.iscommon, std::optional<qint64>(0));
        for (const json &c : env.server.requests().last().reply["list"]) {
            QCOMPARE(keysOf(c), kCurrencyKeys);
            // Asks for a number in the raw reply: a null or a true would satisfy the check of the
            // keys just above.
            QVERIFY(c["iscommon"].is_number_integer());
        }
    }

    // Each picture an answer names is an address of the server, which answers it with a picture.
    void picturesAreTheServersOwn_data()
    {
        // Each row is named by the request whose answer is examined; the test body chooses the
        // call by it and gathers the addresses in one list.
        QTest::addColumn<QString>("answer");
        QTest::newRow("cover host of the configuration") << "client/init";
        QTest::newRow("book covers") << "settings/headimages";
        QTest::newRow("currency logos") << "currency/listv2";
        QTest::newRow("account types") << "asset/typelist";
        QTest::newRow("banks") << "asset/banklist";
        QTest::newRow("category icons") << "category/listv2";
        QTest::newRow("bill categories") << "bill/list";
    }
    void picturesAreTheServersOwn()
    {
        QFETCH(QString, answer);
        // Fills the account types and banks before they are asked for, so the two rows about them
        // have something to list.
        assets->seedTypes();
        QStringList addresses;
        const auto reply = [&] { return env.server.requests().last().reply; };
        if (answer == QLatin1String("client/init")) {
            QCOMPARE(run(ClientAPI().init(kUid, -1, false)).ec, 200);
            const json configs = reply()["configs"];
            // The host handed out with the configuration must equal the one the server uses, since
            // the program builds addresses of uploaded covers from it.
            QCOMPARE(QString::fromStdString(configs.value("pub_image_host", std::string())), env.server.pictureHost());
            // An uploaded cover's address: the host, its key and the style.
            addresses << env.server.pictureHost() + QStringLiteral("user/cover/abc.jpg!headimages");
        } else if (answer == QLatin1String("settings/headimages")) {
            const auto res = run(BookAPI().coverList());
            QVERIFY(res.data && !res.data->isEmpty());
            addresses << *res.data;
        } else if (answer == QLatin1String("currency/listv2")) {
            const auto res = run(CurrencyAPI().list(kUid));
            QVERIFY(res.data && !res.data->isEmpty());
            for (const Currency &c : *res.data)
                addresses << c.logo.value_or(QString());
        } else if (answer == QLatin1String("asset/typelist")) {
            const auto res = run(AssetAPI().typeList());
            QVERIFY(res.data);
            for (const AssetTypeWrapper &w : *res.data)
                if (w.type)
                    addresses << w.type->icon.value_or(QString());
        } else if (answer == QLatin1String("asset/banklist")) {
            const auto res = run(AssetAPI().bankList());
            QVERIFY(res.data);
            for (const Bank &b : *res.data)
                addresses << b.icon.value_or(QString());
        } else if (answer == QLatin1String("category/listv2")) {
            const auto res = run(CategoryAPI().list(kUid, kBook, 0));
            QVERIFY(res.data);
            for (const Category &c : *res.data)
                addresses << c.icon.value_or(QString());
        } else {
            const auto res = run(BillAPI().list(kUid, kBook, 2024, 3, std::nullopt, {}, {}, false));
            QVERIFY(res.data);
            for (const BillPtr &b : res.data->dayList.billList)
                if (b && b->category)
                    addresses << b->category->icon.value_or(QString());
        }
        addresses.removeAll(QString()); // a category of the test's own has no icon
        // An empty list would pass the loop below without a single picture being loaded.
        QVERIFY(!addresses.isEmpty());
        // Many categories or accounts may share a picture, and each address needs loading only
        // once.
        addresses.removeDuplicates();
        for (const QString &address : addresses) {
            QVERIFY2(address.startsWith(env.server.pictureHost()), qPrintable(address));
            // Actually loads the address over HTTP and decodes it. A reply with an error page or
            // with no content gives a null image and fails.
            QVERIFY2(!fetchPicture(address).isNull(), qPrintable(address));
        }
    }

    // A plan's period bills go into the book of the plan's category and move the plan's
    // account as a bill the program sends would; the month lists answer with them, and a stored
    // bill without a book (an older plan's) reads as one of the default book.
    void installmentBillsTakeThePlansBook()
    {
        env.server.bills() = json::object();
        // init() does not clear plans, so one left from elsewhere could add bills of its own.
        plans->plans = json::array();
        // A credit card starting at 0, so its balance at the end is simply the sum of what the
        // plan has booked.
        assets->assets.push_back(AssetHandlers::asset(31, "信用卡", 0, FakeServer::kDemoUid, 2, 21));
        Installment plan = Installment::newInstance();
        plan.name = QStringLiteral("买手机");
        plan.assetid = 31;
        plan.userid = kUid;
        // Three periods due: two months ago, a month ago and today, each at midnight.
        plan.startInSec = QDateTime(QDate::currentDate().addMonths(-2), QTime(0, 0)).toSecsSinceEpoch();
        // Twelve periods in all, of which just those already due are turned into bills when the
        // plan is submitted.
        plan.totalCount = 12;
        plan.totalMoney = 1200;
        // The plan names no book; it has only this category, and the category belongs to the demo
        // book. That is the path by which the bills get their book.
        plan.data->cateid = otherCate;
        const auto made = run(InstallmentAPI().submit(kUid, plan.toJson()));
        QCOMPARE(made.ec, 200);
        QVERIFY(made.data && made.data->bills);
        const QList<Bill> due = *made.data->bills;
        QCOMPARE(due.size(), 3);
        double total = 0;
        for (const Bill &b : due) {
            // Every bill is checked and not just the first, and its amount is added up for the
            // balance below.
            QCOMPARE(b.bookId, std::optional<qint64>(kBook));
            total += b.money.value_or(0);
        }
        // Compares with the sum of the answered bills and not with a fixed number, so the test
        // does not depend on how the total is split and rounded.
        QCOMPARE(assets->findAsset(31)->value("money", 0.0), -total);
        const QDate today = QDate::currentDate();
        const auto month = run(BillAPI().list(kUid, kBook, today.year(), today.month(), std::nullopt, {}, {}, false));
        QCOMPARE(month.ec, 200);
        QVERIFY(month.data);
        // A positive pack id marks a bill that came from a plan. The period due today always falls
        // in the month asked for, so at least one must be listed.
        QVERIFY(std::any_of(month.data->dayList.billList.begin(), month.data->dayList.billList.end(),
                            [](const BillPtr &b) { return b && b->packId.value_or(-1) > 0; }));

        // Null is stored for both the book and the creation time, so each list that runs over this
        // record has to read the two without failing.
        json bookless = bill(701, 0, 9, at(3, 5), otherCate);
        bookless["bookid"] = nullptr;
        bookless["createtime"] = nullptr;
        store(bookless);
        // Book -1 is the default book. The bills were cleared above and the plan's went to the
        // demo book, so the bill without a book is the only one here.
        const auto defaultBook = run(BillAPI().list(kUid, -1, 2024, 3, std::nullopt, {}, {}, false));
        QCOMPARE(defaultBook.ec, 200);
        QVERIFY(defaultBook.data);
        QCOMPARE(defaultBook.data->dayList.billList.size(), 1);
        // The demo book's list passes over the same record while filtering, so its null book must
        // not break this request either.
        QCOMPARE(run(BillAPI().list(kUid, kBook, 2024, 3, std::nullopt, {}, {}, false)).ec, 200);
    }

    // Deleting a refunded spend deletes its refunds too, and each gives back what it moved.
    void refundsGoWithTheirSpend()
    {
        env.server.bills() = json::object();
        assets->assets.push_back(AssetHandlers::asset(11, "现金", 100, FakeServer::kDemoUid));
        assets->assets.push_back(AssetHandlers::asset(12, "银行卡", 0, FakeServer::kDemoUid));
        json spend = bill(801, 0, 30, at(3, 20), otherCate);
        spend["assetid"] = 11;
        // The spend maps the id of each refund to its amount, and each refund names the spend in
        // "refundsid". The two directions have to agree for the server to find one from the other.
        spend["extra"] = json{{"rfds", {{"802", 10.0}, {"803", 5.0}}}};
        json refund1 = bill(802, 20, 10, at(3, 21), otherCate);
        refund1["assetid"] = 11;
        refund1["extra"] = json{{"refundsid", 801}};
        // The second refund goes to another account than the one that paid, so giving back has to
        // follow each refund's own account and not that of the spend.
        json refund2 = bill(803, 20, 5, at(3, 22), otherCate);
        refund2["assetid"] = 12;
        refund2["extra"] = json{{"refundsid", 801}};
        // Has no link to the spend and shows that the deletion does not reach further than it
        // should.
        json other = bill(804, 0, 7, at(3, 22), otherCate);
        QList<Bill> all;
        for (const json &b : {spend, refund1, refund2, other})
            all << *Bill::fromJson(b);
        QCOMPARE(run(BillAPI().syncAll(kUid, all, {})).ec, 200);
        // 100 - 30 + 10 = 80, with the other refund of 5 arriving on account 12.
        QCOMPARE(assets->findAsset(11)->value("money", 0.0), 80.0);
        QCOMPARE(assets->findAsset(12)->value("money", 0.0), 5.0);
        // Only the spend is sent as deleted; its two refunds have to be found and removed by the
        // server.
        QCOMPARE(run(BillAPI().syncAll(kUid, {}, {*Bill::fromJson(spend)})).ec, 200);
        QVERIFY(!env.server.bills().contains("801"));
        QVERIFY(!env.server.bills().contains("802"));
        QVERIFY(!env.server.bills().contains("803"));
        QVERIFY(env.server.bills().contains("804"));
        // The payment comes back and the refund goes out again: 80 + 30 - 10 = 100. On account 12
        // the 5 is taken away, leaving 0.
        QCOMPARE(assets->findAsset(11)->value("money", 0.0), 100.0);
        QCOMPARE(assets->findAsset(12)->value("money", 0.0), 0.0);
    }

    // A new debt's first bill reads as the debt pages write the later ones: the amount without
    // sign and the names of the two sides.
    void firstBillOfADebtIsWrittenAsTheOthers_data()
    {
        // The two directions of a loan. Borrowing has negative money, bill type 6 and runs from
        // the debt to the cash account; lending has positive money, type 7 and runs the other way.
        QTest::addColumn<qint64>("stype");
        QTest::addColumn<double>("money");
        QTest::addColumn<qint64>("type");
        QTest::addColumn<QString>("desc");
        QTest::newRow("debt") << qint64(51) << -200.0 << qint64(6) << "借老王->现金";
        QTest::newRow("loan") << qint64(52) << 300.0 << qint64(7) << "现金->借老王";
    }
    void firstBillOfADebtIsWrittenAsTheOthers()
    {
        QFETCH(qint64, stype);
        QFETCH(double, money);
        QFETCH(qint64, type);
        QFETCH(QString, desc);
        assets->assets.push_back(AssetHandlers::asset(11, "现金", 0, FakeServer::kDemoUid));
        json debtJson = AssetHandlers::asset(0, "借老王", money, FakeServer::kDemoUid, 5, stype);
        debtJson["loan"] = json{{"money", money}, {"startdate", "2024-03-20"}};
        Asset debt = *Asset::fromJson(debtJson);
        // Dropped so that the submission makes a new debt instead of editing one with id 0.
        debt.assetId.reset();
        const auto made =
            run(AssetAPI().submit(kUid, debt, json{{"accountId", 11}, {"remark", "周转"}}, false, kBook));
        QCOMPARE(made.ec, 200);
        const json first = env.server.requests().last().reply["bill"];
        QCOMPARE(keysOf(first), kBillKeys);
        QCOMPARE(first["type"].get<qint64>(), type);
        // The sign belongs to the debt's balance alone. In the bill the direction is told by the
        // type, so -200 must be written as 200.
        QCOMPARE(first["money"].get<double>(), std::abs(money));
        QCOMPARE(QString::fromStdString(first["descinfo"].get<std::string>()), desc);
        QCOMPARE(first["remark"].get<std::string>(), std::string("周转"));
        // The debt itself keeps the account and the remark it was made with.
        QVERIFY(made.data && made.data->asset && made.data->asset->loanInfo);
        // Read from the answer first and then from the server's store, since the program could be
        // shown a value that was never kept.
        QCOMPARE(made.data->asset->loanInfo->accountId, std::optional<qint64>(11));
        QCOMPARE(made.data->asset->loanInfo->remark, std::optional<QString>(QStringLiteral("周转")));
        // A copy of the stored record, found by the id the server has just given out.
        const json stored = *assets->findAsset(made.data->asset->assetId.value_or(0));
        QCOMPARE(stored["loan"]["accountId"].get<qint64>(), qint64(11));
    }

    // Reimbursed without a chosen date: reimbursed when asked.
    void reimbursementWithoutADateIsDatedNow()
    {
        // Type 5 is the kind of spend that can be reimbursed; it is stored without any "extra", so
        // the server has to create that part to note the time.
        json spend = bill(301, 5, 50, at(3, 10), otherCate);
        store(spend);
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        // The bill is passed with its amount, and the empty last argument stands for a date the
        // user did not choose.
        const auto res = run(BillAPI().baoxiaoV3(kUid, 11, {{301, 50.0}}, std::nullopt));
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QCOMPARE(res.ec, 200);
        // Held between the two clock readings taken around the call, which is stricter than asking
        // for a recent time and does not depend on how long the request takes.
        const qint64 when = env.server.bills()["301"]["extra"]["baoxiaotime"].get<qint64>();
        QVERIFY(when >= before && when <= after);
    }

    // Nobody logged in asks with the empty user id and gets the default categories: parents,
    // some with children under them, none editable.
    void loggedOutUserHasTheDefaultCategories_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::newRow("spend") << qint64(0);
        QTest::newRow("income") << qint64(1);
    }
    void loggedOutUserHasTheDefaultCategories()
    {
        QFETCH(qint64, type);
        // The empty user id goes together with having no login. The login is put back right after
        // the answer, before the checks, because a failing one would otherwise leave every later
        // test logged out.
        env.logout();
        const auto res = run(CategoryAPI().list(QString(), std::nullopt, type));
        env.loginAs(kUid, env.server.tokenOf(kUid));
        QCOMPARE(res.ec, 200);
        QVERIFY(res.data);
        std::set<qint64> parents;
        int children = 0;
        // The first pass gathers the parents so the second can check the children against them,
        // whatever order the list has.
        for (const Category &c : *res.data) {
            QCOMPARE(c.type.value_or(-1), type);
            // The value used for a missing key is the wrong one on purpose. With a default of 0 a
            // category lacking "editable" would pass, and the same holds for "?" in the user id
            // below.
            QCOMPARE(c.editable.value_or(1), qint64(0));
            QCOMPARE(c.userid.value_or(QStringLiteral("?")), QString());
            if (c.isParent())
                parents.insert(c.id.value_or(0));
        }
        for (const Category &c : *res.data)
            if (!c.isParent()) {
                QCOMPARE(c.level.value_or(0), qint64(2));
                // A child whose parent is not in the same answer could not be placed anywhere, so
                // each must name one gathered above.
                QVERIFY(parents.count(c.parentid.value_or(0)));
                ++children;
            }
        QVERIFY(parents.size() >= 5);
        // Without this an answer with parents only would pass, since the loop would have had
        // nothing to check.
        QVERIFY(children > 0);
        for (const json &c : env.server.requests().last().reply["list"])
            QCOMPARE(keysOf(c), kCategoryKeys);
    }

    // The reimbursement list reads what the program writes for a bill not reimbursed yet (a null
    // mark, no mark, no extra at all) as not reimbursed.
    void reimbursementListReadsNullAsNotReimbursed_data()
    {
        QTest::addColumn<QString>("extra"); // JSON of the stored "extra"; empty: no key at all
        QTest::addColumn<bool>("reimbursed");
        QTest::newRow("null mark") << "{\"baoxiaoed\":null,\"baoxiaov\":null}" << false;
        QTest::newRow("no mark") << "{\"flag\":0}" << false;
        QTest::newRow("null extra") << "null" << false;
        QTest::newRow("no extra") << "" << false;
        // Here "extra" is a JSON string that contains JSON, not an object, so the server must
        // parse the text before it can look for the mark.
        QTest::newRow("extra as text") << "\"{\\\"baoxiaoed\\\":null}\"" << false;
        QTest::newRow("reimbursed") << "{\"baoxiaoed\":1,\"baoxiaov\":50.0}" << true;
    }
    void reimbursementListReadsNullAsNotReimbursed()
    {
        QFETCH(QString, extra);
        QFETCH(bool, reimbursed);
        // Toasts are not cleared by init(), and the last check needs to see only those of this
        // row.
        env.toasts.clear();
        json spend = bill(301, 5, 50, at(3, 10), otherCate);
        // The text "null" yields a key holding null, while an empty column leaves the key out
        // altogether. Those are two separate rows.
        if (!extra.isEmpty())
            spend["extra"] = json::parse(extra.toStdString());
        store(spend);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Asks for both lists, so the bill must be in the right one and missing from the other. An
        // unmarked bill gives {301} when asked for false and nothing for true. The bills of init()
        // are not of type 5 and never appear.
        for (const bool asked : {false, true}) {
            const auto res = run(BillAPI().listBaoXiao(kUid, kBook, asked, now));
            QCOMPARE(res.ec, 200);
            QVERIFY(res.data);
            QCOMPARE(idsOf(*res.data), asked == reimbursed ? QList<qint64>{301} : QList<qint64>{});
        }
        // Null marks must not only sort correctly but also raise no error message for the user.
        QVERIFY(env.toasts.isEmpty());
    }

    // A request the server cannot read gets a message a person can read, not the reader's words.
    void failureAnswersAPlainMessage()
    {
        env.toasts.clear();
        // The reason is the server's own log.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^fake server: bill/unbaoxiao failed: ")));
        // An id list cut off in the middle, which no JSON reader can accept.
        const auto res = run(BillAPI().unBaoXiao(kUid, QStringLiteral("[1,")));
        QCOMPARE(res.ec, 400);
        // Exactly one toast, holding the general message; any text of the parser in it would fail
        // the comparison.
        QCOMPARE(env.toasts, QStringList{QStringLiteral("参数错误")});
    }

    // Transfers and debt bills carry no category: the delete check counts only the category's
    // own bills, and an own category with a transfer beside its bills is deleted, its bills moved.
    void deleteCheckCountsOnlyTheCategorysBills()
    {
        // A category of the test's own, because deleting a seeded one would change the shared
        // server for the tests after it.
        constexpr qint64 own = 88100;
        env.toasts.clear();
        env.server.categories().push_back(
            CategoryHandlers::category(own, "自建", 0, 99, kBook, FakeServer::kDemoUid));
        store(bill(1001, 0, 15, at(3, 19), own));
        json transfer = bill(501, 2, 40, at(3, 20), -1);
        // The transfer has a null category and the debt bill further down has no such key. Both
        // stand for having none, and both have to get past the count and the move.
        transfer["cateid"] = nullptr;
        transfer["fromid"] = 11;
        transfer["targetid"] = 12;
        store(transfer);
        json debt = bill(502, 6, 100, at(3, 20), -1);
        debt.erase("cateid");
        store(debt);
        // The check goes over the user's bills in all books and of both members of the shared
        // book: bill 8 lies in another book and bill 3 was recorded by the second member.
        const auto check = run(CategoryAPI().deleteCheck(kUid, otherCate));
        QCOMPARE(check.ec, 200);
        QCOMPARE(check.data, std::optional<qint64>(4)); // bills 3, 5, 6 and 8 of init()
        QCOMPARE(run(CategoryAPI().deleteCheck(kUid, own)).data, std::optional<qint64>(1));
        // The last argument is the category that takes over the bills; bill 1001 has to carry its
        // id afterwards.
        QCOMPARE(run(CategoryAPI().deleteCategory(kUid, own, parentCate)).ec, 200);
        QCOMPARE(env.server.bills()["1001"]["cateid"].get<qint64>(), parentCate);
        // The bills without a category must come through unchanged, the null still null and the
        // missing key still missing, and not be moved along with the others.
        QVERIFY(env.server.bills()["501"]["cateid"].is_null());
        QVERIFY(!env.server.bills()["502"].contains("cateid"));
        // Bill 2 is not counted, as it is filed under the child and the check looks at the
        // category itself.
        QCOMPARE(run(CategoryAPI().deleteCheck(kUid, parentCate)).data, std::optional<qint64>(3)); // 1, 7, 1001
        QVERIFY(env.toasts.isEmpty());
    }

    // The server keeps the card's last repayment as the program does: a repayment moves it to the
    // bill's time unless it is later already, and the card's page carries it.
    void repaymentDatesTheCardsLastRepayment()
    {
        assets->assets.push_back(AssetHandlers::asset(11, "现金", 1000, FakeServer::kDemoUid));
        assets->assets.push_back(AssetHandlers::asset(12, "信用卡", -500, FakeServer::kDemoUid, 2, 21));
        // Sends one repayment of 100 from account 11 to the card, through a synchronisation so
        // that the balance and the date are both updated by the server.
        const auto repay = [&](qint64 id, qint64 time) {
            json b = bill(id, 3, 100, time, -1);
            b["fromid"] = 11;
            b["targetid"] = 12;
            return run(BillAPI().syncAll(kUid, {*Bill::fromJson(b)}, {})).ec;
        };
        QCOMPARE(repay(601, at(3, 20)), 200);
        // Dated 5 March, before the one already booked. It must still change the balance but leave
        // the date where it is.
        QCOMPARE(repay(602, at(3, 5)), 200);
        QCOMPARE(assets->findAsset(12)->value("lastpaytime", qint64(0)), at(3, 20));
        // -500 + 100 + 100 = -300, so both repayments have counted.
        QCOMPARE(assets->findAsset(12)->value("money", 0.0), -300.0);
        const auto page = run(BillAPI().listByAsset(kUid, 12, 0));
        QCOMPARE(page.ec, 200);
        // Taken from the raw reply: the account's page brings the account along with its bills,
        // and the date has to be part of it.
        QCOMPARE(env.server.requests().last().reply["asset"]["lastpaytime"].get<qint64>(), at(3, 20));
    }

    // An account, a debt or a card the server makes is dated when it is made, as the account and
    // debt pages show it.
    void newRecordsAreDatedNow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("account") << "account";
        QTest::newRow("debt") << "debt";
        QTest::newRow("card") << "card";
    }
    void newRecordsAreDatedNow()
    {
        QFETCH(QString, kind);
        // Read before and after the request, so the stamp is held between two readings whatever
        // time the test takes.
        const qint64 before = kclock::nowSec();
        json made;
        if (kind == QLatin1String("card")) {
            const json card{{"type", 1}, {"cardno", "6225880000000000"}, {"bank", "招商银行"}};
            QCOMPARE(run(CardAPI().submit(kUid, card)).ec, 200);
            // A card's reply is the record itself, while an account or a debt stands under "asset"
            // in its reply.
            made = env.server.requests().last().reply;
        } else {
            const bool debt = kind == QLatin1String("debt");
            // The debt differs from the ordinary account in its type and sub-type and in the loan
            // part added below. The start date given there must not be taken for the creation
            // time.
            json a = AssetHandlers::asset(0, debt ? "借老王" : "工资卡", 100, FakeServer::kDemoUid, debt ? 5 : 1,
                                          debt ? 51 : 12);
            if (debt)
                a["loan"] = json{{"money", 100}, {"startdate", "2024-03-20"}};
            Asset asset = *Asset::fromJson(a);
            asset.assetId.reset();
            QCOMPARE(run(AssetAPI().submit(kUid, asset, std::nullopt, false, kBook)).ec, 200);
            made = env.server.requests().last().reply["asset"];
        }
        const qint64 after = kclock::nowSec();
        // Tested before the value is read, and the whole record is printed on failure, because a
        // missing stamp is the fault this test is most likely to find.
        QVERIFY2(made.is_object() && made.contains("createtime"), made.dump().c_str());
        const qint64 stamped = made["createtime"].get<qint64>();
        QVERIFY2(stamped >= before && stamped <= after, QByteArray::number(stamped).constData());
    }

    // A deleted refund leaves the list of refunds of its spend, so no device shows it refunded.
    void deletedRefundLeavesItsSpend()
    {
        // The same pair of links as in refundsGoWithTheirSpend(), but here the refunds are deleted
        // and the spend has to stay.
        json spend = bill(801, 0, 30, at(3, 20), otherCate);
        spend["extra"] = json{{"rfds", {{"802", 10.0}, {"803", 5.0}}}};
        json refund1 = bill(802, 20, 10, at(3, 21), otherCate);
        refund1["extra"] = json{{"refundsid", 801}};
        json refund2 = bill(803, 20, 5, at(3, 22), otherCate);
        refund2["extra"] = json{{"refundsid", 801}};
        // Stored directly, since no balance matters in this test.
        for (const json &b : {spend, refund1, refund2})
            store(b);
        QCOMPARE(run(BillAPI().syncAll(kUid, {}, {*Bill::fromJson(refund1)})).ec, 200);
        // Read back through the month list, as another device would get it, and not from the
        // store.
        const auto month = run(BillAPI().list(kUid, kBook, 2024, 3, std::nullopt, {}, {}, false));
        QVERIFY(month.data);
        std::optional<Bill> source;
        // The wanted bill is copied out, so it can be checked after the search without holding on
        // to the list.
        for (const BillPtr &b : month.data->dayList.billList)
            if (b && b->id == 801)
                source = *b;
        QVERIFY(source && source->extra);
        // Refund 802 is gone and 803 is still named, so only the one entry may be removed.
        QCOMPARE(source->extra->getRefundBillIds(), QList<qint64>{803});
        QCOMPARE(run(BillAPI().syncAll(kUid, {}, {*Bill::fromJson(refund2)})).ec, 200);
        // With the last refund the key itself disappears. An empty object left behind could still
        // make the spend look refunded.
        QVERIFY(!env.server.bills()["801"]["extra"].contains("rfds"));
    }

    // Deleting an account deletes the user's bills that exist only through it (its transfers and
    // repayments, its debt bills and the interest bills naming it) and unlinks the others.
    void deletedAccountTakesItsTransfers()
    {
        assets->assets.push_back(AssetHandlers::asset(11, "现金", 100, FakeServer::kDemoUid));
        assets->assets.push_back(AssetHandlers::asset(12, "银行卡", 0, FakeServer::kDemoUid));
        // Stores a bill with all three account fields set, -1 meaning none. The bills are put in
        // directly, so the balances above are not moved by them.
        const auto sided = [&](qint64 id, qint64 type, qint64 asset, qint64 from, qint64 to, const char *uid) {
            json b = bill(id, type, 10, at(3, 20), -1, uid);
            b["assetid"] = asset;
            b["fromid"] = from;
            b["targetid"] = to;
            store(b);
        };
        sided(901, 2, -1, 11, 12, FakeServer::kDemoUid); // transfer out
        sided(902, 3, -1, 12, 11, FakeServer::kDemoUid); // repayment in
        sided(903, 6, 11, -1, 12, FakeServer::kDemoUid); // a debt bill of it
        sided(904, 10, 12, 11, -1, FakeServer::kDemoUid); // interest naming it
        // A spend exists without its account, so it is kept and only loses the link.
        sided(905, 0, 11, -1, -1, FakeServer::kDemoUid); // a spend stays, unlinked
        sided(906, 2, -1, 11, 12, "10002");               // another user's bill stays
        // Names account 12 alone and must not be touched when 11 is deleted.
        sided(907, 2, -1, 12, -1, FakeServer::kDemoUid); // not its own
        QCOMPARE(run(AssetAPI().deleteAsset(kUid, 11)).ec, 200);
        const json &bills = env.server.bills();
        for (const char *gone : {"901", "902", "903", "904"})
            QVERIFY2(!bills.contains(gone), gone);
        // Bill 1 of init() has no account field at all and stands for the ordinary bills that the
        // deletion must pass over.
        for (const char *kept : {"905", "906", "907", "1"})
            QVERIFY2(bills.contains(kept), kept);
        // Unlinked means -1 and not a missing key or the old id, which would point at an account
        // that is gone.
        QCOMPARE(bills["905"]["assetid"].get<qint64>(), qint64(-1));
        // Deleting the transfers does not undo them on the other side: account 12 keeps the
        // balance it had.
        QCOMPARE(assets->findAsset(12)->value("money", 0.0), 0.0); // nothing moved back
        const auto month = run(BillAPI().list(kUid, kBook, 2024, 3, std::nullopt, {}, {}, false));
        QVERIFY(month.data);
        // The store was checked above; this makes sure the program's month view no longer gets the
        // two either.
        for (const BillPtr &b : month.data->dayList.billList)
            QVERIFY(b && b->id != 901 && b->id != 902);
    }

    // A user logged in on two devices stays logged in on both; each device has one session (a
    // new login on it ends its older one), the login devices list them, the asking one current,
    // and ending one device's login ends only that session. As the server answers alone and with
    // the handlers of the app.
    void eachDeviceKeepsItsSession_data()
    {
        QTest::addColumn<bool>("app");
        QTest::newRow("server") << false;
        QTest::newRow("app") << true;
    }
    void eachDeviceKeepsItsSession()
    {
        QFETCH(bool, app);
        // A server of its own, because this test ends sessions, and ending the shared one would
        // log out every later test.
        FakeServer server;
        server.seedDemo();
        AuthHandlers auth(server);
        AccountSettingsHandlers settings(server);
        // Both handler objects exist in either row, but without attach() the server answers login,
        // records and logout by itself. The expectations below are the same for both.
        if (app) {
            auth.adoptDemo();
            auth.attach();
            settings.serverUsers = true;
            settings.attach();
        }
        QVERIFY(server.start());
        env.pointAt(server.baseUrl());
        // Runs on every way out, also when a check fails and returns early. The device id lies in
        // the stored settings and would otherwise stay for other tests. As it is declared after
        // the server, it runs before the server is destroyed.
        const auto restore = qScopeGuard([&] {
            KV::saveSysString(QStringLiteral("local_device_id"), QString());
            env.pointAtServer();
            env.loginAs(kUid, env.server.tokenOf(kUid));
        });
        // Logs in as if from the named device and returns the token, or an empty string when the
        // login failed. The configuration is reset after the id is saved, so the request goes out
        // with the new id.
        const auto loginOn = [&](const QString &device) {
            KV::saveSysString(QStringLiteral("local_device_id"), device);
            Configs::resetForTest();
            env.logout();
            const auto res = run(AccountAPI().login(QString::fromLatin1(FakeServer::kDemoPhone),
                                                    QString::fromLatin1(FakeServer::kDemoPassword)));
            return res.data && res.data->token ? *res.data->token : QString();
        };
        // Takes on a device and one of its tokens and asks for the login records. The code shows
        // whether the session still lives: 200 when it does, 8888 once it has been ended.
        const auto answeredAs = [&](const QString &device, const QString &token) {
            KV::saveSysString(QStringLiteral("local_device_id"), device);
            Configs::resetForTest();
            env.loginAs(kUid, token);
            return run(AccountAPI().getLoginRecords(kUid));
        };
        const QString first = loginOn(QStringLiteral("device-a"));
        const QString second = loginOn(QStringLiteral("device-b"));
        // Two devices must get two tokens; a shared one would make every later check on a single
        // session meaningless.
        QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);
        QCOMPARE(answeredAs(QStringLiteral("device-a"), first).ec, 200);
        const auto records = answeredAs(QStringLiteral("device-b"), second);
        QCOMPARE(records.ec, 200);
        QVERIFY(records.data);
        QCOMPARE(records.data->size(), 2);
        QCOMPARE(records.data->at(0).deviceid, std::optional<QString>(QStringLiteral("device-a")));
        // Asked from device-b, so just that entry is the current one. The first token is still
        // valid, as the check before has shown.
        QCOMPARE(records.data->at(0).isCurrent, false);
        QCOMPARE(records.data->at(1).deviceid, std::optional<QString>(QStringLiteral("device-b")));
        QCOMPARE(records.data->at(1).isCurrent, true);

        // A new login on the first device ends its older session only.
        const QString again = loginOn(QStringLiteral("device-a"));
        // The old token of the same device is refused, while the one of device-b goes on working
        // two lines below.
        QCOMPARE(answeredAs(QStringLiteral("device-a"), first).ec, 8888);
        QCOMPARE(answeredAs(QStringLiteral("device-a"), again).ec, 200);
        QCOMPARE(answeredAs(QStringLiteral("device-b"), second).ec, 200);

        // The second device ends the first one's login; then logs itself out.
        const auto listed = answeredAs(QStringLiteral("device-b"), second);
        QVERIFY(listed.data && listed.data->size() == 2);
        // Picks the entry that is not the asking device by its flag, since the order may have
        // changed with the new login.
        const LoginRecord other = listed.data->at(0).isCurrent ? listed.data->at(1) : listed.data->at(0);
        QCOMPARE(run(AccountAPI().removeLoginRecord(kUid, other.id.value_or(0), other.deviceid.value_or(QString()))).ec,
                 200);
        // Ending the login from the other device has to invalidate the token given out last for
        // device-a, while the asking device stays logged in.
        QCOMPARE(answeredAs(QStringLiteral("device-a"), again).ec, 8888);
        QCOMPARE(answeredAs(QStringLiteral("device-b"), second).ec, 200);
        env.loginAs(kUid, second);
        // A logout ends the device's own session on the server too, so the same token is refused
        // afterwards and not merely forgotten by the program.
        QCOMPARE(run(AccountAPI().logout(kUid)).ec, 200);
        QCOMPARE(answeredAs(QStringLiteral("device-b"), second).ec, 8888);
    }

    // With a state file, what the server holds outlives it: a server started again on the file
    // lists the bills synchronised before, and the file is the owner's alone.
    void stateOutlivesARestart()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The folder "kelora" does not exist yet, so useStateFile() has to create it.
        const QString path = dir.filePath(QStringLiteral("kelora/localserver.json"));
        {
            // The inner block ends the first server before the second one opens the file, which is
            // what makes this a restart.
            FakeServer first;
            first.seedDemo();
            QVERIFY(first.useStateFile(path));
            QVERIFY(first.start());
            env.pointAt(first.baseUrl());
            env.loginAs(kUid, first.tokenOf(kUid));
            json b = bill(401, 0, 12.5, at(3, 10), parentCate);
            // Sent as a real synchronisation and not written into the store, so the state has to
            // be saved in the course of ordinary use.
            QCOMPARE(run(BillAPI().syncAll(kUid, {*Bill::fromJson(b)}, {})).ec, 200);
        }
        // Masks out reading and writing by the owner and expects nothing to remain, so any right
        // for the group or others, and any right to execute, fails.
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                 QFileDevice::Permissions());
        FakeServer second;
        second.seedDemo(); // what a first start seeds; the file's state replaces it
        QVERIFY(second.useStateFile(path));
        QVERIFY(second.start());
        env.pointAt(second.baseUrl());
        // The token is asked from the second server, since the login has to be one it knows.
        env.loginAs(kUid, second.tokenOf(kUid));
        const auto month = run(BillAPI().list(kUid, kBook, 2024, 3, std::nullopt, {}, {}, false));
        // Back to the shared server before the checks, as one that fails would leave the
        // environment pointing at a server about to be destroyed.
        env.pointAtServer();
        env.loginAs(kUid, env.server.tokenOf(kUid));
        QCOMPARE(month.ec, 200);
        QVERIFY(month.data);
        const auto &listed = month.data->dayList.billList;
        // Bill 401 was never given to the second server, so it can only have come from the file.
        QVERIFY(std::any_of(listed.begin(), listed.end(), [](const BillPtr &b) { return b && b->id == 401; }));
    }

    // The local server started again on its state file gives the program the same addresses (its
    // own, the picture storage's, the host file's): pictures a running program keeps stay reachable.
    void localServerKeepsItsAddressesOverARestart()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("localserver.json"));
        QString first;
        addressesOfARun(path, first);
        // A failed check inside the helper returns from the helper alone. Asking here stops the
        // test before it goes on with an empty line.
        QVERIFY(!QTest::currentTestFailed());
        // Only the fixed part of each address is checked, because the port is whatever the first
        // run was given.
        QVERIFY2(first.contains(QStringLiteral("KELORA_API_HOST=http://127.0.0.1:"))
                     && first.contains(QStringLiteral("KELORA_UPLOAD_URL=http://127.0.0.1:"))
                     && first.contains(QStringLiteral("KELORA_IMAGE_HOST=http://127.0.0.1:")),
                 qPrintable(first));
        QString second;
        addressesOfARun(path, second);
        QVERIFY(!QTest::currentTestFailed());
        // Compares the whole line, so every address in it must come back with the same port.
        QCOMPARE(second, first);
    }

    // A file that is not the server's state is refused and left as it was.
    void damagedStateFileIsLeftAlone()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("localserver.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Not valid JSON, so it cannot be read as a state at all.
        f.write("{ not json");
        f.close();
        FakeServer server;
        QString why;
        // Refusing has to give a reason too, which the next check requires to be filled in.
        QVERIFY(!server.useStateFile(path, &why));
        QVERIFY(!why.isEmpty());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Byte for byte as before: the refused server must neither save over the file nor empty
        // it, so a user's damaged data can still be looked at.
        QCOMPARE(f.readAll(), QByteArray("{ not json"));
    }
};

// The moc include after this is needed because the class with Q_OBJECT is defined in this source
// file and not in a header; without it the test slots would not link.
KELORA_TEST_MAIN(TestFakeServer)
#include "tst_fakeserver.moc"
