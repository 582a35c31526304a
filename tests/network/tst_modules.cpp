/*
 * Calls the network request classes against a local fake server and checks both directions: the
 * path, fields and headers each call sends, and what it makes of the answer. One logged-in test
 * environment is shared by all tests; its server records the requests and can be given a canned
 * reply, while its toast list and logout counter show what the person would notice. Each test runs
 * a call to its end, then looks at the last recorded request or at the result. Table-driven tests
 * send broken or odd lists through one dispatcher for the requests whose answers replace stored
 * rows. The last test feeds JSON straight to the parsers, with no request between.
 */
#include "bean/filter/BookFilter.h"
#include "bean/filter/DateFilter.h"
#include "bean/filter/MoneyFilter.h"
#include "bean/filter/SortFilter.h"
#include "bean/filter/TypesFilter.h"
#include "common/TestMain.h"
#include "core/network/api/AssetAPI.h"
#include "core/network/api/CardAPI.h"
#include "core/network/api/CurrencyAPI.h"
#include "core/network/api/StatAPI.h"
#include "core/network/api/CommonAPI.h"
#include "core/network/api/InstallmentAPI.h"
#include "core/network/api/RepeatTaskAPI.h"
#include "core/network/api/ImportAPI.h"
#include "core/network/api/BillAPI.h"
#include "core/network/api/BookAPI.h"
#include "core/network/api/CategoryAPI.h"
#include "core/network/api/BudgetAPI.h"
#include "fakeserver/NetTestEnv.h"

#include <limits>
#include <utility>

using json = nlohmann::ordered_json;
using nettest::run;

namespace {
const QString kUid = QString::fromLatin1(FakeServer::kDemoUid);

// The result of fromJson is dereferenced unchecked, so the fields given here must stay enough for
// a bill to be read. The time, 1709251200, is 2024-03-01 00:00 UTC, which fits the March 2024
// lists the bills are sent with.
Bill bill(qint64 id, qint64 status)
{
    return *Bill::fromJson(json{{"id", id}, {"userid", "10001"}, {"bookid", -1}, {"type", 0}, {"money", 3.0},
                                {"status", status}, {"time", 1709251200}});
}

// Every request whose answer replaces stored rows, by "ctrl/act".
const QStringList kReplacingLists = {
    "asset/list",     "asset/listloan",   "asset/typelist",   "asset/banklist",   "usercard/mycards",
    "category/listv2", "category/iconlist", "currency/listv2", "installment/list", "repeat_task/list",
    "book/list",      "book/members",     "book/typeList",    "settings/headimages", "budget/list",
    "budget/submit",  "bill/listbaox3"};

// Asks for one of them: the code and how many entries were read (-1: no list).
std::pair<qint64, qsizetype> askReplacingList(const QString &ctrlAct)
{
    // Works for any result whose data has size(). An absent list gives -1 and an empty one 0, the
    // difference the data-driven tests rest on.
    auto sized = [](const auto &r) { return std::pair<qint64, qsizetype>(r.ec, r.data ? qsizetype(r.data->size()) : -1); };
    // A budget set has no single size: the category budgets are counted, plus one when the full
    // budget is present. An empty list thus gives 0 as for the other requests.
    auto budgets = [](const APIResult<BudgetSet> &r) {
        return std::pair<qint64, qsizetype>(r.ec, r.data ? r.data->cateBudgets.size() + (r.data->fullBudget ? 1 : 0) : -1);
    };
    // Used by the two budget requests alone; the other branches ignore it.
    DateFilter month;
    month.setMonthFilter(2024, 3, false);
    // Every name in kReplacingLists needs a branch below, as do the names in the data tables of
    // the tests that call this function.
    if (ctrlAct == "asset/list")
        return sized(run(AssetAPI().list(kUid, 0)));
    if (ctrlAct == "asset/listloan")
        return sized(run(AssetAPI().listLoan(kUid, 1, 0)));
    if (ctrlAct == "asset/typelist")
        return sized(run(AssetAPI().typeList()));
    if (ctrlAct == "asset/banklist")
        return sized(run(AssetAPI().bankList()));
    if (ctrlAct == "usercard/mycards")
        return sized(run(CardAPI().list(kUid)));
    if (ctrlAct == "category/listv2")
        return sized(run(CategoryAPI().list(kUid, -1, 0)));
    if (ctrlAct == "category/iconlist")
        return sized(run(CategoryAPI().iconList()));
    if (ctrlAct == "currency/listv2")
        return sized(run(CurrencyAPI().list(kUid)));
    if (ctrlAct == "installment/list")
        return sized(run(InstallmentAPI().list(kUid, SortFilter())));
    if (ctrlAct == "repeat_task/list")
        return sized(run(RepeatTaskAPI().list(kUid, SortFilter())));
    if (ctrlAct == "book/list")
        return sized(run(BookAPI().list(kUid, -1)));
    if (ctrlAct == "book/members")
        return sized(run(BookAPI().members(kUid, 1)));
    if (ctrlAct == "book/typeList")
        return sized(run(BookAPI().typeList()));
    if (ctrlAct == "settings/headimages")
        return sized(run(BookAPI().coverList()));
    if (ctrlAct == "budget/list")
        return budgets(run(BudgetAPI().list(kUid, -1, month, std::nullopt)));
    // A submit with no changes still answers with a budget set, so its answer is counted like that
    // of budget/list.
    if (ctrlAct == "budget/submit")
        return budgets(run(BudgetAPI().submit(kUid, -1, month, std::nullopt, {}, {})));
    if (ctrlAct == "bill/listbaox3")
        return sized(run(BillAPI().listBaoXiao(kUid, -1, false, 0)));
    // A name without a branch ends the whole run at once, so a forgotten request can't pass
    // unseen. qFatal doesn't return, which is why no value follows it.
    qFatal("no request for %s", qPrintable(ctrlAct));
}

// The message is itself JSON written as text, hence the double escaping: the outer code is 8888
// and the inner one 8001. The hook in plansAndImports() finds 8001 by searching this text.
const QByteArray kImport8001 = "{\"ec\":8888,\"em\":\"{\\\"code\\\":8001,\\\"msg\\\":\\\"已导入\\\"}\"}";
// Same outer code 8888, but the inner 40005 doesn't match that hook, so the ordinary handling has
// to deal with it.
const QByteArray kImport40005 = "{\"ec\":8888,\"em\":\"{\\\"code\\\":40005,\\\"msg\\\":\\\"登录失效\\\"}\"}";
} // namespace

