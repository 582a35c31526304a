// What the records of a server reply may hold, stored through the path each page takes. Every
// money figure is held to the one money range, and every count and time of a plan to what a plan
// can have: a figure at the edge is stored, one just past it fails the reply, which then changes
// nothing. A bill a reply brings is the server's, whatever its status says.
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "core/budget/BudgetEditor.h"
#include "core/budget/BudgetManagePresenter.h"
#include "core/network/api/AssetAPI.h"
#include "core/sync/DataSyncer.h"
#include "currency/CurrencyManagePresenterImpl.h"
#include "database/TableAccess.h"
#include "database/UserBudgetDao.h"
#include "fakeserver/NetTestEnv.h"
#include "ui/asset/AssetRefresh.h"
#include "ui/cycle/InstallmentListPage.h"
#include "ui/cycle/RepeatTaskListPage.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/mainbilllist/list/mvp/RangeBillListPresenter.h"
#include "utils/money/MoneyRange.h"

#include <cmath>

using json = nlohmann::ordered_json;
using nettest::run;

namespace {
const QString kUid = QString::fromLatin1(FakeServer::kDemoUid);
// The one toast a refused reply leaves. The tests compare the whole toast list with it, so a
// second message fails them as well.
const QString kFailed = QStringLiteral("请求失败，请稍后重试");
constexpr qint64 kLastSecond = 253402300799; // 9999-12-31 23:59:59

// A reply asked for as its page asks it; the entry under test is put where the case says.
struct ListCase {
    // Names the canned reply on the fake server and also picks the branch of refresh(), so a new
    // value here needs a branch there. Any value not named in refresh() ends in its budget branch.
    const char *ctrlAct;
    // Emptied before each test and compared row by row afterwards. Cases may share a table.
    const char *table;
    json entry;            // a good entry, which the case changes
    const char *listKey;   // where the entry goes in "data"
};

// The time comes from the same homefix year and month that refresh() asks for, so the bill belongs
// to the month under test. The id is the one billStatus() is asked about later.
json monthBill()
{
    return json{{"id", 900100}, {"userid", "10001"}, {"bookid", -1}, {"type", 0}, {"status", 1}, {"cateid", 1},
                {"time", homefix::at(homefix::kYear, homefix::kMonth, 4)}, {"money", 20.0}};
}

// "typeinfo" is written out, while the tests ask for and read back the month of homefix::kYear and
// kMonth. The two have to name the same month, or the stored budget is not found by its filter.
json monthBudget()
{
    return json{{"budgetid", 71}, {"userid", "10001"}, {"bookid", -1}, {"type", 1}, {"typeinfo", "2024,5"},
                {"flag", 1},      {"cateid", 0},        {"money", 900.0}, {"createtime", 1700000000}};
}

// The keys are the "kind" values of the data rows. The map is built once and handed out as const,
// so a test copies an entry before changing it.
const QMap<QString, ListCase> &cases()
{
    static const QMap<QString, ListCase> all = {
        {"account", {"asset/list", "user_asset",
                     json{{"id", 501}, {"userid", "10001"}, {"name", "现金"}, {"icon", "cash"}, {"money", 10.0},
                          {"incount", 1}, {"type", 1}, {"stype", 11}, {"status", 0}, {"createtime", 1700000000}},
                     "list"}},
        {"debt", {"asset/list", "user_asset",
                  json{{"id", 502}, {"userid", "10001"}, {"name", "借款"}, {"icon", "debt"}, {"money", -100.0},
                       {"incount", 1}, {"type", 5}, {"stype", 51}, {"status", 0}, {"createtime", 1700000000},
                       {"loan", {{"money", 100.0}, {"totalpay", 0.0}}}},
                  "list"}},
        {"plan", {"installment/list", "user_installment",
                  json{{"id", 601}, {"userid", "10001"}, {"name", "手机"}, {"assetid", 3}, {"type", 1},
                       {"totalcount", 3}, {"count", 1}, {"totalmoney", 300.0}, {"totalfee", 30.0}, {"money", 200.0},
                       {"fee", 20.0}, {"status", 0}, {"starttime", 1700000000}, {"createtime", 1700000000}},
                  "list"}},
        {"repeating bill", {"repeat_task/list", "user_repeattask",
                            json{{"id", 701}, {"userid", "10001"}, {"type", 0}, {"count", 0}, {"status", 1},
                                 {"createtime", 1700000000},
                                 {"data", {{"start", "2024-05-01"}, {"repeat", {{"type", "day"}}}, {"money", 10.0},
                                           {"fee", 0.0}}}},
                            "list"}},
        {"currency", {"currency/listv2", "currency3",
                      json{{"symbol", "USD"}, {"name", "美元"}, {"sign", "$"}, {"baseprice", 7.1},
                           {"pricetime", 1700000000}, {"type", 1}},
                      "list"}},
        {"month bill", {"bill/list", "user_bill", monthBill(), "list"}},
        {"month budget", {"bill/list", "user_budget", monthBudget(), "budgets"}},
        {"budget", {"budget/list", "user_budget", monthBudget(), "list"}},
    };
    return all;
}

QByteArray reply(const ListCase &c, const json &entry)
{
    json data = {{"list", json::array()}, {"hasmore", 0}};
    if (QLatin1String(c.ctrlAct) == QLatin1String("bill/list")) {
        // A month reply carries bills and budgets together. Both start out good and the line after
        // this block replaces just the list under test, so a refusal can come from nothing but the
        // changed entry.
        data = {{"year", homefix::kYear}, {"month", homefix::kMonth}, {"list", json::array({monthBill()})}};
        data["budgets"] = json::array({monthBudget()});
    }
    data[c.listKey] = json::array({entry});
    return QByteArray::fromStdString(json{{"ec", 200}, {"em", ""}, {"data", data}}.dump());
}

// Gives nullopt when the bill is missing or found more than once, so comparing with optional(1)
// checks that the row exists and what its status is in one step.
std::optional<qint64> billStatus(qint64 id)
{
    const DbRows found =
        TableAccess::rawQuery(QStringLiteral("user_bill"), QStringLiteral("SELECT status FROM user_bill WHERE id = ?"), {id});
    return found.size() == 1 ? std::optional(found.front()["status"].get<qint64>()) : std::nullopt;
}

// Dumps every column of every row, in rowid order to keep the result stable. Two equal lists
// therefore mean that nothing in the table changed, not merely that the number of rows is the
// same.
QStringList rows(const QString &table)
{
    QStringList out;
    for (const DbRow &row : TableAccess::rawQuery(table, "SELECT * FROM " + table + " ORDER BY rowid", {}))
        out << QString::fromStdString(row.dump());
    return out;
}

// The presenters need a view to report to, but these tests judge a refresh by the tables and the
// toasts, so both views ignore what they are given.
struct MonthView : RangeBillListView {
    void onGetData(const std::shared_ptr<MonthBillList> &, bool) override {}
};

struct BudgetView : BudgetManageView {
    void onGetData(const std::optional<BudgetSet> &, bool, const BudgetPeriod &) override {}
    void onSaveFinished(const std::optional<BudgetSet> &, const BudgetPeriod &) override {}
};

// Deriving from the page gives the test the page's own presenterHooks(), so plans are stored by
// the same hooks the page uses. The "this->" is needed because Page is a template parameter and
// its members are not looked up otherwise.
template<typename Page, typename T>
struct PlanPage : Page {
    typename PlanListPresenter<T>::Hooks hooks() const { return this->presenterHooks(); }
};

template<typename Page, typename T>
void loadPlans()
{
    // The page is a temporary that is gone once this statement ends, before the load runs. The
    // hooks must therefore work without the page they came from.
    PlanListPresenter<T> presenter(PlanPage<Page, T>().hooks(), [](const std::optional<QList<T>> &) {});
    run(presenter.loadFromAPI());
}
} // namespace

