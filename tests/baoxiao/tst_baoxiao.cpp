// Reimbursement: the shares, the page's two tabs against the fake server, the account balance,
// cancelling and deleting a reimbursed bill afterwards.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/bill/EditSyncedDuringList.h"
#include "common/bill/EditorFixtures.h"
#include "common/bill/SessionFixtures.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/BalanceRows.h"
#include "core/balance/BillBalanceWriter.h"
#include "core/balance/ReimbursementMovements.h"
#include "core/config/UserApiConfigs.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "database/AssetDao.h"
#include "database/BillDao.h"
#include "database/TableAccess.h"
#include "fakeserver/BillExtrasHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "ui/asset/AssetRefresh.h"
#include "ui/baoxiao/BxPages.h"
#include "ui/baoxiao/BxPresenterImpl.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/Decorations.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/common/billrow/BillPreviewSheet.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/ThemeHelper.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/SlidingPages.h"
#include "ui/widget/dialog/KLTextArea.h"
#include "ui/widget/picker/DatePickerWidget.h"
#include "utils/date_utils.h"

#include <QLabel>
#include <QScopeGuard>

using namespace editor_fixtures;
using json = nlohmann::ordered_json;

namespace {
// Builds a reimbursable spend in memory with just the fields the splitting and booking tests read.
// Account and status stay unset, and no row exists until the caller passes the bill to
// BillDao::saveAll.
Bill spend(qint64 id, double money, qint64 time)
{
    Bill b;
    b.id = id;
    b.money = money;
    b.time = time;
    b.type = 5;
    return b;
}
} // namespace

// Each test starts from the same state: init() reseeds the local rows and gives the fake server
// three spends of 30, 50 and 20. Tests then work through the page or a presenter and compare three
// places: the requests the server received, the balance of the account row, and the marks on the
// bill rows. The environment, the handlers and the user configs are shared by the whole run, so a
// test that changes them has to put them back.
class TestBaoxiao : public QObject {
    Q_OBJECT
    nettest::Env env;
    // Created in initTestCase(), once the test user is set up. Its failNext counter is reset in
    // init(), so an unused failure cannot hit a request of the next test.
    BillExtrasHandlers *handlers = nullptr;
    // When set, the server's accounts ("asset/list").
    std::optional<json> serverAccounts;

    // The JSON of one spend as the server lists it. An extra.baoxiaoed of 0 puts it on the first
    // tab; tests that need the second tab set it to 1 afterwards. The remark is a JSON null, not
    // an empty text.
    json serverBill(qint64 id, double money, qint64 time, qint64 assetId = 1)
    {
        json b = json::object();
        b["id"] = id;
        b["userid"] = "u1";
        b["bookid"] = 7;
        b["type"] = 5;
        b["remark"] = json();
        b["money"] = money;
        b["status"] = 1;
        b["cateid"] = 101;
        b["time"] = time;
        b["assetid"] = assetId;
        b["extra"] = json::object({{"baoxiaoed", 0}});
        return b;
    }
    // Replaces the whole bill map, so bills added by an earlier test vanish. The times fall from
    // 1765000300 to 1765000100, which gives the newest-first order 30, 50, 20 that tests count on
    // when they pick bills()[0] or bills()[2].
    void seedServer()
    {
        env.server.bills() = json::object();
        env.server.bills()["800000000000000001"] = serverBill(800000000000000001LL, 30, 1765000300);
        env.server.bills()["800000000000000002"] = serverBill(800000000000000002LL, 50, 1765000200);
        env.server.bills()["800000000000000003"] = serverBill(800000000000000003LL, 20, 1765000100);
    }
    // Opens the page through the same hook the app uses, so baoxiao_module::install() must have
    // run before. The index picks the starting tab: 0 for spends not yet reimbursed, 1 for
    // reimbursed ones.
    BxManagePage *openPage(int index = 0)
    {
        auto *page = qobject_cast<BxManagePage *>(home_hooks::makePage(QStringLiteral("baoxiao"), QString(), {{"index", index}}));
        base::gotoPage(window(), page);
        return page;
    }
    // Joins the texts of all labels in the top overlay. Without an overlay the result is empty, so
    // a contains() check on it fails cleanly instead of touching a null pointer.
    static QString messageOfTop()
    {
        Overlay *o = window()->topOverlay();
        QStringList texts;
        if (o)
            for (QLabel *l : o->findChildren<QLabel *>())
                texts << l->text();
        return texts.join(QLatin1Char('|'));
    }

private slots:
    // Runs once, in this order: the user first, then the configs and server handlers that need the
    // environment, and last the hooks that openPage() and the bill preview go through.
    void initTestCase()
    {
        QVERIFY(setUpTestUser(env));
        json cfg;
        cfg["baoxiaoon"] = 1;
        UserApiConfigs::saveConfigs(cfg);
        handlers = new BillExtrasHandlers(env.server);
        handlers->attach();
        // Reads serverAccounts when a request arrives, not when the handler is added, so a test
        // can fill it later. While it is unset, or for another request, the handler declines with
        // nullopt.
        env.server.addHandler([this](const FakeServer::Request &r) -> std::optional<FakeServer::Handled> {
            if (r.ctrlAct() != QLatin1String("asset/list") || !serverAccounts)
                return std::nullopt;
            return FakeServer::Handled::list(*serverAccounts);
        });
        baoxiao_module::install();
        // Deleting a bill from the preview or through home_hooks::deleteBill ends up here. It goes
        // straight to the balance helper, so the tests see the real change of the account rows,
        // and it reports success without asking the user.
        home_hooks::setBillDeleter([](const Bill &bill) {
            balance::AssetDataHelper::deleteBill(balance::BillRow(bill.toDbJson()));
            return true;
        });
    }
    void init()
    {
        seedData();
        seedServer();
        recorder().clear();
        handlers->failNext = 0;
        serverAccounts.reset();
        // Forgets when each tab was last refreshed. A stamp left by the previous test could make
        // the page take its stored list as fresh and not ask the server for the newly seeded
        // bills.
        KV::removeUser(BxSinglePage::refreshStampKey(false));
        KV::removeUser(BxSinglePage::refreshStampKey(true));
    }
    // Overlays close before the pages they lie on, and popPage() is repeated until it returns
    // false. Waiting for open requests comes last, so that a late answer cannot write into the
    // rows of the next test.
    void cleanup()
    {
        closeOverlays();
        while (window()->popPage()) {}
        QVERIFY(env.waitForOpenRequests());
    }

