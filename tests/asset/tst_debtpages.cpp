// The debt and loan pages driven as a person would: the debt home and its summary, a debt's detail
// page and its finish button, the repayment page (one movement per double click), opening from
// the asset list and from a borrowing bill; and screenshots at three widths.
#include "common/LeavePage.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/asset/DebtServer.h"
#include "common/balance/BalanceFixtures.h"
#include "common/bill/EditorFixtures.h"
#include "common/bill/SessionFixtures.h"
#include "utils/Clock.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "database/AssetDao.h"
#include "database/BillDao.h"
#include "database/TableAccess.h"
#include "fakeserver/AssetHandlers.h"
#include "fakeserver/DebtCardHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "texts/S.h"
#include "ui/asset/AssetHelper.h"
#include "ui/asset/AssetModule.h"
#include "ui/asset/AssetSortPage.h"
#include "ui/asset/debtloan/DebtLoanModule.h"
#include "ui/asset/debtloan/DebtLoanPresenters.h"
#include "ui/asset/debtloan/append/AppendDebtPage.h"
#include "ui/asset/debtloan/detail/DebtAssetDetailPage.h"
#include "ui/asset/debtloan/home/DebtLoanHomePage.h"
#include "ui/asset/debtloan/pay/PayDebtPage.h"
#include "ui/asset/debtloan/submit/SubmitLoanPage.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/ThemeHelper.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/dialog/KLTextArea.h"
#include "ui/widget/picker/DatePickerWidget.h"
#include "utils/date_utils.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QSignalSpy>
#include <cmath>

using namespace editor_fixtures;
using namespace leave_page;
using json = nlohmann::ordered_json;

namespace {

// Runs the debt and loan pages in a real window against a fake server and checks what they show,
// what lands in the local tables and which requests went out. A test usually builds a row with
// debtRow(), puts it in the server's asset list, the local table or both, opens a page with
// base::gotoPage() and waits for its loaded signal. Differences between the two copies are what
// many tests are about: a local balance that is ahead, or a status changed only on the server. The
// server environment and its two handlers are shared by the whole run, so init() resets the data
// and refresh stamps before each test and cleanup() removes hooks and canned replies after it.
// Debts carry negative money and loans positive, while the pages mostly show magnitudes.
QWidget *top() { return window()->topPage(); }

// A debt (51) or loan (52) row in the local table and on the server.
json debtRow(qint64 id, const char *name, double left, double principal, double repaid, qint64 stype,
             qint64 status = 0, qint64 incount = 1)
{
    // The loan part stays a JSON object here, the form the server list is given; storeLocal()
    // turns it into text for the local table. Amounts are signed by the caller: a debt of 1000
    // with 400 repaid is left -600, principal -1000, repaid 400.
    json a = AssetHandlers::asset(id, name, left, "u1", 5, stype, status);
    a["incount"] = incount;
    a["loan"] = json::object({{"money", principal}, {"totalpay", repaid}, {"startdate", "2025-01-02"}, {"enddate", ""}});
    return a;
}

// Puts a row into the local table only, so a test decides separately whether the server knows the
// debt. The row must have a "loan" entry, because a missing key must not be read through a const
// json.
void storeLocal(const json &a)
{
    // Asset::fromJson() is given the loan as a JSON string, so the object is dumped into a copy
    // and the caller's row can still go to the server list unchanged.
    json row = a;
    row["loan"] = a["loan"].dump();
    // A failed QVERIFY in a helper marks the test as failed but returns only from the helper; the
    // calling test runs on.
    QVERIFY(AssetDao().insertOrReplace(*Asset::fromJson(row)));
}

// Clicks the real button inside a named ProcessButton and handles the events pending at that
// moment. Results that depend on a server reply may come later, so callers wait for those
// themselves.
void press(QWidget *page, const char *name)
{
    auto *b = page->findChild<ProcessButton *>(QLatin1String(name));
    QVERIFY(b);
    QTest::mouseClick(b->button(), Qt::LeftButton);
    QCoreApplication::processEvents();
}

} // namespace

class TestDebtPages : public QObject {
    Q_OBJECT
    nettest::Env env;
    // Both handlers are filled in by debt_server::attach() and deleted in cleanupTestCase(). Tests
    // add server rows through assets->assets and provoke a refusal through failNext.
    AssetHandlers *assets = nullptr;
    DebtCardHandlers *debts = nullptr;

private slots:
    void initTestCase()
    {
        pinNoon(2025, 1, 20);
        QVERIFY(setUpNewUser(env));
        debt_server::attach(env.server, assets, debts);
        // The modules are installed once for the whole run; the tests then reach the debt pages
        // through home_hooks and AssetHelper as well as by building them directly.
        asset_module::install();
        debtloan_module::install();
    }
    void cleanupTestCase()
    {
        // Pages are closed before the handlers are deleted, so no open page is left to ask for
        // data that the handlers would have to answer.
        popToRoot();
        delete debts;
        delete assets;
    }
    void init()
    {
        debt_server::reset(env, *assets);
        resizeWindow(400, 800);
        // The keys end in subtype and status, as in 51_0 for running debts. Without a stamp the
        // home asks the server on its first load, which the tests counting exactly one listloan
        // request rely on; a stamp left by an earlier test would keep that load local.
        for (const char *k : {"last_refresh_debtloan_home_51_0", "last_refresh_debtloan_home_51_1",
                              "last_refresh_debtloan_home_52_0"})
            KV::removeUser(QLatin1String(k));
    }
    void cleanup()
    {
        // Runs after each test and each data row, failed ones included. Hooks and canned replies
        // go first so they cannot affect later requests, then the pages close, and the last wait
        // keeps a late reply from reaching the next test's data.
        env.server.setOnRequest({});
        env.server.clearCannedReplies();
        popToRoot();
        QVERIFY(env.waitForOpenRequests());
    }