// The slots share one environment and run in the order they are declared. The class is defined in
// a .cpp file, so the .moc include at the end is needed for its Q_OBJECT code.
class TestModules : public QObject {
    Q_OBJECT
    nettest::Env env;

    // Valid only after a request was made in the same test, because init() empties the record and
    // last() needs a list that isn't empty. It returns a copy.
    FakeServer::Request last() const { return env.server.requests().last(); }
    // Joined the same way as the names in kReplacingLists and the keys of the canned replies, so
    // the three can be compared directly.
    QString path() const { return last().ctrl + '/' + last().act; }

private slots:
    // Runs once before all tests; if the check in it fails, Qt Test runs none of them. The login
    // made here lasts for the whole class, as init() doesn't touch it.
    void initTestCase()
    {
        QVERIFY(env.setUp());
        env.loginAs(kUid, env.server.tokenOf(kUid));
    }
    // Runs before every test and every data row. Without it a toast, a canned reply or a logout
    // counted in one row would reach the next, and checks such as "no toasts" or "one logout"
    // would depend on the order.
    void init()
    {
        env.toasts.clear();
        env.server.clearRequests();
        env.server.clearCannedReplies();
        env.logoutRequests = 0;
    }

    void billMonthList()
    {
        // Three bills are passed as deleted, with no changes, an empty range and no budget wanted.
        // Only the options that carry something become fields: dellist is sent, while changelist,
        // range and withbudget are left out.
        const auto res = run(BillAPI().list(kUid, -1, 2024, 3, QString(), {}, {bill(11, 0), bill(12, 0), bill(13, 0)},
                                            false));
        QCOMPARE(res.ec, 200);
        QCOMPARE(path(), QStringLiteral("bill/list"));
        // The names are compared as an ordered list, so the order of the fields in the body is
        // checked too, not just their presence.
        QCOMPARE(last().fieldNames(), (QStringList{"uid", "bookid", "year", "month", "dellist", "fr"}));
        // Only the ids of the deleted bills travel, and this text has a space after each comma,
        // unlike the compact array that reorder sends for accounts.
        QCOMPARE(last().field("dellist"), QStringLiteral("[11, 12, 13]"));
        // The offset is in seconds: 8 hours × 3600 = 28800, that is UTC+8.
        QCOMPARE(last().header("timezoneoffset"), QStringLiteral("28800"));
        // The opposite case: a changed bill, a range and the budget wanted, but nothing deleted,
        // so dellist is the field that goes missing.
        run(BillAPI().list(kUid, 5, 2024, 3, QStringLiteral("m5"), {bill(14, 2)}, {}, true));
        QCOMPARE(last().fieldNames(),
                 (QStringList{"uid", "bookid", "year", "month", "changelist", "withbudget", "range", "fr"}));
        QCOMPARE(last().field("withbudget"), QStringLiteral("true"));
        // Changed bills are sent as whole objects, not as bare ids like the deleted ones.
        QCOMPARE(json::parse(last().field("changelist").toStdString())[0]["id"].get<qint64>(), 14);
    }

