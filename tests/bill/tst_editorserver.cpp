// The bill editor's category and account lists refreshed from the (fake) server while it is open.
#include "common/TestMain.h"
#include "common/bill/EditorFixtures.h"
#include "utils/Clock.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "core/network/AbsRequest.h"
#include "database/TableAccess.h"
#include "fakeserver/EditorHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "ui/base/HomeWindow.h"
#include "ui/bill/BillChips.h"
#include "ui/bill/EditorData.h"
#include "ui/category/ChooseCategoryPage.h"
#include "ui/category/ManagePresenter.h"
#include "ui/category/ChooseCategoryNotifier.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/date_utils.h"
#include "utils/money/MoneyRange.h"

#include <cmath>

using namespace editor_fixtures;
using json = nlohmann::ordered_json;

namespace {

// 24 * 60 * 60 * 1000 milliseconds, the age at which the tests hold a category stamp to be too
// old.
const qint64 kDay = 86400000;

// A category without a name adds an empty string, so the result keeps one entry per category and
// positions still line up in comparisons.
QStringList names(const QList<Category> &list)
{
    QStringList out;
    for (const Category &c : list)
        out << c.name.value_or(QString());
    return out;
}

// Gives -99 when the query found no row or the value is not a number, so a missing row shows up as
// a failed comparison instead of an exception.
qint64 cell(const DbRows &rows, const char *col)
{
    return rows.empty() || !rows.front()[col].is_number() ? -99 : rows.front()[col].get<qint64>();
}

} // namespace

// Drives the real editor against a fake server and a fake clock. Qt Test calls init() before each
// test and each data row, so a test only states how it differs from that start: which stamps are
// old, what the server answers, what happens while a request is under way.
class TestEditorServer : public QObject {
    Q_OBJECT
    nettest::Env env;
    // Holds the answers the fake server gives. Made in initTestCase() once env is up and deleted
    // in cleanupTestCase().
    EditorHandlers *handlers = nullptr;
    // The clock source installed in initTestCase() reads this field on every call, so changing it
    // moves the time at once.
    qint64 nowMs = 0;

    // Counts only since init() cleared the request log, so each data row starts from 0.
    int categoryRequests() { return int(env.server.requestsTo("category", "listv2").size()); }
    int assetRequests() { return int(env.server.requestsTo("asset", "list").size()); }
    // recordExpire() is given no time, so the clock is set back by ageMs while both stamps, type 0
    // and type 1 of book 7, are written, then restored. With ageMs = 86399000 the stamps end up
    // one second younger than a day.
    void stampCategories(qint64 ageMs)
    {
        const qint64 saved = nowMs;
        nowMs -= ageMs;
        functions::recordExpire(KVKeys::getCategoryRefreshTime(7, 0));
        functions::recordExpire(KVKeys::getCategoryRefreshTime(7, 1));
        nowMs = saved;
    }
    // Reads the choice from the page's state, not from the grid, so list and choice are checked
    // independently. Empty when nothing is chosen.
    std::optional<Category> chosenSpend(SubmitBillPage *page)
    {
        return page->state().spendCategories.get(7, 0);
    }

private slots:
    void initTestCase()
    {
        // A whole number of seconds, so nowMs / 1000 loses nothing when a bill's time is set from
        // it.
        nowMs = date_utils::toSec(date_utils::localDateTime(2026, 12, 14, 12, 0, 0)) * 1000;
        kclock::setSource([this] { return nowMs; });
        QVERIFY(env.setUp());
        env.loginNewUser();
        setUp();
        kit_anim::setEnabledForTest(false);
        handlers = new EditorHandlers(env.server);
        handlers->attach();
    }
    void cleanupTestCase()
    {
        closeOverlays();
        // Still null if initTestCase() stopped at its QVERIFY; deleting null does nothing.
        delete handlers;
    }