    void homeSummary()
    {
        // The counted debts give the expected header: -600 and -500 leave -1100 to pay, -1000 and
        // -500 make -1500 borrowed, and 400 repaid of 1500 is 26.67 percent. The third debt has
        // incount 0, so it is missing from the sums but still counts among the 3 items and has its
        // own row.
        const json a = debtRow(201, "张三", -600, -1000, 400, 51);
        const json b = debtRow(202, "李四", -500, -500, 0, 51);
        const json c = debtRow(203, "王五", -300, -300, 0, 51, 0, 0);  // not counted
        for (const json &d : {a, b, c})
            assets->assets.push_back(d);
        // Opened from the asset list's debt card: the registered page of "debtloan".
        auto *page = qobject_cast<DebtLoanHomePage *>(
            home_hooks::makePage(QStringLiteral("debtloan"), QStringLiteral("借入管理"), {{QStringLiteral("stype"), 51}}));
        QVERIFY(page);
        QSignalSpy loaded(page, &DebtLoanHomePage::loaded);
        base::gotoPage(window(), page);
        QVERIFY(loaded.wait(3000));
        // Nothing stored yet: the server was asked, and its list is kept locally.
        QCOMPARE(env.server.requestsTo("asset", "listloan").size(), 1);
        QCOMPARE(env.server.requestsTo("asset", "listloan")[0].field("t"), QStringLiteral("51"));
        QCOMPARE(page->rows().size(), 3);
        QCOMPARE(AssetDao().listDebtLoan(QStringLiteral("u1"), true, false).size(), 3);
        DebtLoanHeaderWidget *h = page->header();
        QVERIFY(h);
        // Grouping commas are taken out before comparing, so the check is about the amount and not
        // about how thousands are separated.
        QCOMPARE(h->leftText().remove(QLatin1Char(',')), QStringLiteral("-1100.00"));
        QCOMPARE(h->summaryText().replace(QStringLiteral("1,500"), QStringLiteral("1500")),
                 QStringLiteral("共 3 项, 总借入 -1500.00"));
        QCOMPARE(QString::number(h->settledShare() * 100, 'f', 2), QStringLiteral("26.67"));
        // The row shows the magnitude: the stored -600 appears as 600.00, while the header above
        // keeps its minus sign.
        QCOMPARE(page->rows()[0]->moneyText(), QStringLiteral("600.00"));
        // Fresh stamp: another load stays local; an event for the other subtype is ignored.
        env.server.clearRequests();
        EventBus::instance().sendEvent(QStringLiteral("asset.refresh_debt_local"), QVariant(qint64(52)));
        QTest::qWait(50);
        const auto before = loaded.count();
        page->_autoRefresh();
        // The load may finish inside _autoRefresh() itself. Waiting alone would then miss the
        // signal already sent and time out, so the count taken beforehand is looked at first.
        QVERIFY(loaded.count() > before || loaded.wait(3000));
        QCOMPARE(env.server.requestsTo("asset", "listloan").size(), 0);
        // A tap opens the debt's page.
        DebtLoanItemWidget *row = page->rows()[0];
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        QVERIFY(QTest::qWaitFor([] { return qobject_cast<DebtAssetDetailPage *>(top()) != nullptr; }, 2000));
    }

    void finishedListIsBare()
    {
        // The second argument is the status, and 1 selects the finished debts. No such debt exists
        // in this test, so the page must show its empty hint, without the summary header or the
        // add button.
        auto *page = new DebtLoanHomePage(51, 1);
        QSignalSpy loaded(page, &DebtLoanHomePage::loaded);
        base::gotoPage(window(), page);
        QVERIFY(loaded.wait(3000));
        QCOMPARE(page->_getTitle(), QStringLiteral("已结束债务"));
        QVERIFY(!page->header());
        QVERIFY(!page->findChild<KitButton *>(QStringLiteral("debtAddButton")));
        auto *empty = page->findChild<QLabel *>(QStringLiteral("debtEmptyHint"));
        QVERIFY(empty);
        QCOMPARE(empty->text(), QStringLiteral("没有已结束债务"));
    }

    void detailHeader_data()
    {
        QTest::addColumn<qint64>("stype");
        QTest::addColumn<bool>("withLoan");
        QTest::addColumn<QStringList>("cells");
        // Each expected cell is written as label=value, in the order the page shows them. Debt and
        // loan differ in their wording but not in their numbers, although the money behind them
        // has opposite signs.
        QTest::newRow("debt") << qint64(51) << true
                              << QStringList{"剩余待还=600.00", "已还金额=400.00", "借款总额=1000.00", "借款日期=2025-01-02",
                                             "还款日期=无", "计入总借入=是"};
        QTest::newRow("loan") << qint64(52) << true
                              << QStringList{"剩余待收=600.00", "已还金额=400.00", "借款总额=1000.00", "借款日期=2025-01-02",
                                             "还款日期=无", "计入总借出=是"};
        // Without loan data the page knows only the balance, so a single cell remains and nothing
        // is shown for principal, repaid amount or dates.
        QTest::newRow("no loan data") << qint64(51) << false << QStringList{"剩余待还=600.00"};
    }
    void detailHeader()
    {
        QFETCH(qint64, stype);
        QFETCH(bool, withLoan);
        QFETCH(QStringList, cells);
        // The sign follows the kind: -600 and -1000 for a debt, 600 and 1000 for a loan. The
        // repaid 400 is positive in both, and both must read as 600.00, 400.00 and 1000.00.
        json a = debtRow(210, "张三", stype == 51 ? -600 : 600, stype == 51 ? -1000 : 1000, 400, stype);
        // The row without loan data is not stored, since storeLocal() needs the "loan" entry; the
        // page then works only from the asset handed to it.
        if (!withLoan)
            a.erase("loan");
        else
            storeLocal(a);
        Asset asset = *Asset::fromJson([&] {
            json row = a;
            if (withLoan)
                row["loan"] = a["loan"].dump();
            return row;
        }());
        auto *page = new DebtAssetDetailPage(asset);
        base::gotoPage(window(), page);
        QStringList got;
        // The date the debt was added is left out because the test sets no value for it. Commas
        // are removed, so 1,000.00 compares as 1000.00.
        for (const auto &c : page->headerCells())
            if (!c.first.startsWith(QStringLiteral("添加日期")))
                got << c.first + QLatin1Char('=') + QString(c.second).remove(QLatin1Char(','));
        QCOMPARE(got, cells);
        auto *pay = page->findChild<KitButton *>(QStringLiteral("debtPayButton"));
        QVERIFY(pay);
        QCOMPARE(pay->text(), stype == 51 ? QStringLiteral("还款") : QStringLiteral("收款"));
    }

    void finishAndReopen()
    {
        const json a = debtRow(220, "张三", -600, -1000, 400, 51);
        assets->assets.push_back(a);
        storeLocal(a);
        int refreshes = 0;
        // The event tells the debt lists to reload. Counting it shows that each successful status
        // change announces itself and that a refused one stays silent.
        const auto h = EventBus::instance().addListener(QStringLiteral("asset.refresh_debt_local"),
                                                        [&](const QVariant &) { ++refreshes; });
        auto *page = new DebtAssetDetailPage(*AssetDao().findById(qint64(220)));
        base::gotoPage(window(), page);
        press(page, "debtFinishButton");
        QVERIFY(tapOverlayButton(QStringLiteral("确定")));
        // The fallback 0 makes a missing status count as not finished. The reopening check further
        // down uses 1 for the same reason: an empty status must not pass for the expected value.
        QVERIFY(QTest::qWaitFor([page] { return page->asset().status.value_or(0) == 1; }, 3000));
        QCOMPARE(AssetDao().findById(qint64(220))->status.value_or(0), 1);
        // The page redraws its buttons after the status has changed, so their disappearance is
        // waited for separately.
        QVERIFY(QTest::qWaitFor([page] { return !page->findChild<KitButton *>(QStringLiteral("debtPayButton")); }, 2000));
        // Reopened: the buttons come back.
        press(page, "debtFinishButton");
        QVERIFY(tapOverlayButton(QStringLiteral("确定")));
        QVERIFY(QTest::qWaitFor([page] { return page->asset().status.value_or(1) == 0; }, 3000));
        QVERIFY(QTest::qWaitFor([page] { return page->findChild<KitButton *>(QStringLiteral("debtPayButton")) != nullptr; }, 2000));
        // One event for finishing and one for reopening; the count must still be 2 after the
        // refused attempt below.
        QCOMPARE(refreshes, 2);
        // A refused finish changes nothing.
        debts->failNext["asset/finish"] = 500;
        press(page, "debtFinishButton");
        QVERIFY(tapOverlayButton(QStringLiteral("确定")));
        QTest::qWait(300);
        QCOMPARE(AssetDao().findById(qint64(220))->status.value_or(0), 0);
        QCOMPARE(refreshes, 2);
        EventBus::instance().removeListener(h);
    }