    void monthListRoundTrip()
    {
        // Changes ride along with the month list; the reply carries the month and its sync result.
        const qint64 t = QDateTime(QDate(2024, 4, 5), QTime(12, 0)).toSecsSinceEpoch();
        // Noon on 5 April is far from both ends of the month, so no time zone can move the bill
        // out of the April list asked for below.
        Bill b = *Bill::fromJson(json{{"id", 170000000000000777}, {"userid", "10001"}, {"bookid", -1}, {"type", 0},
                                      {"money", 8.5}, {"status", 2}, {"time", t}});
        const auto res = run(BillAPI().list(kUid, -1, 2024, 4, std::nullopt, {b}, {}, true));
        QCOMPARE(res.ec, 200);
        QVERIFY(res.data);
        QCOMPARE(res.data->year, 2024);
        QCOMPARE(res.data->month, 4);
        QVERIFY(!res.data->isEmpty());
        QVERIFY(res.data->syncResult && res.data->syncResult->bill);
        // The sum is the uploaded bill alone, so the server must hold no other spending of this
        // user in April 2024. A test that adds some before this one would break the check.
        QCOMPARE(res.data->totalSpend(), 8.5);
    }

    void billSearchFilters()
    {
        DateFilter date;
        date.setMonthFilter(2024, 7, false);
        MoneyFilter money; // unset: -1 / -1
        TypesFilter multi(false);
        multi.add(0);
        multi.add(1);
        // The money filter is passed but unset, and the type filter holds both 0 and 1. Neither
        // leaves a key in flts, as the checks below show; only the month does.
        run(BillAPI().search(kUid, 1700000000000, QString(), &date, &money, &multi, nullptr));
        QCOMPARE(path(), QStringLiteral("bill/listbysearchv2"));
        QCOMPARE(last().fieldNames(), (QStringList{"uid", "keyword", "flts", "mt", "fr"}));
        // An empty keyword is still sent as a field, as the list of names above shows; it isn't
        // dropped.
        QCOMPARE(last().field("keyword"), QString());
        const json flts = json::parse(last().field("flts").toStdString());
        QVERIFY(flts.contains("month"));
        QVERIFY(!flts.contains("moneyrange"));
        QVERIFY(!flts.contains("types") && !flts.contains("type"));
        QCOMPARE(last().field("mt"), QStringLiteral("1700000000000"));
        // The date filter is what brings this header: the search below without one has it empty.
        QVERIFY(!last().header("timezoneoffset").isEmpty());

        TypesFilter single(true);
        single.add(1);
        run(BillAPI().search(kUid, 5, QStringLiteral("午饭"), nullptr, nullptr, &single, nullptr));
        // A single-choice filter uses the key "type" and writes its number as text, "1" and not 1.
        // Null filters add nothing.
        QCOMPARE(last().field("flts"), QStringLiteral("{\"type\":\"1\"}"));
        QVERIFY(last().header("timezoneoffset").isEmpty());
        run(BillAPI().search(kUid, 5, QStringLiteral("x"), nullptr, nullptr, nullptr, nullptr));
        // With no filter at all the field stays, holding an empty object.
        QCOMPARE(last().field("flts"), QStringLiteral("{}"));
    }

    void billOtherLists()
    {
        DateFilter date;
        date.setMonthFilter(2024, 1, false);
        run(BillAPI().listByCategory(kUid, 42, date, QString()));
        QCOMPARE(last().fieldNames(), (QStringList{"uid", "cateid", "flts", "range", "fr"}));
        // Here an empty range is sent as an empty field, whereas the month list leaves it out. The
        // two requests must not be made alike.
        QCOMPARE(last().field("range"), QString());
        run(BillAPI().listbyFee(kUid, nullptr, nullptr, false));
        QCOMPARE(last().field("flts"), QStringLiteral("{}"));
        QCOMPARE(last().field("coupon"), QStringLiteral("1"));
        run(BillAPI().baoxiaoV3(kUid, -1, {{170000000000000001, 12.5}}, std::nullopt));
        QCOMPARE(last().fieldNames(), (QStringList{"uid", "v", "fr"}));
        // The id becomes a JSON key and must keep all its digits. It is above 2^53, so passing
        // through a double would round 170000000000000001 to 170000000000000000 and name another
        // bill.
        QCOMPARE(last().field("v"), QStringLiteral("{\"170000000000000001\":12.5}"));
        run(BillAPI().fetchList(kUid, -1, {}, 0));
        // Page 0 is sent like any other page, while the empty third argument adds no field.
        QCOMPARE(last().fieldNames(), (QStringList{"uid", "page", "bookid", "fr"}));
        run(BillAPI().listByPack(kUid, 9, 2, QStringLiteral("installment")));
        // Comparing the whole body fixes order and encoding together. The order differs from that
        // of the arguments: the id 9, then the type, then page 2.
        QCOMPARE(last().body, QByteArray("uid=10001&did=9&t=installment&page=2&fr=10001"));
    }

