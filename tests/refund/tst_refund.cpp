// The refund editor against the fake server: partial refunds up to the remainder, editing and
// deleting a refund, the source bill's links and the account balances after each.
#include "common/LeavePage.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/bill/EditorFixtures.h"
#include "common/bill/SessionFixtures.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/BalanceRows.h"
#include "core/config/UserApiConfigs.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "database/AssetDao.h"
#include "database/BillDao.h"
#include "database/TableAccess.h"
#include "fakeserver/BillExtrasHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "ui/asset/detail/AssetDetailPage.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/billrow/BillMoney.h"
#include "ui/currency/CurrencyConvertDialog.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/image/ImagePanelWidget.h"
#include "ui/refund/RefundSubmitPage.h"
#include "ui/theme/ThemeHelper.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/picker/DatePickerWidget.h"
#include "utils/date_utils.h"

#include <QCalendarWidget>
#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>

using namespace editor_fixtures;
using json = nlohmann::ordered_json;

class TestRefund : public QObject {
    Q_OBJECT
    nettest::Env env;
    BillExtrasHandlers *handlers = nullptr;
    static constexpr qint64 kSourceId = 700000000000000001LL;

    Bill sourceBill()
    {
        Bill b = spendBill(kSourceId, 100);
        b.assetid = 1;
        return b;
    }
    void seedSource()
    {
        const Bill b = sourceBill();
        BillDao().saveAll(QList<Bill>{b});
        env.server.bills() = json::object();
        env.server.bills()[std::to_string(kSourceId)] = b.toJson();
    }
    RefundSubmitPage *waitLoaded(RefundSubmitPage *page)
    {
        // The account and source are read 250 ms after opening (later on a busy machine).
        QPointer<RefundSubmitPage> p(page);
        QTest::qWait(300);
        // Callers check what they need of the page; this only gives the reads their time.
        (void)QTest::qWaitFor([&p] { return !p || (p->account() && p->sourceBill()); }, 5000);
        return page;
    }
    bool saveAndWait(RefundSubmitPage *page)
    {
        QPointer<RefundSubmitPage> p(page);
        QCoro::waitFor(page->save());
        QTest::qWait(20);
        return p.isNull() || window()->topPage() != p;
    }
    // 70 yuan refunded as 10 dollars.
    static CurrencyValues seventyYuanInDollars()
    {
        CurrencyValues v;
        v.srcSymbol = QStringLiteral("CNY");
        v.srcValue = 70;
        v.targetSymbol = QStringLiteral("USD");
        v.targetValue = 10;
        return v;
    }
    // 70 typed into the refund, paid into the dollar account 3 at those values.
    static void refundToDollars(RefundSubmitPage *page, const CurrencyValues &v)
    {
        page->setAccount(*AssetDao().findById(3));
        QTest::keyClicks(page->moneyField(), QStringLiteral("70"));
        page->setCurrencyValues(v);
    }
    // 100 dollars spent from 现金, 710 yuan taken from it.
    Bill dollarSource()
    {
        Bill b = sourceBill();
        b.setCurrencyExtra(CurrencyExtra(QStringLiteral("USD"), 100, QStringLiteral("CNY"), 710,
                                         QStringLiteral("CNY"), 710));
        return b;
    }
    void seedDollarSource()
    {
        const Bill b = dollarSource();
        BillDao().saveAll(QList<Bill>{b});
        env.server.bills()[std::to_string(kSourceId)] = b.toJson();
    }
    static void pressSave(RefundSubmitPage *page)
    {
        QTest::mouseClick(page->findChild<ProcessButton *>(QStringLiteral("refundSave"))->button(),
                          Qt::LeftButton);
    }
    static void chooseAccount(RefundSubmitPage *page, const QString &name)
    {
        // The stored accounts count as fresh: the fake server holds none.
        functions::recordExpire(QStringLiteral("time_last_refresh_asset"));
        QTest::mouseClick(page->findChild<QLabel *>(QStringLiteral("refundAccount"))->parentWidget(),
                          Qt::LeftButton);
        QVERIFY(tapSheetRow(name));
    }
    static void retype(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
    static CurrencyConvertDialog *convertDialog()
    {
        Overlay *o = window()->topOverlay();
        return o ? qobject_cast<CurrencyConvertDialog *>(o->content()) : nullptr;
    }
    // Save opens the conversion; the user types the yuan the dollars came to and confirms.
    static void convertOnSave(RefundSubmitPage *page, const QString &target)
    {
        pressSave(page);
        CurrencyConvertDialog *dialog = convertDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog->isLoading());
        retype(dialog->targetField(), target);
        QVERIFY(dialog->_onConfirm());
        QCoreApplication::processEvents();
    }
    json lastRefundRequest()
    {
        return json::parse(env.server.requestsTo(QStringLiteral("bill"), QStringLiteral("refund2"))
                               .last()
                               .field(QStringLiteral("v"))
                               .toStdString());
    }
    Bill storedSource() { return *BillDao().findById(kSourceId); }
    Bill refundOf(int index)
    {
        const QList<qint64> ids = storedSource().extra->getRefundBillIds();
        return *BillDao().findById(ids.at(index));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(setUpTestUser(env));
        handlers = new BillExtrasHandlers(env.server);
        handlers->attach();
        // An account's bills as the server holds them, in one page.
        env.server.addHandler([this](const FakeServer::Request &r) -> std::optional<FakeServer::Handled> {
            if (r.ctrlAct() != QLatin1String("bill/listbyasset"))
                return std::nullopt;
            const qint64 did = r.field(QStringLiteral("did")).toLongLong();
            json list = json::array();
            for (const json &b : env.server.bills())
                if (b.value("assetid", qint64(-1)) == did)
                    list.push_back(b);
            return FakeServer::Handled::list(list);
        });
    }
    void init()
    {
        seedData();
        seedSource();
        recorder().clear();
        handlers->failNext = 0;
    }
    void cleanup()
    {
        closeOverlays();
        while (window()->popPage()) {}
        QVERIFY(env.waitForOpenRequests());
    }