    void init()
    {
        seedData();
        recorder().clear();
        env.server.clearRequests();
        // Hooks set by the tests capture their locals by reference. One left from an earlier test
        // would refer to variables that no longer exist.
        env.server.setOnRequest({});
        // The server's book 7: 旅行 comes first, 交通 is gone, 餐饮 keeps one child.
        handlers->categories = json::array({
            EditorHandlers::category(301, "旅行", 0, 0, 7, "u1"),
            EditorHandlers::category(101, "餐饮", 0, 1, 7, "u1"),
            EditorHandlers::category(1011, "早餐", 0, 1, 7, "u1", 101),
            EditorHandlers::category(103, "购物", 0, 3, 7, "u1"),
            EditorHandlers::category(201, "工资", 1, 1, 7, "u1"),
        });
        handlers->assets.reset();
        handlers->failNextCategories.reset();
        // Without stamps the categories are due, so a test that wants them left alone has to call
        // stampCategories().
        KV::removeUser(KVKeys::getCategoryRefreshTime(7, 0));
        KV::removeUser(KVKeys::getCategoryRefreshTime(7, 1));
        // Accounts start out fresh, the opposite of the categories. Tests of the account list
        // remove or age this stamp themselves.
        functions::recordExpire(QStringLiteral("time_last_refresh_asset"));
    }
    void cleanup() { closeOverlays(); }

    // When the categories are due, what the grid and the choice become.
    void categoryRefresh_data()
    {
        QTest::addColumn<qint64>("stampAge");    // -1: no stamp
        QTest::addColumn<bool>("fail");          // the server answers with an error
        QTest::addColumn<qint64>("editCateId");  // -1: a new bill
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("grid");
        QTest::addColumn<QString>("chosen");
        const QStringList local{"餐饮", "交通", "购物"};
        const QStringList server{"旅行", "餐饮", "购物"};
        // The two stamped rows lie one second either side of a day: 86399000 ms is still fresh,
        // 86401000 ms is due.
        QTest::newRow("fresh stamp: local list") << qint64(kDay - 1000) << false << qint64(-1) << false << local << "餐饮";
        QTest::newRow("day old: server list, its first chosen") << qint64(kDay + 1000) << false << qint64(-1) << true << server << "旅行";
        QTest::newRow("no stamp: server list") << qint64(-1) << false << qint64(-1) << true << server << "旅行";
        QTest::newRow("failed: local list and choice kept") << qint64(-1) << true << qint64(-1) << true << local << "餐饮";
        // 103 is the last of the server's three spend categories, so this row would fail if the
        // refresh fell back to the first one.
        QTest::newRow("edited bill keeps its category") << qint64(-1) << false << qint64(103) << true << server << "购物";
        // 1011 is a child of 101. It does not appear among the grid's names, yet it must still be
        // found as the choice.
        QTest::newRow("edited child found again") << qint64(-1) << false << qint64(1011) << true << server << "早餐";
    }
    void categoryRefresh()
    {
        QFETCH(qint64, stampAge);
        QFETCH(bool, fail);
        QFETCH(qint64, editCateId);
        // A negative age leaves the state init() made: no stamp at all.
        if (stampAge >= 0)
            stampCategories(stampAge);
        if (fail)
            handlers->failNextCategories = 500;
        SubmitBillArgs args;
        if (editCateId > 0) {
            Bill b;
            b.id = 900001;
            b.userid = QStringLiteral("u1");
            b.bookId = 7;
            b.type = 0;
            b.money = 12.0;
            b.cateid = editCateId;
            // Bill times are in seconds, the clock in milliseconds.
            b.time = nowMs / 1000;
            b.status = 1;
            args.editBill = b;
        }
        SubmitBillPage *page = openEditor(args);
        ChooseCategoryPage *grid = page->categoryPage(0);
        // Runs the event loop until the answer has been handled; with a fresh stamp there is
        // nothing to wait for.
        QTRY_VERIFY(!grid->isRefreshing());
        QCoreApplication::processEvents();
        QTEST(categoryRequests() > 0, "asked");
        QTEST(names(grid->list()), "grid");
        // With nothing chosen this compares an empty name and fails, rather than reading an empty
        // optional.
        QTEST(chosenSpend(page).value_or(Category()).name.value_or(QString()), "chosen");
        // A stamp is written only when the server's list was had.
        const bool stamped = !functions::isExpired(KVKeys::getCategoryRefreshTime(7, 0), kDay);
        // Stamped either because the old stamp was young enough (86399000 < 86400000) or because a
        // request succeeded. In the failed row neither holds, so the list stays due.
        QCOMPARE(stamped, (stampAge >= 0 && stampAge < kDay) || (categoryRequests() > 0 && !fail));
        if (fail)
            QVERIFY(!recorder().toasts.isEmpty());
    }