    void bookCategoryBudget()
    {
        run(BookAPI().list(kUid, -1));
        QCOMPARE(last().body, QByteArray("uid=10001&t=-1&fr=10001"));
        const auto sub = run(BookAPI().submit(kUid, json{{"name", "旅行"}, {"cover", "--"}}));
        QCOMPARE(sub.ec, 200);
        QVERIFY(sub.data && sub.data->bookid);
        run(BookAPI().clearBook(kUid, 2001, 1700000000, 1700086399));
        // The two times are 86399 seconds apart, a day less its last second, and go out unchanged.
        QCOMPARE(last().body, QByteArray("uid=10001&bookid=2001&start=1700000000&end=1700086399&fr=10001"));
        QCOMPARE(path(), QStringLiteral("data/clearbook"));
        const auto covers = run(BookAPI().coverList());
        QCOMPARE(path(), QStringLiteral("settings/headimages"));
        QCOMPARE(covers.data->size(), 2);
        run(BookAPI().removeMember(kUid, 2001, QStringLiteral("20002")));
        QCOMPARE(last().body, QByteArray("uid=10001&bookid=2001&v=20002&fr=10001"));
        run(BookAPI().typeList());
        // No user id is passed to this call, yet "fr" is there: it comes from the logged-in
        // session and not from the arguments.
        QCOMPARE(last().body, QByteArray("fr=10001"));
        // A type of -1 means no type and leaves "t" out; the 0 in the next call is a real type and
        // must be sent.
        run(CategoryAPI().list(kUid, -1, -1));
        QCOMPARE(last().fieldNames(), (QStringList{"uid", "bookid", "fr"}));
        run(CategoryAPI().list(kUid, -1, 0));
        QCOMPARE(last().field("t"), QStringLiteral("0"));
        const auto cate = run(CategoryAPI().submit(kUid, -1, 0, 0, QStringLiteral("宠物"), QStringLiteral("ic"), 0));
        // Of the three zeros passed, only the type gets a field, "t"; the other two are left out.
        // The book id is sent even though it is -1.
        QCOMPARE(last().fieldNames(), (QStringList{"uid", "v", "t", "icon", "bookid", "fr"}));
        QVERIFY(cate.data && cate.data->id);
        // Without an icon the field is missing altogether rather than empty.
        run(CategoryAPI().submit(kUid, -1, 0, 0, QStringLiteral("宠物"), std::nullopt, 0));
        QCOMPARE(last().fieldNames(), (QStringList{"uid", "v", "t", "bookid", "fr"}));
        run(CategoryAPI().deleteCategory(kUid, 5, 0));
        QCOMPARE(last().fieldNames(), (QStringList{"uid", "did", "fr"}));
        // An answer whose data lacks the number is read as 0, not as a failure.
        env.server.setCannedReply("category/deletecheck", {200, R"({"ec":200,"data":{}})"});
        QCOMPARE(*run(CategoryAPI().deleteCheck(kUid, 5)).data, 0);

        DateFilter date;
        date.setMonthFilter(2024, 3, false);
        run(BudgetAPI().submit(kUid, -1, date, QString(), {}, {}));
        QCOMPARE(last().fieldNames(), (QStringList{"uid", "bookid", "flts", "changelist", "fr"}));
        // An empty change list is sent as "[]", unlike in the month list of bills, where the field
        // is dropped.
        QCOMPARE(last().field("changelist"), QStringLiteral("[]"));
        // The same empty string as last argument gives a "range" field here but none in the submit
        // above.
        run(BudgetAPI().list(kUid, -1, date, QString()));
        QCOMPARE(last().fieldNames(), (QStringList{"uid", "bookid", "flts", "range", "fr"}));
    }