    void aPartialRefundThenTheRemainder()
    {
        home_hooks::openRefundEditor(window(), sourceBill(), std::nullopt, true);
        auto *page = waitLoaded(qobject_cast<RefundSubmitPage *>(window()->topPage()));
        QVERIFY(page);
        QCOMPARE(page->titleText(), QStringLiteral("添加退款"));
        QCOMPARE(page->account()->assetId.value_or(0), qint64(1));
        QCOMPARE(page->remainder(), 100.0);
        QCOMPARE(page->moneyField()->placeholderText(), QStringLiteral("100"));
        QTest::keyClicks(page->moneyField(), QStringLiteral("30"));
        page->remarkField()->setText(QStringLiteral("退了一件"));
        QVERIFY(saveAndWait(page));
        QCOMPARE(balanceOf(1), 530.0);
        QVERIFY(recorder().events.contains(QStringLiteral("bill.add")));
        QVERIFY(recorder().events.contains(QStringLiteral("asset.detail_change_single:1")));
        Bill src = storedSource();
        QCOMPARE(src.getTotalRefundMoney(), 30.0);
        const Bill first = refundOf(0);
        QCOMPARE(first.type.value_or(0), qint64(20));
        QCOMPARE(first.remark.value_or(QString()), QStringLiteral("退了一件"));
        const QString req = env.server.requestsTo(QStringLiteral("bill"), QStringLiteral("refund2")).last().field(QStringLiteral("v"));
        QVERIFY2(!req.contains(QStringLiteral("images")), qPrintable(req));

        // The second refund takes the remainder when the amount is left empty.
        auto *second = waitLoaded(RefundSubmitPage::newRefund(window(), src));
        QCOMPARE(second->remainder(), 70.0);
        QVERIFY(saveAndWait(second));
        QCOMPARE(balanceOf(1), 600.0);
        QCOMPARE(storedSource().getTotalRefundMoney(), 100.0);
        QCOMPARE(storedSource().extra->getRefundCount(), 2);

        // Nothing is left: the save stops.
        auto *third = waitLoaded(RefundSubmitPage::newRefund(window(), storedSource()));
        QCOMPARE(third->remainder(), 0.0);
        recorder().clear();
        QVERIFY(!saveAndWait(third));
        QCOMPARE(recorder().toasts, QStringList{QStringLiteral("请输入退款金额")});
    }