    // Each bill takes its own amount as long as enough is left, and the last one takes whatever
    // remains. For 120 over 30, 50, 20 the remainder is 120 - 80 = 40, more than the bill's own
    // 20. For 60 the second bill gets only the 30 that is left and the last gets 0.
    void sharesGoNewestFirstAndTheOldestTakesTheRest_data()
    {
        QTest::addColumn<QList<double>>("moneys");
        QTest::addColumn<double>("real");
        QTest::addColumn<QList<double>>("shares");
        QTest::newRow("exact") << QList<double>{30, 50, 20} << 90.0 << QList<double>{30, 50, 10};
        QTest::newRow("more") << QList<double>{30, 50, 20} << 120.0 << QList<double>{30, 50, 40};
        QTest::newRow("less") << QList<double>{30, 50, 20} << 60.0 << QList<double>{30, 30, 0};
        QTest::newRow("one bill, more") << QList<double>{45} << 50.0 << QList<double>{50};
    }
    void sharesGoNewestFirstAndTheOldestTakesTheRest()
    {
        QFETCH(QList<double>, moneys);
        QFETCH(double, real);
        QFETCH(QList<double>, shares);
        QList<Bill> bills;
        // Falling times make the list newest first already, so got[i] and shares[i] speak of the
        // same bill.
        for (int i = 0; i < moneys.size(); ++i)
            bills << spend(i + 1, moneys[i], 1000 - i);
        const auto got = balance::ReimbursementMovements::splitShares(bills, real);
        // Comparing the sizes first ends the test on a mismatch, before the loop could index past
        // the end of the result.
        QCOMPARE(got.size(), shares.size());
        for (int i = 0; i < shares.size(); ++i)
            QCOMPARE(got[i].second, shares[i]);
    }

    // A full round trip through the page: select, type an amount above the total, book it into an
    // account, find the bills on the other tab, then cancel and arrive at the starting balance.
    void reimburseWithACustomAmountIntoAnAccount()
    {
        BxManagePage *page = openPage();
        BxSinglePage *tab = page->tab(0);
        QTRY_COMPARE(tab->bills().size(), 3);
        QVERIFY(tab->emptyLabel()->isHidden());
        QVERIFY(!tab->bottomBar());
        // One bill of 30 with 25 typed, then a second bill drops the custom amount.
        const QList<Bill> bills = tab->bills();
        tab->toggle(bills[0]);
        tab->setCustomMoney(25);
        QCOMPARE(tab->realMoney(), 25.0);
        tab->toggle(bills[1]);
        QVERIFY(!tab->customMoney());
        QCOMPARE(tab->realMoney(), 80.0);
        tab->selectAll();
        QVERIFY(tab->allSelected());
        QCOMPARE(tab->bottomBar()->findChild<QLabel *>(QStringLiteral("bxSelectAllText"))->text(), QStringLiteral("取消全选"));
        // The three bills add up to 100, so 120 brings in 20 more than was spent; that surplus has
        // to land on one of the shares.
        tab->setCustomMoney(120);
        QCOMPARE(tab->realMoney(), 120.0);
        const QString dirShots = testenv::screenshotDir();
        Q_UNUSED(dirShots);
        // Into 现金 (500).
        tab->onStartBaoXiao(*AssetDao().findById(1));
        QVERIFY(messageOfTop().contains(QStringLiteral("确定要将所选账单入账到")));
        QVERIFY(tapDialogConfirm());
        // The selection is emptied when the action has succeeded, so it serves as the signal that
        // the balance and the requests can be checked. 500 + 120 gives the 620 expected next.
        QTRY_COMPARE(tab->selection().length(), 0);
        QCOMPARE(balanceOf(1), 620.0);
        const auto reqs = env.server.requestsTo(QStringLiteral("bill"), QStringLiteral("baoxiaov3"));
        QCOMPARE(reqs.size(), 1);
        // The server is sent the share of each bill, not its own amount: the oldest bill, of 20,
        // carries 40.
        QCOMPARE(reqs[0].field(QStringLiteral("v")),
                 QStringLiteral("{\"800000000000000001\":30.0,\"800000000000000002\":50.0,\"800000000000000003\":40.0}"));
        QCOMPARE(reqs[0].field(QStringLiteral("did")), QStringLiteral("1"));
        // Both tabs follow.
        QTRY_COMPARE(tab->bills().size(), 0);
        QTRY_VERIFY(!tab->emptyLabel()->isHidden());
        QCOMPARE(tab->emptyLabel()->text(), QStringLiteral("无未报销账单"));
        page->onPageChange(1);
        QTRY_COMPARE(page->tab(1)->bills().size(), 3);
        // The stored row must hold the same share of 40 that was sent, plus the account it went
        // to. Cancelling relies on both to know how much to take back and from where.
        const Bill stored = *BillDao().findById(800000000000000003LL);
        QVERIFY(stored.hasBaoxiaoed());
        QCOMPARE(stored.getBaoXiaoedMoney(), 40.0);
        QCOMPARE(stored.targetid.value_or(0), qint64(1));

        // Cancelling undoes exactly what came in.
        BxSinglePage *done = page->tab(1);
        // The shares 30 + 50 + 40 leave the account again: 620 - 120 = 500. Taking back the bills'
        // own amounts would remove just 100 and leave 520.
        done->selectAll();
        done->onCancelBaoxiao();
        QVERIFY(messageOfTop().contains(QStringLiteral("确定要取消已经报销的账单吗？")));
        QVERIFY(tapDialogConfirm());
        QTRY_COMPARE(done->selection().length(), 0);
        QCOMPARE(balanceOf(1), 500.0);
        QVERIFY(!BillDao().findById(800000000000000003LL)->hasBaoxiaoed());
    }