    void assetCardCurrencyStat()
    {
        Asset a;
        a.assetId = 0;
        a.userId = kUid;
        a.name = QStringLiteral("银行卡");
        a.icon = QStringLiteral("ic");
        a.money = 10.0;
        a.type = 1;
        a.stype = 12;
        // The empty object adds no field of its own; false goes out as withdiff "0" and -1 as
        // bookid "-1", both sent rather than left out.
        const auto res = run(AssetAPI().submit(kUid, a, json::object(), false, -1));
        QCOMPARE(res.ec, 200);
        QCOMPARE(last().fieldNames(), (QStringList{"uid", "bookid", "v", "withdiff", "fr"}));
        QCOMPARE(last().field("withdiff"), QStringLiteral("0"));
        QCOMPARE(last().field("bookid"), QStringLiteral("-1"));
        QVERIFY(res.data->asset);
        // An answer with an account but no bill is complete: the bill part simply stays unset.
        QVERIFY(!res.data->bindBill);
        run(AssetAPI().bankList());
        QCOMPARE(last().body, QByteArray("fr=10001"));
        run(AssetAPI().reorder(kUid, {3, 1}));
        QCOMPARE(last().field("v"), QStringLiteral("[3,1]"));
        run(CardAPI().list(kUid));
        QCOMPARE(last().body, QByteArray("uid=10001&fr=10001"));
        QCOMPARE(path(), QStringLiteral("usercard/mycards"));
        const auto card = run(CardAPI().submit(kUid, json{{"cardno", "6222 0000"}, {"bank", "工行"}}));
        QCOMPARE(last().fieldNames(), (QStringList{"uid", "v", "fr"}));
        // The card number holds a space, which must come back as a space after the form encoding
        // is undone.
        QCOMPARE(json::parse(last().field("v").toStdString())["cardno"].get<std::string>(), std::string("6222 0000"));
        QCOMPARE(card.ec, 200);
        const auto cur = run(CurrencyAPI().list(kUid));
        QCOMPARE(last().body, QByteArray("uid=10001&fr=10001"));
        QCOMPARE(cur.data->size(), 2);
        run(CommonAPI().getUploadToken(kUid, 3));
        QCOMPARE(last().body, QByteArray("uid=10001&dt=3&fr=10001"));

        BookFilter books;
        // An empty range is sent but an empty currency isn't. The book filter alone brings no
        // timezoneoffset header.
        run(StatAPI().full(kUid, {&books}, QString(), QString()));
        QCOMPARE(last().fieldNames(), (QStringList{"uid", "flts", "range", "fr"}));
        QVERIFY(last().header("timezoneoffset").isEmpty());
        DateFilter date;
        date.setYearFilter(2024, false);
        // The reverse: nullopt drops the range, the currency goes out as "basecurr", and the date
        // filter brings the header.
        run(StatAPI().full(kUid, {&date, &books}, std::nullopt, QStringLiteral("CNY")));
        QCOMPARE(last().fieldNames(), (QStringList{"uid", "flts", "basecurr", "fr"}));
        QCOMPARE(last().header("timezoneoffset"), QStringLiteral("28800"));
    }

    void plansAndImports()
    {
        // The repeat task list has pages and sends page 0; the installment list below sends no
        // page at all.
        run(RepeatTaskAPI().list(kUid, SortFilter()));
        QCOMPARE(last().fieldNames(), (QStringList{"uid", "page", "flts", "fr"}));
        QCOMPARE(last().field("page"), QStringLiteral("0"));
        run(InstallmentAPI().list(kUid, SortFilter()));
        QCOMPARE(last().fieldNames(), (QStringList{"uid", "flts", "fr"}));
        // The default sort filter writes its entry even when nothing was chosen. The ordered JSON
        // type keeps the order of the keys, so begin() is the first one sent.
        QCOMPARE(json::parse(last().field("flts").toStdString()).begin().key(), std::string("sort"));
        run(InstallmentAPI().deleteInstallment(kUid, 4));
        QCOMPARE(last().body, QByteArray("uid=10001&did=4&fr=10001"));
        run(RepeatTaskAPI().toggle(kUid, 6));
        QCOMPARE(last().body, QByteArray("uid=10001&did=6&fr=10001"));

        // Of the path only the last part, 账单.csv, is sent, so local folder names stay out of the
        // request. An asset id of -1 gives no field, while the 8 in the next call does.
        const auto pack = run(ImportAPI().submit(kUid, -1, QStringLiteral("key1"), QStringLiteral("/a/b/账单.csv"), 3, -1, {}));
        QCOMPARE(pack.ec, 200);
        QCOMPARE(last().fieldNames(), (QStringList{"uid", "bookid", "v", "pt", "filename", "fr"}));
        QCOMPARE(last().field("filename"), QStringLiteral("账单.csv"));
        QCOMPARE(last().field("bookid"), QStringLiteral("-1"));
        run(ImportAPI().submit(kUid, 2, QStringLiteral("k"), QStringLiteral("plain.csv"), 3, 8, {}));
        QCOMPARE(last().field("filename"), QStringLiteral("plain.csv"));
        QCOMPARE(last().field("assetid"), QStringLiteral("8"));

        // The import page takes over "already imported"; an expired session still logs out.
        auto hook = [](qint64 code, const QString &em) { return code == 8888 && em.contains("8001"); };
        env.server.setCannedReply("import/submitfile", {200, kImport8001});
        // The hook returns true, so no toast is shown, but the caller still gets 8888 and can act
        // on it.
        QCOMPARE(run(ImportAPI().submit(kUid, -1, "k", "f", 1, -1, hook)).ec, 8888);
        QVERIFY(env.toasts.isEmpty());
        env.server.setCannedReply("import/submitfile", {200, kImport40005});
        // The hook returns false for 40005, so the usual session handling runs and asks for one
        // logout; the caller sees the same 8888 as before.
        QCOMPARE(run(ImportAPI().submit(kUid, -1, "k", "f", 1, -1, hook)).ec, 8888);
        QCOMPARE(env.logoutRequests, 1);

        const auto done = run(ImportAPI().confirmResult(kUid, 7, false));
        // The flag false is sent as v=0.
        QCOMPARE(last().body, QByteArray("uid=10001&v=0&did=7&fr=10001"));
        QVERIFY(done.data && done.data->cates.isEmpty());
    }