class TestServerRecords : public QObject {
    Q_OBJECT
    nettest::Env env;

    // The list asked for and stored as its page does.
    void refresh(const QString &ctrlAct)
    {
        if (ctrlAct == "asset/list") {
            // The local state is taken before the request goes out and passed to saveList() with
            // the answer. Taking it after the reply would describe a different moment from the one
            // the list was asked at.
            const asset_refresh::LocalState asked = asset_refresh::localState(kUid);
            const auto r = run(AssetAPI().list(kUid, 0));
            // A failed reply never reaches saveList(), which is how a refused account list leaves
            // the table as it was.
            if (r.isSuccess() && r.data)
                asset_refresh::saveList(kUid, *r.data, 0, asked);
        } else if (ctrlAct == "installment/list") {
            loadPlans<InstallmentListPage, Installment>();
        } else if (ctrlAct == "repeat_task/list") {
            loadPlans<RepeatTaskListPage, RepeatTask>();
        } else if (ctrlAct == "currency/listv2") {
            run(CurrencyManagePresenterImpl::loadFromAPI());
        } else if (ctrlAct == "bill/list") {
            // Declared before the presenter, which holds a plain pointer to it, so that it is
            // destroyed after the test's own reference to the presenter.
            MonthView view;
            auto presenter = std::make_shared<RangeBillListPresenterImpl>();
            presenter->setView(&view);
            run(presenter->startRefresh(homefix::kYear, homefix::kMonth, true, false));
        } else {
            // The guard object has to live until run() returns, since the presenter holds just a
            // QPointer to it, which turns null when the object is destroyed.
            QObject guard;
            BudgetView view;
            BudgetManagePresenterImpl presenter(&view, QPointer<QObject>(&guard));
            // Book -1 is the "bookid" of monthBudget(), and the filter names its month, so what is
            // asked for matches what the canned reply holds.
            run(presenter.refreshByUser(BudgetEditor(homefix::kYear, homefix::kMonth).filter, Book(-1)));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(env.setUp());
        homefix::pinClock();
        // The current book is the one the bill and budget fixtures belong to.
        home_hooks::setCurrentBookSource([] { return std::optional<Book>(Book(-1)); });
        QVERIFY(env.sessionLogin(kUid));
    }
    void init()
    {
        env.toasts.clear();
        env.server.clearCannedReplies();
        // Leaves each table empty, so the row counts in the tests are those of their own replies.
        // A table named by several cases is simply emptied again.
        for (const ListCase &c : cases())
            TableAccess::rawExec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(c.table), {});
    }

