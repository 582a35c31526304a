// The plans pages against the fake server: a 12-period plan with interest on a credit card made
// through the three steps, its preview, the list card, its bills in the detail page and its
// deletion; a monthly repeating bill saved, paused, resumed and deleted; both lists sorted; the
// mended refusals; screenshots at three widths.
#include "common/LeavePage.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/bill/EditSyncedDuringList.h"
#include "common/bill/EditorFixtures.h"
#include "common/bill/SessionFixtures.h"
#include "core/cycle/PlanStore.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "database/AssetDao.h"
#include "database/BillDao.h"
#include "database/BookDao.h"
#include "database/CategoryDao.h"
#include "database/InstallmentDao.h"
#include "database/RepeatTaskDao.h"
#include "database/TableAccess.h"
#include "fakeserver/AssetHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "fakeserver/PlanHandlers.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/cycle/BillFlagSettingWidget.h"
#include "ui/cycle/BillMoneyInputDialog.h"
#include "ui/cycle/CycleModule.h"
#include "ui/cycle/CycleViews.h"
#include "ui/cycle/InstallmentDetailPage.h"
#include "ui/cycle/InstallmentListPage.h"
#include "ui/cycle/InstallmentPlanBillsSheet.h"
#include "ui/cycle/InstallmentSubmitPage.h"
#include "ui/cycle/PackBillsPage.h"
#include "ui/cycle/RepeatTaskListPage.h"
#include "ui/cycle/RepeatTaskRepeatPicker.h"
#include "ui/cycle/RepeatTaskSubmitPage.h"
#include "ui/cycle/RepeatTaskTabPage.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/ThemeHelper.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/RefreshControls.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QToolButton>

using namespace editor_fixtures;
using json = nlohmann::ordered_json;

namespace {
// A page of another type on top gives null. Tests use this both ways: to fetch the page just
// opened, and, negated in a wait, to see that a page has gone. The negated form is also true while
// some other page covers T, so it proves that T is closed only when nothing was pushed over it.
template<typename T>
T *top()
{
    return qobject_cast<T *>(window()->topPage());
}

// A missing label and an empty one both come back as an empty string, so a renamed label makes the
// comparison in the test fail instead of crashing it. The widget itself must not be null.
// findChild() searches all descendants, so the first label of that name anywhere below w is the
// one read.
QString labelText(QWidget *w, const char *name)
{
    auto *l = w->findChild<QLabel *>(QLatin1String(name));
    return l ? l->text() : QString();
}

// Builds a plan without storing it; the caller puts it into the table, the fake server's list or
// both. The id doubles as the pack id, the account is 4 (the credit card) and 1 of 12 periods is
// done. The total and the amount left are taken as given and not checked against each other or the
// count. Callers write through p.data straight away, so newInstance() has to fill it.
Installment storedPlan(qint64 id, const char *uid, const char *name, double total, double left, qint64 created,
                       qint64 status = 1)
{
    Installment p = Installment::newInstance();
    p.dataId = id;
    p.packId = id;
    p.userid = QString::fromLatin1(uid);
    // Names are Chinese literals, so they are decoded as UTF-8; the ASCII-only user id can go
    // through Latin-1.
    p.name = QString::fromUtf8(name);
    p.assetid = 4;
    p.totalMoney = total;
    p.money = left;
    p.totalCount = 12;
    p.count = 1;
    p.status = status;
    p.createInSec = created;
    p.startInSec = created;
    return p;
}

// A stored, running task: a monthly spending of 100.00 from tomorrow on.
RepeatTask storedTask(qint64 id)
{
    // Reads category 101 from the table while building, so it can only be called once seedData()
    // has run for the test. Like storedPlan(), it stores nothing itself.
    RepeatTask task;
    task.taskId = id;
    task.packId = id;
    task.userId = QStringLiteral("u1");
    task.createInSec = 100;
    task.count = 0;
    task.status = 1;
    task.type = 0;
    RepeatTaskData d;
    d.start = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    RepeatConfig monthly;
    monthly.type = QStringLiteral("month");
    monthly.value = json::array({5});
    d.repeat = monthly;
    d.bookid = 7;
    d.cateid = 101;
    d.category = CategoryDao().findById(QVariant(qint64(101)));
    d.fromid = 1;
    d.money = 100;
    d.time = QStringLiteral("9:0");
    task.data = d;
    return task;
}
} // namespace

// The tests share one window, one test environment and one pair of fake handlers, made in
// initTestCase(). init() then refills tables and handler contents before each test or data row,
// and cleanup() empties the window after it. A test usually prepares rows on the server, in the
// local tables or both, drives the real pages by clicks, and compares the requests sent, the
// stored rows and what the pages show.
class TestPlans : public QObject {
    Q_OBJECT
    nettest::Env env;
    // Null until initTestCase() has run. Tests write to the handlers' arrays directly to decide
    // what the server holds, and read them back to see what it kept.
    PlanHandlers *plans = nullptr;
    AssetHandlers *accounts = nullptr;

    // The server holds the accounts stored here (those of seedData).
    void seedAccounts()
    {
        // Starts from an empty array, so balances moved by an earlier test's booked bills are
        // dropped. The rows come from the local table, which makes seedData() a precondition;
        // afterwards server and device agree on every balance.
        accounts->assets = json::array();
        for (const Asset &a : AssetDao().listAll())
            accounts->assets.push_back(a.toJson());
    }

    void clearPlans()
    {
        // Both sides are emptied together. A plan left on the server would come back with the next
        // list answer, and one left in the table would show up in counts of the whole table, which
        // also include other users' rows.
        TableAccess::rawExec(QStringLiteral("DELETE FROM user_installment"), {});
        TableAccess::rawExec(QStringLiteral("DELETE FROM user_repeattask"), {});
        plans->plans = json::array();
        plans->tasks = json::array();
        plans->bills = json::array();
        plans->dueBills = json::array();
        // What was stored under these prefixes goes as well, so that one test's stored values do
        // not steer how the next one loads or sorts its lists.
        KV::removeKeysWithPrefix(QStringLiteral("u1_installment"));
        KV::removeKeysWithPrefix(QStringLiteral("u1_repeat"));
        KV::removeKeysWithPrefix(QStringLiteral("u1_confu_installment"));
    }

    // Tab 0 holds the installment plans, tab 1 the repeating bills. The wait runs the event loop,
    // so loading can start and often finish, but it promises nothing: callers still wait for the
    // row count they expect. The result is null if another kind of page ended up on top.
    RepeatTaskTabPage *openPlans(int tab)
    {
        base::gotoPage(window(), home_hooks::makePage(QStringLiteral("install_repeat"), QString(), {{QStringLiteral("tab"), tab}}));
        auto *page = top<RepeatTaskTabPage>();
        QTest::qWait(400);
        return page;
    }

    // A monthly spending from tomorrow on, in book 7, category 101, from account 1, without an
    // amount yet.
    static void fillRepeatTask(RepeatTaskSubmitPage *page)
    {
        page->start = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
        RepeatConfig monthly;
        monthly.type = QStringLiteral("month");
        monthly.value = json::array({5});
        page->rule = monthly;
        page->book = BookDao().findById(QVariant(qint64(7)));
        page->setType(0);
        page->category = CategoryDao().findById(QVariant(qint64(101)));
        page->fromAsset = AssetDao().findById(qint64(1));
        // The values above are written straight into the page's fields, so refresh() has to come
        // after the last of them for the widgets to show them. The amount pair is left alone:
        // callers set it when they want a save to be accepted.
        page->refresh();
    }