    // The custom amount is a decimal number without sign: a "-" or a letter is refused as typed.
    void theCustomAmountTakesOnlyAnUnsignedDecimal_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<double>("real");
        QTest::newRow("minus") << "-50"
                               << "50" << 50.0;
        // Nothing of this input is kept, and confirming the empty field yields 0 rather than
        // falling back to the bill's own 30.
        QTest::newRow("letters") << "abc"
                                 << "" << 0.0;
        QTest::newRow("letters between digits") << "2a5"
                                                << "25" << 25.0;
        // The key for a third decimal is refused as it is typed, so the amount is cut after two
        // decimals and no rounding takes place.
        QTest::newRow("three decimals") << "12.345"
                                        << "12.34" << 12.34;
    }
    void theCustomAmountTakesOnlyAnUnsignedDecimal()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(double, real);
        BxManagePage *page = openPage();
        BxSinglePage *tab = page->tab(0);
        QTRY_COMPARE(tab->bills().size(), 3);
        tab->toggle(tab->bills()[0]);
        // The first bill is picked beforehand because the bar holding this row exists only while
        // something is selected.
        QTest::mouseClick(tab->bottomBar()->findChild<QWidget *>(QStringLiteral("bxMoneyRow")),
                          Qt::LeftButton);
        Overlay *o = window()->topOverlay();
        auto *field = o ? o->findChild<KLTextArea *>(QStringLiteral("dialogField")) : nullptr;
        QVERIFY(field);
        // Sent key by key, since the rule under test is applied while typing: a refused key must
        // leave the characters around it in place.
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), kept);
        QTest::mouseClick(o->findChild<QWidget *>(QStringLiteral("dialogConfirm")), Qt::LeftButton);
        QCOMPARE(tab->realMoney(), real);
        QCOMPARE(tab->bottomBar()->findChild<QLabel *>(QStringLiteral("bxNextText"))->text(),
                 QStringLiteral("下一步(") + date_utils::formatMoney(real) + QLatin1Char(')'));
    }

    // An amount below 0 or no number at all is refused with a message: nothing is sent, booked or
    // marked (a negative amount went out as shares of 0 and still lowered the account).
    void aNegativeOrUnreadableAmountIsNotBooked_data()
    {
        QTest::addColumn<double>("real");
        QTest::newRow("negative") << -50.0;
        // NaN compares false with every number, so a check written as "less than 0" alone would
        // let it through. That is why it has a row of its own.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
    }
    void aNegativeOrUnreadableAmountIsNotBooked()
    {
        QFETCH(double, real);
        // The count is taken first because the server keeps the requests of earlier tests; only a
        // difference would mean that something was sent now.
        const auto sent = env.server.requestsTo(QStringLiteral("bill"), QStringLiteral("baoxiaov3")).size();
        BillDao().saveAll(QList<Bill>{spend(800000000000000001LL, 30, 1765000300)});
        BxPresenterImpl presenter;
        // Calls the presenter directly, because the amount field on the page would already have
        // refused the sign. The result must be false, with one toast and no other trace.
        QVERIFY(!QCoro::waitFor(presenter.doBaoxiao(
            *AssetDao().findById(1), {*BillDao().findById(800000000000000001LL)}, real, std::nullopt)));
        QCOMPARE(recorder().toasts, QStringList{BxPresenterImpl::invalidAmountMessage()});
        QCOMPARE(env.server.requestsTo(QStringLiteral("bill"), QStringLiteral("baoxiaov3")).size(), sent);
        QCOMPARE(balanceOf(1), 500.0);
        QVERIFY(!BillDao().findById(800000000000000001LL)->hasBaoxiaoed());
    }

    // The account gains the amount on its row as stored when the server has answered, not on the
    // copy the account sheet read: a spend saved from that account meanwhile stays on it.
    void theAmountGoesOnTheStoredAccountRow()
    {
        BillDao().saveAll(QList<Bill>{spend(800000000000000001LL, 30, 1765000300)});
        const Asset chosen = *AssetDao().findById(1); // 500, as the sheet listed it
        // The hook runs while the server holds the reimbursement request, so the lunch is saved
        // after the account copy was read and before the answer arrives. This is the only window
        // in which the copy and the stored row differ.
        env.server.setOnRequest([](const FakeServer::Request &r) {
            if (r.ctrlAct() != QLatin1String("bill/baoxiaov3"))
                return;
            Bill lunch = spendBill(700000000000000001LL, 100);
            lunch.assetid = 1;
            lunch.status = 2;
            balance::BillBalanceWriter::save(balance::BillRow(lunch.toDbJson()));
        });
        BxPresenterImpl presenter;
        const bool ok = QCoro::waitFor(
            presenter.doBaoxiao(chosen, {*BillDao().findById(800000000000000001LL)}, 30, std::nullopt));
        // The hook sits on the shared server, so it is removed before the first check that could
        // leave the test early.
        env.server.setOnRequest({});
        QVERIFY(ok);
        // 500 - 100 for the lunch + 30 reimbursed = 430. Writing the balance from the old copy
        // would give 530 and lose the lunch.
        QCOMPARE(balanceOf(1), 430.0);
        QCOMPARE(BillDao().findById(800000000000000001LL)->targetid.value_or(0), qint64(1));
    }

    // The server has done it, then storing it here fails: the account and the marks stay as they
    // were (neither is stored alone), a message says so, and the lists and the accounts are read
    // again from the server. The action counts as done: doing it again would do it twice.
    void aFailedLocalWriteSaysSoAndReadsTheServerAgain_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<qint64>("accountId");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<double>("serverBalance"); // of 现金 after the action
        // Booking 30 into an account of 500 makes 530 on the server, while the trigger makes the
        // local update of the account row fail.
        QTest::newRow("reimburse, the account fails")
            << false << qint64(1) << QStringLiteral("BEFORE UPDATE ON user_asset") << 530.0;
        // Account 99 has no local row, so storing fails without any trigger. Account 1 takes no
        // part in the action, hence its server balance stays 500.
        QTest::newRow("reimburse, the account is not stored") << false << qint64(99) << QString() << 500.0;
        // The bill is first reimbursed for real, which brings the account to 530; cancelling on
        // the server brings it back to 500. Here the bill table refuses the update, so the account
        // must not be lowered alone.
        QTest::newRow("cancel, the marks fail")
            << true << qint64(1) << QStringLiteral("BEFORE UPDATE ON user_bill") << 500.0;
    }
    void aFailedLocalWriteSaysSoAndReadsTheServerAgain()
    {
        QFETCH(bool, cancel);
        QFETCH(qint64, accountId);
        QFETCH(QString, trigger);
        QFETCH(double, serverBalance);
        constexpr qint64 kBill = 800000000000000001LL; // 30
        BillDao().saveAll(QList<Bill>{*Bill::fromJson(env.server.bills()[std::to_string(kBill)])});
        BxPresenterImpl presenter;
        Asset account = *AssetDao().findById(1);
        // A cancellation needs something to cancel, so this first reimbursement has to succeed. It
        // therefore runs before the trigger is created. In the other rows just the account id of
        // the copy changes.
        if (cancel)
            QVERIFY(
                QCoro::waitFor(presenter.doBaoxiao(account, {*BillDao().findById(kBill)}, 30, std::nullopt)));
        else
            account.assetId = accountId;
        // The balance right before the failing action: 530 when cancelling, 500 otherwise. Local
        // state must still show this value when the server is asked again.
        const double before = balanceOf(1);
        // The server's account list is a copy of the local rows in which account 1 alone differs.
        // Any change of its balance after the refresh can thus be told apart from the local
        // booking.
        json accounts = json::array();
        for (const Asset &a : AssetDao().listAll()) {
            json j = a.toJson();
            if (a.assetId == 1)
                j["money"] = serverBalance;
            accounts.push_back(j);
        }
        serverAccounts = accounts;
        // RAISE(ABORT) makes every update of the chosen table fail with an SQL error, which stands
        // for a write that breaks off. The row without a trigger text skips this.
        if (!trigger.isEmpty())
            TableAccess::rawExec(QStringLiteral("CREATE TRIGGER fail_bx ") + trigger +
                                     QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
                                 {});
        // The failure passes once the lists are asked for again.
        const auto dropTrigger = [] {
            TableAccess::rawExec(QStringLiteral("DROP TRIGGER IF EXISTS fail_bx"), {});
        };
        // Removes the trigger even when a check leaves the test early; otherwise it would break
        // updates in later tests. IF EXISTS lets this second removal pass when the hook below has
        // already dropped it.
        auto guard = qScopeGuard(dropTrigger);
        const bool markedBefore = BillDao().findById(kBill)->hasBaoxiaoed();
        std::optional<double> balanceSeen;
        std::optional<bool> markSeen;
        // Acts on the first list request after the action: it notes what is stored locally at that
        // moment, then lifts the failure so that the answer can be saved. Once balanceSeen is set,
        // further list requests pass untouched. If no list is requested, both optionals stay empty
        // and the comparisons below fail.
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.ctrlAct() != QLatin1String("bill/listbaox3") || balanceSeen)
                return;
            balanceSeen = balanceOf(1);
            markSeen = BillDao().findById(kBill)->hasBaoxiaoed();
            dropTrigger();
        });
        // Drops messages left by the preparing reimbursement, because the toast list is compared
        // as a whole at the end.
        recorder().clear();
        const Bill selected = *BillDao().findById(kBill);
        const bool ok = cancel ? QCoro::waitFor(presenter.unDoBaoxiao({selected}))
                               : QCoro::waitFor(presenter.doBaoxiao(account, {selected}, 30, std::nullopt));
        env.server.setOnRequest({});
        QVERIFY(ok);
        // Nothing of the action was stored here before the server was asked again.
        QCOMPARE(balanceSeen, std::optional<double>(before));
        QCOMPARE(markSeen, std::optional<bool>(markedBefore));
        // Then the server's state.
        QCOMPARE(balanceOf(1), serverBalance);
        // The mark follows the server as well: set after a reimbursement, even where the account
        // could not be stored, and gone after a cancellation.
        QCOMPARE(BillDao().findById(kBill)->hasBaoxiaoed(), !cancel);
        QCOMPARE(recorder().toasts,
                 QStringList{QStringLiteral("服务器已处理，但本机保存失败，请刷新后查看")});
    }

    // While a reimbursement or a cancellation is out, pressing its cell and confirming again does
    // nothing: the bar still shows the same bills, and a second request would move the account
    // a second time.
    void aSecondConfirmWhileTheFirstIsOutIsIgnored_data()
    {
        QTest::addColumn<bool>("reimbursed");
        QTest::addColumn<double>("balance");
        // The picked bill is 30 and the account starts at 500. One booking gives 530 and one
        // cancellation 470; a repeated one would show as 560 or 440.
        QTest::newRow("reimburse") << false << 530.0;
        QTest::newRow("cancel") << true << 470.0;
    }
    void aSecondConfirmWhileTheFirstIsOutIsIgnored()
    {
        QFETCH(bool, reimbursed);
        QFETCH(double, balance);
        if (reimbursed)
            for (auto &[id, bill] : env.server.bills().items()) {
                // Turns each server bill into one fully reimbursed into account 1. The local
                // balance stays at the seeded 500, so cancelling the 30 ends at 470 although that
                // amount was not booked in this test.
                bill["extra"]["baoxiaoed"] = 1;
                bill["extra"]["baoxiaov"] = bill["money"];
                bill["extra"]["baoxiaotime"] = 1765000400;
                bill["targetid"] = 1;
            }
        // The stored accounts are fresh: the chooser lists them without asking the server.
        functions::recordExpire(asset_refresh::stampKey());
        // Without the stamp being removed, later tests would also treat their stored accounts as
        // fresh.
        auto forgetStamp = qScopeGuard([] { KV::removeUser(asset_refresh::stampKey()); });
        BxManagePage *page = openPage(reimbursed ? 1 : 0);
        BxSinglePage *tab = page->tab(reimbursed ? 1 : 0);
        // The account chooser is part of the path under test. With accounts switched off, the next
        // step would go straight to a confirmation and the sheet row would not be found.
        QVERIFY(tab->assetOpen());
        QTRY_COMPARE(tab->bills().size(), 3);
        for (const Bill &b : tab->bills())
            if (b.id.value_or(0) == 800000000000000001LL) // 30
                tab->toggle(b);
        QCOMPARE(tab->selection().length(), 1);
        const QString cellName = reimbursed ? QStringLiteral("bxCancel") : QStringLiteral("bxNext");
        const QString ctrlAct =
            reimbursed ? QStringLiteral("bill/unbaoxiao") : QStringLiteral("bill/baoxiaov3");
        // The cell, the account 现金 when the chooser opens, then the confirmation.
        const auto pressAndConfirm = [tab, cellName, reimbursed] {
            QWidget *cell = tab->bottomBar() ? tab->bottomBar()->findChild<QWidget *>(cellName) : nullptr;
            if (!cell)
                return;
            QTest::mouseClick(cell, Qt::LeftButton);
            if (!reimbursed) {
                if (!tapSheetRow(QStringLiteral("现金")))
                    return;
                QTest::qWait(300); // the confirmation follows the sheet after 200 ms
            }
            tapDialogConfirm();
        };
        const auto requests = [this, ctrlAct] {
            return env.server.requestsTo(QStringLiteral("bill"), ctrlAct.section(QLatin1Char('/'), 1)).size();
        };
        const auto sent = requests();
        bool again = false;
        // Repeats the whole press while the first request is still unanswered. The flag is set
        // before pressing, so a second request reaching this hook would not start a third round,
        // and QVERIFY(again) later proves that the repeat really took place.
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.ctrlAct() != ctrlAct || again)
                return;
            again = true;
            pressAndConfirm();
            QTest::qWait(300); // a second request would be answered meanwhile
        });
        pressAndConfirm();
        QTRY_COMPARE(tab->selection().length(), 0);
        // The selection may empty before a stray second request is out, so some extra time passes
        // before the balance and the requests are counted.
        QTest::qWait(300);
        env.server.setOnRequest({});
        QVERIFY(again);
        QCOMPARE(balanceOf(1), balance);
        QCOMPARE(requests(), sent + 1);
        QTRY_VERIFY(!window()->topOverlay()); // the spinner went with the answer
    }

    // A bill deleted from its preview leaves the list at once, even when no synchronisation
    // follows (offline): it can no longer be picked nor count in the amounts.
    void aBillDeletedFromItsPreviewLeavesTheList()
    {
        home_hooks::setSyncStarter([] {}); // offline: no list reload after the deletion
        auto restoreSync = qScopeGuard([] { home_hooks::setSyncStarter({}); });
        BxManagePage *page = openPage();
        BxSinglePage *tab = page->tab(0);
        QTRY_COMPARE(tab->bills().size(), 3);
        BillListView *view = tab->listView();
        QTRY_VERIFY(view->canvas()->isVisible());
        int row = -1;
        // The loop stops at the first match through row < 0. The kind is tested before the bill is
        // read, since rows of another kind need not carry one.
        for (int i = 0; i < view->model()->rowCount() && row < 0; ++i)
            if (view->model()->row(i).kind == BillListRow::BillRow &&
                view->model()->row(i).bill->id.value_or(0) == 800000000000000002LL) // 50
                row = i;
        QVERIFY(row >= 0);
        const int y = view->rowTop(row) + 20;
        QTest::mouseClick(view->canvas(), Qt::LeftButton, {}, QPoint(20, y)); // picked
        QCOMPARE(tab->selection().length(), 1);
        QTest::mouseClick(view->canvas(), Qt::LeftButton, {}, QPoint(view->canvas()->width() / 2, y));
        BillPreviewSheet *sheet = nullptr;
        // The sheet pointer is assigned inside the retried condition, after the overlay is known
        // to exist, so it is valid once the macro lets the test go on.
        QTRY_VERIFY(window()->topOverlay() &&
                    (sheet = window()->topOverlay()->findChild<BillPreviewSheet *>()));
        QWidget *del = sheet->findChild<QWidget *>(QStringLiteral("action_删除"));
        QVERIFY(del);
        QTest::mouseClick(del, Qt::LeftButton);
        QVERIFY(tapDialogConfirm());
        // Deleting keeps the row and sets its status to 0, so findById still returns it here. The
        // default of -1 keeps an unset status from passing as deleted.
        QTRY_COMPARE(BillDao().findById(800000000000000002LL)->status.value_or(-1), qint64(0));
        QTRY_COMPARE(tab->bills().size(), 2);
        QCOMPARE(tab->selection().length(), 0);
        QVERIFY(!tab->bottomBar());
        tab->selectAll();
        QCOMPARE(tab->selection().length(), 2);
        // The bills of 30 and 20 remain. A deleted bill still held by the tab would raise the
        // total to 100.
        QCOMPARE(tab->totalOfSelection(), 50.0);
        QVERIFY(tab->allSelected());
    }

    // Selecting all picks each bill once; when the list comes back without some of them,
    // exactly those leave the selection.
    void selectAllPicksEachBillOnceAndLeavingBillsLeaveIt()
    {
        // These 60 spends are older than the three seeded ones, so the first page of 20 holds the
        // seeds followed by offsets 0 to 16. The amounts run from 1 to 7.
        for (qint64 i = 0; i < 60; ++i) {
            const qint64 id = 800000000000001000LL + i;
            env.server.bills()[std::to_string(id)] = serverBill(id, 1 + double(i % 7), 1765000000 - i);
        }
        BxManagePage *page = openPage();
        BxSinglePage *tab = page->tab(0);
        QTRY_VERIFY(tab->bills().size() > 3);
        tab->selectAll();
        const int loaded = int(tab->bills().size());
        QCOMPARE(loaded, 20); // a page of the server's list
        QCOMPARE(tab->selection().length(), loaded);
        QVERIFY(tab->allSelected());
        tab->selection().addAll(tab->bills()); // nothing twice
        QCOMPARE(tab->selection().length(), loaded);

        // Removes the bills with an even offset. Of the 17 selected here, 9 go (0, 2, up to 16)
        // and 8 odd ones stay, so the selection should shrink from 20 to 11 with the three seeds.
        for (qint64 i = 0; i < 60; i += 2)
            env.server.bills().erase(std::to_string(800000000000001000LL + i));
        tab->doForceRefresh();
        QTRY_VERIFY(tab->selection().length() < loaded);
        QSet<qint64> shown;
        for (const Bill &b : tab->bills())
            shown.insert(*b.id);
        // Whatever is still selected must be on the list now shown, must be found by id, and must
        // be either a seed, whose id lies below the added range, or a bill with an odd offset.
        for (const Bill &b : tab->selection().bills()) {
            QVERIFY(shown.contains(*b.id));
            QVERIFY(tab->selection().contains(*b.id));
            QVERIFY((*b.id - 800000000000001000LL) % 2 != 0 || *b.id < 800000000000001000LL);
        }
        QVERIFY(!tab->selection().contains(800000000000001000LL));
        // remove() tells whether the id was selected: true the first time, false when it is
        // already gone.
        QVERIFY(tab->selection().remove(800000000000001001LL));
        QVERIFY(!tab->selection().contains(800000000000001001LL));
        QVERIFY(!tab->selection().remove(800000000000001001LL));
    }

    // A bill changed here and not yet sent is reimbursed like any other: its row is marked and
    // keeps the change (the server's copy would be skipped, leaving the account credited for an
    // unmarked bill that the next sync would send back unreimbursed).
    void reimbursingABillWaitingForSyncMarksItsRow()
    {
        BxManagePage *page = openPage();
        BxSinglePage *tab = page->tab(0);
        QTRY_COMPARE(tab->bills().size(), 3);
        const qint64 id = 800000000000000001LL;
        // Changes the row behind the page's back. The tab still holds the copy it loaded, without
        // the new remark, so writing that copy back would lose the edit.
        TableAccess::rawExec(QStringLiteral("UPDATE user_bill SET status=2, remark=? WHERE id=?"),
                             {QStringLiteral("改过的备注"), id});
        for (const Bill &b : tab->bills())
            if (b.id.value_or(0) == id)
                tab->toggle(b);
        QCOMPARE(tab->realMoney(), 30.0);
        tab->onStartBaoXiao(*AssetDao().findById(1));
        QVERIFY(tapDialogConfirm());
        QTRY_COMPARE(tab->selection().length(), 0);
        QCOMPARE(balanceOf(1), 530.0);
        const Bill stored = *BillDao().findById(id);
        QVERIFY(stored.hasBaoxiaoed());
        QCOMPARE(stored.getBaoXiaoedMoney(), 30.0);
        // The status must stay 2, or the changed remark would no longer count as waiting and would
        // not be sent.
        QCOMPARE(stored.status.value_or(0), qint64(2));
        QCOMPARE(stored.remark.value_or(QString()), QStringLiteral("改过的备注"));
    }

    // With the bill-time switch on, the date row's picker has the time step, and the picked day and
    // time are the reimbursement time sent and stored.
    // While the reimbursable spends are asked for, the user edits one of them (100 to 50) and a
    // sync starts. The list's answer still holds 100: it does not replace the edit the sync
    // confirms.
    void listAskedBeforeASyncKeepsTheEdit_data()
    {
        // Both ways of loading the list are covered, since a first page and a following page are
        // fetched by different presenter calls.
        QTest::addColumn<bool>("nextPage");
        QTest::newRow("first page") << false;
        QTest::newRow("next page") << true;
    }
    void listAskedBeforeASyncKeepsTheEdit()
    {
        QFETCH(bool, nextPage);
        const qint64 id = 800000000000000009LL;
        const json server = serverBill(id, 100, 1764000000);
        env.server.bills()[std::to_string(id)] = server;
        // A first page full of newer spends puts it on the next one.
        for (qint64 i = 0; nextPage && i < BillExtrasHandlers::kPageSize; ++i)
            env.server.bills()[std::to_string(id + 10 + i)] = serverBill(id + 10 + i, 1, 1764100000 + i);
        BxPresenterImpl presenter;
        // Loads the first page on the same presenter that later asks for more. It also has to
        // happen before the edit is armed, because this load uses the same request.
        if (nextPage)
            QVERIFY(nettest::run(presenter.refreshFromAPI(false)).has_value());
        // Stored by an earlier load.
        BillDao().saveAll(QList<Bill>{*Bill::fromJson(server)});
        Bill edited = *Bill::fromJson(server);
        edited.money = 50;
        // Armed just before the load under test, so the edit falls into that request and not into
        // an earlier one.
        EditSyncedDuringList race(env.server, QStringLiteral("bill/listbaox3"), edited);
        const std::optional<QList<Bill>> page =
            nettest::run(nextPage ? presenter.loadMoreFromAPI(false) : presenter.refreshFromAPI(false));
        QVERIFY(race.edited());
        // The answer must really contain the bill. Without this, the stored edit could survive
        // simply because the list did not mention it.
        QVERIFY(page && std::any_of(page->begin(), page->end(), [id](const Bill &b) { return b.id == id; }));
        QVERIFY(race.finishPass());
        QVERIFY(race.storedIsTheEdit());
    }

    void theDatePickerTakesATimeOfDayWithTheBillTimeSwitch()
    {
        // The switch is on while the page is built and off again before any check can end the
        // test, so later tests do not inherit it.
        UserApiConfigs::updateUserSwitch(QStringLiteral("billtimeon"), 1);
        BxManagePage *page = openPage();
        UserApiConfigs::updateUserSwitch(QStringLiteral("billtimeon"), 0);
        BxSinglePage *tab = page->tab(0);
        QTRY_COMPARE(tab->bills().size(), 3);
        tab->toggle(tab->bills()[0]);
        QWidget *dateRow = tab->bottomBar()->findChild<QWidget *>(QStringLiteral("bxDateRow"));
        QVERIFY(dateRow);
        QTest::mouseClick(dateRow, Qt::LeftButton);
        Overlay *o = window()->topOverlay();
        DatePickerWidget *picker = o ? o->findChild<DatePickerWidget *>() : nullptr;
        QVERIFY(picker);
        QVERIFY(picker->findChild<QWidget *>(QStringLiteral("quickTime")));
        const QDate day(2025, 12, 10);
        picker->chooseDay(day);
        QCOMPARE(picker->mode(), DatePickerWidget::Mode::Time); // the time of day comes next
        picker->setTimeOfDay(8, 5);
        QTest::mouseClick(picker->findChild<QWidget *>(QStringLiteral("pickerConfirm")), Qt::LeftButton);
        QTRY_VERIFY(!window()->topOverlay());
        // The expected value is built from local time, the same reading the user has of 08:05. It
        // is compared with the request and with the stored bill, so a time zone slip in either
        // would show.
        const qint64 chosen = date_utils::toSec(date_utils::localDateTime(2025, 12, 10, 8, 5));
        QStringList rowTexts;
        // The row is looked up again instead of reusing dateRow, as the bar may have been rebuilt
        // after the time was picked.
        for (QLabel *l :
             tab->bottomBar()->findChild<QWidget *>(QStringLiteral("bxDateRow"))->findChildren<QLabel *>())
            rowTexts << l->text();
        QVERIFY2(rowTexts.contains(QStringLiteral("2025-12-10 08:05")),
                 qPrintable(rowTexts.join(QLatin1Char('|'))));

        tab->onStartBaoXiao(*AssetDao().findById(1));
        QVERIFY(tapDialogConfirm());
        QTRY_COMPARE(tab->selection().length(), 0);
        const auto reqs = env.server.requestsTo(QStringLiteral("bill"), QStringLiteral("baoxiaov3"));
        // The last request is the one of this test; earlier ones may still be in the server's
        // record.
        QCOMPARE(reqs.last().field(QStringLiteral("bxtime")), QString::number(chosen));
        QCOMPARE(BillDao().findById(800000000000000001LL)->extra->baoxiaotime.value_or(0), chosen);
    }

    // A bill row's check box picks the bill; the rest of the row opens its preview.
    void rowTapsPickOrOpen()
    {
        BxManagePage *page = openPage();
        BxSinglePage *tab = page->tab(0);
        QTRY_COMPARE(tab->bills().size(), 3);
        BillListView *view = tab->listView();
        int row = -1;
        for (int i = 0; i < view->model()->rowCount() && row < 0; ++i)
            if (view->model()->row(i).kind == BillListRow::BillRow)
                row = i;
        QVERIFY(row >= 0);
        // A point 20 pixels below the row's top is inside the row. At x = 20 the click meets the
        // check box, at half the width it meets the body of the row.
        const int y = view->rowTop(row) + 20;
        QTRY_VERIFY(view->canvas()->isVisible());
        QTest::mouseClick(view->canvas(), Qt::LeftButton, {}, QPoint(20, y));
        QCOMPARE(tab->selection().length(), 1);
        QVERIFY(!window()->topOverlay());
        QTest::mouseClick(view->canvas(), Qt::LeftButton, {}, QPoint(view->canvas()->width() / 2, y));
        // Opening the preview must leave the earlier pick alone: the count stays 1, neither added
        // to nor toggled off.
        QCOMPARE(tab->selection().length(), 1);
        QTRY_VERIFY(window()->topOverlay() && window()->topOverlay()->findChild<BillPreviewSheet *>());
    }

    // Two accounts keep the two effects apart: the spends belong to account 1, the reimbursement
    // goes into account 2.
    void deletingAReimbursedBillUndoesOnlyItsShare()
    {
        BxManagePage *page = openPage();
        BxSinglePage *tab = page->tab(0);
        QTRY_COMPARE(tab->bills().size(), 3);
        tab->selectAll();
        tab->setCustomMoney(60); // shares 30, 30, 0
        tab->onStartBaoXiao(*AssetDao().findById(2));
        QVERIFY(tapDialogConfirm());
        // 500 + 60 = 560. Waiting for the balance also makes sure that the shares are stored
        // before the bill is read back.
        QTRY_COMPARE(balanceOf(2), 560.0);
        // The bills' own spend moved 现金 when they were recorded; only the reimbursed share of
        // the deleted bill leaves 银行卡.
        const double cashBefore = balanceOf(1);
        const Bill second = *BillDao().findById(800000000000000002LL);
        QCOMPARE(second.getBaoXiaoedMoney(), 30.0);
        // The bill of 50 carries a share of 30. Deleting it takes 30 from account 2 (560 to 530)
        // and returns the full 50 to account 1, while the shares of the other bills stay booked.
        QVERIFY(home_hooks::deleteBill(second));
        QCOMPARE(balanceOf(2), 530.0);
        QCOMPARE(balanceOf(1), cashBefore + 50.0);
    }

    void swipingAndTheSwitchChangeTheTab()
    {
        BxManagePage *page = openPage();
        SlidingPages *pages = page->pages();
        QTRY_VERIFY(pages->isVisible());
        QCOMPARE(page->currentIndex(), 0);
        // A sideways drag to the left settles on the reimbursed tab and moves the switch.
        QWidget *from = page->tab(0);
        // Starting at three quarters of the width leaves room for a drag of half the width without
        // leaving the widget.
        const QPoint start(from->width() * 3 / 4, from->height() / 2);
        QTest::mousePress(from, Qt::LeftButton, {}, start);
        // Moves in steps of 20 pixels, as a hand would, so the gesture can be recognised on the
        // way and not just at release.
        for (int dx = 20; dx <= from->width() / 2; dx += 20)
            QTest::mouseMove(from, start - QPoint(dx, 0));
        QTest::mouseRelease(from, Qt::LeftButton, {}, start - QPoint(from->width() / 2, 0));
        QTRY_COMPARE(page->currentIndex(), 1);
        QCOMPARE(pages->currentIndex(), 1);
        // The index changes before the slide has ended; an x of 0 means the tab has come to rest,
        // so the next drag starts on a still page.
        QTRY_COMPARE(page->tab(1)->geometry().x(), 0);
        // A mostly vertical drag (a scroll) leaves the tab as it is.
        QWidget *on = page->tab(1);
        // This drag goes 200 down and 50 to the side. Its sideways part must not be taken for a
        // swipe.
        const QPoint s2(on->width() / 2, on->height() / 4);
        QTest::mousePress(on, Qt::LeftButton, {}, s2);
        for (int dy = 20; dy <= 200; dy += 20)
            QTest::mouseMove(on, s2 + QPoint(dy / 4, dy));
        QTest::mouseRelease(on, Qt::LeftButton, {}, s2 + QPoint(50, 200));
        QCOMPARE(page->currentIndex(), 1);
        // Choosing the first segment brings the first tab back.
        page->onPageChange(0);
        QTRY_COMPARE(page->tab(0)->geometry().x(), 0);
        QCOMPARE(pages->currentIndex(), 0);
    }

    // With the account switch off, onNext() skips the chooser and asks for a plain confirmation.
    // The request then carries no account field.
    void withoutTheAccountSwitchTheConfirmationHasNoAccount()
    {
        json cfg;
        cfg["asseton2"] = 0;
        UserApiConfigs::saveConfigs(cfg);
        BxManagePage *page = openPage();
        BxSinglePage *tab = page->tab(0);
        QTRY_COMPARE(tab->bills().size(), 3);
        tab->toggle(tab->bills()[2]);
        tab->onNext();
        QVERIFY(messageOfTop().contains(QStringLiteral("确定不选择账户而直接完成报销吗？")));
        QVERIFY(tapDialogConfirm());
        QTRY_COMPARE(tab->selection().length(), 0);
        const auto reqs = env.server.requestsTo(QStringLiteral("bill"), QStringLiteral("baoxiaov3"));
        QVERIFY(!reqs.last().hasField(QStringLiteral("did")));
        // A target of -1 is stored for "no account". The default of 0 differs from it, so a
        // missing value fails the check.
        QCOMPARE(BillDao().findById(800000000000000003LL)->targetid.value_or(0), qint64(-1));
        cfg["asseton2"] = 1;
        UserApiConfigs::saveConfigs(cfg);
    }

    void aServerFailureKeepsTheSelection()
    {
        BxManagePage *page = openPage();
        BxSinglePage *tab = page->tab(0);
        QTRY_COMPARE(tab->bills().size(), 3);
        tab->toggle(tab->bills()[0]);
        // Set after the list has loaded, so the one failure meets the reimbursement and not the
        // list request.
        handlers->failNext = 1;
        tab->onStartBaoXiao(*AssetDao().findById(1));
        QVERIFY(tapDialogConfirm());
        // A fixed wait, because success here means that nothing changes: a retrying check would
        // pass at once, before the failed answer is in.
        QTest::qWait(300);
        QCOMPARE(tab->selection().length(), 1);
        QCOMPARE(balanceOf(1), 500.0);
    }

    void openedOnTheSecondTabAndEmpty()
    {
        // Clears what init() has just seeded, before the page is opened and asks for its list.
        env.server.bills() = json::object();
        BxManagePage *page = openPage(1);
        QCOMPARE(page->currentIndex(), 1);
        QTRY_VERIFY(!page->tab(1)->emptyLabel()->isHidden());
        QCOMPARE(page->tab(1)->emptyLabel()->text(), QStringLiteral("无已报销账单"));
    }

    // The bar is a panel with rounded top corners; each of its two cells shows an icon above its
    // text: select all, and done-all for reimbursing or cancelling.
    void theBarHasIconsAndRoundedTopCorners_data()
    {
        QTest::addColumn<bool>("reimbursed");
        QTest::addColumn<QString>("action");
        QTest::newRow("not reimbursed") << false << "bxNext";
        QTest::newRow("reimbursed") << true << "bxCancel";
    }
    void theBarHasIconsAndRoundedTopCorners()
    {
        QFETCH(bool, reimbursed);
        QFETCH(QString, action);
        // The flag alone moves the bills to the second tab. Share and time are left out, since
        // this test looks at the bar and cancels nothing.
        if (reimbursed)
            for (auto &[id, bill] : env.server.bills().items())
                bill["extra"]["baoxiaoed"] = 1;
        BxManagePage *page = openPage(reimbursed ? 1 : 0);
        BxSinglePage *tab = page->tab(reimbursed ? 1 : 0);
        QTRY_COMPARE(tab->bills().size(), 3);
        tab->toggle(tab->bills()[0]);
        auto *panel = qobject_cast<CardBox *>(tab->bottomBar());
        QVERIFY(panel);
        QCOMPARE(panel->corners(), base::buildRoundCorner(true, false, false, false, 8));
        for (const QString &cell : {QStringLiteral("bxSelectAll"), action}) {
            auto *icon = panel->findChild<QLabel *>(cell + QStringLiteral("Icon"));
            auto *text = panel->findChild<QLabel *>(cell + QStringLiteral("Text"));
            QVERIFY2(icon && text, qPrintable(cell));
            QVERIFY2(!icon->pixmap().isNull(), qPrintable(cell));
            // Icon and text share one parent, which makes them a single cell to press and puts
            // their geometries in the same coordinates for the comparison below.
            QVERIFY(icon->parentWidget() == text->parentWidget());
        }
        // Positions are settled by the layout once the panel is shown, so the geometry is compared
        // after that.
        QTRY_VERIFY(panel->isVisible());
        for (const QString &cell : {QStringLiteral("bxSelectAll"), action})
            QVERIFY(panel->findChild<QLabel *>(cell + QStringLiteral("Icon"))->geometry().bottom() <
                    panel->findChild<QLabel *>(cell + QStringLiteral("Text"))->geometry().top());
    }

    void pageScreenshots_data() { shots::addWidthThemeRows(); }
    void pageScreenshots()
    {
        SHOTS_FETCH_ROW(dirShots);
        showThemed(width, width >= 1280 ? 800 : 900, dark);
        BxManagePage *page = openPage();
        BxSinglePage *tab = page->tab(0);
        QTRY_COMPARE(tab->bills().size(), 3);
        // Two picks bring up the bar with a total of 80, so the picture shows the list and the bar
        // together.
        tab->toggle(tab->bills()[0]);
        tab->toggle(tab->bills()[1]);
        QVERIFY(shots::save(window(), dirShots, QStringLiteral("baoxiao_page") + shots::suffix(width, dark)));
        // The theme provider is one shared instance, so the dark rows must not leave their theme
        // to whatever runs next.
        ThemeProvider::instance()->setThemeId(ThemeHelper::WHITE);
    }
};

KELORA_WIDGET_TEST_MAIN(TestBaoxiao)
#include "tst_baoxiao.moc"