    // The server may send children inside their parent ("sublist") or as rows of their own.
    void nestedAndFlatServerListsAgree()
    {
        // Sort numbers run against the order in the list: 102 has 1 and 101 has 2, so 交通 must come
        // first, and likewise 早餐 (1) before 午餐 (2).
        json nestedParent = EditorHandlers::category(101, "餐饮", 0, 2, 7, "u1");
        nestedParent["sublist"] = json::array({EditorHandlers::category(1012, "午餐", 0, 2, 7, "u1", 101),
                                               EditorHandlers::category(1011, "早餐", 0, 1, 7, "u1", 101)});
        const json nested = json::array({nestedParent, EditorHandlers::category(102, "交通", 0, 1, 7, "u1"),
                                         EditorHandlers::category(201, "工资", 1, 1, 7, "u1")});
        // Child 1011 stands before its parent 101 here, so nesting must not depend on parents
        // being read first.
        const json flat = json::array({EditorHandlers::category(1011, "早餐", 0, 1, 7, "u1", 101),
                                       EditorHandlers::category(101, "餐饮", 0, 2, 7, "u1"),
                                       EditorHandlers::category(102, "交通", 0, 1, 7, "u1"),
                                       EditorHandlers::category(1012, "午餐", 0, 2, 7, "u1", 101),
                                       EditorHandlers::category(201, "工资", 1, 1, 7, "u1")});
        for (const json &list : {nested, flat}) {
            QList<Category> read;
            // The result is dereferenced unchecked, so every item in these lists has to parse.
            for (const json &item : list)
                read.append(*Category::fromJson(item));
            // Type 0 only; 工资 has type 1 and must turn up solely in the second call below.
            const QList<Category> spend = ManagePresenter::nest(read, 0);
            QCOMPARE(names(spend), (QStringList{"交通", "餐饮"}));
            QCOMPARE(spend.at(1).getSubListCount(), 2);
            QCOMPARE(spend.at(1).subList->front().name, QStringLiteral("早餐"));
            QCOMPARE(names(ManagePresenter::nest(read, 1)), QStringList{"工资"});
        }
    }