    void editingMovesBetweenAccountsAndDeletingUndoes()
    {
        auto *page = waitLoaded(RefundSubmitPage::newRefund(window(), sourceBill()));
        QTest::keyClicks(page->moneyField(), QStringLiteral("30"));
        QVERIFY(saveAndWait(page));
        QCOMPARE(balanceOf(1), 530.0);

        // From 现金 (30) to 银行卡 (20).
        recorder().clear();
        auto *edit = waitLoaded(RefundSubmitPage::editRefund(window(), refundOf(0), std::nullopt));
        QVERIFY(edit);
        QCOMPARE(edit->titleText(), QStringLiteral("修改退款"));
        QVERIFY(edit->sourceBill()); // read by the refund's link
        QCOMPARE(edit->moneyField()->text(), QStringLiteral("30"));
        edit->setAccount(*AssetDao().findById(2));
        edit->moneyField()->clear();
        QTest::keyClicks(edit->moneyField(), QStringLiteral("20"));
        QVERIFY(saveAndWait(edit));
        QCOMPARE(balanceOf(1), 500.0);
        QCOMPARE(balanceOf(2), 520.0);
        QVERIFY(recorder().events.contains(QStringLiteral("bill.edit")));
        QVERIFY(recorder().events.contains(QStringLiteral("asset.detail_change_single:1")));
        QVERIFY(recorder().events.contains(QStringLiteral("asset.detail_change_single:2")));
        QCOMPARE(recorder().events.count(QStringLiteral("asset.refresh_local")), 1);
        QCOMPARE(storedSource().getTotalRefundMoney(), 20.0);

        // Unchanged: no account moves.
        recorder().clear();
        auto *same = waitLoaded(RefundSubmitPage::editRefund(window(), refundOf(0), storedSource()));
        QVERIFY(saveAndWait(same));
        QCOMPARE(balanceOf(2), 520.0);
        QVERIFY(!recorder().events.contains(QStringLiteral("asset.refresh_local")));

        // Deleting the refund takes its money back out and unlinks it.
        QVERIFY(home_hooks::deleteBill(refundOf(0)));
        QCOMPARE(balanceOf(2), 500.0);
        QCOMPARE(storedSource().getTotalRefundMoney(), 0.0);
    }

    // Deleting a spend removes its refund rows and takes their money back out; a refund row still
    // listed somewhere and deleted afterwards has nothing left to undo and nothing to send.
    void deletingARefundThatWentWithItsSpendChangesNothing()
    {
        auto *page = waitLoaded(RefundSubmitPage::newRefund(window(), sourceBill()));
        QTest::keyClicks(page->moneyField(), QStringLiteral("30"));
        QVERIFY(saveAndWait(page));
        QCOMPARE(balanceOf(1), 530.0);
        const Bill refund = refundOf(0);
        QVERIFY(home_hooks::deleteBill(storedSource()));
        QCOMPARE(balanceOf(1), 600.0);
        QVERIFY(!BillDao().findById(*refund.id));
        recorder().clear();
        QVERIFY(home_hooks::deleteBill(refund));
        QCOMPARE(balanceOf(1), 600.0);
        QVERIFY(!BillDao().findById(*refund.id));
        QVERIFY(!recorder().events.contains(QStringLiteral("asset.detail_change_single:1")));
    }