    // Each figure at the edge of what it can be is taken; just past it, the reply fails.
    void figuresAtAndPastTheEdge_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("path");  // a JSON pointer into the entry
        QTest::addColumn<QByteArray>("value"); // JSON
        QTest::addColumn<bool>("taken");
        const double edge = money_range::kMaxAmount;
        // The very next double after the edge. No value lies between the two, so a pair of rows
        // shows both that the edge itself is included and that nothing above it is.
        const double past = std::nextafter(edge, INFINITY);
        const QList<std::pair<const char *, const char *>> money = {
            {"account", "/money"},
            {"account", "/extra/initmoney"},
            {"account", "/credit/limit"},
            {"debt", "/loan/money"},
            {"debt", "/loan/totalpay"},
            {"plan", "/totalmoney"},
            {"plan", "/totalfee"},
            {"plan", "/money"},
            {"plan", "/fee"},
            {"repeating bill", "/data/money"},
            {"repeating bill", "/data/fee"},
            {"currency", "/baseprice"},
            {"month bill", "/money"},
            {"month bill", "/extra/transfee"},
            {"month bill", "/extra/baoxiaov"},
            {"month bill", "/extra/rfds"},
            {"month bill", "/extra/curr/sv"},
            {"month bill", "/extra/curr/tv"},
            {"month bill", "/extra/curr/bv"},
            {"month budget", "/money"},
            {"budget", "/money"},
        };
        // dump() writes a double with enough digits to parse back to the same value. Without that,
        // "edge" and "past" could become one number on their way through the text.
        auto text = [](const json &v) { return QByteArray::fromStdString(v.dump()); };
        // A refund amount is the value of the refund bill's id in "rfds".
        auto figure = [&text](const char *path, double v) {
            return QByteArray(path).endsWith("/rfds") ? text(json{{"900200", v}}) : text(v);
        };
        // Two rows for each pair: "/money" of an account, for example, is taken at the edge and
        // refused one double later.
        for (const auto &[kind, path] : money) {
            QTest::addRow("%s %s at the edge", kind, path) << kind << QByteArray(path) << figure(path, edge) << true;
            QTest::addRow("%s %s just past", kind, path) << kind << QByteArray(path) << figure(path, past) << false;
        }
        // Amounts of a bill may be negative, so the range is also tried from below. 1e300 is still
        // a finite double and valid JSON, so it has to be refused by range, not by parsing.
        for (const char *path : {"/money", "/extra/transfee", "/extra/rfds", "/extra/curr/bv"}) {
            QTest::addRow("month bill %s at the negative edge", path)
                << "month bill" << QByteArray(path) << figure(path, -edge) << true;
            QTest::addRow("month bill %s 1e300", path) << "month bill" << QByteArray(path) << figure(path, 1e300) << false;
        }
        QTest::newRow("account /money -1e300") << "account" << QByteArray("/money") << text(-1e300) << false;
        QTest::newRow("account /money 1e17") << "account" << QByteArray("/money") << text(1e17) << false;
        QTest::newRow("plan /fee -1e300") << "plan" << QByteArray("/fee") << text(-1e300) << false;
        QTest::newRow("currency /baseprice 1e300") << "currency" << QByteArray("/baseprice") << text(1e300) << false;
        // Counts: a plan has at most 9999 periods, and has run none of them up to all of them.
        QTest::newRow("plan totalcount 9999") << "plan" << QByteArray("/totalcount") << text(9999) << true;
        QTest::newRow("plan totalcount 10000") << "plan" << QByteArray("/totalcount") << text(10000) << false;
        // The shift is done in qint64, because 62 places are more than an int has. The value also
        // does not fit 32 bits: cut down to them it would be 0.
        QTest::newRow("plan totalcount 2^62") << "plan" << QByteArray("/totalcount") << text(qint64(1) << 62) << false;
        // The good entry has a "totalcount" of 3, so 3 is a plan that has run completely and the 4
        // of the next row is one too many.
        QTest::newRow("plan count all 3") << "plan" << QByteArray("/count") << text(3) << true;
        QTest::newRow("plan count 4 of 3") << "plan" << QByteArray("/count") << text(4) << false;
        QTest::newRow("plan count none") << "plan" << QByteArray("/count") << text(0) << true;
        QTest::newRow("plan count -5") << "plan" << QByteArray("/count") << text(-5) << false;
        // Times: from the epoch to the last second of the year 9999.
        QTest::newRow("plan starttime last second") << "plan" << QByteArray("/starttime") << text(kLastSecond) << true;
        QTest::newRow("plan starttime past it") << "plan" << QByteArray("/starttime") << text(kLastSecond + 1) << false;
        QTest::newRow("plan starttime 2^62") << "plan" << QByteArray("/starttime") << text(qint64(1) << 62) << false;
        // A negative time lies before the epoch, where the accepted range starts.
        QTest::newRow("plan starttime -62135596801")
            << "plan" << QByteArray("/starttime") << text(qint64(-62135596801)) << false;
        // The good entry has no "updatetime"; the test adds the field through the JSON pointer.
        QTest::newRow("plan updatetime past the last second")
            << "plan" << QByteArray("/updatetime") << text(kLastSecond + 1) << false;
    }
    void figuresAtAndPastTheEdge()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, value);
        QFETCH(bool, taken);
        // operator[] of a const QMap returns a copy, which this reference keeps alive to the end
        // of the test. A kind missing from cases() would give an empty case instead of an error,
        // so the names in the data rows must match the keys.
        const ListCase &c = cases()[kind];
        const QString ctrlAct = QString::fromLatin1(c.ctrlAct);
        const QString table = QString::fromLatin1(c.table);
        // What the good list stores first.
        env.server.setCannedReply(ctrlAct, {200, reply(c, c.entry)});
        // The good entry goes in by the same path first. That proves the case is accepted
        // unchanged, and gives a refused reply a stored row that it could have damaged.
        refresh(ctrlAct);
        QCOMPARE(env.toasts, QStringList());
        const QStringList before = rows(table);
        QCOMPARE(before.size(), 1);

        json entry = c.entry;
        // Indexing with a JSON pointer creates what is missing on the way. For "/extra/curr/bv"
        // the month bill has no "extra", so the objects "extra" and "curr" are made and "bv" is
        // set inside them.
        entry[json::json_pointer(path.toStdString())] = json::parse(value.toStdString());
        env.server.setCannedReply(ctrlAct, {200, reply(c, entry)});
        refresh(ctrlAct);
        if (taken) {
            QCOMPARE(env.toasts, QStringList());
            QCOMPARE(rows(table).size(), 1);
            // Having no toast is not enough: the row must differ from the first one, which shows
            // the new figure was written. A row expected to be taken must therefore carry a value
            // other than the good entry's.
            QVERIFY(rows(table) != before);
        } else {
            QCOMPARE(env.toasts, QStringList{kFailed});
            // The good row is still there in every column, so the refused reply neither replaced
            // nor removed it.
            QCOMPARE(rows(table), before);
        }
    }

    // A bill of a month list or of a budget list that says it was deleted (status 0) or changed
    // (status 2) here is stored as synchronised: the next sync pass neither deletes it on the
    // server nor sends it as new, and it stays.
    void billsOfARepliesAreSynchronised_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("status");
        QTest::addColumn<bool>("storedBefore");
        for (const char *kind : {"month bill", "budget"}) {
            QTest::addRow("%s, status 0 of a stored bill", kind) << kind << qint64(0) << true;
            QTest::addRow("%s, status 2 of a new bill", kind) << kind << qint64(2) << false;
        }
    }
    void billsOfARepliesAreSynchronised()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, status);
        QFETCH(bool, storedBefore);
        json bill = monthBill();
        // Stores the bill with status 1 first, so that the later status 0 arrives for a row that
        // exists already. In the other rows the bill is new to the table.
        if (storedBefore) {
            env.server.setCannedReply(QStringLiteral("bill/list"), {200, reply(cases()["month bill"], bill)});
            refresh(QStringLiteral("bill/list"));
            QCOMPARE(billStatus(900100), std::optional<qint64>(1));
        }
        bill["status"] = status;
        const ListCase &c = cases()[kind];
        // The usual reply is parsed again so that the bill can be put into it. A budget list
        // carries bills in "bills" beside its budgets, whereas a month reply has them in "list".
        json data = json::parse(reply(c, c.entry).toStdString());
        if (kind == "budget")
            data["data"]["bills"] = json::array({bill});
        else
            data["data"]["list"] = json::array({bill});
        env.server.setCannedReply(QString::fromLatin1(c.ctrlAct), {200, QByteArray::fromStdString(data.dump())});
        refresh(QString::fromLatin1(c.ctrlAct));
        QCOMPARE(env.toasts, QStringList());
        // The stored status is 1 whether the reply said 0 or 2. A bill that was dropped would give
        // nullopt and fail here too.
        QCOMPARE(billStatus(900100), std::optional<qint64>(1));

        // Forgets the requests made so far, so the count below covers the sync pass alone.
        env.server.clearRequests();
        QVERIFY(run(DataSyncer::instance().startSync()));
        // No upload at all: a bill stored with the reply's own status would have been taken for a
        // local change waiting to be sent.
        QCOMPARE(env.server.requestsTo(QStringLiteral("bill"), QStringLiteral("syncall")).size(), 0);
        // Checked again after the pass, since the sync could also have removed or changed the row
        // here.
        QCOMPARE(billStatus(900100), std::optional<qint64>(1));
    }

    // A budget list naming one budget twice keeps the last copy, as every other list does.
    void budgetNamedTwiceKeepsTheLastCopy()
    {
        // Both copies have the same "budgetid" and differ in money alone, so the amount read back
        // tells which one was kept.
        json first = monthBudget();
        first["money"] = 111.0;
        json last = monthBudget();
        last["money"] = 250.0;
        // Built by hand because reply() puts a single entry into the list.
        const json data = {{"list", json::array({first, last})}};
        env.server.setCannedReply(QStringLiteral("budget/list"),
                                  {200, QByteArray::fromStdString(json{{"ec", 200}, {"em", ""}, {"data", data}}.dump())});
        refresh(QStringLiteral("budget/list"));
        QCOMPARE(env.toasts, QStringList());
        // Read back through the DAO with the month's filter, so the budget has to be found as the
        // month's full budget and not just be present in the table.
        const BudgetSet stored =
            UserBudgetDao().listByDateFilter(kUid, Book(-1), BudgetEditor(homefix::kYear, homefix::kMonth).filter);
        QVERIFY(stored.fullBudget);
        QCOMPARE(stored.fullBudget->money.value_or(0), 250.0);
        // One row is left, so the first copy was replaced and does not remain beside the last.
        QCOMPARE(rows(QStringLiteral("user_budget")).size(), 1);
    }
};

KELORA_WIDGET_TEST_MAIN(TestServerRecords)
#include "tst_serverrecords.moc"