    // A category tapped while the server's list is on its way stays chosen.
    void tappedCategorySurvivesTheRefresh()
    {
        // Null until openEditor() returns; the hook ignores requests that arrive before then.
        SubmitBillPage *page = nullptr;
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.ctrl == QLatin1String("category") && page)
                QTest::mouseClick(findCategory(page, 0, "购物"), Qt::LeftButton);
        });
        page = openEditor();
        // Wait for the request first: before it is sent the grid may not be refreshing yet, and
        // the next wait would pass too early.
        QTRY_VERIFY(categoryRequests() > 0);
        QTRY_VERIFY(!page->categoryPage(0)->isRefreshing());
        QCOMPARE(names(page->categoryPage(0)->list()), (QStringList{"旅行", "餐饮", "购物"}));
        // Untouched, the choice would have become 旅行, as in the "no stamp" row of
        // categoryRefresh().
        QCOMPARE(chosenSpend(page)->name, QStringLiteral("购物"));
        // Saving records the tapped category.
        pressKeys(page, "9");
        // Becomes null when the page is destroyed, which is how the test sees that saving has
        // closed the editor.
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "S");
        QTRY_VERIFY(!guard);
        const DbRows rows = TableAccess::rawQuery(QStringLiteral("user_bill"), QStringLiteral("SELECT cateid FROM user_bill"), {});
        QCOMPARE(cell(rows, "cateid"), qint64(103));
    }

    // The book switched away from and back to while its list is asked for: that request is still
    // under way, so the grid waits for it and does not ask a second time.
    void bookSwitchedAwayAndBackWhileAsking()
    {
        SubmitBillPage *page = nullptr;
        bool switched = false;
        bool waitingAfterSwitch = false;
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.ctrl != QLatin1String("category") || r.field(QStringLiteral("bookid")) != QLatin1String("7") || !page
                || switched)
                return;
            // Set before the book changes, so a request caused by the switch cannot make the hook
            // switch again.
            switched = true;
            const std::optional<Book> seven = page->state().selectBook.value();
            Book other;
            other.bookid = 8;
            other.name = QStringLiteral("旅行账本");
            page->state().selectBook.setValue(other);
            page->state().selectBook.setValue(seven);
            // Read inside the hook, straight after the switch back, while the first request for
            // book 7 is still being handled.
            waitingAfterSwitch = page->categoryPage(0)->isRefreshing();
        });
        page = openEditor();
        QTRY_VERIFY(switched);
        QVERIFY(waitingAfterSwitch);
        QTRY_VERIFY(!page->categoryPage(0)->isRefreshing());
        QCOMPARE(names(page->categoryPage(0)->list()), (QStringList{"旅行", "餐饮", "购物"}));
        int askedForSeven = 0;
        // Book 8 may cause a request of its own, so only those with bookid 7 are counted; each
        // match adds 1.
        for (const FakeServer::Request &r : env.server.requestsTo(QStringLiteral("category"), QStringLiteral("listv2")))
            askedForSeven += r.field(QStringLiteral("bookid")) == QLatin1String("7");
        QCOMPARE(askedForSeven, 1);
    }

    // The account sheet asks the server when its stamp is old; rows of accounts that bills
    // waiting for sync move money on keep their local balance.
    void accountsRefreshInTheSheet()
    {
        // Keeps the categories out of this test; only the accounts are due.
        stampCategories(0);
        // 43200000 ms is 12 hours, so the stamp is one second too old.
        KV::saveUserInt(QStringLiteral("time_last_refresh_asset"), nowMs - 43200000 - 1000);
        // A value that exists only in the local row. It is read back below to show that the
        // refresh updates the account without losing it.
        TableAccess::rawExec(QStringLiteral("UPDATE user_asset SET lastpaytime = 1700000000 WHERE id = 4"), {});
        TableAccess::rawExec(QStringLiteral("INSERT INTO user_asset (id, userid, name, icon, money, incount, type, stype, "
                                            "status, sort, lastpaytime) VALUES (8, 'u1', '旧卡', 'i', 10, 1, 1, 11, 2, 8, -1)"),
                             {});
        // A bill of account 3 not yet synchronised.
        TableAccess::rawExec(QStringLiteral("INSERT INTO user_bill (id, userid, type, money, status, assetid, time, "
                                            "createtime, updatetime, bookid) VALUES (777, 'u1', 0, 200, 2, 3, 1, 1, 1, 7)"),
                             {});
        handlers->assets = json::array({
            EditorHandlers::asset(1, "现金", 800.0, "u1"),
            EditorHandlers::asset(3, "美元账户", 300.0, "u1"),
            EditorHandlers::asset(4, "信用卡", -900.0, "u1", 2),
            EditorHandlers::asset(9, "支付宝", 66.0, "u1"),
        });
        SubmitBillPage *page = openEditor();
        // Account 2 is missing from the server's list, so the chosen account is one whose row the
        // refresh removes.
        page->state().chooseAssetFromSheet(editor_data::findAsset(2));
        QTest::mouseClick(page->assetChip(), Qt::LeftButton);
        ListSheetBase *sheet = topListSheet();
        QVERIFY(sheet);
        QTRY_COMPARE(assetRequests(), 1);
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(balanceOf(1), 800.0);
        QCOMPARE(balanceOf(3), 500.0);        // pending bill: the local row stays
        QCOMPARE(balanceOf(2), -99999.0);     // gone from the server: removed
        QCOMPARE(balanceOf(9), 66.0);
        QCOMPARE(balanceOf(8), 10.0);         // hidden accounts are not the server's list of status 0
        const DbRows card = TableAccess::rawQuery(QStringLiteral("user_asset"),
                                                  QStringLiteral("SELECT lastpaytime FROM user_asset WHERE id = 4"), {});
        QCOMPARE(cell(card, "lastpaytime"), qint64(1700000000));
        // A successful answer renews the stamp, which the second opening of the sheet relies on.
        QVERIFY(!functions::isExpired(QStringLiteral("time_last_refresh_asset"), 43200000));
        // The editor's choice stays; the sheet lists the new rows.
        QCOMPARE(page->assetChip()->label(), QStringLiteral("银行卡 CNY"));
        QVERIFY(tapSheetRow(QStringLiteral("支付宝")));
        QCOMPARE(page->state().outAsset()->assetId, std::optional<qint64>(9));

        // Within 12 hours the sheet keeps to the stored rows.
        QTest::mouseClick(page->assetChip(), Qt::LeftButton);
        QVERIFY(topListSheet());
        QTRY_VERIFY(!topListSheet()->isLoading());
        // Still the single request from the first opening.
        QCOMPARE(assetRequests(), 1);
    }

    void failedAccountRefreshKeepsTheRows()
    {
        KV::removeUser(QStringLiteral("time_last_refresh_asset"));
        handlers->assets = json::array({EditorHandlers::asset(9, "支付宝", 66.0, "u1")});
        // The list above would change the accounts if it were taken, so unchanged balances show
        // that the error answer was respected.
        handlers->failNextAssets = 500;
        SubmitBillPage *page = openEditor();
        QTest::mouseClick(page->assetChip(), Qt::LeftButton);
        QTRY_COMPARE(assetRequests(), 1);
        QTRY_VERIFY(!topListSheet()->isLoading());
        QCOMPARE(balanceOf(1), 500.0);
        QCOMPARE(balanceOf(9), -99999.0);
        // No stamp after a failure, so the accounts remain due.
        QVERIFY(functions::isExpired(QStringLiteral("time_last_refresh_asset"), 43200000));
        // The sheet must still be usable with the stored rows.
        QVERIFY(tapSheetRow(QStringLiteral("现金")));
    }

    // A server balance no account can hold fails the account list: the stored balances stay, and
    // a spend saved afterwards moves the stored one exactly. A balance at the edge of the money
    // range is taken, and the spend moves it exactly too.
    void balanceOutOfRangeIsRefused_data()
    {
        QTest::addColumn<double>("money");
        QTest::addColumn<bool>("taken");
        QTest::newRow("1e17") << 1e17 << false;
        QTest::newRow("2e17") << 2e17 << false;
        QTest::newRow("1e300") << 1e300 << false;
        QTest::newRow("-1e17") << -1e17 << false;
        // The next double above the limit, the smallest possible step out of range.
        QTest::newRow("just past the edge") << std::nextafter(money_range::kMaxAmount, INFINITY) << false;
        QTest::newRow("the edge") << money_range::kMaxAmount << true;
        QTest::newRow("the negative edge") << -money_range::kMaxAmount << true;
    }
    void balanceOutOfRangeIsRefused()
    {
        QFETCH(double, money);
        QFETCH(bool, taken);
        stampCategories(0);
        KV::removeUser(QStringLiteral("time_last_refresh_asset"));
        // Account 2 has a valid balance in every row. It shows that one bad balance rejects the
        // whole list: 2 then stays at 500 instead of becoming 300.
        handlers->assets = json::array({EditorHandlers::asset(1, "现金", money, "u1"),
                                        EditorHandlers::asset(2, "银行卡", 300.0, "u1")});
        SubmitBillPage *page = openEditor();
        QTest::mouseClick(page->assetChip(), Qt::LeftButton);
        QVERIFY(topListSheet());
        QTRY_COMPARE(assetRequests(), 1);
        QTRY_VERIFY(!topListSheet()->isLoading());
        // 500 is the stored balance of account 1 before the refresh.
        const double stored = taken ? money : 500.0;
        QCOMPARE(balanceOf(1), stored);
        QCOMPARE(balanceOf(2), taken ? 300.0 : 500.0);
        QVERIFY(tapSheetRow(QStringLiteral("现金")));
        pressKeys(page, "12");
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "S");
        QTRY_VERIFY(!guard);
        // A refused list leaves 500 - 12 = 488; at the edge the result is kMaxAmount - 12.
        QCOMPARE(balanceOf(1), stored - 12);
    }
};

// The .moc include after it is needed because a Q_OBJECT class is declared in this .cpp.
KELORA_WIDGET_TEST_MAIN(TestEditorServer)
#include "tst_editorserver.moc"