    // The three steps of a 12-period plan of 1,200.00 with 120.00 interest on the credit card,
    // started two months ago (so three periods are due). The editor is the one given, or the one
    // the page key opens.
    InstallmentSubmitPage2 *fillPlan(InstallmentSubmitPage *editor = nullptr)
    {
        base::gotoPage(window(), editor
                                     ? editor
                                     : home_hooks::makePage(QStringLiteral("installment_submit"), QString()));
        auto *page = top<InstallmentSubmitPage>();
        // QVERIFY cannot be used here, since on failure it returns without a value. A step that is
        // not reached is reported as null instead, and every caller checks the result with
        // QVERIFY.
        if (!page)
            return nullptr;
        auto *s0 = qobject_cast<InstallmentSubmitPage0 *>(page->stepPage());
        // insert() puts the text in directly. keyClicks() goes through a key code for each
        // character, and these characters have none.
        s0->nameField()->insert(QStringLiteral("买手机"));
        s0->setAsset(*AssetDao().findById(qint64(4)));
        // The three due periods come back in later checks: three stored bills, "3/12" on the card
        // and 9 periods left on the detail page. Another start date changes all of them.
        s0->setStart(QDateTime(QDate::currentDate().addMonths(-2), QTime(10, 0)));
        QTest::mouseClick(s0->findChild<KitButton *>(QStringLiteral("nextButton")), Qt::LeftButton);
        QTest::qWait(10);
        auto *s1 = qobject_cast<InstallmentSubmitPage1 *>(page->stepPage());
        if (!s1)
            return nullptr;
        // The second step must offer the plan's name as its remark. If it does not, the helper
        // gives up, and so each test that uses it fails.
        if (s1->remarkField()->text() != QStringLiteral("买手机"))
            return nullptr;
        // The choice of category also decides the book: the bills are later expected in book 7,
        // which is the book of category 103.
        s1->setCategory(*CategoryDao().findById(QVariant(qint64(103))));
        QTest::mouseClick(s1->findChild<KitButton *>(QStringLiteral("nextButton")), Qt::LeftButton);
        QTest::qWait(10);
        auto *s2 = qobject_cast<InstallmentSubmitPage2 *>(page->stepPage());
        if (!s2)
            return nullptr;
        // Round numbers on purpose of the checks that follow: 1200 / 12 gives 100.00 principal and
        // 120 / 12 gives 10.00 interest per period, with no remainder to place.
        QTest::keyClicks(s2->totalField(), QStringLiteral("1200"));
        QTest::keyClicks(s2->countField(), QStringLiteral("12"));
        QTest::keyClicks(s2->feeField(), QStringLiteral("120"));
        return s2;
    }

private slots:
    // Runs once. The handlers stay attached for the whole run, so only their contents are reset
    // between tests, and anything else a test sets on the server has to be taken off by that test.
    void initTestCase()
    {
        QVERIFY(setUpTestUser(env));
        plans = new PlanHandlers(env.server);
        plans->assetNames[4] = "信用卡";
        plans->attach();
        // What the server books moves its accounts as a sent bill would.
        accounts = new AssetHandlers(env.server);
        accounts->attach();
        plans->onBillBooked = [this](const json &bill) { accounts->move(bill, 1); };
        cycle_module::install();
    }
    // The order matters: seedAccounts() copies the accounts that seedData() has just written. The
    // recorder is emptied too, so a toast found in a test was raised by that test.
    void init()
    {
        seedData();
        seedAccounts();
        clearPlans();
        recorder().clear();
        resizeWindow(400, 800);
    }
    // Overlays are closed before the pages under them, and popPage() returns false once there is
    // nothing left to pop. Waiting for open requests comes last: an answer arriving later would be
    // written into the tables of the next test.
    void cleanup()
    {
        closeOverlays();
        while (window()->popPage()) {}
        QVERIFY(env.waitForOpenRequests());
    }

    // Each click on Next meets the first missing item, in the order name, account, start date. One
    // item is filled in after each refusal, so the next message proves that the earlier check now
    // passes.
    void stepsRefuseMissingInput()
    {
        base::gotoPage(window(), home_hooks::makePage(QStringLiteral("installment_submit"), QString()));
        auto *page = top<InstallmentSubmitPage>();
        QVERIFY(page);
        auto *s0 = qobject_cast<InstallmentSubmitPage0 *>(page->stepPage());
        // Three spaces count as no name at all. The "x" typed afterwards is added to them, and
        // that is enough to get past the name check.
        QTest::keyClicks(s0->nameField(), QStringLiteral("   "));
        QTest::mouseClick(s0->findChild<KitButton *>(QStringLiteral("nextButton")), Qt::LeftButton);
        // last() would also match an old toast with the same text. The refusals expected in this
        // test all differ from the one before, so a click that raised no toast cannot pass
        // unnoticed.
        QCOMPARE(recorder().toasts.last(), QStringLiteral("请输入名称"));
        QTest::keyClicks(s0->nameField(), QStringLiteral("x"));
        QTest::mouseClick(s0->findChild<KitButton *>(QStringLiteral("nextButton")), Qt::LeftButton);
        QCOMPARE(recorder().toasts.last(), QStringLiteral("请选择扣款账户"));
        s0->setAsset(*AssetDao().findById(qint64(4)));
        QTest::mouseClick(s0->findChild<KitButton *>(QStringLiteral("nextButton")), Qt::LeftButton);
        QCOMPARE(recorder().toasts.last(), QStringLiteral("请选择开始日期"));
        QCOMPARE(page->step(), 0);
        // setText() skips the keyboard but still obeys a line edit's maximum length, so 30 letters
        // show whether the limit is set: no more than 20 may remain.
        s0->nameField()->setText(QString(30, QLatin1Char('a')));
        QVERIFY(s0->nameField()->text().size() <= 20);
    }

    void planStepHintsAndChecks()
    {
        InstallmentSubmitPage2 *s2 = fillPlan();
        QVERIFY(s2);
        QCOMPARE(s2->moneyTips(), QStringLiteral("每期扣除本金 100.00"));
        QCOMPARE(s2->feeTips(), QStringLiteral("每期扣除利息 10.00"));
        s2->countField()->setText(QStringLiteral("3"));
        s2->totalField()->setText(QStringLiteral("100"));
        // 100 / 3 is cut to 33.33, and three times that is 99.99. The missing 0.01 goes to one
        // period, by default the first: 33.34 + 33.33 + 33.33 = 100.00.
        QCOMPARE(s2->moneyTips(), QStringLiteral("首期扣除本金 33.34 ，后续每期扣除本金 33.33"));
        s2->setLeftType(QStringLiteral("last"));
        // The same split with the spare cent moved to the end: 33.33 + 33.33 + 33.34. The hint
        // puts the regular amount first here and the odd one second.
        QCOMPARE(s2->moneyTips(), QStringLiteral("每期扣除本金 33.33 ，最后一期扣除本金 33.34"));
        s2->feeField()->setText(QStringLiteral("10"));
        s2->setFeeType(QStringLiteral("last"));
        // With this interest type nothing is divided: the whole 10.00 falls on the last of the
        // three periods.
        QCOMPARE(s2->feeTips(), QStringLiteral("从最后一期扣除利息 10.00 ，其它期将再无利息"));
        // More periods done than the plan has is refused.
        s2->executedField()->setText(QStringLiteral("4"));
        QTest::mouseClick(s2->planButton(), Qt::LeftButton);
        QCOMPARE(recorder().toasts.last(), QStringLiteral("已执行期数不能大于总期数"));
        QVERIFY(!window()->topOverlay());
        // The executed count is emptied first, so that the refusal tested above does not come up
        // again in place of the one for the missing total. No preview was opened in either case,
        // which is why the save button is still hidden at the end.
        s2->executedField()->clear();
        s2->countField()->clear();
        QTest::mouseClick(s2->planButton(), Qt::LeftButton);
        QCOMPARE(recorder().toasts.last(), QStringLiteral("请输入总期数"));
        QVERIFY(s2->saveButton()->isHidden());
    }