    // Finished on another device: the page's refresh brings the finished debt, and its buttons
    // follow, leaving only "已结束", whose tap offers reopening.
    void finishedElsewhereShowsOnlyFinished()
    {
        // The local copy is stored before the status is edited, so the table holds a running debt
        // while the server already calls it finished.
        json a = debtRow(225, "张三", -600, -1000, 400, 51);
        storeLocal(a);
        a["status"] = 1;
        assets->assets.push_back(a);
        auto *page = new DebtAssetDetailPage(*AssetDao().findById(qint64(225)));
        QSignalSpy loaded(page, &DebtAssetDetailPage::loaded);
        base::gotoPage(window(), page);
        // Checked before the reply arrives: the page first draws from the asset it was given, with
        // the repayment button still there.
        QVERIFY(page->findChild<KitButton *>(QStringLiteral("debtPayButton")));
        QVERIFY(loaded.wait(3000));
        QCOMPARE(page->asset().status.value_or(0), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the replaced buttons
        QVERIFY(!page->findChild<KitButton *>(QStringLiteral("debtPayButton")));
        QVERIFY(!page->findChild<KitButton *>(QStringLiteral("debtAppendButton")));
        auto *finish = page->findChild<ProcessButton *>(QStringLiteral("debtFinishButton"));
        QVERIFY(finish);
        QCOMPARE(finish->button()->text(), S::title_debtloan_finish_status());
        press(page, "debtFinishButton");
        Overlay *dialog = window()->topOverlay();
        QVERIFY(dialog);
        bool asksReopen = false;
        // The same button serves finishing and reopening, so the question in the dialog tells
        // which one was offered. Closing the overlay afterwards answers nothing and leaves the
        // debt finished.
        for (const QLabel *l : dialog->findChildren<QLabel *>())
            asksReopen = asksReopen || l->text().startsWith(QStringLiteral("取消结束状态后"));
        QVERIFY(asksReopen);
        closeOverlays();
    }

    // The user taps "还款" while the debt's deletion is on its way: the deleted debt's page
    // closes under the repayment page, which stays shown.
    void deletionClosesTheDebtPageNotThePageOverIt()
    {
        const json a = debtRow(235, "张三", -600, -1000, 400, 51);
        assets->assets.push_back(a);
        storeLocal(a);
        auto *detail = new DebtAssetDetailPage(*AssetDao().findById(qint64(235)));
        // A QPointer becomes null when the page is destroyed, which is how the test later sees
        // that the debt's page is gone without touching it.
        QPointer<DebtAssetDetailPage> guard(detail);
        QSignalSpy loaded(detail, &DebtAssetDetailPage::loaded);
        base::gotoPage(window(), detail);
        QVERIFY(loaded.wait(3000));
        // Counted with the debt's page on top. The repayment page adds one and the closing debt
        // page takes one away, so the number must be the same at the end. Popping whatever is on
        // top would also keep the count, which is why the type of the top page is checked as well.
        const int pages = window()->pageCount();
        // The hook runs when the delete request reaches the server, so the tap falls between the
        // question and the reply. It captures its own QPointer and does nothing once the page is
        // gone.
        env.server.setOnRequest(
            [detail = QPointer<DebtAssetDetailPage>(detail)](const FakeServer::Request &r) {
                if (r.ctrlAct() != QLatin1String("asset/delete") || !detail)
                    return;
                QTest::mouseClick(detail->findChild<KitButton *>(QStringLiteral("debtPayButton")),
                                  Qt::LeftButton);
            });
        // Deleting asks for a confirmation code to be typed in. A fixed source makes the code
        // known to the test; it is put back once the dialog has been confirmed.
        base::setConfirmCodeSourceForTest([] { return 4321; });
        QTest::mouseClick(detail->findChild<QWidget *>(QStringLiteral("detailDeleteAction")), Qt::LeftButton);
        QVERIFY(tapOverlayButton(S::asset_delete_confirm()));
        auto *field = window()->topOverlay()->findChild<KLTextArea *>(QStringLiteral("dialogField"));
        QVERIFY(field);
        field->setText(QStringLiteral("4321"));
        QTest::mouseClick(window()->topOverlay()->findChild<KitButton *>(QStringLiteral("dialogConfirm")),
                          Qt::LeftButton);
        base::setConfirmCodeSourceForTest({});
        // The local row must vanish first, then the page; only after both is it meaningful to ask
        // which page is on top.
        QVERIFY(QTest::qWaitFor([] { return !AssetDao().findById(qint64(235)).has_value(); }, 3000));
        QTRY_VERIFY(!guard);
        QVERIFY(qobject_cast<PayDebtPage *>(top()));
        QCOMPARE(window()->pageCount(), pages);
    }

    void settledDebtCannotBeRepaid()
    {
        // Borrowed 1000 and repaid 1000 leaves 0. The repayment button is still there to be
        // tapped, but the tap must end in a toast and open no page.
        const json a = debtRow(230, "张三", 0, -1000, 1000, 51);
        storeLocal(a);
        auto *page = new DebtAssetDetailPage(*AssetDao().findById(qint64(230)));
        base::gotoPage(window(), page);
        auto *pay = page->findChild<KitButton *>(QStringLiteral("debtPayButton"));
        QTest::mouseClick(pay, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(recorder().toasts.contains(QStringLiteral("债务已经结清")));
        QCOMPARE(top(), static_cast<QWidget *>(page));
    }

    void doubleClickRecordsOnce()
    {
        const json a = debtRow(240, "张三", -600, -1000, 400, 51);
        storeLocal(a);
        auto *page = new PayDebtPage(*AssetDao().findById(qint64(240)));
        base::gotoPage(window(), page);
        // Nothing entered: refused with the money toast.
        press(page, "debtSaveButton");
        QVERIFY(recorder().toasts.contains(QStringLiteral("请输入金额")));
        QCOMPARE(billCount(), 0);
        auto *principal = page->findChild<QLineEdit *>(QStringLiteral("principal"));
        principal->setFocus();
        QTest::keyClicks(principal, QStringLiteral("100"));
        auto *b = page->findChild<ProcessButton *>(QStringLiteral("debtSaveButton"));
        // Three quick activations without waiting in between. Only the first may store a bill: 100
        // repaid on -600 gives -500, whereas a second movement would give -400 and a bill count of
        // 2.
        QTest::mouseDClick(b->button(), Qt::LeftButton);
        QTest::mouseClick(b->button(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(billCount(), 1);
        QCOMPARE(AssetDao().findById(qint64(240))->money.value_or(0), -500.0);
        // The page closed once the movement was stored.
        QVERIFY(QTest::qWaitFor([] { return qobject_cast<PayDebtPage *>(top()) == nullptr; }, 2000));
    }

    // A repayment made while the sync fails waits locally; a refresh of the debt home in the
    // meantime brings the server's older balance, which must not replace the stored one.
    void refreshKeepsBalanceOfPendingRepayment()
    {
        const json a = debtRow(290, "张三", -200, -200, 0, 51);
        assets->assets.push_back(a);
        storeLocal(a);
        // Every bill sync is answered with status 500, so the repayments stay waiting on this side
        // and the server keeps its balance of -200 throughout.
        env.server.setCannedReply(QStringLiteral("bill/syncall"), {500, QByteArray(), false, false});
        // The debt is read from the table again for each repayment, so the second one starts from
        // whatever the refresh in between has left there.
        auto repay = [this](double amount) {
            auto *pay = new PayDebtPage(*AssetDao().findById(qint64(290)));
            base::gotoPage(window(), pay);
            auto *principal = pay->findChild<QLineEdit *>(QStringLiteral("principal"));
            principal->setFocus();
            QTest::keyClicks(principal, QString::number(amount));
            press(pay, "debtSaveButton");
            QVERIFY(QTest::qWaitFor([] { return qobject_cast<PayDebtPage *>(top()) == nullptr; }, 2000));
        };
        repay(50);
        QCOMPARE(AssetDao().findById(qint64(290))->money.value_or(0), -150.0);
        auto *home = new DebtLoanHomePage(51, 0);
        QSignalSpy loaded(home, &DebtLoanHomePage::loaded);
        base::gotoPage(window(), home);
        QVERIFY(loaded.wait(3000));
        // One request shows that the home really got the server's -200, so the -150 checked below
        // was kept in spite of the reply and not for lack of one.
        QCOMPARE(env.server.requestsTo("asset", "listloan").size(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the rows of the local list
        QCOMPARE(home->rows().size(), 1);
        QCOMPARE(home->rows()[0]->moneyText(), QStringLiteral("150.00"));
        QCOMPARE(AssetDao().findById(qint64(290))->money.value_or(0), -150.0);
        // The next repayment goes on from the local balance.
        repay(30);
        // From -200, repaying 50 and then 30 leaves -120. Had the refresh put the server's -200
        // back, the second repayment would have ended at -170.
        QCOMPARE(AssetDao().findById(qint64(290))->money.value_or(0), -120.0);
    }

    // A repayment saved and sent while the debt home asks the server: the answer may predate it,
    // so the stored balance stays; without a change here the server's balance is taken.
    void refreshKeepsDebtChangedWhileAsked_data()
    {
        QTest::addColumn<bool>("repaidWhileAsked");
        QTest::addColumn<double>("stored");
        QTest::newRow("nothing changed here") << false << -180.0;
        // The server's -180 and the 50 repaid here after the question.
        QTest::newRow("a repayment saved and sent while asked") << true << -130.0;
    }
    void refreshKeepsDebtChangedWhileAsked()
    {
        QFETCH(bool, repaidWhileAsked);
        json a = debtRow(291, "李四", -200, -200, 0, 51);
        storeLocal(a);
        // The local row is already stored with -200, so this edit reaches the server's copy only.
        a["money"] = -180;
        assets->assets.push_back(a);
        if (repaidWhileAsked)
            env.server.setOnRequest([](const FakeServer::Request &r) {
                // Stands in for a repayment of 50 saved after the question was sent: the stored
                // -200 becomes -150. The expected result is neither -150 nor the server's -180 but
                // the server's balance with the same 50 taken off, -130.
                if (r.ctrlAct() == QLatin1String("asset/listloan"))
                    TableAccess::rawExec(QStringLiteral("UPDATE user_asset SET money = -150 WHERE id = 291"),
                                         {});
            });
        auto *home = new DebtLoanHomePage(51, 0);
        QSignalSpy loaded(home, &DebtLoanHomePage::loaded);
        base::gotoPage(window(), home);
        QVERIFY(loaded.wait(3000));
        QCOMPARE(env.server.requestsTo("asset", "listloan").size(), 1);
        QTEST(AssetDao().findById(qint64(291))->money.value_or(0), "stored");
    }

    void appendThroughAccount()
    {
        const json a = debtRow(245, "张三", -120, -200, 80, 51);
        storeLocal(a);
        auto *page = new AppendDebtPage(*AssetDao().findById(qint64(245)));
        base::gotoPage(window(), page);
        QCOMPARE(page->findChild<ProcessButton *>(QStringLiteral("debtSaveButton"))->button()->text(),
                 QStringLiteral("保存借条"));
        // Choosing an account rebuilds the rows of the page. The replaced ones linger until their
        // deferred deletion is delivered, so the amount field is looked up only after that; found
        // earlier, it could be the old field.
        page->setChosenAccount(AssetDao().findById(qint64(1)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the rows before the redraw
        auto *amount = page->findChild<QLineEdit *>(QStringLiteral("amount"));
        // A negative amount is refused with the same toast as an empty one, and no bill is stored.
        amount->setText(QStringLiteral("-5"));
        press(page, "debtSaveButton");
        QVERIFY(recorder().toasts.contains(QStringLiteral("请输入金额")));
        QCOMPARE(billCount(), 0);
        amount->setText(QStringLiteral("50"));
        press(page, "debtSaveButton");
        QVERIFY(QTest::qWaitFor([] { return qobject_cast<AppendDebtPage *>(top()) == nullptr; }, 2000));
        const Asset debt = *AssetDao().findById(qint64(245));
        // Borrowing 50 more raises both figures of the debt: principal -200 to -250 and balance
        // -120 to -170. The same 50 arrives in the chosen account, which goes from 500 to 550.
        QCOMPARE(debt.loanInfo->money.value_or(0), -250.0);
        QCOMPARE(debt.money.value_or(0), -170.0);
        QCOMPARE(balanceOf(1), 550.0);
        const QList<Bill> bills = BillDao().listAll(QStringList{"type"}, {qint64(6)});
        QCOMPARE(bills.size(), 1);
        // In a borrowing bill, type 6, the target is the account that received the money. Status 2
        // marks a bill still waiting for sync; a synced one has status 1.
        QCOMPARE(bills[0].targetid.value_or(0), qint64(1));
        QCOMPARE(bills[0].status.value_or(0), qint64(2));
    }

    void homeIgnoresOtherAssets()
    {
        auto *page = new DebtLoanHomePage(51, 0);
        QSignalSpy loaded(page, &DebtLoanHomePage::loaded);
        base::gotoPage(window(), page);
        QVERIFY(loaded.wait(3000));
        // Account 1 is no debt, so its submit event must not cause a reload. The count is compared
        // after a fixed wait because nothing signals that an event was ignored.
        const auto before = loaded.count();
        EventBus::instance().sendEvent(QStringLiteral("asset.submit"),
                                       QVariant::fromValue(*AssetDao().findById(qint64(1))));
        QTest::qWait(100);
        QCOMPARE(loaded.count(), before);
        // The debt exists neither locally nor on the server; the subtype 51 carried by the event
        // is enough to make the home load again.
        Asset debt = *Asset::fromJson(AssetHandlers::asset(270, "新债", -10, "u1", 5, 51));
        EventBus::instance().sendEvent(QStringLiteral("asset.submit"), QVariant::fromValue(debt));
        QVERIFY(loaded.count() > before || loaded.wait(3000));
    }

    void openedFromAssetListAndBill()
    {
        const json a = debtRow(250, "张三", -600, -1000, 400, 51);
        storeLocal(a);
        const Asset asset = *AssetDao().findById(qint64(250));
        AssetHelper::openDetail(window(), asset);
        QVERIFY(qobject_cast<DebtAssetDetailPage *>(top()));
        // The general edit entry must lead a debt to the loan form, filled from the asset and in
        // edit mode, and not to a form for a new debt.
        AssetHelper::gotoEdit(window(), asset);
        auto *editor = qobject_cast<SubmitLoanPage *>(top());
        QVERIFY(editor);
        QVERIFY(editor->_isEdit());
        QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("name"))->text(), QStringLiteral("张三"));
        // A borrowing bill opens its own editor, filled from the bill.
        Bill bill = Bill::newInstance(QStringLiteral("u1"), 6, QStringLiteral("再借"), 100, 1736000000, std::nullopt);
        bill.assetid = 250;
        bill.targetid = 1;
        QVERIFY(BillDao().insert(bill));
        home_hooks::openDebtEditor(window(), bill);
        auto *append = qobject_cast<AppendDebtPage *>(top());
        QVERIFY(append);
        QVERIFY(append->_isEditDebLoan());
        QCOMPARE(append->findChild<QLineEdit *>(QStringLiteral("amount"))->text(), QStringLiteral("100.0"));
        QVERIFY(QTest::qWaitFor([append] { return append->debtAsset().has_value(); }, 2000));
        QCOMPARE(append->chosenAccount()->assetId.value_or(0), qint64(1));
    }

    // A borrowing bill opened from a bill list and saved with only its remark changed moves no
    // money: the first bill of a new debt, whose amount the server gives negative, and a bill of
    // a debt not stored here (a finished one whose list was never opened).
    void savingABorrowingBillUnchangedMovesNoMoney_data()
    {
        QTest::addColumn<bool>("debtStored");
        QTest::addColumn<double>("money");
        QTest::addColumn<QString>("shown");
        // The amount field shows magnitudes, so -100.0 is expected as 100.0. In the second row the
        // page must cope with a debt it cannot find.
        QTest::newRow("first bill of a new debt") << true << -100.0 << QStringLiteral("100.0");
        QTest::newRow("debt not stored here") << false << 50.0 << QStringLiteral("50.0");
    }
    void savingABorrowingBillUnchangedMovesNoMoney()
    {
        QFETCH(bool, debtStored);
        QFETCH(double, money);
        QFETCH(QString, shown);
        if (debtStored)
            storeLocal(debtRow(255, "张三", -100, -100, 0, 51));
        Bill bill = Bill::newInstance(QStringLiteral("u1"), 6, QStringLiteral("借来"), money, 1736000000,
                                      std::nullopt);
        bill.status = 1;
        bill.assetid = 255;
        bill.targetid = 1;
        QVERIFY(BillDao().insert(bill));
        home_hooks::openDebtEditor(window(), bill);
        auto *append = qobject_cast<AppendDebtPage *>(top());
        QVERIFY(append);
        // The account is filled in after the page has opened. Saving before that would test a form
        // that is not complete yet.
        QVERIFY(QTest::qWaitFor([append] { return append->chosenAccount().has_value(); }, 2000));
        QCOMPARE(append->chosenAccount()->assetId.value_or(0), qint64(1));
        QCOMPARE(append->debtAsset().has_value(), debtStored);
        QCOMPARE(append->findChild<QLineEdit *>(QStringLiteral("amount"))->text(), shown);
        append->findChild<QLineEdit *>(QStringLiteral("remark"))->setText(QStringLiteral("改了备注"));
        press(append, "debtSaveButton");
        QVERIFY(QTest::qWaitFor([] { return qobject_cast<AppendDebtPage *>(top()) == nullptr; }, 2000));
        // The account keeps its 500. Booking the bill again instead of replacing it would add the
        // amount a second time and push the stored debt from -100 towards -200.
        QCOMPARE(balanceOf(1), 500.0);
        const Bill stored = *BillDao().findById(*bill.id);
        QCOMPARE(stored.remark.value_or(QString()), QStringLiteral("改了备注"));
        QCOMPARE(stored.targetid.value_or(0), qint64(1));
        // Only the magnitude is compared, so the bill may be stored with either sign as long as
        // its amount is unchanged.
        QCOMPARE(std::fabs(stored.money.value_or(0)), std::fabs(money));
        if (debtStored) {
            const Asset debt = *AssetDao().findById(qint64(255));
            QCOMPARE(debt.money.value_or(0), -100.0);
            QCOMPARE(debt.loanInfo->money.value_or(0), -100.0);
        }
    }

    // The server's list replaces the stored debts of its kind; when storing it fails, the stored
    // debts stay.
    void aFailedListWriteKeepsTheStoredDebts()
    {
        // Stored before the trigger exists, since the trigger makes every insert into user_asset
        // fail, this one included.
        storeLocal(debtRow(256, "张三", -100, -100, 0, 51));
        json fromServer = debtRow(257, "李四", -200, -200, 0, 51);
        fromServer["loan"] = fromServer["loan"].dump();
        TableAccess::rawExec(QStringLiteral("CREATE TRIGGER fail_debt BEFORE INSERT ON user_asset "
                                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
                             {});
        // The trigger lives in the shared database, and QVERIFY and QCOMPARE leave the function at
        // once when they fail. The guard drops it on any way out, so later tests can insert again.
        auto dropTrigger =
            qScopeGuard([] { TableAccess::rawExec(QStringLiteral("DROP TRIGGER fail_debt"), {}); });
        // The presenter is used without a page, so the write is tested alone. The list replaces
        // the old debts, and if their removal outlived the failed insert, debt 256 would be lost
        // and the table empty.
        DebtLoanHomePresenterImpl(51, 0)._saveList({*Asset::fromJson(fromServer)},
                                                   asset_refresh::LocalState());
        const QList<Asset> stored = AssetDao().listDebtLoan(QStringLiteral("u1"), true, false);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].assetId.value_or(0), qint64(256));
    }

    // The amount of an edited bill is filled in the locale's own form, so saving it unchanged keeps
    // the amount (a "100.0" read with a decimal comma would be 1000).
    void editedBillKeepsItsAmount_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("money");
        QTest::addColumn<QString>("shown");
        // With a decimal comma 100 must appear as 100,0. The amounts above a thousand carry no
        // grouping sign: 1234,56 and 2500.75.
        QTest::newRow("comma, whole") << QStringLiteral("de_DE") << 100.0 << QStringLiteral("100,0");
        QTest::newRow("comma, cents") << QStringLiteral("de_DE") << 1234.56 << QStringLiteral("1234,56");
        QTest::newRow("comma, tenths") << QStringLiteral("de_DE") << 12.5 << QStringLiteral("12,5");
        QTest::newRow("point, whole") << QStringLiteral("zh_CN") << 100.0 << QStringLiteral("100.0");
        QTest::newRow("point, thousands") << QStringLiteral("en_US") << 2500.75 << QStringLiteral("2500.75");
    }
    void editedBillKeepsItsAmount()
    {
        QFETCH(QString, locale);
        QFETCH(double, money);
        QFETCH(QString, shown);
        // The locale is global to the formatter and must be set before the page opens, because the
        // amount is turned into text then. The guard restores the Chinese form for the other
        // tests, also when a check fails.
        KLMoneyFormatter::useLocale(QLocale(locale));
        const auto restore =
            qScopeGuard([] { KLMoneyFormatter::useLocale(QLocale(QLocale::Chinese, QLocale::China)); });
        storeLocal(debtRow(255, "张三", -600, -1000, 400, 51));
        Bill bill = Bill::newInstance(QStringLiteral("u1"), 6, QStringLiteral("再借"), money, 1736000000,
                                      std::nullopt);
        bill.assetid = 255;
        bill.targetid = 1;
        QVERIFY(BillDao().insert(bill));
        home_hooks::openDebtEditor(window(), bill);
        auto *page = qobject_cast<AppendDebtPage *>(top());
        QVERIFY(page);
        QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("amount"))->text(), shown);
        QVERIFY(QTest::qWaitFor([page] { return page->debtAsset().has_value(); }, 2000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        press(page, "debtSaveButton");
        QVERIFY(QTest::qWaitFor([] { return qobject_cast<AppendDebtPage *>(top()) == nullptr; }, 2000));
        // The text went through formatting and parsing once; the magnitude read back must equal
        // the original, for instance 12.5 through 12,5 and not 125.
        QCOMPARE(std::abs(BillDao().findById(*bill.id)->money.value_or(0)), money);
    }

    // The debts' order page shows each debt as its compact row of the debt home, and a tap on one
    // opens its page there too.
    void orderPageOpensADebt()
    {
        storeLocal(debtRow(280, "王五", -300, -300, 0, 51));
        storeLocal(debtRow(281, "赵六", -200, -200, 0, 51));
        // The first two arguments are the type and subtype that debtRow() gives the two debts
        // above.
        auto *page = new AssetSortPage(5, 51, 0);
        base::gotoPage(window(), page);
        auto *list = page->findChild<QListWidget *>(QStringLiteral("assetSortList"));
        QVERIFY(list);
        // The rows are laid out on screen, not only held by the list's model.
        QTRY_VERIFY(list->count() >= 2 && list->visualItemRect(list->item(0)).height() > 0);
        const QRect first = list->visualItemRect(list->item(0));
        // The row height tells the compact debt row from an ordinary one. The picture is optional
        // here: without a screenshot directory the test simply goes on.
        QCOMPARE(first.height(), DebtLoanItemWidget::rowHeight(true));
        if (const QString dir = testenv::screenshotDir(); !dir.isEmpty())
            QVERIFY(shots::save(window(), dir, QStringLiteral("debt_order_400"), 50));
        // visualItemRect() is in the coordinates of the viewport, so the click goes to the
        // viewport and not to the list widget around it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
        auto *detail = qobject_cast<DebtAssetDetailPage *>(top());
        QVERIFY(detail);
    }

    void editKeepsCallersAsset()
    {
        const json a = debtRow(260, "张三", -600, -1000, 400, 51);
        assets->assets.push_back(a);
        storeLocal(a);
        // The caller's own copy. The editor must work on another one, otherwise a name typed but
        // refused by the server would already show up in the caller's asset.
        const Asset original = *AssetDao().findById(qint64(260));
        auto *editor = new SubmitLoanPage(original);
        base::gotoPage(window(), editor);
        auto *name = editor->findChild<QLineEdit *>(QStringLiteral("name"));
        name->setText(QStringLiteral("张三丰"));
        assets->failNext["asset/submit"] = 500;
        press(editor, "debtSaveButton");
        // The end of saving is the only thing to wait for when the server refuses, since the page
        // stays open. The same page is then saved again and still holds the typed name.
        QVERIFY(QTest::qWaitFor([editor] { return !editor->isSaving(); }, 3000));
        QCOMPARE(original.name.value_or(QString()), QStringLiteral("张三"));
        QCOMPARE(AssetDao().findById(qint64(260))->name.value_or(QString()), QStringLiteral("张三"));
        // Saved for real: the stored asset changes, the money does not.
        press(editor, "debtSaveButton");
        QVERIFY(QTest::qWaitFor([] { return qobject_cast<SubmitLoanPage *>(top()) == nullptr; }, 3000));
        const Asset stored = *AssetDao().findById(qint64(260));
        QCOMPARE(stored.name.value_or(QString()), QStringLiteral("张三丰"));
        QCOMPARE(stored.money.value_or(0), -600.0);
        // Editing a debt sends no "extra" field; it belongs to creating one, as newDebtForm()
        // checks.
        QVERIFY(!env.server.requestsTo("asset", "submit").last().hasField("extra"));
    }

    // A debt edited while a repayment of it (from the cash account) waits for sync: the stored
    // balance already holds the repayment, the server's not yet, and once the repayment arrived
    // the server would count it twice. So the repayment goes first and the edit after it; when it
    // cannot be sent, nothing is sent, the page says so and keeps what was typed.
    void debtEditSendsTheDebtsBillsFirst_data()
    {
        QTest::addColumn<bool>("syncFails");
        QTest::newRow("sent first") << false;
        QTest::newRow("cannot be sent") << true;
    }
    void debtEditSendsTheDebtsBillsFirst()
    {
        QFETCH(bool, syncFails);
        const json a = debtRow(262, "张三", -1000, -1000, 0, 51);
        assets->assets.push_back(a);
        storeLocal(a);
        // The balance of account 1 before any bill. Later checks compare the stored balance with
        // one recomputed from this start, so a repayment counted twice or lost would show.
        const QString start = balance_fixtures::balancesOf({1});
        // The repayment of 300 from cash is stored and waits: its sync fails for now.
        env.server.setCannedReply(QStringLiteral("bill/syncall"), {500, QByteArray(), false, false});
        auto *pay = new PayDebtPage(*AssetDao().findById(qint64(262)));
        base::gotoPage(window(), pay);
        pay->setChosenAccount(AssetDao().findById(qint64(1)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the rows before the rebuild
        auto *principal = pay->findChild<QLineEdit *>(QStringLiteral("principal"));
        principal->setFocus();
        QTest::keyClicks(principal, QStringLiteral("300"));
        press(pay, "debtSaveButton");
        QVERIFY(QTest::qWaitFor([] { return qobject_cast<PayDebtPage *>(top()) == nullptr; }, 2000));
        // The failing sync must be over before the canned reply is taken away; a request still
        // open could otherwise be answered normally and leave no bill waiting.
        QVERIFY(env.waitForOpenRequests());
        const QList<Bill> waiting = BillDao().listUnSync(QStringLiteral("u1"));
        QCOMPARE(waiting.size(), 1);
        const qint64 repaymentId = waiting.first().id.value_or(0);
        QCOMPARE(AssetDao().findById(qint64(262))->money.value_or(0), -700.0);
        const QString after = balance_fixtures::balancesOf({1});
        QCOMPARE(after, balance_fixtures::recomputed(start));
        // In the failing case the 500 reply stays in place, so the sync the editor starts fails as
        // well. Requests and toasts are cleared in both cases, leaving only what the edit itself
        // causes.
        if (!syncFails)
            env.server.clearCannedReplies();
        env.server.clearRequests();
        recorder().clear();

        auto *editor = new SubmitLoanPage(*AssetDao().findById(qint64(262)));
        base::gotoPage(window(), editor);
        auto *name = editor->findChild<QLineEdit *>(QStringLiteral("name"));
        name->setText(QStringLiteral("张三丰"));
        press(editor, "debtSaveButton");
        if (syncFails) {
            QTRY_VERIFY(recorder().toasts.contains(QStringLiteral("账户还有账单未同步，请稍后再试")));
            QTRY_VERIFY(!editor->isSaving());
            QCOMPARE(top(), editor);
            QCOMPARE(name->text(), QStringLiteral("张三丰"));
            QCOMPARE(env.server.requestsTo("asset", "submit").size(), 0);
            QCOMPARE(AssetDao().findById(qint64(262))->name.value_or(QString()), QStringLiteral("张三"));
            QCOMPARE(AssetDao().findById(qint64(262))->money.value_or(0), -700.0);
            // Status 2 means the repayment still waits: nothing was lost and it can be sent later.
            // The name and the balance of -700 are unchanged in the table too.
            QCOMPARE(BillDao().findById(repaymentId)->status.value_or(-1), qint64(2));
            QCOMPARE(balance_fixtures::balancesOf({1}), after);
            QCOMPARE(balance_fixtures::balancesOf({1}), balance_fixtures::recomputed(start));
            return;
        }
        QTRY_VERIFY(qobject_cast<SubmitLoanPage *>(top()) == nullptr);
        QStringList order;
        // Only bill requests and the submit matter for the order; other requests, such as
        // refreshes, are left out. The exact list also rules out a second sync or a second submit.
        for (const FakeServer::Request &r : env.server.requests())
            if (r.ctrl == QLatin1String("bill") || r.ctrlAct() == QLatin1String("asset/submit"))
                order << r.ctrlAct();
        QCOMPARE(order, (QStringList{"bill/syncall", "asset/submit"}));
        QCOMPARE(BillDao().findById(repaymentId)->status.value_or(-1), qint64(1));
        // The balance sent is the stored one, which the server's bills now agree with.
        const json v = json::parse(env.server.requestsTo("asset", "submit").first().field("v").toStdString());
        // The 300 repaid is already in the -700. Had this balance reached the server ahead of the
        // repayment, the later sync would have taken another 300 off and left -400.
        QCOMPARE(v["money"].get<double>(), -700.0);
        const Asset stored = *AssetDao().findById(qint64(262));
        QCOMPARE(stored.name.value_or(QString()), QStringLiteral("张三丰"));
        QCOMPARE(stored.money.value_or(0), -700.0);
        QCOMPARE(balance_fixtures::balancesOf({1}), after);
        QCOMPARE(balance_fixtures::balancesOf({1}), balance_fixtures::recomputed(start));
    }

    void newDebtForm()
    {
        auto *page = new SubmitLoanPage(qint64(51));
        base::gotoPage(window(), page);
        // The pay date reads in the hint colour until one is chosen, then in the accent colour.
        auto payRow = [page] {
            return page->findChild<ListTileWithLongTrailing *>(QStringLiteral("debtPayDateRow"));
        };
        QVERIFY(payRow() && !payRow()->accentTrailing());
        QTest::mouseClick(payRow(), Qt::LeftButton);
        DatePickerWidget *picker = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&picker] {
                picker = window()->topOverlay() ? window()->topOverlay()->findChild<DatePickerWidget *>()
                                                : nullptr;
                return picker != nullptr;
            },
            2000));
        QTest::mouseClick(picker->findChild<KitButton *>(QStringLiteral("pickerConfirm")), Qt::LeftButton);
        QTRY_VERIFY(payRow() && payRow()->accentTrailing());
        auto *name = page->findChild<QLineEdit *>(QStringLiteral("name"));
        // A name of blanks only counts as empty, and the toast must come before anything is sent.
        name->setText(QStringLiteral("   "));
        press(page, "debtSaveButton");
        QVERIFY(recorder().toasts.contains(QStringLiteral("名称不能为空")));
        name->setText(QStringLiteral("小明"));
        auto *amount = page->findChild<QLineEdit *>(QStringLiteral("amount"));
        amount->setText(QStringLiteral("100"));
        press(page, "debtSaveButton");
        QVERIFY(QTest::qWaitFor([] { return qobject_cast<SubmitLoanPage *>(top()) == nullptr; }, 3000));
        const auto sent = env.server.requestsTo("asset", "submit");
        QCOMPARE(sent.size(), 1);
        const json v = json::parse(sent[0].field("v").toStdString());
        // The user types 100; the form makes it a debt by sending -100, both as the balance and as
        // the principal in the loan data. The loan is accepted as a JSON string or as an object.
        QCOMPARE(v["money"].get<double>(), -100.0);
        QCOMPARE(v["loan"].is_string() ? json::parse(v["loan"].get<std::string>())["money"].get<double>()
                                       : v["loan"]["money"].get<double>(),
                 -100.0);
        const json extra = json::parse(sent[0].field("extra").toStdString());
        // No account was chosen, so the key is missing altogether. The images value is the
        // four-letter text "null", not a JSON null.
        QVERIFY(!extra.contains("accountId"));
        QCOMPARE(extra["images"].get<std::string>(), std::string("null"));
        QCOMPARE(AssetDao().listDebtLoan(QStringLiteral("u1"), true, false).size(), 1);
    }

    // Back out of a new debt while the server is storing it: the debt is stored and announced
    // all the same, and nothing reads the closed page.
    void newDebtSurvivesLeavingThePage()
    {
        auto *page = new Scribbled<SubmitLoanPage>(qint64(51));
        base::gotoPage(window(), page);
        page->findChild<QLineEdit *>(QStringLiteral("name"))->setText(QStringLiteral("小红"));
        page->findChild<QLineEdit *>(QStringLiteral("amount"))->setText(QStringLiteral("100"));
        QList<Asset> submitted;
        const auto h = EventBus::instance().addListener(
            QStringLiteral("asset.submit"), [&](const QVariant &v) { submitted << v.value<Asset>(); });
        // Set up before the save button is pressed, so that it is in place when the submit request
        // goes out and the page is left while the reply is pending.
        leaveWhileRequested(env.server, page, QStringLiteral("asset/submit"));
        press(page, "debtSaveButton");
        const bool announced = QTest::qWaitFor([&] { return !submitted.isEmpty(); }, 3000);
        // The listener writes into a local list, so it is removed before the checks, which may
        // return early. That is why the outcome of the wait is kept in a variable.
        EventBus::instance().removeListener(h);
        QVERIFY(announced);
        QVERIFY(qobject_cast<SubmitLoanPage *>(top()) == nullptr);
        const QList<Asset> stored = AssetDao().listDebtLoan(QStringLiteral("u1"), true, false);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].name.value_or(QString()), QStringLiteral("小红"));
        QCOMPARE(stored[0].money.value_or(0), -100.0);
        releaseScribbled();
    }

    // The debt home closed while its list is on the way: the list is stored for next time.
    void homeSurvivesLeavingThePage()
    {
        // The debt is on the server only. Finding it in the local table later therefore proves
        // that the reply was stored although the page had closed.
        assets->assets.push_back(debtRow(270, "赵六", -300, -300, 0, 51));
        auto *home = new Scribbled<DebtLoanHomePage>(qint64(51), qint64(0));
        // Opening the page starts its first load, so leaving has to be arranged before gotoPage().
        leaveWhileRequested(env.server, home, QStringLiteral("asset/listloan"));
        base::gotoPage(window(), home);
        QVERIFY(QTest::qWaitFor([] { return AssetDao().findById(qint64(270)).has_value(); }, 3000));
        QVERIFY(qobject_cast<DebtLoanHomePage *>(top()) == nullptr);
        releaseScribbled();
    }

    void screenshots_data() { shots::addWidthThemeRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        showThemed(width, shots::deviceHeight(width), dark);
        // The same debts go to the server and the local table, so the pictures look alike
        // whichever of the two a page reads.
        for (const json &d : {debtRow(301, "张三", -600, -1000, 400, 51), debtRow(302, "李四", -500, -500, 0, 51),
                              debtRow(303, "王五", -300, -300, 0, 51, 0, 0)}) {
            assets->assets.push_back(d);
            storeLocal(d);
        }
        // The first key is one that init() removes to make the home ask the server; here it is
        // recorded again, together with the one for debt 301's detail page.
        functions::recordExpire(QStringLiteral("last_refresh_debtloan_home_51_0"));
        functions::recordExpire(QStringLiteral("time_last_refresh_asset_detail_301"));
        // The placeholders are, in order, id, type, money, the three times, asset, source, target,
        // remark and description; user, book, status and category are fixed.
        const QString bill = QStringLiteral(
            "INSERT INTO user_bill (id, userid, bookid, type, money, time, createtime, updatetime, status, assetid, fromid, "
            "targetid, cateid, remark, descinfo) VALUES (?, 'u1', 7, ?, ?, ?, ?, ?, 1, ?, ?, ?, -1, ?, ?)");
        const qint64 t = date_utils::toSec(date_utils::localDateTime(2025, 1, 2, 12, 0, 0));
        // The two bills explain the figures of debt 301: 1000 borrowed into account 1, then 400
        // repaid from it ten days later, which leaves the 600 shown. A source or target of -1
        // means there is no account on that side.
        TableAccess::rawExec(bill, {qint64(176000000000000001), 6, 1000.0, t, t, t, 301, -1, 1, QStringLiteral("借款"),
                                    QStringLiteral("张三->现金")});
        TableAccess::rawExec(bill, {qint64(176000000000000002), 9, 400.0, t + 86400 * 10, t, t, 301, 1, -1,
                                    QStringLiteral("第一笔"), QStringLiteral("现金->张三")});
        const QString dir = testenv::screenshotDir();
        // Unlike the order page's picture, these are the purpose of the test, so it fails when no
        // directory is given.
        QVERIFY(!dir.isEmpty());
        auto *home = new DebtLoanHomePage(51, 0);
        QSignalSpy loaded(home, &DebtLoanHomePage::loaded);
        base::gotoPage(window(), home);
        QVERIFY(loaded.wait(3000));
        QTest::qWait(50);
        QVERIFY(shots::save(window(), dir, QStringLiteral("debt_home") + shots::suffix(width, dark)));
        auto *detail = new DebtAssetDetailPage(*AssetDao().findById(qint64(301)));
        // The result of the wait is dropped on purpose: the picture is taken whether or not the
        // signal came within three seconds.
        QSignalSpy detailLoaded(detail, &AbsAssetDetailPage::loaded);
        base::gotoPage(window(), detail);
        (void)detailLoaded.wait(3000);
        QTest::qWait(50);
        QVERIFY(shots::save(window(), dir, QStringLiteral("debt_detail") + shots::suffix(width, dark)));
        base::gotoPage(window(), new PayDebtPage(*AssetDao().findById(qint64(301))));
        QTest::qWait(50);
        QVERIFY(shots::save(window(), dir, QStringLiteral("debt_pay") + shots::suffix(width, dark)));
        // The theme belongs to a shared provider, so it is set back to white after the pages are
        // closed; a dark row would otherwise colour whatever runs next.
        popToRoot();
        ThemeProvider::instance()->setThemeId(ThemeHelper::WHITE);
    }
};

// The test class has Q_OBJECT inside a .cpp file, so the moc output must be included here, after
// the class is defined.
KELORA_WIDGET_TEST_MAIN(TestDebtPages)
#include "tst_debtpages.moc"