    // An answer that replaces stored rows must carry its list: without one (no data, null, no
    // "list", a "list" of another kind) it is a failed request with the format failure's toast,
    // so its caller changes nothing; a list that is there and empty is read as none.
    void replacingListsNeedTheirList_data()
    {
        QTest::addColumn<QString>("ctrlAct");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("ec");
        // The first five bodies lack a usable list, each in another way; only the last has one,
        // which is empty.
        const std::pair<const char *, QByteArray> bodies[] = {
            {"no data", R"({"ec":200,"em":""})"},
            {"data null", R"({"ec":200,"em":"","data":null})"},
            {"data {}", R"({"ec":200,"em":"","data":{}})"},
            {"list null", R"({"ec":200,"em":"","data":{"list":null}})"},
            {"list an object", R"({"ec":200,"em":"","data":{"list":{}}})"},
            {"list empty", R"({"ec":200,"em":"","data":{"list":[],"hasmore":0}})"},
        };
        // Crosses 17 requests with 6 bodies, giving 102 rows. The expected code is taken from the
        // body text: only the last body contains "[]", so it alone expects 200. A new broken body
        // with "[]" anywhere in it would be taken for a good one.
        for (const QString &ctrlAct : kReplacingLists)
            for (const auto &[name, body] : bodies)
                QTest::addRow("%s, %s", qPrintable(ctrlAct), name)
                    << ctrlAct << body << qint64(body.contains("[]") ? 200 : -1);
    }
    void replacingListsNeedTheirList()
    {
        QFETCH(QString, ctrlAct);
        QFETCH(QByteArray, body);
        QFETCH(qint64, ec);
        // The HTTP status and the "ec" in the body are both 200, so the -1 expected for a broken
        // body can only come from the client's reading of it.
        env.server.setCannedReply(ctrlAct, {200, body});
        const auto [code, size] = askReplacingList(ctrlAct);
        // Makes sure the request asked for is the one the canned reply was set for; otherwise the
        // server's ordinary answer would be under test.
        QCOMPARE(path(), ctrlAct);
        QCOMPARE(code, ec);
        if (ec == 200) {
            QCOMPARE(size, qsizetype(0));
            QVERIFY(env.toasts.isEmpty());
        } else {
            QCOMPARE(size, qsizetype(-1));
            QCOMPARE(env.toasts, QStringList{QStringLiteral("请求失败，请稍后重试")});
        }
    }