    // The amount fields take "." whatever the system's separators: where "." groups thousands,
    // 100.50 is still 100.50, not 10050.
    void amountFieldsReadTheirDotUnderAnyLocale()
    {
        // Only the display follows this locale. The input keeps its dot, while the expected texts
        // below carry a decimal comma.
        KLMoneyFormatter::useLocale(QLocale(QLocale::German, QLocale::Germany));
        InstallmentSubmitPage2 *s2 = fillPlan();
        QVERIFY(s2);
        s2->countField()->setText(QStringLiteral("3"));
        s2->totalField()->setText(QStringLiteral("100.50"));
        s2->feeField()->setText(QStringLiteral("1.5"));
        // Both hints are copied and the locale is set back before anything is compared. A failing
        // QCOMPARE leaves the function at once, and the German format would then reach the tests
        // that follow.
        const QString moneyTips = s2->moneyTips();
        const QString feeTips = s2->feeTips();
        KLMoneyFormatter::useLocale(QLocale::c());
        // 100.50 / 3 is 33.50 and 1.5 / 3 is 0.50. Had the dot been read as a thousands separator,
        // 10050 / 3 would give 3350 instead.
        QCOMPARE(moneyTips, QStringLiteral("每期扣除本金 33,50"));
        QCOMPARE(feeTips, QStringLiteral("每期扣除利息 0,50"));
    }