    void aRefundIntoAnotherCurrencyAddsTheConvertedValue()
    {
        auto *page = waitLoaded(RefundSubmitPage::newRefund(window(), sourceBill()));
        CurrencyValues v = seventyYuanInDollars();
        v.baseSymbol = QStringLiteral("CNY");
        v.baseValue = 70;
        refundToDollars(page, v);
        QVERIFY(saveAndWait(page));
        QCOMPARE(balanceOf(3), 510.0);
        // Moving it back to 现金 takes out the 10 dollars, not 70.
        auto *edit = waitLoaded(RefundSubmitPage::editRefund(window(), refundOf(0), storedSource()));
        edit->setAccount(*AssetDao().findById(1));
        QVERIFY(saveAndWait(edit));
        QCOMPARE(balanceOf(3), 500.0);
        QCOMPARE(balanceOf(1), 570.0);
    }

    // Converted at 7.1 for 100 dollars, then the amount becomes 40: the account gets 40 dollars in
    // yuan, and the record sent is that of 40.
    void aChangedAmountAfterTheConversionIsConvertedAtItsRate_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("new refund") << false;
        QTest::newRow("changed refund") << true;
    }
    void aChangedAmountAfterTheConversionIsConvertedAtItsRate()
    {
        QFETCH(bool, editing);
        seedDollarSource();
        RefundSubmitPage *page = nullptr;
        if (editing) {
            auto *first = waitLoaded(RefundSubmitPage::newRefund(window(), dollarSource()));
            QTest::keyClicks(first->moneyField(), QStringLiteral("100"));
            convertOnSave(first, QStringLiteral("710"));
            QVERIFY(saveAndWait(first));
            QCOMPARE(balanceOf(1), 1210.0);
            page = waitLoaded(RefundSubmitPage::editRefund(window(), refundOf(0), storedSource()));
        } else {
            page = waitLoaded(RefundSubmitPage::newRefund(window(), dollarSource()));
            QTest::keyClicks(page->moneyField(), QStringLiteral("100"));
        }
        convertOnSave(page, QStringLiteral("710"));
        QCOMPARE(page->moneyField()->text(), QStringLiteral("100"));
        retype(page->moneyField(), QStringLiteral("40"));
        QPointer<RefundSubmitPage> guard(page);
        pressSave(page);
        QVERIFY(!convertDialog());
        QTRY_VERIFY(!guard || window()->topPage() != guard);
        QCOMPARE(QString::number(balanceOf(1), 'f', 2), QStringLiteral("784.00"));
        const json v = lastRefundRequest();
        QCOMPARE(v["money"].get<double>(), 40.0);
        QCOMPARE(v["currency"]["sv"].get<double>(), 40.0);
        QCOMPARE(v["currency"]["tv"].get<double>(), 284.0);
        QCOMPARE(v["currency"]["bv"].get<double>(), 284.0);
    }

    // A conversion into yuan holds for another yuan account; for an account in euros the save
    // asks again.
    void anotherAccountAfterTheConversion_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<bool>("asksAgain");
        QTest::newRow("same currency") << QStringLiteral("CNY") << false;
        QTest::newRow("other currency") << QStringLiteral("EUR") << true;
    }
    void anotherAccountAfterTheConversion()
    {
        QFETCH(QString, currency);
        QFETCH(bool, asksAgain);
        seedDollarSource();
        Asset bank = *AssetDao().findById(2);
        bank.setCurrency(currency);
        AssetDao().insertOrReplace(bank);
        const auto sent = env.server.requestsTo(QStringLiteral("bill"), QStringLiteral("refund2")).size();
        auto *page = waitLoaded(RefundSubmitPage::newRefund(window(), dollarSource()));
        QTest::keyClicks(page->moneyField(), QStringLiteral("100"));
        convertOnSave(page, QStringLiteral("710"));
        chooseAccount(page, QStringLiteral("银行卡"));
        QCOMPARE(page->account()->assetId.value_or(0), qint64(2));
        QPointer<RefundSubmitPage> guard(page);
        pressSave(page);
        if (asksAgain) {
            CurrencyConvertDialog *dialog = convertDialog();
            QVERIFY(dialog);
            QCOMPARE(dialog->values().targetSymbol.value_or(QString()), QStringLiteral("EUR"));
            QCOMPARE(env.server.requestsTo(QStringLiteral("bill"), QStringLiteral("refund2")).size(), sent);
            QCOMPARE(balanceOf(2), 500.0);
        } else {
            QVERIFY(!convertDialog());
            QTRY_VERIFY(!guard || window()->topPage() != guard);
            QCOMPARE(balanceOf(2), 1210.0);
            QCOMPARE(lastRefundRequest()["currency"]["tv"].get<double>(), 710.0);
        }
    }

    void deletingARefundInAnotherCurrencyTakesBackTheConvertedValue()
    {
        auto *page = waitLoaded(RefundSubmitPage::newRefund(window(), sourceBill()));
        refundToDollars(page, seventyYuanInDollars());
        QVERIFY(saveAndWait(page));
        QCOMPARE(balanceOf(3), 510.0);
        QVERIFY(home_hooks::deleteBill(refundOf(0)));
        QCOMPARE(balanceOf(3), 500.0);
    }

    // The user goes back while the server records the refund: the server has it, so this device
    // stores it all the same (else the account misses the money and the refund is entered twice).
    void leavingWhileItSavesStillStoresTheRefund()
    {
        auto *page = new leave_page::Scribbled<RefundSubmitPage>(sourceBill(), std::nullopt);
        base::gotoPage(window(), page);
        waitLoaded(page);
        QTest::keyClicks(page->moneyField(), QStringLiteral("30"));
        QPointer<RefundSubmitPage> shown(page);
        leave_page::leaveWhileRequested(env.server, page, QStringLiteral("bill/refund2"));
        QCoro::waitFor(page->save());
        env.server.setOnRequest({});
        QVERIFY(!shown);
        QCOMPARE(balanceOf(1), 530.0);
        QCOMPARE(storedSource().getTotalRefundMoney(), 30.0);
        QCOMPARE(refundOf(0).type.value_or(0), qint64(20));
        QVERIFY(recorder().events.contains(QStringLiteral("bill.add")));
        QVERIFY(recorder().events.contains(QStringLiteral("asset.detail_change_single:1")));
        leave_page::releaseScribbled();
    }

    // The user saves, goes back before the answer and deletes the spend (or, for a change, the
    // refund). Deleting a spend takes its refunds with it, balances included; deleting a refund
    // takes its money out. The refund the server answers afterwards goes the same way: neither
    // stored nor left in the account.
    void aRefundAnsweredAfterItsSpendWasDeletedLeavesNoMoney_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("refundDeleted");
        QTest::newRow("new refund") << false << false;
        QTest::newRow("changed refund") << true << false;
        QTest::newRow("changed refund, the refund deleted") << true << true;
    }
    void aRefundAnsweredAfterItsSpendWasDeletedLeavesNoMoney()
    {
        QFETCH(bool, editing);
        QFETCH(bool, refundDeleted);
        std::optional<Bill> old;
        if (editing) {
            auto *first = waitLoaded(RefundSubmitPage::newRefund(window(), sourceBill()));
            QTest::keyClicks(first->moneyField(), QStringLiteral("30"));
            QVERIFY(saveAndWait(first));
            QCOMPARE(balanceOf(1), 530.0);
            old = refundOf(0);
        }
        auto *page = new leave_page::Scribbled<RefundSubmitPage>(storedSource(), old);
        base::gotoPage(window(), page);
        waitLoaded(page);
        page->moneyField()->clear();
        QTest::keyClicks(page->moneyField(), QStringLiteral("50"));
        QPointer<RefundSubmitPage> shown(page);
        env.server.setOnRequest([this, shown, old, refundDeleted](const FakeServer::Request &r) {
            if (r.ctrlAct() != QLatin1String("bill/refund2") || !shown)
                return;
            window()->popPage();
            delete shown.data();
            QVERIFY(home_hooks::deleteBill(refundDeleted ? *BillDao().findById(*old->id) : storedSource()));
        });
        QCoro::waitFor(page->save());
        env.server.setOnRequest({});
        QVERIFY(!shown);
        leave_page::releaseScribbled();
        if (refundDeleted) {
            // The spend stays spent, no refund money is left, and the spend lists no refund.
            QCOMPARE(balanceOf(1), 500.0);
            QCOMPARE(storedSource().getTotalRefundMoney(), 0.0);
            QCOMPARE(BillDao().findById(*old->id)->status.value_or(-1), qint64(0));
        } else {
            QCOMPARE(storedSource().status.value_or(-1), qint64(0));
            // The spend's 100 back, and no refund money left.
            QCOMPARE(balanceOf(1), 600.0);
            QCOMPARE(BillDao().listAll(QStringList{QStringLiteral("type")}, {qint64(20)}).size(), 0);
        }
    }

    // Deleting a spend removes its refunds here, while the server keeps them until the deletion is
    // sent. The account's page, answered by the server meanwhile, neither lists nor stores them
    // again: deleting such a refund there would take its money out a second time.
    void theAccountPageLeavesOutRefundsOfADeletedSpend()
    {
        auto *page = waitLoaded(RefundSubmitPage::newRefund(window(), sourceBill()));
        QTest::keyClicks(page->moneyField(), QStringLiteral("30"));
        QVERIFY(saveAndWait(page));
        const Bill refund = refundOf(0);
        QVERIFY(home_hooks::deleteBill(storedSource()));
        QCOMPARE(balanceOf(1), 600.0);

        auto *detail = new CommonAssetDetailPage(*AssetDao().findById(1));
        KV::removeUser(detail->refreshTimeKey());
        QSignalSpy loaded(detail, &AbsAssetDetailPage::loaded);
        const auto asked =
            env.server.requestsTo(QStringLiteral("bill"), QStringLiteral("listbyasset")).size();
        base::gotoPage(window(), detail);
        QVERIFY(loaded.wait(3000));
        QCOMPARE(env.server.requestsTo(QStringLiteral("bill"), QStringLiteral("listbyasset")).size(),
                 asked + 1);
        // The next page brings them again.
        QCoro::waitFor(detail->_doLoadMore());
        auto listed = [&]() -> std::optional<Bill> {
            for (const BillPtr &b : detail->billList()->billList)
                if (b->id == refund.id)
                    return *b;
            return std::nullopt;
        };
        // Deleted from the account's page, as a person would when it is listed there.
        if (const std::optional<Bill> row = listed())
            QVERIFY(home_hooks::deleteBill(*row));
        QCOMPARE(balanceOf(1), 600.0);
        QVERIFY(!listed());
        QVERIFY(!BillDao().findById(*refund.id));
        KV::removeUser(detail->refreshTimeKey());
    }

    // A spend changed here and not yet sent: its row keeps the change, waits for sync still, and
    // lists the refund the server has recorded (the server's copy would be skipped).
    void aRefundOfASpendWaitingForSyncIsListedOnItsRow()
    {
        TableAccess::rawExec(QStringLiteral("UPDATE user_bill SET status=2, remark=? WHERE id=?"),
                             {QStringLiteral("改过的备注"), kSourceId});
        auto *page = waitLoaded(RefundSubmitPage::newRefund(window(), sourceBill()));
        QTest::keyClicks(page->moneyField(), QStringLiteral("30"));
        QVERIFY(saveAndWait(page));
        const Bill src = storedSource();
        QCOMPARE(src.status.value_or(0), qint64(2));
        QCOMPARE(src.remark.value_or(QString()), QStringLiteral("改过的备注"));
        QCOMPARE(src.getTotalRefundMoney(), 30.0);
        QCOMPARE(refundOf(0).extra->refundSrcBillId.value_or(0), kSourceId);
        QCOMPARE(balanceOf(1), 530.0);
        // Deleting the refund takes it off that row again, which still waits for sync.
        QVERIFY(home_hooks::deleteBill(refundOf(0)));
        QCOMPARE(storedSource().getTotalRefundMoney(), 0.0);
        QCOMPARE(storedSource().status.value_or(0), qint64(2));
        QCOMPARE(balanceOf(1), 500.0);
    }

    // The server has recorded the refund, then storing it here fails: the bills and the balances
    // stay as they were (none of them stored alone), nothing is announced, a message says so,
    // and the page closes (saving again would refund twice).
    void aFailedLocalWriteStoresNothingAndSaysSo_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("new refund, the account fails")
            << false << QStringLiteral("BEFORE UPDATE ON user_asset");
        QTest::newRow("new refund, the bills fail") << false << QStringLiteral("BEFORE INSERT ON user_bill");
        QTest::newRow("moved to another account, the second one fails")
            << true << QStringLiteral("BEFORE UPDATE ON user_asset WHEN NEW.id = 2");
    }
    void aFailedLocalWriteStoresNothingAndSaysSo()
    {
        QFETCH(bool, editing);
        QFETCH(QString, trigger);
        std::optional<Bill> old;
        if (editing) {
            auto *first = waitLoaded(RefundSubmitPage::newRefund(window(), sourceBill()));
            QTest::keyClicks(first->moneyField(), QStringLiteral("30"));
            QVERIFY(saveAndWait(first));
            old = refundOf(0);
        }
        const double before1 = balanceOf(1);
        const Bill sourceBefore = storedSource();
        auto *page = waitLoaded(editing ? RefundSubmitPage::editRefund(window(), *old, sourceBefore)
                                        : RefundSubmitPage::newRefund(window(), sourceBefore));
        QVERIFY(page);
        if (editing)
            page->setAccount(*AssetDao().findById(2));
        page->moneyField()->clear();
        QTest::keyClicks(page->moneyField(), QStringLiteral("20"));
        TableAccess::rawExec(QStringLiteral("CREATE TRIGGER fail_refund ") + trigger +
                                 QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
                             {});
        auto dropTrigger =
            qScopeGuard([] { TableAccess::rawExec(QStringLiteral("DROP TRIGGER fail_refund"), {}); });
        recorder().clear();
        QVERIFY(saveAndWait(page));
        for (const QString &e : recorder().events)
            QVERIFY2(!e.startsWith(QStringLiteral("asset.")) && e != QLatin1String("bill.add") &&
                         e != QLatin1String("bill.edit"),
                     qPrintable(e));
        QCOMPARE(balanceOf(1), before1);
        QCOMPARE(balanceOf(2), 500.0);
        QCOMPARE(storedSource().getTotalRefundMoney(), sourceBefore.getTotalRefundMoney());
        const QList<Bill> refunds = BillDao().listAll(QStringList{QStringLiteral("type")}, {qint64(20)});
        QCOMPARE(refunds.size(), editing ? 1 : 0);
        if (editing) {
            QCOMPARE(refunds[0].money.value_or(0), 30.0);
            QCOMPARE(refunds[0].assetid.value_or(0), qint64(1));
        }
        QCOMPARE(recorder().toasts,
                 QStringList{QStringLiteral("服务器已处理，但本机保存失败，请刷新后查看")});
    }

    void aPictureStillUploadingBlocksTheSave()
    {
        const auto sent = env.server.requestsTo(QStringLiteral("bill"), QStringLiteral("refund2")).size();
        auto *page = waitLoaded(RefundSubmitPage::newRefund(window(), sourceBill()));
        page->imagePanel()->processImage({QStringLiteral("/nonexistent/picture.png")});
        // It fails (the file is gone) and stays failed: not prepared.
        recorder().clear();
        QVERIFY(!saveAndWait(page));
        QVERIFY(recorder().toasts.contains(QStringLiteral("图片还在上传中")));
        QCOMPARE(env.server.requestsTo(QStringLiteral("bill"), QStringLiteral("refund2")).size(), sent);
    }

    void refusals()
    {
        Bill income = sourceBill();
        income.type = 1;
        QVERIFY(!RefundSubmitPage::newRefund(window(), income));
        QVERIFY(recorder().toasts.contains(QStringLiteral("不支持此类型账单进行退款操作")));
        Bill other = sourceBill();
        other.userid = QStringLiteral("u2");
        QVERIFY(!RefundSubmitPage::newRefund(window(), other));
        QVERIFY(recorder().toasts.contains(QStringLiteral("不能操作他人账单")));
        QVERIFY(!RefundSubmitPage::editRefund(window(), sourceBill(), std::nullopt));
        QVERIFY(recorder().toasts.contains(QStringLiteral("wrong refund bill type")));
    }

    void aServerFailureKeepsThePage()
    {
        auto *page = waitLoaded(RefundSubmitPage::newRefund(window(), sourceBill()));
        QTest::keyClicks(page->moneyField(), QStringLiteral("30"));
        handlers->failNext = 1;
        QVERIFY(!saveAndWait(page));
        QVERIFY(!page->isSaving());
        QCOMPARE(balanceOf(1), 500.0);
        QCOMPARE(storedSource().getTotalRefundMoney(), 0.0);
    }

    // With the bill-time switch on, the time row's picker has the time step and starts no earlier
    // than the source bill; the picked day and time are what the refund is saved with.
    void theTimePickerStartsAtTheSourceBillAndTakesATimeOfDay()
    {
        UserApiConfigs::updateUserSwitch(QStringLiteral("billtimeon"), 1);
        auto *page = waitLoaded(RefundSubmitPage::newRefund(window(), sourceBill()));
        UserApiConfigs::updateUserSwitch(QStringLiteral("billtimeon"), 0);
        QTest::keyClicks(page->moneyField(), QStringLiteral("30"));
        QWidget *timeRow = page->findChild<QLabel *>(QStringLiteral("refundTime"))->parentWidget();
        QTest::mouseClick(timeRow, Qt::LeftButton);
        Overlay *o = window()->topOverlay();
        DatePickerWidget *picker = o ? o->findChild<DatePickerWidget *>() : nullptr;
        QVERIFY(picker);

        const QDateTime source = date_utils::fromSec(*sourceBill().time);
        QCOMPARE(picker->firstDate(), source);
        QCOMPARE(picker->findChild<QCalendarWidget *>(QStringLiteral("pickerCalendar"))->minimumDate(),
                 source.date());
        // A day before the spend cannot be had: the choice stops at the source bill's time.
        picker->chooseDay(source.date().addDays(-3));
        QCOMPARE(picker->selected(), source);
        QCOMPARE(picker->mode(), DatePickerWidget::Mode::Time);

        picker->toggleMode();
        picker->chooseDay(source.date().addDays(1));
        QCOMPARE(picker->mode(), DatePickerWidget::Mode::Time); // the time of day comes next
        picker->setTimeOfDay(9, 41);
        QTest::mouseClick(picker->findChild<QWidget *>(QStringLiteral("pickerConfirm")), Qt::LeftButton);
        const QDateTime chosen(source.date().addDays(1), QTime(9, 41), Qt::LocalTime);
        QCOMPARE(page->refundTime(), chosen);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("refundTime"))->text().left(16),
                 chosen.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        QTRY_VERIFY(!window()->topOverlay());
        QVERIFY(saveAndWait(page));
        QCOMPARE(refundOf(0).time.value_or(0), chosen.toSecsSinceEpoch());
    }

    void editorScreenshots_data() { shots::addWidthThemeRows(); }
    void editorScreenshots()
    {
        SHOTS_FETCH_ROW(dirShots);
        showThemed(width, width >= 1280 ? 800 : 900, dark);
        auto *page = waitLoaded(RefundSubmitPage::newRefund(window(), sourceBill()));
        QTest::keyClicks(page->moneyField(), QStringLiteral("30"));
        page->toggleImagePanel();
        QVERIFY(shots::save(window(), dirShots, QStringLiteral("refund_editor") + shots::suffix(width, dark)));
        ThemeProvider::instance()->setThemeId(ThemeHelper::WHITE);
    }
};

KELORA_WIDGET_TEST_MAIN(TestRefund)
#include "tst_refund.moc"