    // Entries that give no record: passed over where the list is read so (an empty object, a
    // book without "bookid", a category without "id"), the rest kept; elsewhere they fail the
    // reply. A book type numbered 0 is one like any other.
    void entriesWithoutARecord_data()
    {
        // The first rows expect a number of kept entries, the later ones -1 for a failed reply.
        // Whether {} is passed over depends on the list, so each request is checked by itself.
        QTest::addColumn<QString>("ctrlAct");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<qsizetype>("size"); // -1: the reply fails
        QTest::newRow("book/list, {} between two") << "book/list" << QByteArray(R"([{"bookid":1,"name":"a"},{},{"bookid":2,"name":"b"}])") << qsizetype(2);
        QTest::newRow("book/list, no bookid") << "book/list" << QByteArray(R"([{"bookid":-1,"name":"a"},{"name":"无"},{"bookid":2,"name":"b"}])") << qsizetype(2);
        // A list with nothing but an empty object is a good answer with no books, not a failure.
        QTest::newRow("book/list, [{}]") << "book/list" << QByteArray("[{}]") << qsizetype(0);
        QTest::newRow("book/members, {}") << "book/members" << QByteArray(R"([{"id":"10001","bookid":1},{},{"id":"10002","bookid":1}])") << qsizetype(2);
        QTest::newRow("currency/listv2, {}") << "currency/listv2" << QByteArray(R"([{"symbol":"USD"},{},{"symbol":"EUR"}])") << qsizetype(2);
        QTest::newRow("category/listv2, {} and no id")
            << "category/listv2" << QByteArray(R"([{"id":7,"name":"餐饮","type":0,"level":1},{},{"name":"无","type":0,"level":1}])") << qsizetype(1);
        QTest::newRow("book/typeList, type 0") << "book/typeList" << QByteArray(R"([{"type":0,"name":"日常"},{"type":1,"name":"旅行"}])") << qsizetype(2);
        // The same [{}] that gives an empty book list fails these five replies.
        for (const char *ctrlAct : {"asset/list", "usercard/mycards", "installment/list", "repeat_task/list", "book/typeList"})
            QTest::addRow("%s, [{}]", ctrlAct) << ctrlAct << QByteArray("[{}]") << qsizetype(-1);
        QTest::newRow("book/typeList, a type and {}") << "book/typeList" << QByteArray(R"([{"type":1,"name":"旅行"},{}])") << qsizetype(-1);
        // A "bookid" that is present but null isn't the same as a missing one: the entry counts as
        // a book with an unreadable id, and the whole reply fails.
        QTest::newRow("book/list, bookid null") << "book/list" << QByteArray(R"([{"bookid":1},{"bookid":null}])") << qsizetype(-1);
        QTest::newRow("book/members, no id") << "book/members" << QByteArray(R"([{"id":"10001","bookid":1},{"name":"无"}])") << qsizetype(-1);
        // Only a wholly empty object is passed over here. An entry with a name but no symbol is a
        // broken currency and fails the reply.
        QTest::newRow("currency/listv2, no code") << "currency/listv2" << QByteArray(R"([{"symbol":"USD"},{"name":"无"}])") << qsizetype(-1);
    }
    void entriesWithoutARecord()
    {
        QFETCH(QString, ctrlAct);
        QFETCH(QByteArray, list);
        QFETCH(qsizetype, size);
        // The text opens the root, the data object and the list key; after the entries, "}}"
        // closes data and root.
        env.server.setCannedReply(ctrlAct, {200, R"({"ec":200,"em":"","data":{"list":)" + list + "}}"});
        const auto [code, got] = askReplacingList(ctrlAct);
        QCOMPARE(path(), ctrlAct);
        QCOMPARE(got, size);
        // The code follows from the size: -1 goes with a failed reply, and 0 or more with 200.
        QCOMPARE(code, size < 0 ? -1 : 200);
        QCOMPARE(env.toasts.isEmpty(), size >= 0);
    }

    // An integer beyond the 64-bit range is no id: the reader keeps it unsigned, and read as a
    // signed number it would be another one (18446744073709551615 the default book, -1).
    void idsBeyond64BitsFail_data()
    {
        QTest::addColumn<QString>("ctrlAct");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("a book after the default book")
            << "book/list" << QByteArray(R"({"list":[{"bookid":-1,"name":"默认"},{"bookid":18446744073709551615,"name":"x"}]})");
        QTest::newRow("an account") << "asset/list" << QByteArray(R"({"list":[{"id":18446744073709551615,"userid":"10001","name":"x","icon":"i","money":1,"incount":1}]})");
        // This is 2^63, one more than the largest signed 64-bit number, so it is the smallest
        // integer that must fail.
        QTest::newRow("a card") << "usercard/mycards" << QByteArray(R"({"list":[{"id":9223372036854775808}]})");
        // The bill's own id, 5, is fine; a bad reference to a book is enough to fail the reply.
        QTest::newRow("a bill's book")
            << "bill/listbaox3" << QByteArray(R"({"list":[{"id":5,"bookid":18446744073709551615,"status":1,"time":1700000000,"money":1}]})");
        // An id written as text is held to the same limit as a number.
        QTest::newRow("a bill id as text")
            << "bill/listbaox3" << QByteArray(R"({"list":[{"id":"18446744073709551615","status":1,"time":1700000000,"money":1}]})");
        QTest::newRow("a budget's book") << "budget/list" << QByteArray(R"({"list":[{"budgetid":3,"bookid":18446744073709551615,"flag":1,"money":1}]})");
    }
    void idsBeyond64BitsFail()
    {
        QFETCH(QString, ctrlAct);
        QFETCH(QByteArray, data);
        // Here the row supplies the whole data object, so a single brace closes the root.
        env.server.setCannedReply(ctrlAct, {200, R"({"ec":200,"em":"","data":)" + data + "}"});
        const auto [code, size] = askReplacingList(ctrlAct);
        QCOMPARE(path(), ctrlAct);
        QCOMPARE(code, -1);
        QCOMPARE(size, qsizetype(-1));
        QCOMPARE(env.toasts, QStringList{QStringLiteral("请求失败，请稍后重试")});
    }