    // An accepted save whose answer leaves out the plan or task still closes the editor: left
    // open, it would be saved again into a second plan. The list under it, read from the server
    // a moment ago, asks the server again rather than its table, which lacks the new entry.
    void acceptedSaveWithoutThePlanClosesTheEditor_data()
    {
        QTest::addColumn<bool>("installment");
        QTest::newRow("installment") << true;
        QTest::newRow("repeating bill") << false;
    }
    void acceptedSaveWithoutThePlanClosesTheEditor()
    {
        QFETCH(bool, installment);
        const QString module = installment ? QStringLiteral("installment") : QStringLiteral("repeat_task");
        // One entry, on the server and here, with a fresh stamp.
        const Installment older = storedPlan(930000000000000002LL, "u1", "旧的", 600, 500, 100);
        const RepeatTask olderTask = storedTask(920000000000000002LL);
        if (installment) {
            plans->plans.push_back(older.toJson());
            InstallmentDao().insertOrReplace(older);
        } else {
            plans->tasks.push_back(olderTask.toJson());
            RepeatTaskDao().insertOrReplace(olderTask);
        }
        // The fresh stamp makes the list open from its table without asking the server. The one
        // list request counted at the end can therefore only come from the save.
        functions::recordExpire(installment ? plan_store::kInstallmentStamp : plan_store::kRepeatTaskStamp);
        RepeatTaskTabPage *tabs = openPlans(installment ? 0 : 1);
        QVERIFY(tabs);
        QPointer<InstallmentListPage> planList = tabs->installmentList();
        QPointer<RepeatTaskListPage> taskList = tabs->repeatTaskList();
        // Reads the rows the open list holds, not the table, so a wait on it shows that the page
        // itself has caught up.
        auto listed = [&] { return installment ? planList->plans().size() : taskList->tasks().size(); };
        QVERIFY(QTest::qWaitFor([&] { return listed() == 1; }, 2000));
        env.server.clearRequests();

        // The server stores the new entry and answers without it.
        FakeServer::CannedReply accepted;
        accepted.body = R"({"ec":200,"em":"","data":{}})";
        env.server.setCannedReply(module + QStringLiteral("/submit"), accepted);
        // Set before the request hook and run on every way out, including a failed check. The hook
        // refers to local variables of this function, so it must not stay on the server after the
        // function has ended.
        const auto unhook = qScopeGuard([&] {
            env.server.setOnRequest({});
            env.server.clearCannedReplies();
            env.server.clearRequests();
        });
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.ctrlAct() != module + QStringLiteral("/submit"))
                return;
            // The entry is taken from the request's own "v" field and completed with an id and a
            // user, as a server would do. Pushed into the handler's array, it is what the later
            // list request brings to the device, since the submit answer has nothing in it.
            json kept = json::parse(r.field(QStringLiteral("v")).toStdString());
            kept["id"] = installment ? 930000000000000003LL : 920000000000000003LL;
            kept["userid"] = "u1";
            (installment ? plans->plans : plans->tasks).push_back(kept);
        });
        if (installment) {
            InstallmentSubmitPage2 *s2 = fillPlan();
            QVERIFY(s2);
            // The save button appears only after a preview has been opened, so the preview is
            // opened and closed again first. Saving a plan then asks for confirmation; the
            // repeating bill in the other branch is saved without a question.
            QTest::mouseClick(s2->planButton(), Qt::LeftButton);
            closeOverlays();
            QVERIFY(QTest::qWaitFor([s2] { return !s2->saveButton()->isHidden(); }, 2000));
            QTest::mouseClick(s2->saveButton(), Qt::LeftButton);
            QVERIFY(tapDialogConfirm());
            QVERIFY(QTest::qWaitFor([] { return !top<InstallmentSubmitPage>(); }, 3000));
        } else {
            auto *page = new RepeatTaskSubmitPage(std::nullopt);
            base::gotoPage(window(), page);
            fillRepeatTask(page);
            page->pair = {100, 0};
            QTest::mouseClick(page->saveButton(), Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([] { return !top<RepeatTaskSubmitPage>(); }, 3000));
        }
        // One submit shows that the entry was not sent twice. Two listed rows with a single list
        // request show that the save made the list ask the server in spite of its fresh stamp, and
        // the table must hold both rows too.
        QCOMPARE(env.server.requestsTo(module, QStringLiteral("submit")).size(), 1);
        QVERIFY(QTest::qWaitFor([&] { return listed() == 2; }, 3000));
        QCOMPARE(env.server.requestsTo(module, QStringLiteral("list")).size(), 1);
        QCOMPARE(installment ? InstallmentDao().listAll().size() : RepeatTaskDao().listAll().size(), 2);
    }

    void planThroughTheStepsThenListDetailAndDelete()
    {
        InstallmentSubmitPage2 *s2 = fillPlan();
        QVERIFY(s2);
        // The preview: twelve rows and the totals.
        QTest::mouseClick(s2->planButton(), Qt::LeftButton);
        auto *sheet = window()->topOverlay()->findChild<InstallmentPlanBillsSheet *>();
        QVERIFY(sheet);
        // The rows are not expected right after opening, so the test waits for the full count
        // before it reads the totals.
        QVERIFY(QTest::qWaitFor([sheet] { return sheet->rowCountShown() == 12; }, 2000));
        // Principal plus interest, under "应还总额".
        QCOMPARE(labelText(sheet->findChild<QWidget *>(QStringLiteral("totalPay")), ""), QStringLiteral("1320.00"));
        auto hasCapTip = [](QWidget *w) {
            for (QLabel *l : w->findChildren<QLabel *>())
                if (l->text() == QStringLiteral("最多展示120头条预览数据"))
                    return true;
            return false;
        };
        // The notice about the 120 row limit belongs to longer plans only. previewOfALongPlan()
        // checks the opposite case with 150 periods.
        QVERIFY(!hasCapTip(sheet));
        closeOverlays();
        // Save shows one second after the first preview.
        QVERIFY(s2->saveButton()->isHidden());
        QVERIFY(QTest::qWaitFor([s2] { return !s2->saveButton()->isHidden(); }, 2000));
        QTest::mouseClick(s2->saveButton(), Qt::LeftButton);
        QVERIFY(tapDialogConfirm());
        QVERIFY(QTest::qWaitFor([] { return !top<InstallmentSubmitPage>(); }, 3000));

        const auto sent = env.server.requestsTo(QStringLiteral("installment"), QStringLiteral("submit"));
        // Exactly one request, so neither the preview nor the confirmation sent the plan early.
        // The fields checked next are the ones typed in the three steps, plus two values nobody
        // entered: no images, sent as null, and "first" for the period that takes the remainder.
        QCOMPARE(sent.size(), 1);
        const json v = json::parse(sent.first().field(QStringLiteral("v")).toStdString());
        QCOMPARE(v["totalcount"].get<qint64>(), qint64(12));
        QCOMPARE(v["totalfee"].get<double>(), 120.0);
        QCOMPARE(v["assetid"].get<qint64>(), qint64(4));
        QCOMPARE(v["incount"].get<qint64>(), qint64(1));
        QVERIFY(v["data"]["images"].is_null());
        QCOMPARE(v["data"]["lefttype"].get<std::string>(), std::string("first"));

        const QList<Installment> stored = InstallmentDao().listAll();
        QCOMPARE(stored.size(), 1);
        const qint64 pack = stored.first().packId.value_or(0);
        // Of the twelve periods only the three already due become bills; the other nine exist only
        // in the plan.
        QCOMPARE(BillDao().listByPackId(QStringLiteral("u1"), pack).size(), 3);
        // The bills are on the card, in the book of the plan's category (book 7), not the default
        // book.
        for (const Bill &b : BillDao().listByPackId(QStringLiteral("u1"), pack)) {
            QCOMPARE(b.assetid.value_or(0), qint64(4));
            QCOMPARE(b.bookId, std::optional<qint64>(7));
        }

        // The list: the card with its progress and next due date.
        RepeatTaskTabPage *tabs = openPlans(0);
        QVERIFY(tabs);
        InstallmentListPage *list = tabs->installmentList();
        QVERIFY(QTest::qWaitFor([list] { return list->plans().size() == 1; }, 2000));
        auto *card = list->findChild<InstallmentItemWidget *>();
        QVERIFY(card);
        QCOMPARE(labelText(card, "progress"), QStringLiteral("3/12"));
        const QDate next = QDate::currentDate().addMonths(1);
        // Only year and month are compared, with the month padded to two digits as in "2026-04-".
        // The day is left out, because addMonths() from the 31st lands on an earlier day in a
        // shorter month.
        QVERIFY2(labelText(card, "nextDate").endsWith(QStringLiteral("%1-%2-").arg(next.year()).arg(next.month(), 2, 10, QLatin1Char('0')),
                                                      Qt::CaseInsensitive)
                     || labelText(card, "nextDate").contains(QStringLiteral("%1-%2-").arg(next.year()).arg(next.month(), 2, 10, QLatin1Char('0'))),
                 qPrintable(labelText(card, "nextDate")));

        // The detail page lists the plan's bills.
        QTest::mouseClick(card->findChild<cycle_views::TapCard *>(), Qt::LeftButton);
        auto *detail = top<InstallmentDetailPage>();
        QVERIFY(detail);
        QVERIFY(QTest::qWaitFor([detail] { return detail->bills().size() == 3; }, 2000));
        QCOMPARE(labelText(detail, "groupTitle"), QStringLiteral("入账记录(3条)"));
        // 12 periods less the 3 booked leaves 9.
        QVERIFY(labelText(detail, "statusText").contains(QStringLiteral("剩余 9 期")));
        // The refresh button turns while the server is asked, and stops with its answer.
        bool turning = false;
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.ctrlAct() == QStringLiteral("bill/listbypack"))
                turning = detail->refreshButton()->isRefreshing();
        });
        QTest::mouseClick(detail->refreshButton(), Qt::LeftButton);
        QTRY_VERIFY(turning);
        QTRY_VERIFY(!detail->refreshButton()->isRefreshing());
        env.server.setOnRequest({});

        // Deleting the plan keeps its bills.
        detail->startDelete();
        QVERIFY(tapDialogConfirm());
        QVERIFY(QTest::qWaitFor([] { return !top<InstallmentDetailPage>(); }, 3000));
        QCOMPARE(InstallmentDao().listAll().size(), 0);
        QCOMPARE(BillDao().listByPackId(QStringLiteral("u1"), pack).size(), 3);
        // The list page lay under the detail page all along. It has to drop the row by itself, as
        // the test does not reopen it.
        QVERIFY(QTest::qWaitFor([list] { return list->plans().isEmpty(); }, 2000));
    }

    void previewOfALongPlan()
    {
        Installment p = storedPlan(1, "u1", "长", 1000, 1000, QDateTime::currentSecsSinceEpoch());
        p.totalCount = 150;
        // The remainder has to go to the last period here. With the default it would land on
        // period 1, and period 120 could not show whether the sheet mistakes its last visible row
        // for the last period.
        p.data->lefttype = QStringLiteral("last");
        auto *sheet = new InstallmentPlanBillsSheet(p);
        base::showSheet(window(), sheet, true);
        QVERIFY(QTest::qWaitFor([sheet] { return sheet->rowCountShown() == 120; }, 2000));
        bool tip = false;
        for (QLabel *l : sheet->findChildren<QLabel *>())
            tip = tip || l->text() == QStringLiteral("最多展示120头条预览数据");
        QVERIFY(tip);
        // Period 120 carries the truncated share: the remainder belongs to period 150.
        QCOMPARE(labelText(sheet->rowAt(119), "money"), QStringLiteral("-6.66"));
    }

    void serverListReplacesOnlyThisUsersRows()
    {
        // The other user's plan exists only in the table and the server does not send it. If the
        // answer replaced the whole table, this row would be gone; the two rows counted below
        // prove that it stays.
        InstallmentDao().saveAll(QList<Installment>{storedPlan(11, "u2", "别人的", 100, 50, 100)});
        plans->plans.push_back(storedPlan(12, "u1", "我的", 300, 200, 200).toJson());
        RepeatTaskTabPage *tabs = openPlans(0);
        InstallmentListPage *list = tabs->installmentList();
        QVERIFY(QTest::qWaitFor([list] { return list->plans().size() == 1; }, 2000));
        auto listCalls = [this] { return env.server.requestsTo(QStringLiteral("installment"), QStringLiteral("list")).size(); };
        // The number of requests is kept as a baseline, not fixed at one. What counts is that the
        // second opening adds none.
        const auto before = listCalls();
        QVERIFY(before >= 1);
        QCOMPARE(InstallmentDao().listAll().size(), 2);
        QVERIFY(InstallmentDao().findById(QVariant(qint64(11))));
        // Within the stamp's two hours the next opening reads only the table.
        while (window()->popPage()) {}
        // The earlier tab page was popped, so its pointers must not be used again. Page and list
        // are fetched anew from here on.
        tabs = openPlans(0);
        QVERIFY(QTest::qWaitFor([tabs] { return tabs->installmentList()->plans().size() == 1; }, 2000));
        QCOMPARE(listCalls(), before);
        // A refresh asks the server again; a failure keeps what is shown.
        // The button turns until the answer.
        plans->failNext = 500;
        bool turning = false;
        // Reads the button while the failing request is being handled. The button must stop after
        // an error as it does after a good answer, and the one plan must still be listed.
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.ctrlAct() == QStringLiteral("installment/list"))
                turning = tabs->refreshButton()->isRefreshing();
        });
        QTest::mouseClick(tabs->refreshButton(), Qt::LeftButton);
        QTRY_VERIFY(turning);
        QTRY_VERIFY(!tabs->refreshButton()->isRefreshing());
        env.server.setOnRequest({});
        QCOMPARE(tabs->installmentList()->plans().size(), 1);
    }

    // While a plan's bills are asked for, the user edits one of them (100 to 50) and a sync
    // starts. The list's answer still holds 100: it does not replace the edit the sync confirms.
    void packListAskedBeforeASyncKeepsTheEdit()
    {
        const qint64 time = QDateTime::currentSecsSinceEpoch() - 86400;
        const json server = {{"id", 195000000000000001},
                             {"userid", "u1"},
                             {"bookid", 7},
                             {"type", 0},
                             {"money", 100},
                             {"time", time},
                             {"createtime", time},
                             {"updatetime", time},
                             {"status", 1},
                             {"cateid", 101},
                             {"assetid", 1},
                             {"packid", 77}};
        plans->bills.push_back(server);
        // Before the race starts, the device holds the same bill as the server, with 100. The
        // presenter is used without a page, so its callback has nothing to show.
        BillDao().saveAll(QList<Bill>{*Bill::fromJson(server)});
        PackBillsPresenter presenter(77, QStringLiteral("installment"),
                                     [](const std::optional<QList<Bill>> &) {});
        // The edit is built from the same JSON and differs only in its amount, so a stored 100 at
        // the end could only come from the list's older answer.
        Bill edited = *Bill::fromJson(server);
        edited.money = 50;
        // Set up before the presenter asks, since it has to be in place when the "bill/listbypack"
        // request reaches the server. The request is made in the next line.
        EditSyncedDuringList race(env.server, QStringLiteral("bill/listbypack"), edited);
        nettest::run(presenter._loadFromAPI());
        QVERIFY(race.edited());
        QVERIFY(race.finishPass());
        QVERIFY(race.storedIsTheEdit());
    }

    void sortInstallments()
    {
        QList<Installment> rows;
        // Each sort key gives its own order: creation times run 400, 300, 200, 100 while the
        // totals run 300, 100, 200, 400. A sort by the wrong column therefore shows in the names.
        rows << storedPlan(21, "u1", "甲", 300, 100, 400) << storedPlan(22, "u1", "乙", 100, 90, 300)
             << storedPlan(23, "u1", "丙", 200, 10, 200) << storedPlan(24, "u1", "丁", 400, 50, 100);
        InstallmentDao().saveAll(rows);
        // The server holds no plans in this test. Without a fresh stamp the list would ask it, and
        // the empty answer would replace the four rows stored here.
        functions::recordExpire(plan_store::kInstallmentStamp);
        RepeatTaskTabPage *tabs = openPlans(0);
        InstallmentListPage *list = tabs->installmentList();
        QVERIFY(QTest::qWaitFor([list] { return list->plans().size() == 4; }, 2000));
        auto names = [list] {
            QStringList n;
            for (const Installment &p : list->plans())
                n << p.name.value_or(QString());
            return n;
        };
        QCOMPARE(names(), QStringList({"甲", "乙", "丙", "丁"}));  // creation time, newest first
        QVERIFY(list->sortButton()->isVisible());
        list->presenter()->sortBy(2);  // total principal, keeps the direction
        // Largest total first: 400, 300, 200, 100.
        QCOMPARE(names(), QStringList({"丁", "甲", "丙", "乙"}));
        list->presenter()->sortBy(2);  // the same column flips it
        QCOMPARE(names(), QStringList({"乙", "丙", "甲", "丁"}));
        // The stored text is the column followed by the direction: column 2, and 1 once the second
        // call has turned the order to ascending.
        QCOMPARE(KV::getUserString(QStringLiteral("installment_sort")).value_or(QString()), QStringLiteral("2,1"));
        // A stored text that is not a column falls back to the creation time.
        QCOMPARE(plan_store::installmentOrderColumn(99), QStringLiteral("createtime"));
        QCOMPARE(plan_store::installmentOrderColumn(-1), QStringLiteral("createtime"));
        QCOMPARE(plan_store::repeatTaskOrderColumn(7), QStringLiteral("createtime"));
        // Three plans: no sort button.
        InstallmentDao().deleteById(QVariant(qint64(24)));
        // Deleting through the dao does not tell the open page anything. Sorting again makes the
        // list read its table, and with three rows instead of four the button goes away.
        list->presenter()->sortBy(2);
        QVERIFY(!list->sortButton()->isVisible());
    }

    void repeatingBillSavePauseResumeDelete()
    {
        auto *page = new RepeatTaskSubmitPage(std::nullopt);
        base::gotoPage(window(), page);
        // A new repeating bill has nothing to pause yet, so the editor makes no pause button. Code
        // that uses pauseButton() has to expect null for a task without a stored row.
        QVERIFY(page->pauseButton() == nullptr);
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QCOMPARE(recorder().toasts.last(), QStringLiteral("请选择开始日期"));
        fillRepeatTask(page);
        // An amount is required.
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QCOMPARE(recorder().toasts.last(), QStringLiteral("请输入金额"));
        QVERIFY(env.server.requestsTo(QStringLiteral("repeat_task"), QStringLiteral("submit")).isEmpty());
        // The pair is the full amount and its adjustment, where a negative second number is a
        // discount. What is sent as money is the sum, 100 - 3 = 97, with the fee kept at -3. The
        // spaces around the remark are cut off before sending.
        page->pair = {100, -3};
        page->remarkField()->insert(QStringLiteral(" 房租 "));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([] { return !top<RepeatTaskSubmitPage>(); }, 3000));
        const auto sent = env.server.requestsTo(QStringLiteral("repeat_task"), QStringLiteral("submit"));
        QCOMPARE(sent.size(), 1);
        const json v = json::parse(sent.first().field(QStringLiteral("v")).toStdString());
        QCOMPARE(v["data"]["money"].get<double>(), 97.0);
        QCOMPARE(v["data"]["fee"].get<double>(), -3.0);
        QCOMPARE(v["data"]["remark"].get<std::string>(), std::string("房租"));
        QVERIFY(v["data"]["images"].is_null());
        QCOMPARE(RepeatTaskDao().listAll().size(), 1);

        RepeatTaskTabPage *tabs = openPlans(1);
        RepeatTaskListPage *list = tabs->repeatTaskList();
        QVERIFY(QTest::qWaitFor([list] { return list->tasks().size() == 1; }, 2000));
        auto *card = list->findChild<RepeatTaskItemWidget *>();
        QVERIFY(card);
        // The card turns the stored numbers back into what the user typed: 97 - (-3) = 100.00,
        // with the discount shown as a positive 3.00 in brackets.
        QCOMPARE(labelText(card, "amount"), QStringLiteral("100.00"));
        QCOMPARE(labelText(card, "feeBracket"), QStringLiteral("(优惠3.00)"));
        QVERIFY(labelText(card, "schedule").startsWith(QStringLiteral("每月(5) 永不结束")));
        QVERIFY(labelText(card, "nextRun").endsWith(QStringLiteral("将再次执行")));

        // Pause (asked first), then resume (not asked).
        const RepeatTask task = list->tasks().first();
        auto *editor = new RepeatTaskSubmitPage(task);
        base::gotoPage(window(), editor);
        QTest::qWait(300);
        // Unsaved edits stay out of the stored task.
        editor->remarkField()->setText(QStringLiteral("改了没保存"));
        QTest::mouseClick(editor->pauseButton(), Qt::LeftButton);
        QVERIFY(tapDialogConfirm());
        // value(0) yields a default task when the table is empty, so polling cannot run past the
        // end of the list. first() is used only after this wait has found the row.
        QVERIFY(QTest::qWaitFor([] { return RepeatTaskDao().listAll().value(0).status == 0; }, 3000));
        QCOMPARE(RepeatTaskDao().listAll().first().data->remark.value_or(QString()), QStringLiteral("房租"));
        QCOMPARE(editor->pauseButton()->text(), QStringLiteral("已暂停"));
        QTest::mouseClick(editor->pauseButton(), Qt::LeftButton);
        // Checked right after the click: a question would be on screen by now. Pausing above
        // needed tapDialogConfirm(), resuming must not.
        QVERIFY(!window()->topOverlay());
        QVERIFY(QTest::qWaitFor([] { return RepeatTaskDao().listAll().value(0).status == 1; }, 3000));
        // A failed save leaves the stored task as it was.
        plans->failNext = 500;
        editor->pair = {200, 0};
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTest::qWait(300);
        // Two places have to keep the old 97: the task held by the open editor and the row in the
        // table. The 200 typed in remains only in the editor's pair, so a later pause or delete
        // does not act on an amount the server refused.
        QCOMPARE(editor->task()->data->money, 97.0);
        QCOMPARE(RepeatTaskDao().listAll().first().data->money, 97.0);
        // Delete.
        QTest::mouseClick(editor->findChild<QWidget *>(QStringLiteral("deleteAction")), Qt::LeftButton);
        QVERIFY(tapDialogConfirm());
        QVERIFY(QTest::qWaitFor([] { return !top<RepeatTaskSubmitPage>(); }, 3000));
        QCOMPARE(RepeatTaskDao().listAll().size(), 0);
        QVERIFY(QTest::qWaitFor([list] { return list->tasks().isEmpty(); }, 2000));
    }

    // The plan list closed while the server's list travels: the answer is stored all the same,
    // for the list opened again.
    void planListClosedWhileAskedStoresTheAnswer()
    {
        plans->plans.push_back(storedPlan(930000000000000007LL, "u1", "买电脑", 1200, 1000, 100).toJson());
        env.server.clearRequests();
        // Closes the page from within the list request, before its answer goes out. Popping may
        // only schedule the deletion, so the deferred deletes are run at once and the page is
        // really gone when the answer arrives. The check for the tab page on top keeps a further
        // list request from popping something else.
        env.server.setOnRequest([](const FakeServer::Request &r) {
            if (r.ctrlAct() != QLatin1String("installment/list") || !top<RepeatTaskTabPage>())
                return;
            window()->popPage();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        const auto noHook = qScopeGuard([this] { env.server.setOnRequest({}); });
        // Opened by hand instead of through openPlans(), whose wait would let the page be
        // destroyed and then return a dangling pointer. The QPointer is taken before the event
        // loop runs again and turns null by itself.
        base::gotoPage(window(), home_hooks::makePage(QStringLiteral("install_repeat"), QString(),
                                                      {{QStringLiteral("tab"), 0}}));
        QPointer<RepeatTaskTabPage> tabs = top<RepeatTaskTabPage>();
        QVERIFY(tabs);
        QTRY_VERIFY(!tabs);
        QVERIFY(env.waitForOpenRequests());
        // Nothing asked a second time, so the row that appears in the table can only come from the
        // answer to the closed page's request.
        QCOMPARE(env.server.requestsTo(QStringLiteral("installment"), QStringLiteral("list")).size(), 1);
        QTRY_COMPARE(InstallmentDao().listAll().size(), 1);
        QCOMPARE(InstallmentDao().listAll().first().name.value_or(QString()), QStringLiteral("买电脑"));
    }

    // The user goes back while the server works on a save, a pause or a delete: the server has
    // done it, so this device follows all the same (the row, the bills already due and the
    // lists), and nothing reads the closed page.
    void leavingWhileTheServerWorksStillFollowsIt_data()
    {
        QTest::addColumn<QString>("act");
        QTest::addColumn<bool>("booksRun");
        QTest::addColumn<QStringList>("sent");
        // Bills booked: the account list is asked whatever page is open, and the open account
        // pages reread what is stored once its answer is in.
        const QStringList withRun{QStringLiteral("bill.main_refresh_local"),
                                  QStringLiteral("repeattask_refresh_loc"), QStringLiteral("asset.refresh_local")};
        QTest::newRow("save a new repeating bill") << QStringLiteral("repeat_task/submit") << true << withRun;
        QTest::newRow("pause") << QStringLiteral("repeat_task/toggle") << true << withRun;
        QTest::newRow("delete a repeating bill") << QStringLiteral("repeat_task/delete") << false
                                                 << QStringList{QStringLiteral("repeattask_refresh_loc")};
        QTest::newRow("delete a plan") << QStringLiteral("installment/delete") << false
                                       << QStringList{QStringLiteral("install_refresh_loc")};
        QTest::newRow("installment save")
            << QStringLiteral("installment/submit") << true
            << QStringList{QStringLiteral("bill.main_refresh_local"), QStringLiteral("install_refresh_loc"),
                           QStringLiteral("asset.refresh_local")};
    }
    void leavingWhileTheServerWorksStillFollowsIt()
    {
        QFETCH(QString, act);
        QFETCH(bool, booksRun);
        QFETCH(QStringList, sent);
        // The three flags split the five rows: plan or repeating bill, and saving, pausing or,
        // when neither applies, deleting.
        const bool plan = act.startsWith(QStringLiteral("installment/"));
        const bool saving = act.endsWith(QStringLiteral("/submit"));
        const bool toggling = act.endsWith(QStringLiteral("/toggle"));
        // A stored, running task (a monthly spending of 100.00) or plan, on the server and here.
        const RepeatTask task = storedTask(920000000000000001LL);
        const Installment planRow = storedPlan(930000000000000001LL, "u1", "买手机", 1200, 1000, 100);
        // Pausing and deleting need the entry on both sides beforehand. A save starts from
        // nothing, so one row afterwards must be the one just saved.
        if (plan && !saving) {
            plans->plans.push_back(planRow.toJson());
            InstallmentDao().insertOrReplace(planRow);
        } else if (!saving) {
            plans->tasks.push_back(task.toJson());
            RepeatTaskDao().insertOrReplace(task);
        }
        // A new plan books its periods due by now on its own (three, from two months ago).
        if (booksRun && !plan)
            plans->dueBills.push_back(spendBill(174100000000000031LL, 100).toJson());
        // The card's balance before the act, for the comparison at the end with what the server
        // and the device then hold.
        const std::optional<double> cardBalance = AssetDao().findById(qint64(4)).value().money;

        // The list under the page, freshly loaded: only the local table can change it now.
        RepeatTaskTabPage *tabs = openPlans(plan ? 0 : 1);
        QVERIFY(tabs);
        QPointer<RepeatTaskListPage> taskList = tabs->repeatTaskList();
        QPointer<InstallmentListPage> planList = tabs->installmentList();
        auto listed = [&] { return plan ? planList->plans().size() : taskList->tasks().size(); };
        QVERIFY(QTest::qWaitFor([&] { return listed() == (saving ? 0 : 1); }, 2000));

        QStringList seen;
        QList<EventBus::Handle> handles;
        // The forced account refresh is listened to although no data row expects it: if it were
        // sent, it would appear in "seen" and the comparison of the two lists would fail.
        for (const QString &name :
             {QStringLiteral("asset.refresh_force"), QStringLiteral("asset.refresh_local"),
              QStringLiteral("bill.main_refresh_local"), QStringLiteral("repeattask_refresh_loc"),
              QStringLiteral("install_refresh_loc")})
            handles << EventBus::instance().addListener(name,
                                                        [&seen, name](const QVariant &) { seen << name; });
        // The listeners write into "seen", a local variable. They are removed on every way out, as
        // an event sent after this function has ended would otherwise write to a list that no
        // longer exists.
        const auto unhook = qScopeGuard([&] {
            for (const EventBus::Handle h : std::as_const(handles))
                EventBus::instance().removeListener(h);
            env.server.setOnRequest({});
        });

        QWidget *page = nullptr;
        if (plan && saving) {
            auto *editor = new leave_page::Scribbled<InstallmentSubmitPage>();
            InstallmentSubmitPage2 *s2 = fillPlan(editor);
            QVERIFY(s2);
            // Save shows after a first preview.
            QTest::mouseClick(s2->planButton(), Qt::LeftButton);
            closeOverlays();
            QVERIFY(QTest::qWaitFor([s2] { return !s2->saveButton()->isHidden(); }, 2000));
            page = editor;
        } else if (plan) {
            page = new leave_page::Scribbled<InstallmentDetailPage>(planRow);
        } else {
            auto *editor = new leave_page::Scribbled<RepeatTaskSubmitPage>(
                saving ? std::nullopt : std::optional<RepeatTask>(task));
            if (saving) {
                fillRepeatTask(editor);
                editor->pair = {100, 0};
            }
            page = editor;
        }
        // fillPlan() has already put the plan editor on the window. The other pages were only
        // created so far, and pushing the editor again would show the same page twice.
        if (window()->topPage() != page)
            base::gotoPage(window(), page);
        // Gives the page time to finish loading before the requests are cleared. Those counted
        // below then belong to the act and not to the opening of the page.
        QTest::qWait(300);
        QPointer<QWidget> shown(page);
        env.server.clearRequests();
        // Has to be arranged before the click that sends the act, since the page is to be left
        // while that very request is with the server.
        leave_page::leaveWhileRequested(env.server, page, act);
        if (plan && saving)
            QTest::mouseClick(
                qobject_cast<InstallmentSubmitPage2 *>(static_cast<InstallmentSubmitPage *>(page)->stepPage())
                    ->saveButton(),
                Qt::LeftButton);
        else if (plan)
            static_cast<InstallmentDetailPage *>(page)->startDelete();
        else if (saving)
            QTest::mouseClick(static_cast<RepeatTaskSubmitPage *>(page)->saveButton(), Qt::LeftButton);
        else if (toggling)
            QTest::mouseClick(static_cast<RepeatTaskSubmitPage *>(page)->pauseButton(), Qt::LeftButton);
        else
            QTest::mouseClick(page->findChild<QWidget *>(QStringLiteral("deleteAction")), Qt::LeftButton);
        // Saving a repeating bill is the one act without a question. Saving or deleting a plan and
        // pausing or deleting a repeating bill all wait for a confirmation first.
        if (!saving || plan)
            QVERIFY(tapDialogConfirm());
        // The result is kept instead of being checked at once, so the checks on the closed page
        // and on the request counts come first and a failure there is reported before a missing
        // event.
        const bool followed = QTest::qWaitFor([&] { return seen.contains(sent.last()); }, 3000);
        QVERIFY(!shown);
        QCOMPARE(env.server.requestsTo(act.section(QLatin1Char('/'), 0, 0), act.section(QLatin1Char('/'), 1))
                     .size(),
                 1);
        // Where bills were booked, two account list requests are expected; a deletion books
        // nothing and must not ask for the accounts at all.
        QCOMPARE(env.server.requestsTo(QStringLiteral("asset"), QStringLiteral("list")).size(), booksRun ? 2 : 0);
        env.server.clearRequests();
        QVERIFY(followed);
        // Compares names, order and number at once, so an event that is missing, sent twice or
        // sent too early fails the row.
        QCOMPARE(seen, sent);

        if (plan && saving) {
            // The server's plan, and the periods it booked on the card.
            const QList<Installment> rows = InstallmentDao().listAll();
            QCOMPARE(rows.size(), 1);
            // The id must be the server's own, which shows that its answer was stored although the
            // editor was already closed.
            QCOMPARE(rows.first().dataId, plans->plans.at(0)["id"].get<qint64>());
            const QList<Bill> booked =
                BillDao().listByPackId(QStringLiteral("u1"), rows.first().packId.value_or(0));
            QCOMPARE(booked.size(), 3);
            for (const Bill &b : booked)
                QCOMPARE(b.assetid.value_or(0), qint64(4));
        } else if (plan) {
            QVERIFY(!InstallmentDao().findById(QVariant(planRow.dataId.value_or(0))));
        } else if (saving || toggling) {
            // The server's task, paused when that was the act.
            const QList<RepeatTask> rows = RepeatTaskDao().listAll();
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().taskId, plans->tasks.at(0)["id"].get<qint64>());
            // The fallback -9 equals neither expected status, so a row stored without a status
            // fails instead of passing as paused.
            QCOMPARE(rows.first().status.value_or(-9), toggling ? 0 : 1);
        } else {
            QCOMPARE(RepeatTaskDao().listAll().size(), 0);
        }
        // The list below the closed page must follow on its own: one row after a save or a pause,
        // none after a deletion.
        QVERIFY(QTest::qWaitFor([&] { return listed() == (saving ? 1 : toggling ? 1 : 0); }, 2000));
        if (toggling)
            QCOMPARE(taskList->tasks().first().status.value_or(-9), qint64(0));
        if (booksRun && !plan)
            QVERIFY(BillDao().findById(qint64(174100000000000031LL)));
        // The stored bills move no balance here: the card takes the server's balance, which holds
        // them, from its account list, once.
        const double onServer = (*accounts->findAsset(4))["money"].get<double>();
        // Saving the plan is the only act that may change the card on the server, as only its
        // three bills lie on account 4; in the other rows the balance must equal the earlier one.
        // The next check would fail if the device also subtracted the stored bills itself, because
        // they would then count twice.
        QCOMPARE(onServer == cardBalance.value_or(0), !(plan && saving));
        QCOMPARE(AssetDao().findById(qint64(4)).value().money.value_or(0), onServer);
        leave_page::releaseScribbled();
    }

    void sortRepeatTasks()
    {
        QList<RepeatTask> rows;
        for (int i = 0; i < 4; ++i) {
            RepeatTask t;
            t.taskId = 31 + i;
            t.userId = QStringLiteral("u1");
            t.createInSec = 100 * (i + 1);
            // Gives 10, 7, 12 and 1 runs for the ids 31 to 34; the extra 8 lifts the third from 4
            // to 12. The order by runs then differs from the order by creation time in both
            // directions.
            t.count = 10 - i * 3 + (i == 2 ? 8 : 0);
            t.status = 1;
            t.type = 0;
            RepeatTaskData d;
            d.start = QStringLiteral("2026-01-01");
            RepeatConfig c;
            c.type = QStringLiteral("day");
            d.repeat = c;
            d.money = 10;
            t.data = d;
            rows << t;
        }
        RepeatTaskDao().saveAll(rows);
        // As with the plans, the server has no tasks here, and the fresh stamp keeps its empty
        // list from replacing these rows.
        functions::recordExpire(plan_store::kRepeatTaskStamp);
        RepeatTaskTabPage *tabs = openPlans(1);
        RepeatTaskListPage *list = tabs->repeatTaskList();
        QVERIFY(QTest::qWaitFor([list] { return list->tasks().size() == 4; }, 2000));
        auto ids = [list] {
            QList<qint64> n;
            for (const RepeatTask &t : list->tasks())
                n << t.taskId.value_or(0);
            return n;
        };
        QCOMPARE(ids(), QList<qint64>({34, 33, 32, 31}));
        list->presenter()->sortBy(2);  // runs: 10, 7, 12, 1 descending
        // Most runs first: 12 (33), 10 (31), 7 (32), 1 (34). The second call with the same column
        // reverses this.
        QCOMPARE(ids(), QList<qint64>({33, 31, 32, 34}));
        list->presenter()->sortBy(2);
        QCOMPARE(ids(), QList<qint64>({34, 32, 31, 33}));
        QCOMPARE(KV::getUserString(QStringLiteral("repeattask_sort")).value_or(QString()), QStringLiteral("2,1"));
        // The tab switch keeps both lists alive.
        tabs->setTab(0);
        QCOMPARE(tabs->currentTab(), 0);
        QCOMPARE(list->tasks().size(), 4);
    }

    // The flags are two bits: 1 leaves the bill out of income and spending, 2 leaves it out of the
    // budgets. Both together, 3, have a shorter text of their own and not the two labels joined,
    // and 0 shows nothing.
    void flagRowLabels_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("label");
        QTest::newRow("both") << 3 << QStringLiteral("不计收支&预算");
        QTest::newRow("not counted") << 1 << QStringLiteral("不计入收支");
        QTest::newRow("not in budgets") << 2 << QStringLiteral("不计入预算");
        QTest::newRow("none") << 0 << QString();
    }
    void flagRowLabels()
    {
        QFETCH(int, bits);
        QFETCH(QString, label);
        BillFlagSettingWidget row(bits, 0, {});
        QCOMPARE(row.labelText(), label);
    }

    void moneyDialog()
    {
        QList<QPair<double, double>> results;
        // Collects each confirmed pair. A refused confirmation must add nothing, and the dialog
        // stays open after it, which is why the same pointer is used again below.
        auto record = [&results](double t, double f) { results << qMakePair(t, f); };
        // Income: the total alone.
        BillMoneyInputDialog::show(window(), 1, {0, 0}, record);
        auto *d = window()->topOverlay()->findChild<BillMoneyInputDialog *>();
        QVERIFY(d && !d->showsCoupon() && !d->showsFee());
        d->_onConfirm();
        QCOMPARE(recorder().toasts.last(), QStringLiteral("请输入金额"));
        QTest::keyClicks(d->totalField(), QStringLiteral("50"));
        d->_onConfirm();
        QCOMPARE(results.last(), qMakePair(50.0, 0.0));
        // Spend: a coupon above the total is refused, one below comes back negative.
        BillMoneyInputDialog::show(window(), 0, {100, -1}, record);
        d = window()->topOverlay()->findChild<BillMoneyInputDialog *>();
        // The stored discount of -1 is shown to the user as a plain 1. It gets its minus sign back
        // when the dialog is confirmed.
        QCOMPARE(d->couponField()->text(), QStringLiteral("1"));
        d->couponField()->setText(QStringLiteral("120"));
        d->_onConfirm();
        QCOMPARE(recorder().toasts.last(), QStringLiteral("优惠金额不能大于总金额"));
        d->couponField()->setText(QStringLiteral("1"));
        d->_onConfirm();
        QCOMPARE(results.last(), qMakePair(100.0, -1.0));
        // Transfer: a fee empties the coupon.
        BillMoneyInputDialog::show(window(), 2, {100, -3}, record);
        // A transfer has both fields but only one second number to return, and its sign tells them
        // apart: a discount is negative, a fee positive. Typing the fee 2 therefore has to drop
        // the discount of 3, and the result is +2, not -1.
        d = window()->topOverlay()->findChild<BillMoneyInputDialog *>();
        QVERIFY(d->showsFee() && d->showsCoupon());
        QTest::keyClicks(d->feeField(), QStringLiteral("2"));
        QVERIFY(d->couponField()->text().isEmpty());
        d->_onConfirm();
        QCOMPARE(results.last(), qMakePair(100.0, 2.0));
    }

    void periodPicker()
    {
        QString type;
        std::optional<json> values;
        auto open = [&](const std::optional<RepeatConfig> &rule) {
            // The callback writes to the two variables above, which keep their contents between
            // pickers. Each result is therefore compared with a value different from the one
            // before.
            auto *p = new RepeatTaskRepeatPicker(rule, [&](const QString &t, const std::optional<json> &v) {
                type = t;
                values = v;
            });
            base::showSheet(window(), p, true);
            return p;
        };
        RepeatTaskRepeatPicker *p = open(std::nullopt);
        QCOMPARE(p->selectedType(), QStringLiteral("month"));
        p->_onConfirm();
        QCOMPARE(recorder().toasts.last(), QStringLiteral("请选择重复周期"));
        for (int d : {31, 1, 15})
            p->toggleValue(d);
        p->_onConfirm();
        QCOMPARE(type, QStringLiteral("month"));
        // The days were picked as 31, 1, 15 and come back in ascending order.
        QCOMPARE(values->dump(), std::string("[1,15,31]"));
        p = open(std::nullopt);
        // Ten days are accepted and the eleventh is refused with a message. This picker is never
        // confirmed with its days; it goes on to the week part below.
        for (int d = 1; d <= 11; ++d)
            p->toggleValue(d);
        QCOMPARE(recorder().toasts.last(), QStringLiteral("最多能添加 10 条"));
        p->selectType(QStringLiteral("week"));
        for (int d = 1; d <= 7; ++d)
            p->toggleValue(d);
        p->_onConfirm();
        // All seven weekdays together mean every day, so the rule is returned as type "day"
        // without values. The month days picked before on the same picker play no part in it.
        QCOMPARE(type, QStringLiteral("day"));
        QVERIFY(!values);
        p = open(std::nullopt);
        p->selectType(QStringLiteral("bystep"));
        p->_onConfirm();
        // Nothing was chosen for this type, so 15 is the value it starts with. Unlike the month
        // type, it can be confirmed straight away.
        QCOMPARE(values->dump(), std::string("[15]"));
        p = open(std::nullopt);
        p->selectType(QStringLiteral("year"));
        p->addYearDate(3, 15);
        p->addYearDate(2, 31);
        p->addYearDate(3, 15);
        p->_onConfirm();
        // The second 3-15 is dropped as a duplicate, and the dates stay in the order in which they
        // were added. 2-31 is accepted although February has no such day.
        QCOMPARE(values->dump(), std::string("[\"3-15\",\"2-31\"]"));
        // Switching types keeps the other's values but returns only the selected one.
        p = open(std::nullopt);
        p->toggleValue(5);
        p->selectType(QStringLiteral("week"));
        p->toggleValue(1);
        p->_onConfirm();
        QCOMPARE(type, QStringLiteral("week"));
        QCOMPARE(values->dump(), std::string("[1]"));
    }

    void screenshots_data() { shots::addWidthThemeRows(); }
    void screenshots()
    {
        SHOTS_FETCH_ROW(dirShots);
        // Wide windows are 800 high, the narrower ones 900. This replaces the 400 by 800 window
        // from init().
        showThemed(width, width >= 1280 ? 800 : 900, dark);
        QList<Installment> rows;
        // One running plan and one that is finished: nothing left to pay, status -1 and all 12
        // periods done. The start dates below fit this, three months ago for 3 periods and
        // fourteen months ago for all 12.
        rows << storedPlan(41, "u1", "买手机", 6000, 4500, 400) << storedPlan(42, "u1", "笔记本电脑", 9000, 0, 300, -1);
        rows[0].fee = 120;
        rows[0].count = 3;
        rows[0].startInSec = QDateTime(QDate::currentDate().addMonths(-3), QTime(10, 0)).toSecsSinceEpoch();
        rows[0].data->asset = QStringLiteral("信用卡");
        rows[1].count = 12;
        rows[1].startInSec = QDateTime(QDate::currentDate().addMonths(-14), QTime(9, 0)).toSecsSinceEpoch();
        InstallmentDao().saveAll(rows);
        // Again keeps the list from asking the server, which knows neither of these plans.
        functions::recordExpire(plan_store::kInstallmentStamp);
        RepeatTaskTabPage *tabs = openPlans(0);
        QVERIFY(QTest::qWaitFor([tabs] { return tabs->installmentList()->plans().size() == 2; }, 2000));
        QVERIFY(shots::save(window(), dirShots, QStringLiteral("plans_tab") + shots::suffix(width, dark)));
        while (window()->popPage()) {}

        InstallmentSubmitPage2 *s2 = fillPlan();
        QVERIFY(s2);
        s2->executedField()->setText(QStringLiteral("2"));
        QVERIFY(shots::save(window(), dirShots, QStringLiteral("installment_plan_step") + shots::suffix(width, dark)));
        while (window()->popPage()) {}

        auto *page = new RepeatTaskSubmitPage(std::nullopt);
        base::gotoPage(window(), page);
        // A fixed date, unlike fillRepeatTask(), so the start shown in the picture does not change
        // with the day of the run.
        page->start = QStringLiteral("2026-12-20");
        RepeatConfig monthly;
        monthly.type = QStringLiteral("month");
        monthly.value = json::array({5, 32});
        page->rule = monthly;
        page->book = BookDao().findById(QVariant(qint64(7)));
        page->setType(0);
        page->category = CategoryDao().findById(QVariant(qint64(101)));
        page->fromAsset = AssetDao().findById(qint64(1));
        page->pair = {100, -1};
        page->refresh();
        // Lets the event loop lay out and paint the refreshed page before the picture is taken.
        QTest::qWait(50);
        QVERIFY(shots::save(window(), dirShots, QStringLiteral("repeat_editor") + shots::suffix(width, dark)));
        // The theme belongs to the whole program and not to this page, so it is set back after the
        // dark rows.
        ThemeProvider::instance()->setThemeId(ThemeHelper::WHITE);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included below it, where the full class is known.
KELORA_WIDGET_TEST_MAIN(TestPlans)
#include "tst_plans.moc"