    // Calls the parsers directly, so the TypeError itself can be seen; through a request it would
    // show only as the code -1 and a toast.
    void parsersEdgeCases()
    {
        auto parse = [](const auto &parser, const char *text) { return parser.parseFromJson(json::parse(text)); };
        QVERIFY(parse(CardListParser(kUid), R"({"list":[]})")->isEmpty());
        QVERIFY_THROWS_EXCEPTION(TypeError, parse(CardListParser(kUid), "{}"));
        // The book list replaces every stored book: without its list the reply is a format failure.
        QVERIFY_THROWS_EXCEPTION(TypeError, parse(BookListParser(), "{}"));
        // An empty object gives no book; the others are read.
        QCOMPARE(parse(BookListParser(), R"({"list":[{"bookid":1},{},{"bookid":2}]})")->size(), 2);
        // -1 is a real book id, that of the default book, so all three entries are kept.
        QCOMPARE(parse(BookListParser(), R"({"list":[{"bookid":1},{"bookid":-1},{"bookid":2}]})")->size(), 3);
        // A fraction is cut off, not rounded: 4.9 becomes 4.
        QCOMPARE(*parse(IntListParser(), R"({"list":[3,4.9,5]})"), (QList<qint64>{3, 4, 5}));
        QVERIFY_THROWS_EXCEPTION(TypeError, parse(IntListParser(), R"({"list":[18446744073709551615]})"));
        // 1e19 is read as a floating-point number and lies above 2^63, about 9.22e18. It has to be
        // refused before any conversion, since C++ doesn't define casting such a value to a signed
        // 64-bit integer.
        QVERIFY_THROWS_EXCEPTION(TypeError, parse(IntListParser(), R"({"list":[1e19]})"));
        QVERIFY_THROWS_EXCEPTION(TypeError, parse(IntValueParser(), R"({"v":18446744073709551615})"));
        // The largest signed 64-bit value, 2^63 - 1, is still accepted, so the limit isn't one too
        // low.
        QCOMPARE(*parse(IntValueParser(), R"({"v":9223372036854775807})"), std::numeric_limits<qint64>::max());
        // A category without an id gives no value instead of throwing, which lets the list reader
        // pass over such an entry.
        QVERIFY(!parse(CategoryParser(), R"({"name":"x"})"));
        QVERIFY(!parse(BookParser(), "{}"));
        const auto inst = parse(InstallmentSubmitParser(), R"({"install":{"id":3},"bills":null})");
        QVERIFY(inst->install);
        // A null "bills" leaves that part unset and doesn't fail the installment read beside it.
        QVERIFY(!inst->bills);
        QVERIFY(parse(ImportResultParser(), "{}")->cates.isEmpty());
        QVERIFY_THROWS_EXCEPTION(TypeError, parse(SubmitAssetParser(), "{}"));
        // An import answer without a pack is the import's own error, shown by the preview page.
        QVERIFY(!parse(ImportPackParser(), "{}"));
        QVERIFY(!parse(ImportPackParser(), R"({"pack":null})"));
        // An entry that isn't an object fails the list; it isn't passed over the way {} is in some
        // lists.
        QVERIFY_THROWS_EXCEPTION(TypeError, parse(BillListParser(), R"({"list":["x"]})"));
        // An empty list gives a budget set without budgets, not a missing set: the caller has to
        // tell "none" from "failed".
        const auto budgets = parse(BudgetSetParser(), R"({"list":[]})");
        QVERIFY(budgets);
        QVERIFY_THROWS_EXCEPTION(TypeError, parse(BudgetSetParser(), R"({"bills":[]})"));
        const auto sync = parse(SyncResultParser(), R"({"new_ids":[5]})");
        // "new_ids" alone is enough for the bill part of the sync result to be present.
        QVERIFY(sync->bill);
    }
};

KELORA_TEST_MAIN(TestModules)
#include "tst_modules.moc"
