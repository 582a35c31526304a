/*
 * Drives the bill editor page the way a person does, with taps, keys and sheet choices, and then
 * checks what was stored. A typical test opens a page, picks a category and accounts, types an
 * amount and presses save; it then reads the bill, the account balances and the recorded events
 * and toasts. Other tests seed a bill first and open it for editing, or change it behind the open
 * editor. Before each test the data is seeded anew and marked fresh, and the clock is a fixed one
 * owned by the test class. A successful save destroys the page, so tests hold it in a QPointer and
 * take its clearing as the sign that the save went through.
 */
#include "bean/filter/BookFilter.h"
#include "book/BookManager.h"
#include "common/TestMain.h"
#include "common/ZoneScope.h"
#include "common/balance/BalanceFixtures.h"
#include "common/bill/EditorFixtures.h"
#include "utils/Clock.h"
#include "core/HelpSite.h"
#include "utils/SessionHooks.h"
#include "core/UiSeams.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/BalanceStore.h"
#include "core/balance/RefundMovements.h"
#include "core/balance/ReimbursementMovements.h"
#include "core/sync/DataSyncer.h"
#include "database/AssetDao.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "database/BillDao.h"
#include "database/TableAccess.h"
#include "deploy_config.h"
#include "texts/S.h"
#include "ui/asset/widget/AssetViews.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/bill/BillChips.h"
#include "ui/bill/CalculatePanel.h"
#include "ui/bill/EditorData.h"
#include "ui/bill/EditorTexts.h"
#include "ui/bill/EditorMotion.h"
#include "ui/bill/subpage/TransferPage.h"
#include "ui/billflag/BillFlagDialog.h"
#include "ui/category/ChooseCategoryPage.h"
#include "ui/currency/CurrencyChooseWidget.h"
#include "ui/currency/CurrencyConvertDialog.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLTextArea.h"
#include "ui/widget/picker/DatePickerWidget.h"
#include "ui/widget/picker/WheelColumn.h"
#include "ui/widget/sheet/ListSheet.h"
#include "ui/widget/tipssheet/TipsSheets.h"
#include "utils/date_utils.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>

using namespace editor_fixtures;

namespace {

// Dereferences the result without a check, so use it for a bill that must exist. A test that
// expects a bill may be gone calls findBill itself and looks at the optional.
balance::BillRow storedBill(qint64 id)
{
    return *balance::store::findBill(id);
}

// Finds the bill a save has just made, as the editor does not hand out its id. The newest
// createtime wins and the bill time breaks a tie, so bills created in the same second are still
// told apart. Gives -1 for an empty table.
qint64 lastBillId()
{
    const DbRows rows = TableAccess::rawQuery(QStringLiteral("user_bill"),
                                              QStringLiteral("SELECT id FROM user_bill ORDER BY createtime DESC, time DESC LIMIT 1"), {});
    return rows.empty() ? -1 : rows.front()["id"].get<qint64>();
}

// Opens the account sheet from the chip and taps the row with this name. A failing QVERIFY leaves
// this helper only: the test is marked failed but its next line still runs.
void chooseAccountFromChip(SubmitBillPage *page, const QString &name)
{
    QTest::mouseClick(page->assetChip(), Qt::LeftButton);
    QVERIFY(tapSheetRow(name));
}

// The same choice for one side of a transfer; the row passed in decides whether the source or the
// target is set.
void chooseTransferSide(TransferAssetRow *row, const QString &name)
{
    QTest::mouseClick(row, Qt::LeftButton);
    QVERIFY(tapSheetRow(name));
}

// Opens the editor on a bill read back through BillDao instead of one built by hand, so pictures
// and extra data arrive the way they are stored.
SubmitBillPage *editStoredBill(qint64 id)
{
    SubmitBillArgs args;
    args.editBill = BillDao().findById(id, true);
    return openEditor(args);
}

// Writes a spend of 30 with two pictures. The picture list is a JSON text inside the row's JSON,
// hence the doubled escapes. The account balance is not adjusted, so tests using this bill should
// not compare balances against it.
void storeBillWithPictures(qint64 id)
{
    balance::BillRow row(DbRow::parse(
        "{\"id\":" + std::to_string(id)
        + ",\"userid\":\"u1\",\"type\":0,\"money\":30,\"status\":1,\"cateid\":102,\"time\":1765680000,"
          "\"assetid\":1,\"bookid\":7,\"remark\":\"午饭\",\"images\":\"[\\\"pic/a.jpg\\\",\\\"pic/b.jpg\\\"]\","
          "\"extra\":\"{\\\"transfee\\\":0}\"}"));
    balance::store::writeBill(row);
}

// A second book 8 "旅行账本" with the spend category 801 旅游, whose last synchronised bill was paid
// with the credit card, and the income category 802 红包 without bills.
void seedSecondBook()
{
    TableAccess::rawExec(
        QStringLiteral(
            "INSERT INTO user_book2 (bookid, userid, name, visible) VALUES (8, 'u1', '旅行账本', 1)"),
        {});
    // Both categories are top-level ones: parent -1 and level 1. The type is the last bound value,
    // 0 for spend and 1 for income.
    const QString cat = QStringLiteral("INSERT INTO category (id, name, type, sort, userid, parentid, level, "
                                       "bookid) VALUES (?, ?, ?, 1, 'u1', -1, 1, 8)");
    TableAccess::rawExec(cat, {801, QStringLiteral("旅游"), 0});
    TableAccess::rawExec(cat, {802, QStringLiteral("红包"), 1});
    balance::store::writeBill(balance::BillRow(
        DbRow::parse("{\"id\":6201,\"userid\":\"u1\",\"type\":0,\"money\":1,\"status\":1,\"cateid\":801,"
                     "\"time\":1765600000,\"assetid\":4,\"bookid\":8}")));
    // Marks both category lists of book 8 as just refreshed, as init() does for book 7, since
    // there is no server to load them from.
    functions::recordExpire(KVKeys::getCategoryRefreshTime(8, 0));
    functions::recordExpire(KVKeys::getCategoryRefreshTime(8, 1));
}

// Opens the book sheet from the chip and taps the first row whose accessible name contains the
// given name. A name that is part of another book's name could hit the wrong row, which the label
// check after the tap would catch.
void chooseBookFromChip(SubmitBillPage *page, const QString &name)
{
    QTest::mouseClick(page->bookChip(), Qt::LeftButton);
    ListSheetBase *sheet = topListSheet();
    QVERIFY(sheet);
    // The rows may come in after the sheet has opened, so wait for at least one before walking
    // them.
    QTRY_VERIFY(sheet->rowCountShown() > 0);
    for (int i = 0; i < sheet->rowCountShown(); ++i) {
        if (sheet->rowAt(i)->accessibleName().contains(name)) {
            QTest::mouseClick(sheet->rowAt(i), Qt::LeftButton);
            // Lets the tap's queued work run before the chip's label is read.
            QCoreApplication::processEvents();
            QCOMPARE(page->bookChip()->label(), name);
            return;
        }
    }
    QFAIL("no such book in the sheet");
}

} // namespace

// The seeded accounts are used by number and name throughout: 1 现金, 2 银行卡 and 3 美元账户 start at 500
// each, and 4 信用卡 starts at -1000. Book 7 is the current book. The expected balances in the tests
// are worked out from these figures, so a change to the seed data changes many of them.
class TestEditor : public QObject {
    Q_OBJECT
    qint64 nowSec = 0;

private slots:
    void initTestCase()
    {
        // Noon on 14 December 2026, local time. Every "today", "yesterday" and stored time below
        // is relative to this moment.
        nowSec = date_utils::toSec(date_utils::localDateTime(2026, 12, 14, 12, 0, 0));
        // The source is asked for milliseconds and reads nowSec at each call, so a test can move
        // the clock by assigning nowSec, as long as it puts the old value back.
        kclock::setSource([this] { return nowSec * 1000; });
        setUp();
        // Without animations a shown or hidden widget changes at once, and tests can check
        // visibility right after a tap. The two tests about movement switch them on and off again
        // themselves.
        kit_anim::setEnabledForTest(false);
        // The accounts here are seeded with no server behind them to follow.
        DataSyncer::instance().setFollowsChanges(false);
    }

    void init()
    {
        // Runs before every test and every data row, so ids such as 5003 or 7001 can be used again
        // by different tests.
        seedData();
        // The lists count as fresh: these tests run without a server.
        functions::recordExpire(KVKeys::getCategoryRefreshTime(7, 0));
        functions::recordExpire(KVKeys::getCategoryRefreshTime(7, 1));
        functions::recordExpire(QStringLiteral("time_last_refresh_asset"));
        // Comes last, so that events and toasts caused by the seeding do not count as the test's
        // own.
        recorder().clear();
    }

    void cleanup()
    {
        // Runs after a failed test as well, so a sheet left open by one test does not cover the
        // editor of the next.
        closeOverlays();
    }

    // A spend with a coupon from start to end: the amount typed is the price, the coupon lowers
    // it, and the account pays the difference.
    void spendWithCouponAndAccount()
    {
        SubmitBillPage *page = openEditor();
        QCOMPARE(page->tabs()->titles(), (QStringList{"支出", "收入", "转账"}));
        QTest::mouseClick(findCategory(page, 0, "交通"), Qt::LeftButton);
        chooseAccountFromChip(page, "现金");
        QCOMPARE(page->assetChip()->label(), QStringLiteral("现金 CNY"));
        pressKeys(page, "100");
        QVERIFY(!page->feeChip()->isVisible());
        // Opens the coupon entry. From here the keypad types into the coupon, which is why the
        // amount label still shows 100 after the 10 is typed.
        QTest::mouseClick(page->couponChip(), Qt::LeftButton);
        QVERIFY(page->feeLayout()->isVisible());
        pressKeys(page, "10");
        QCOMPARE(page->feeHintLabel()->text(), QStringLiteral("实际支出90.00"));
        QCOMPARE(page->moneyLabel()->text(), QStringLiteral("100"));
        // The page is destroyed after a successful save. The QPointer turns null at that moment,
        // and the raw page pointer must not be used from then on.
        QPointer<SubmitBillPage> guard(page);
        // "S" stands for the save key in pressKeys, "A" for 再记 and "<" for one deletion.
        pressKeys(page, "S");
        QTRY_VERIFY(!guard);
        const balance::BillRow bill = storedBill(lastBillId());
        // The bill stores the net amount, 100 - 10 = 90, and keeps the coupon as a negative fee of
        // -10. Adding it back gives the price.
        QCOMPARE(bill.money(), 90.0);
        QCOMPARE(bill.transfee(), -10.0);
        QCOMPARE(bill.type(), 0);
        QCOMPARE(bill.row()["cateid"].get<qint64>(), qint64(102));
        QCOMPARE(bill.row()["bookid"].get<qint64>(), qint64(7));
        // The account pays the net amount: 500 - 90 = 410.
        QCOMPARE(balanceOf(1), 410.0);
        // The exact list checks order and count: the account's events are out before the bill's,
        // and each is sent once.
        QCOMPARE(recorder().events, (QStringList{"asset.detail_change_single:1", "asset.refresh_local", "bill.add"}));
        QCOMPARE(recorder().syncs, 1);
    }

    // An income typed on a real keyboard. The account is preset through the arguments, and the sum
    // is worked out on save.
    void incomeByHardwareKeyboard()
    {
        SubmitBillArgs args;
        args.initType = 1;
        args.initAssetId = 2;
        SubmitBillPage *page = openEditor(args);
        QCOMPARE(page->currentTab(), 1);
        QCOMPARE(page->assetChip()->label(), QStringLiteral("银行卡 CNY"));
        QVERIFY(!page->couponChip()->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), page);  // keys go to the keypad from the start
        QTest::mouseClick(findCategory(page, 1, "奖金"), Qt::LeftButton);
        QPointer<SubmitBillPage> guard(page);
        // Sent to whichever widget has the focus, as a keyboard does; the page must have it
        // without a click first.
        QTest::keyClicks(QApplication::focusWidget(), "2+1.5");
        QCOMPARE(page->moneyLabel()->text(), QStringLiteral("2+1.5"));
        QTest::keyClick(page, Qt::Key_Return);
        QTRY_VERIFY(!guard);
        // 2 + 1.5 = 3.5 is added to the account: 500 + 3.5 = 503.5.
        QCOMPARE(balanceOf(2), 503.5);
        QCOMPARE(storedBill(lastBillId()).type(), 1);
    }

    // The decimal key types the separator also where it sends a comma: the number-pad key always,
    // the main-row comma where the locale writes a decimal comma ("." works everywhere).
    void decimalKeyByLayout_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("pad");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("money");
        QTest::newRow("German pad comma") << "de_DE" << true << int(Qt::Key_Comma) << ","
                                          << "2,5" << 2.5;
        QTest::newRow("German pad period") << "de_DE" << true << int(Qt::Key_Period) << "."
                                           << "2,5" << 2.5;
        QTest::newRow("Chinese pad period") << "zh_CN" << true << int(Qt::Key_Period) << "."
                                            << "2.5" << 2.5;
        QTest::newRow("Chinese pad comma") << "zh_CN" << true << int(Qt::Key_Comma) << ","
                                           << "2.5" << 2.5;
        QTest::newRow("German main comma") << "de_DE" << false << int(Qt::Key_Comma) << ","
                                           << "2,5" << 2.5;
        QTest::newRow("German main period") << "de_DE" << false << int(Qt::Key_Period) << "."
                                            << "2,5" << 2.5;
        QTest::newRow("Chinese main period") << "zh_CN" << false << int(Qt::Key_Period) << "."
                                             << "2.5" << 2.5;
        // Not a separator there: the comma is no key of the keypad.
        QTest::newRow("Chinese main comma") << "zh_CN" << false << int(Qt::Key_Comma) << ","
                                            << "25" << 25.0;
    }
    void decimalKeyByLayout()
    {
        QFETCH(QString, locale);
        QFETCH(bool, pad);
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(double, money);
        // The locale is set for the whole process. The guard puts the Chinese one back even when a
        // check fails and the function returns early, or the following tests would see decimal
        // commas.
        KLMoneyFormatter::useLocale(QLocale(locale));
        const auto restore =
            qScopeGuard([] { KLMoneyFormatter::useLocale(QLocale(QLocale::Chinese, QLocale::China)); });
        SubmitBillPage *page = openEditor();
        QTest::mouseClick(findCategory(page, 0, "交通"), Qt::LeftButton);
        chooseAccountFromChip(page, "现金");
        // Choosing a category or account may have moved the focus; the keys below have to reach
        // the page and not the remark field.
        page->setFocus();
        const Qt::KeyboardModifiers mods = pad ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(page, Qt::Key_2, mods);
        // Sends key code and text separately, because the pair depends on the keyboard layout: a
        // number pad can report the comma key while the locale expects a period.
        QTest::sendKeyEvent(QTest::Click, page, Qt::Key(key), text, mods);
        QTest::keyClick(page, Qt::Key_5, mods);
        // What is shown follows the locale, not the key pressed: a period typed under the German
        // locale appears as a comma.
        QCOMPARE(page->moneyLabel()->text(), shown);
        QPointer<SubmitBillPage> guard(page);
        QTest::keyClick(page, Qt::Key_Enter, mods);
        QTRY_VERIFY(!guard);
        QCOMPARE(storedBill(lastBillId()).money(), money);
        // The text was also read back as a number in the same locale: 500 - 2.5 = 497.5. In the
        // one row without a separator the three keys give 25 and the balance is 475.
        QCOMPARE(balanceOf(1), 500.0 - money);
    }

    // A sum typed on the keypad is stored in cents, so searching its amount finds it.
    void sumsAreStoredInCents_data()
    {
        QTest::addColumn<int>("initType");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("fee");
        QTest::addColumn<double>("money");
        QTest::addColumn<double>("transfee");
        QTest::newRow("spend") << 0 << "12.34+5.67"
                               << "" << 18.01 << 0.0;
        QTest::newRow("transfer") << 2 << "12.34+5.67"
                                  << "" << 18.01 << 0.0;
        // The total of 20 includes the fee of 1.1 + 0.89 = 1.99, so 20 - 1.99 = 18.01 is stored as
        // the amount that arrives.
        QTest::newRow("transfer, fee a sum") << 2 << "20"
                                             << "1.1+0.89" << 18.01 << 1.99;
    }
    void sumsAreStoredInCents()
    {
        QFETCH(int, initType);
        QFETCH(QString, amount);
        QFETCH(QString, fee);
        QFETCH(double, money);
        QFETCH(double, transfee);
        SubmitBillArgs args;
        args.initType = initType;
        SubmitBillPage *page = openEditor(args);
        if (initType == 2) {
            // Sets the accounts on the state directly; choosing them through the sheets is covered
            // by the transfer tests.
            page->state().setOutAsset(editor_data::findAsset(1));
            page->state().setInAsset(editor_data::findAsset(2));
        } else {
            QTest::mouseClick(findCategory(page, 0, "交通"), Qt::LeftButton);
            chooseAccountFromChip(page, "现金");
        }
        pressKeys(page, amount);
        if (!fee.isEmpty()) {
            QTest::mouseClick(page->feeChip(), Qt::LeftButton);
            pressKeys(page, fee);
        }
        QPointer<SubmitBillPage> guard(page);
        // Cleared here so that the message of the wait below shows only what this save reported.
        recorder().toasts.clear();
        pressKeys(page, "S");
        QTRY_VERIFY2(!guard, qPrintable(recorder().toasts.join(u'|')));
        const balance::BillRow bill = storedBill(lastBillId());
        // Compared as text with 17 significant digits, which tells any two doubles apart. QCOMPARE
        // on doubles is approximate and would pass a sum that is slightly off, the very thing this
        // test looks for.
        QCOMPARE(QString::number(bill.row()["money"].get<double>(), 'g', 17),
                 QString::number(money, 'g', 17));
        QCOMPARE(QString::number(bill.transfee(), 'g', 17), QString::number(transfee, 'g', 17));
        // Searches for the amount written with two decimals, such as "18.01". An amount stored
        // with a rounding remainder would not be found this way.
        const QList<Bill> found =
            BillDao().search(QStringLiteral("u1"), QString::number(money, 'f', 2), nullptr, nullptr, nullptr,
                             BookFilter(editor_data::currentBook()));
        QCOMPARE(found.size(), 1);
    }

    // The focus decides where keys go: digits typed into the remark must not reach the keypad, and
    // the keypad must still work afterwards.
    void remarkFieldKeepsItsKeys()
    {
        SubmitBillPage *page = openEditor();
        page->remarkField()->setFocus();
        page->remarkField()->insertPlainText(QStringLiteral("  午饭"));
        QTest::keyClicks(page->remarkField(), " 12 ");
        // The " 12 " went into the remark, so the amount is still the untouched 0.00.
        QCOMPARE(page->moneyLabel()->text(), QStringLiteral("0.00"));
        pressKeys(page, "12");
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "S");
        QTRY_VERIFY(!guard);
        // The spaces at both ends are cut off on save while the one inside stays: "  午饭 12 "
        // becomes "午饭 12".
        QCOMPARE(QString::fromStdString(storedBill(lastBillId()).row()["remark"].get<std::string>()),
                 QStringLiteral("午饭 12"));
    }

    // On a transfer the amount typed is what leaves the source; a fee is taken out of it, and the
    // rest arrives.
    void transferWithFee()
    {
        SubmitBillArgs args;
        args.initType = 2;
        SubmitBillPage *page = openEditor(args);
        QCOMPARE(page->currentTab(), 2);
        QVERIFY(page->feeChip()->isVisible());
        QVERIFY(!page->assetChip()->isVisible());
        chooseTransferSide(page->transferPage()->sourceRow(), "现金");
        // The same account on both sides is refused with a toast. The target stays open for the
        // next choice.
        chooseTransferSide(page->transferPage()->targetRow(), "现金");
        QCOMPARE(recorder().toasts.last(), QStringLiteral("转入和转出资产不能相同"));
        chooseTransferSide(page->transferPage()->targetRow(), "银行卡");
        // The repayment row belongs to credit card targets and is not shown for a bank card.
        QVERIFY(!page->transferPage()->repaymentRow()->isVisible());
        pressKeys(page, "100");
        QTest::mouseClick(page->feeChip(), Qt::LeftButton);
        pressKeys(page, "2");
        // 100 leaves and 100 - 2 = 98 arrives.
        QCOMPARE(page->feeHintLabel()->text(), QStringLiteral("实际转出100.00, 转入98.00"));
        QTest::mouseClick(page->feeChip(), Qt::LeftButton);  // off again: the chip shows the fee
        QCOMPARE(page->feeChip()->label(), QStringLiteral("手续费(2.00)"));
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "S");
        QTRY_VERIFY(!guard);
        const balance::BillRow bill = storedBill(lastBillId());
        QCOMPARE(bill.type(), 2);
        // The stored amount is what arrives, with the fee beside it. The source loses both, 500 -
        // 98 - 2 = 400, and the target gains 98, which gives 598.
        QCOMPARE(bill.money(), 98.0);
        QCOMPARE(bill.transfee(), 2.0);
        QCOMPARE(bill.descinfo(), QStringLiteral("现金->银行卡"));
        QCOMPARE(balanceOf(1), 400.0);
        QCOMPARE(balanceOf(2), 598.0);
    }

    // A transfer into a credit card is a repayment by default. Here a coupon works the other way
    // round from a fee: the card is credited with the full amount and the source pays less.
    void creditCardRepaymentWithCoupon()
    {
        SubmitBillArgs args;
        args.initType = 2;
        // Account 4 is the credit card, so the target, the repayment row and its switch are set
        // from the start.
        args.transferInAssetId = 4;
        SubmitBillPage *page = openEditor(args);
        TransferPage *tp = page->transferPage();
        QVERIFY(tp->isCreditIn());
        QVERIFY(tp->repaymentRow()->isVisible());
        QVERIFY(tp->repaymentSwitch()->isChecked());
        chooseTransferSide(tp->sourceRow(), "现金");
        pressKeys(page, "300");
        QTest::mouseClick(page->couponChip(), Qt::LeftButton);
        pressKeys(page, "4");
        // 300 - 4 = 296 leaves the source while the card gets the whole 300.
        QCOMPARE(page->feeHintLabel()->text(), QStringLiteral("实际转出296.00, 转入300.00"));
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "S");
        QTRY_VERIFY(!guard);
        const balance::BillRow bill = storedBill(lastBillId());
        // Type 3 is the repayment; the same form with the switch off stores type 2.
        QCOMPARE(bill.type(), 3);
        QCOMPARE(bill.money(), 296.0);
        QCOMPARE(balanceOf(1), 204.0);
        // -1000 + 300 = -700, so the coupon's 4 counts as paid on the card.
        QCOMPARE(balanceOf(4), -700.0);
        // A repayment also stamps the card with the time of payment.
        QCOMPARE(balance::store::findAsset(4)->lastPayTime(), nowSec);
    }

    void repaymentSwitchedOffIsATransfer()
    {
        SubmitBillArgs args;
        args.initType = 2;
        args.transferInAssetId = 4;
        SubmitBillPage *page = openEditor(args);
        chooseTransferSide(page->transferPage()->sourceRow(), "现金");
        // A tap on the row's text toggles as the switch does.
        QWidget *row = page->transferPage()->repaymentRow();
        // The point lies near the left end, over the text and away from the switch. The two clicks
        // after it go to the switch itself, turning the repayment on and off once more.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(30, row->height() / 2));
        QVERIFY(!page->state().isRepayment());
        QVERIFY(!page->transferPage()->repaymentSwitch()->isChecked());
        QTest::mouseClick(page->transferPage()->repaymentSwitch(), Qt::LeftButton);
        QVERIFY(page->state().isRepayment());
        QTest::mouseClick(page->transferPage()->repaymentSwitch(), Qt::LeftButton);
        QVERIFY(!page->state().isRepayment());
        pressKeys(page, "50");
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "S");
        QTRY_VERIFY(!guard);
        // Though the target is still the credit card, the bill is stored as a plain transfer.
        QCOMPARE(storedBill(lastBillId()).type(), 2);
    }

    // The transfer panel shows the editor's accounts. The spend tab changes them too (a
    // category's remembered account, the account chip); the panel then shows what a save uses.
    void transferPanelFollowsTheSpendTab()
    {
        // 交通's latest synchronised bill was paid with the credit card.
        balance::store::writeBill(balance::BillRow(
            DbRow::parse("{\"id\":6101,\"userid\":\"u1\",\"type\":0,\"money\":1,\"status\":1,\"cateid\":102,"
                         "\"time\":1765600000,\"assetid\":4,\"bookid\":7}")));
        // The editor opens on the spend tab. The test goes to the transfer tab, back to spend and
        // to transfer again, because the source account is shared by the two tabs.
        SubmitBillPage *page = openEditor();
        TransferPage *tp = page->transferPage();
        QTest::mouseClick(page->tabs(), Qt::LeftButton, {}, page->tabs()->tabRect(2).center());
        chooseTransferSide(tp->sourceRow(), "现金");
        chooseTransferSide(tp->targetRow(), "银行卡");
        QTest::mouseClick(page->tabs(), Qt::LeftButton, {}, page->tabs()->tabRect(0).center());
        // The category brings its last account with it, which replaces the 现金 chosen on the
        // transfer tab as the source.
        QTest::mouseClick(findCategory(page, 0, "交通"), Qt::LeftButton);
        QCOMPARE(page->assetChip()->label(), QStringLiteral("信用卡 CNY"));
        QTest::mouseClick(page->tabs(), Qt::LeftButton, {}, page->tabs()->tabRect(2).center());
        QCOMPARE(tp->sourceRow()->nameText(), QStringLiteral("信用卡"));
        // The panel shows the balance of the new source too, not only its name.
        QCOMPARE(tp->sourceRow()->moneyText(), QStringLiteral("-¥1000.00"));
        QCOMPARE(tp->targetRow()->nameText(), QStringLiteral("银行卡"));
        pressKeys(page, "100");
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "S");
        QTRY_VERIFY(!guard);
        const balance::BillRow bill = storedBill(lastBillId());
        QCOMPARE(bill.type(), 2);
        QCOMPARE(bill.descinfo(), QStringLiteral("信用卡->银行卡"));
        // The money leaves the card, -1000 - 100 = -1100, and 现金 chosen first is untouched at 500.
        // So the save used what the panel showed.
        QCOMPARE(balanceOf(4), -1100.0);
        QCOMPARE(balanceOf(2), 600.0);
        QCOMPARE(balanceOf(1), 500.0);
    }

    // A spend account equal to the target clears the target: the panel shows it empty, the
    // repayment switch goes with it, and the save asks for a target.
    void spendAccountEqualToTheTargetClearsIt()
    {
        KV::saveSysBool(QStringLiteral("sys_credit_huankuan"), true); // no repayment tip over the sheets
        SubmitBillPage *page = openEditor();
        TransferPage *tp = page->transferPage();
        QTest::mouseClick(page->tabs(), Qt::LeftButton, {}, page->tabs()->tabRect(2).center());
        chooseTransferSide(tp->sourceRow(), "现金");
        chooseTransferSide(tp->targetRow(), "信用卡");
        QVERIFY(tp->repaymentRow()->isVisible());
        QVERIFY(page->state().isRepayment());
        QTest::mouseClick(page->tabs(), Qt::LeftButton, {}, page->tabs()->tabRect(0).center());
        // The spend account is also the transfer source, so this choice would make source and
        // target the same card.
        chooseAccountFromChip(page, "信用卡");
        QTest::mouseClick(page->tabs(), Qt::LeftButton, {}, page->tabs()->tabRect(2).center());
        QCOMPARE(tp->sourceRow()->nameText(), QStringLiteral("信用卡"));
        // The row is back to its placeholder text and a zero balance, as if no target had been
        // chosen.
        QCOMPARE(tp->targetRow()->nameText(), QStringLiteral("转入账户"));
        QCOMPARE(tp->targetRow()->moneyText(), QStringLiteral("0.00"));
        QVERIFY(!tp->repaymentRow()->isVisible());
        QVERIFY(!page->state().isRepayment());
        // The save is refused and the typed 100 stays; that is why the later save presses "S"
        // alone.
        pressKeys(page, "100S");
        QCOMPARE(recorder().toasts.last(), QStringLiteral("请选择转入账户"));
        chooseTransferSide(tp->targetRow(), "现金");
        QVERIFY(!tp->repaymentRow()->isVisible());
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "S");
        QTRY_VERIFY(!guard);
        QCOMPARE(storedBill(lastBillId()).type(), 2);
        // The card is now the source: -1000 - 100 = -1100, and 现金 rises from 500 to 600.
        QCOMPARE(balanceOf(4), -1100.0);
        QCOMPARE(balanceOf(1), 600.0);
    }

    // After "再记" the accounts stay, showing the balances the save stored.
    void saveAgainShowsTheNewBalances()
    {
        SubmitBillArgs args;
        args.initType = 2;
        SubmitBillPage *page = openEditor(args);
        TransferPage *tp = page->transferPage();
        chooseTransferSide(tp->sourceRow(), "现金");
        chooseTransferSide(tp->targetRow(), "银行卡");
        QCOMPARE(tp->sourceRow()->moneyText(), QStringLiteral("¥500.00"));
        // "A" saves the bill and keeps the page open for the next one, so no QPointer is needed
        // here.
        pressKeys(page, "100A");
        QCOMPARE(recorder().toasts.last(), QStringLiteral("记录成功"));
        // The rows show 500 - 100 = 400 and 500 + 100 = 600. A panel still holding the accounts as
        // they were chosen would go on showing 500 on both sides.
        QCOMPARE(tp->sourceRow()->moneyText(), QStringLiteral("¥400.00"));
        QCOMPARE(tp->targetRow()->moneyText(), QStringLiteral("¥600.00"));
        QTest::qWait(310);                                        // the keypad takes one "再记" per 300 ms
        QTest::mouseClick(tp->repaymentSwitch(), Qt::LeftButton); // hidden: a transfer stays one
        pressKeys(page, "50A");
        QCOMPARE(tp->sourceRow()->moneyText(), QStringLiteral("¥350.00"));
        QCOMPARE(tp->targetRow()->moneyText(), QStringLiteral("¥650.00"));
        // The second bill is taken from the stored balances, 400 - 50 = 350 and 600 + 50 = 650, so
        // the first save was not overwritten by older account data.
        QCOMPARE(balanceOf(1), 350.0);
        QCOMPARE(balanceOf(2), 650.0);
        // The click on the hidden switch must have no effect, or this second bill would have
        // become a repayment.
        QCOMPARE(storedBill(lastBillId()).type(), 2);
    }

    // An account's own icon is painted, as in the account chooser and the account list; the
    // first-character badge is only for an account without one.
    void transferRowPaintsTheAccountIcon()
    {
        const QString icon = QStringLiteral("assets/icons/ic_credit_card.png");
        // Given before the editor opens, so the accounts are loaded with the icon already set.
        TableAccess::rawExec(QStringLiteral("UPDATE user_asset SET icon = ? WHERE id = 2"), {icon});
        SubmitBillArgs args;
        args.initType = 2;
        SubmitBillPage *page = openEditor(args);
        TransferAssetRow *row = page->transferPage()->sourceRow();
        chooseTransferSide(row, "银行卡");
        const QImage shown = row->grab().toImage();
        const QRectF box = row->iconRect();
        // Paints the expected icon onto a copy of the real row and cuts out its box. Using the row
        // itself as the base keeps size and surroundings equal, so only the icon can differ.
        auto painted = [&](const QString &with) {
            QImage img = shown.copy();
            QPainter p(&img);
            // Covers the icon that is already there; without it the old pixels would shine through
            // at transparent places.
            p.fillRect(box, AppTheme::current().cardColor);
            asset_item::paintAssetIcon(p, box, with, QStringLiteral("银行卡"), AppTheme::current());
            p.end();
            return img.copy(box.toRect());
        };
        QCOMPARE(shown.copy(box.toRect()), painted(icon));
        // The badge painted for an empty icon has to look different, otherwise the comparison
        // above would prove nothing.
        QVERIFY(shown.copy(box.toRect()) != painted(QString()));
    }

    // The repayment row is a card of the same shape as the account rows: its ends as round.
    void repaymentRowIsShapedLikeTheAccountRows()
    {
        KV::saveSysBool(QStringLiteral("sys_credit_huankuan"), true);
        SubmitBillArgs args;
        args.initType = 2;
        args.transferInAssetId = 4;
        SubmitBillPage *page = openEditor(args);
        TransferPage *tp = page->transferPage();
        QVERIFY(tp->repaymentRow()->isVisible());
        // Painted on a clear image: the card is opaque, the page around it is not there.
        auto alphaAt = [](QWidget *w, QPoint at) {
            // Needs an alpha channel, as the checks are about whether anything was painted at a
            // point at all.
            QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            // The flags leave out the window background, so a point outside the card keeps alpha
            // 0.
            w->render(&img, {}, {}, QWidget::DrawChildren);
            return qAlpha(img.pixel(at));
        };
        for (QWidget *row : {static_cast<QWidget *>(tp->targetRow()), tp->repaymentRow()}) {
            // A corner radius of 28 needs a height of at least 56.
            QVERIFY2(row->height() >= 56, qPrintable(QString::number(row->height())));
            QCOMPARE(alphaAt(row, QPoint(20, row->height() / 2)), 255);
            // Outside a corner of radius 28 or more.
            QCOMPARE(alphaAt(row, QPoint(7, 7)), 0);
            QCOMPARE(alphaAt(row, QPoint(row->width() - 8, row->height() - 8)), 0);
        }
    }

    // A spend from an account in another currency takes two presses of save: the first opens the
    // conversion, and the second stores the bill with the conversion attached.
    void spendInASecondCurrency()
    {
        SubmitBillPage *page = openEditor();
        QTest::mouseClick(findCategory(page, 0, "购物"), Qt::LeftButton);
        chooseAccountFromChip(page, "美元账户");
        pressKeys(page, "100");
        pressKeys(page, "S");  // the account is in USD: the conversion comes first
        Overlay *o = window()->topOverlay();
        QVERIFY(o);
        auto *dialog = qobject_cast<CurrencyConvertDialog *>(o->content());
        QVERIFY(dialog);
        QCOMPARE(dialog->getTargetTitle(), QStringLiteral("本位币"));
        // The rate may arrive after the dialog has opened, so wait for it. 100 at a rate of 7
        // gives the 700.00 in the target field.
        QTRY_COMPARE(dialog->priceField()->text(), QStringLiteral("7.00000000"));
        QCOMPARE(dialog->targetField()->text(), QStringLiteral("700.00"));
        // Opening the dialog has not stored anything yet.
        QCOMPARE(billCount(), 0);
        QVERIFY(dialog->_onConfirm());
        QCoreApplication::processEvents();
        QCOMPARE(page->currencyChip()->code(), QStringLiteral("USD"));
        // After the conversion the editor still shows the amount in the account's currency, 100
        // USD and not 700.
        QCOMPARE(page->moneyLabel()->text(), QStringLiteral("100"));
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "S");
        QTRY_VERIFY(!guard);
        const balance::BillRow bill = storedBill(lastBillId());
        QCOMPARE(bill.money(), 100.0);
        // The conversion is kept in the bill's extra data: the source currency and the value of
        // 700 in the base currency.
        const auto curr = bill.extra()["curr"];
        QCOMPARE(QString::fromStdString(curr["ss"].get<std::string>()), QStringLiteral("USD"));
        QCOMPARE(curr["tv"].get<double>(), 700.0);
        // The account is kept in USD, so it loses 100 and not 700.
        QCOMPARE(balanceOf(3), 400.0);
    }

    // Beside the amount stands the currency chooser: the base currency until a conversion, and a
    // tap on it opens the user's currencies.
    void currencyChipIsTheCurrencyChooser()
    {
        SubmitBillPage *page = openEditor();
        // Looked up as a child of the remark line, which checks where it stands as well as that it
        // exists.
        auto *chooser = page->remarkLine()->findChild<CurrencyChooseWidget *>();
        QVERIFY(chooser);
        QVERIFY(chooser->isVisible());
        QVERIFY(chooser->isEnabled());
        QCOMPARE(chooser->code(), QStringLiteral("CNY"));
        QTest::mouseClick(chooser, Qt::LeftButton);
        ListSheetBase *sheet = topListSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("sheetTitle"))->text(),
                 QStringLiteral("币种管理"));
    }

    // A fee typed on the transfer tab is no part of a spend: its entry closes with the tab, and
    // the conversion carries no fee.
    void conversionLeavesOutAHiddenFee()
    {
        SubmitBillArgs args;
        args.initType = 2;
        SubmitBillPage *page = openEditor(args);
        // Leaves a fee of 5 entered on the transfer tab before the change to spend.
        QTest::mouseClick(page->feeChip(), Qt::LeftButton);
        pressKeys(page, "5");
        QTest::mouseClick(page->tabs(), Qt::LeftButton, {}, page->tabs()->tabRect(0).center());
        QCOMPARE(page->state().billType.value(), 0);
        QVERIFY(!page->feeLayout()->isVisible()); // the keys are the amount's again
        QTest::mouseClick(findCategory(page, 0, "购物"), Qt::LeftButton);
        chooseAccountFromChip(page, "美元账户");
        // The digits must land in the amount. If the fee entry were still taking keys, the 100
        // would go to the fee.
        pressKeys(page, "100S");
        QVERIFY(window()->topOverlay());
        auto *dialog = qobject_cast<CurrencyConvertDialog *>(window()->topOverlay()->content());
        QVERIFY(dialog);
        // Neither the value nor the fee row of the dialog may carry the 5 typed before.
        QCOMPARE(dialog->values().srcFeeOrCoupon.value_or(0), 0.0);
        QVERIFY(!dialog->feeChooser());
        // 100 at a rate of 7 without any fee is 700.00.
        QTRY_COMPARE(dialog->targetField()->text(), QStringLiteral("700.00"));
        window()->topOverlay()->dismiss();
    }

    // A transfer between accounts of different currencies: the source loses the amount typed, and
    // the target gains the converted one.
    void transferIntoASecondCurrency()
    {
        SubmitBillArgs args;
        args.initType = 2;
        SubmitBillPage *page = openEditor(args);
        chooseTransferSide(page->transferPage()->sourceRow(), "现金");
        chooseTransferSide(page->transferPage()->targetRow(), "美元账户");
        pressKeys(page, "700S");
        auto *dialog = qobject_cast<CurrencyConvertDialog *>(window()->topOverlay()->content());
        QVERIFY(dialog);
        // The source account fixes the source currency, so it cannot be changed in the dialog.
        QVERIFY(!dialog->canChangeSrcSymbol());
        // The conversion goes from CNY to USD here, 700 / 7 = 100.
        QTRY_COMPARE(dialog->targetField()->text(), QStringLiteral("100.00"));
        QVERIFY(dialog->_onConfirm());
        QCoreApplication::processEvents();
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "S");
        QTRY_VERIFY(!guard);
        // 500 - 700 = -200: an account may go below zero, and the save is not refused for it.
        QCOMPARE(balanceOf(1), -200.0);
        QCOMPARE(balanceOf(3), 600.0);
    }

    // Records three bills in a row on one page and checks what is cleared and what is carried over
    // from one to the next.
    void saveAgainRecordsTheNextBill()
    {
        SubmitBillPage *page = openEditor();
        QTest::mouseClick(findCategory(page, 0, "交通"), Qt::LeftButton);
        chooseAccountFromChip(page, "现金");
        page->remarkField()->setText(QStringLiteral("地铁"));
        page->setFocus();
        QList<qint64> times;
        for (int i = 0; i < 3; ++i) {
            pressKeys(page, "5");
            pressKeys(page, "A");
            QTest::qWait(310);  // the keypad takes one "再记" per 300 ms
            // Read in the same round, while the bill just saved is still the newest one.
            times << storedBill(lastBillId()).time();
            // The amount and the remark are cleared for the next bill.
            QCOMPARE(page->moneyLabel()->text(), QStringLiteral("0"));
            QCOMPARE(page->remarkField()->text(), QString());
        }
        // The clock stands still, yet each bill gets a time one second later than the one before.
        // That keeps their order and lets lastBillId() tell them apart.
        QCOMPARE(times, (QList<qint64>{nowSec, nowSec + 1, nowSec + 2}));
        QCOMPARE(recorder().events.count("bill.add"), 3);
        QCOMPARE(recorder().toasts.count("记录成功"), 3);
        // 500 - 3 * 5 = 485.
        QCOMPARE(balanceOf(1), 485.0);
        // The account and the category stay chosen, so the next bill needs only an amount.
        QCOMPARE(page->assetChip()->label(), QStringLiteral("现金 CNY"));
        QCOMPARE(page->state().spendCategories.get(7, 0)->name, QStringLiteral("交通"));
    }

    void editAnExistingBill()
    {
        balance::BillRow row(DbRow::parse("{\"id\":5001,\"userid\":\"u1\",\"type\":0,\"money\":30,\"status\":1,\"cateid\":102,"
                                          "\"time\":1765680000,\"assetid\":1,\"bookid\":7,\"extra\":\"{\\\"transfee\\\":0}\"}"));
        balance::store::writeBill(row);
        balance::AssetRow a = *balance::store::findAsset(1);
        // writeBill stores the row without moving any money, so the balance is set by hand to 500
        // - 30 = 470, as if the bill had been counted.
        a.setMoney(470);
        balance::store::writeAsset(a);
        SubmitBillArgs args;
        args.editBill = Bill::fromJson(row.row());
        SubmitBillPage *page = openEditor(args);
        // An existing bill cannot change to another tab, so the page has no tab bar, and 再记 is
        // switched off as well.
        QVERIFY(!page->tabs());
        QCOMPARE(page->moneyLabel()->text(), QStringLiteral("30.00"));
        QVERIFY(!page->keypad()->cell(CalculatePanelState::kSaveAgain)->isEnabled());
        QVERIFY(findCategory(page, 0, "交通")->isChosen());
        // The field starts as "30.00", five characters, so five deletions empty it before 50 is
        // typed.
        pressKeys(page, "<<<<<50");
        QCOMPARE(page->moneyLabel()->text(), QStringLiteral("50"));
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "S");
        QTRY_VERIFY(!guard);
        QCOMPARE(billCount(), 1);
        QCOMPARE(storedBill(5001).money(), 50.0);
        // The status goes from 1 to 2 with a local change, and the bill keeps its id instead of
        // being stored a second time.
        QCOMPARE(storedBill(5001).status(), 2);
        // The old amount is given back and the new one taken: 470 + 30 - 50 = 450.
        QCOMPARE(balanceOf(1), 450.0);
        // The account's change event comes twice, followed by one local refresh and one edit event
        // for the bill.
        QCOMPARE(recorder().events,
                 (QStringList{"asset.detail_change_single:1", "asset.detail_change_single:1", "asset.refresh_local",
                              "bill.edit"}));
    }

    // A reimbursed spend (100 from 现金, 60 of it reimbursed into 银行卡) opened in the editor:
    // 报销 cannot be switched off while the reimbursement stands, and the bill saved as it is
    // (or with another amount) keeps both accounts as its bills say.
    void reimbursedBillKeepsItsReimbursement_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<double>("money");
        QTest::newRow("saved as it is") << "S" << 100.0;
        // Six deletions clear "100.00" before 120 is typed.
        QTest::newRow("amount changed") << "<<<<<<120S" << 120.0;
    }
    void reimbursedBillKeepsItsReimbursement()
    {
        QFETCH(QString, keys);
        QFETCH(double, money);
        // The chip for 报销 exists only with this switch on. The guard turns it off again for the
        // tests that follow, also after a failed check.
        UserApiConfigs::saveConfigs(nlohmann::ordered_json{{"baoxiaoon", 1}});
        auto off = qScopeGuard([] { UserApiConfigs::saveConfigs(nlohmann::ordered_json{{"baoxiaoon", 0}}); });
        balance::BillRow row(DbRow::parse(
            "{\"id\":5003,\"userid\":\"u1\",\"type\":5,\"money\":100,\"status\":1,\"cateid\":102,"
            "\"time\":1765680000,\"assetid\":1,\"targetid\":2,\"bookid\":7,"
            "\"extra\":\"{\\\"baoxiaoed\\\":1,\\\"baoxiaov\\\":60}\"}"));
        balance::store::writeBill(row);
        // The balances belonging to the stored bill: 500 - 100 = 400 for 现金, and 500 + 60 = 560
        // for 银行卡.
        for (const auto &[id, balance] : {std::pair{1, 400.0}, std::pair{2, 560.0}}) {
            balance::AssetRow a = *balance::store::findAsset(id);
            a.setMoney(balance);
            balance::store::writeAsset(a);
        }
        const QString start = QStringLiteral("1=500;2=500");
        // Makes sure the seeded balances agree with what the bills give before the editor is used.
        // A difference found at the end then comes from the save.
        QCOMPARE(balance_fixtures::balancesOf({1, 2}), balance_fixtures::recomputed(start));

        SubmitBillPage *page = editStoredBill(5003);
        QVERIFY(page->baoxiaoChip());
        QCOMPARE(page->state().billType.value(), 5);
        // Type 5 is the reimbursable spend. Switching it off is refused while money has come back
        // for it, and the toast says why.
        QTest::mouseClick(page->baoxiaoChip(), Qt::LeftButton);
        QVERIFY(recorder().toasts.contains(QStringLiteral("已报销的账单，请先取消报销")));
        QCOMPARE(page->state().billType.value(), 5);

        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, keys);
        QTRY_VERIFY(!guard);
        const balance::BillRow saved = storedBill(5003);
        QCOMPARE(saved.type(), 5);
        QVERIFY(saved.hasBaoxiaoed());
        QCOMPARE(saved.money(), money);
        // The reimbursed part stays 60 whatever the new amount is. Only 现金 moves: with 120 it ends
        // at 500 - 120 = 380.
        QCOMPARE(saved.getBaoXiaoedMoney(), 60.0);
        QCOMPARE(balance_fixtures::balancesOf({1, 2}), balance_fixtures::recomputed(start));
        QCOMPARE(balanceOf(2), 560.0);
    }

    // A bill changed by another path while its editor is open, then saved from the editor: the
    // save writes onto the bill as stored then, so the reimbursement and refund links made
    // meanwhile stay, and a bill deleted meanwhile (here or by the server) is not brought back
    // (the editor says so and closes). Every account equals what its bills give, also after the
    // reimbursement is cancelled or the spend deleted.
    void billChangedWhileItsEditorIsOpen_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<double>("money");  // the saved amount; 0: not saved
        // The bill is 5101 (its refund 5102); a bill the server deleted has an id of its own, as
        // the server's deletion is remembered for the rest of the run.
        const QString plain = QStringLiteral(
            "{\"id\":5101,\"userid\":\"u1\",\"type\":%1,\"money\":%2,\"status\":1,\"cateid\":102,"
            "\"time\":1765680000,\"assetid\":1,\"bookid\":7}");
        // Has its reimbursement from the start; the server then deletes it while the editor is
        // open.
        const QString reimbursed = QStringLiteral(
            "{\"id\":5201,\"userid\":\"u1\",\"type\":5,\"money\":100,\"status\":1,\"cateid\":102,"
            "\"time\":1765680000,\"assetid\":1,\"targetid\":2,\"bookid\":7,"
            "\"extra\":\"{\\\"baoxiaoed\\\":1,\\\"baoxiaov\\\":60}\"}");
        // "141.48" has six characters, hence six deletions. In the rows with 80 the field reads
        // "80.00" and takes five.
        QTest::newRow("reimbursed meanwhile") << plain.arg(5).arg(141.48) << "reimburse" << "<<<<<<150S" << 150.0;
        QTest::newRow("reimbursed meanwhile, saved as it is") << plain.arg(5).arg(141.48) << "reimburse" << "S" << 141.48;
        QTest::newRow("deleted by the server") << reimbursed << "server deletes" << "S" << 0.0;
        QTest::newRow("refunded meanwhile") << plain.arg(0).arg(80) << "refund" << "<<<<<90S" << 90.0;
        // An amount of 0 marks the rows in which the save must not store anything.
        QTest::newRow("deleted here") << plain.arg(0).arg(80) << "delete" << "<<<<<90S" << 0.0;
    }
    // Follows one pattern for all rows: seed a bill and matching balances, open the editor, change
    // the bill by another path, then save from the editor, which still holds the older copy.
    void billChangedWhileItsEditorIsOpen()
    {
        QFETCH(QString, stored);
        QFETCH(QString, meanwhile);
        QFETCH(QString, keys);
        QFETCH(double, money);
        UserApiConfigs::saveConfigs(nlohmann::ordered_json{{"baoxiaoon", 1}});
        auto off = qScopeGuard([] { UserApiConfigs::saveConfigs(nlohmann::ordered_json{{"baoxiaoon", 0}}); });
        const QString start = QStringLiteral("1=500;2=500");
        const balance::BillRow row(DbRow::parse(stored.toStdString()));
        const qint64 id = row.id();
        balance::store::writeBill(row);
        for (qint64 account : {1, 2}) {
            balance::AssetRow a = *balance::store::findAsset(account);
            // The start balances are worked out from the bills themselves, so the rows need no
            // figures of their own. For the spend of 80 this gives 420 and 500.
            a.setMoney(balance_fixtures::parseBalances(balance_fixtures::recomputed(start)).value(account));
            balance::store::writeAsset(a);
        }
        QCOMPARE(balance_fixtures::balancesOf({1, 2}), balance_fixtures::recomputed(start));

        SubmitBillPage *page = editStoredBill(id);
        // Read before the change, so it is the same older state that the editor holds.
        const Bill opened = *BillDao().findById(id);
        if (meanwhile == QLatin1String("reimburse")) {
            // 138.99 of the 141.48 comes back into account 2, leaving a small part unpaid.
            balance::ReimbursementMovements::reimburse(AssetDao().findById(2), {opened}, {{id, 138.99}}, 138.99, nowSec);
        } else if (meanwhile == QLatin1String("server deletes")) {
            SyncDataSet answer;
            answer.delIds = QList<qint64>{id};
            // The deletion goes through the same call that handles a real sync answer, with no
            // bills to add or update.
            DataSyncer::instance().applySyncResult(answer, SyncSet<Bill>());
        } else if (meanwhile == QLatin1String("refund")) {
            // Stores a refund of 30 for this bill as bill 5102, paid into account 2.
            balance::RefundMovements::store(id, balance_fixtures::refundAnswer(id, 5102, 30, 2, std::nullopt),
                                            std::nullopt, 2, std::nullopt, 30);
        } else if (meanwhile == QLatin1String("delete")) {
            balance::AssetDataHelper::deleteBill(storedBill(id));
        }
        // The other path must have left the balances right by itself; only then does the next
        // comparison judge the editor's save.
        QCOMPARE(balance_fixtures::balancesOf({1, 2}), balance_fixtures::recomputed(start));
        // Kept for the rows without a save, in which the balances must not move at all.
        const QString before = balance_fixtures::balancesOf({1, 2});

        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, keys);
        // The page closes in every row, including those where the bill no longer exists.
        QTRY_VERIFY(!guard);
        QCOMPARE(balance_fixtures::balancesOf({1, 2}), balance_fixtures::recomputed(start));
        const std::optional<balance::BillRow> saved = balance::store::findBill(id);
        if (money == 0) {
            QVERIFY(recorder().toasts.contains(editor_texts::billDeleted()));
            QVERIFY(!recorder().events.contains(QStringLiteral("bill.edit")));
            // A deleted bill may be gone from the table or remain with status 0; either is
            // accepted, but it must not be active again.
            QVERIFY(!saved || saved->status() == 0);
            QCOMPARE(balance_fixtures::balancesOf({1, 2}), before);
            return;
        }
        QVERIFY(saved);
        QCOMPARE(saved->money(), money);
        QCOMPARE(saved->status(), 2);
        if (meanwhile == QLatin1String("reimburse")) {
            // The reimbursement was made after the editor had loaded the bill, so a save that
            // wrote the whole older copy would have wiped it out.
            QVERIFY(saved->hasBaoxiaoed());
            QCOMPARE(saved->targetId(), qint64(2));
            QCOMPARE(saved->getBaoXiaoedMoney(), 138.99);
            // The reimbursement can still be cancelled, and takes back what it brought.
            balance::ReimbursementMovements::cancel({*BillDao().findById(id)});
            // Cancelling takes back the 138.99 and 银行卡 is at 500 again.
            QCOMPARE(balanceOf(2), 500.0);
        } else {
            // The link to the refund is still on the bill although the editor never saw it.
            QCOMPARE(saved->refunds(), (QList<std::pair<qint64, double>>{{5102, 30.0}}));
            // Deleting the spend takes its refund and the refund's money with it.
            balance::AssetDataHelper::deleteBill(*saved);
            // The refund is deleted together with its spend: it keeps its row, with status 0.
            QCOMPARE(balance::store::findBill(5102)->status(), 0);
            QCOMPARE(balanceOf(1), 500.0);
            QCOMPARE(balanceOf(2), 500.0);
        }
        // Checked again after the cancel or the deletion, so the bill left by the save is also fit
        // for later operations.
        QCOMPARE(balance_fixtures::balancesOf({1, 2}), balance_fixtures::recomputed(start));
    }

    // An edit keeps the bill's pictures, locally and in what goes to the server.
    void editKeepsPictures_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<double>("money");
        // "30.00" takes five deletions before 45 is typed; the empty keys in the next row press
        // nothing.
        QTest::newRow("amount changed") << "<<<<<45" << 45.0;
        QTest::newRow("saved unchanged") << "" << 30.0;
    }
    void editKeepsPictures()
    {
        QFETCH(QString, keys);
        QFETCH(double, money);
        storeBillWithPictures(7001);
        SubmitBillPage *page = editStoredBill(7001);
        pressKeys(page, keys);
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "S");
        QTRY_VERIFY(!guard);
        const std::optional<Bill> saved = BillDao().findById(7001);
        QVERIFY(saved);
        QCOMPARE(saved->money.value_or(-1), money);
        // Saving marks the bill as changed even when nothing was typed.
        QCOMPARE(saved->status.value_or(-1), 2);
        QCOMPARE(saved->images.value_or(QList<QString>()), (QList<QString>{"pic/a.jpg", "pic/b.jpg"}));
        // What goes to the server carries them too.
        const std::string sent = saved->toJson().dump();
        QVERIFY2(sent.find("pic/b.jpg") != std::string::npos, sent.c_str());
    }

    // The remark wraps and grows from one line to three, then scrolls; Enter leaves it for the
    // keypad without starting a new line.
    void remarkGrowsToThreeLines_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 400;
        QTest::newRow("desktop") << 1280;
    }
    void remarkGrowsToThreeLines()
    {
        QFETCH(int, width);
        resizeWindow(width, 800);
        SubmitBillPage *page = openEditor();
        // The cast goes through QWidget, so it also checks at run time that the field really is
        // the multi-line one.
        auto *remark = qobject_cast<KLTextArea *>(static_cast<QWidget *>(page->remarkField()));
        QVERIFY(remark);
        QCOMPARE(remark->placeholderText(), QStringLiteral("点此输入备注..."));
        QTest::mouseClick(remark, Qt::LeftButton);
        QVERIFY(remark->hasFocus());
        QTest::keyClicks(remark, QStringLiteral("taxi"));
        QCoreApplication::processEvents();
        // The reference height for one line, taken after the pending layout work has run.
        const int oneLine = remark->height();
        QCOMPARE(remark->visualLineCount(), 1);
        // Adds a word at a time until the text wraps, so the test does not depend on the width or
        // the font.
        while (remark->visualLineCount() < 2) {
            QTest::keyClicks(remark, QStringLiteral(" home"));
            QCoreApplication::processEvents();
        }
        // The height follows the text a little later, so this waits instead of checking once.
        QTRY_VERIFY(remark->height() > oneLine);
        QVERIFY(remark->geometry().right() < page->moneyLabel()->geometry().left());
        // Far more text than three lines hold, at both widths.
        for (int i = 0; i < 60; ++i)
            QTest::keyClicks(remark, QStringLiteral(" and back"));
        QCoreApplication::processEvents();
        QVERIFY(remark->visualLineCount() > 3);
        // Wait until the height has settled at what the field asks for, or the next value would be
        // read halfway.
        QTRY_COMPARE(remark->height(), remark->sizeHint().height());
        const int threeLines = remark->height();
        QVERIFY(threeLines > oneLine * 2);
        QTest::keyClicks(remark, QStringLiteral(" and back again"));
        QCoreApplication::processEvents();
        // More text must not make the field any higher: it has reached its limit and scrolls.
        QCOMPARE(remark->height(), threeLines);
        const QString typed = remark->text();
        // The lines come from wrapping alone; a line break in the text would end up in the stored
        // remark.
        QVERIFY(!typed.contains(QLatin1Char('\n')));
        QCOMPARE(page->state().remark(), typed);
        // Enter: the keys go back to the keypad.
        QTest::keyClick(remark, Qt::Key_Return);
        QVERIFY(!remark->hasFocus());
        QCOMPARE(remark->text(), typed);
        // The focus has left the remark, so this digit goes into the amount and does not change
        // the typed text.
        pressKeys(page, "7");
        QCOMPARE(page->moneyLabel()->text(), QStringLiteral("7"));
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "S");
        QTRY_VERIFY(!guard);
        // The whole text is stored, less any spaces at its ends.
        QCOMPARE(QString::fromStdString(storedBill(lastBillId()).row()["remark"].get<std::string>()),
                 typed.trimmed());
        // Back to the phone size that other tests expect of the shared window.
        resizeWindow(400, 800);
    }

    // A long sum on a phone stays inside the remark line: the amount gives up width and shows
    // its end, where the next key lands, and the whole sum is still what is saved.
    void longSumStaysInsideTheLine()
    {
        resizeWindow(400, 800);
        SubmitBillPage *page = openEditor();
        // Three times 9999999.99, far too wide for the line at 400 pixels.
        pressKeys(page, "9999999.99+9999999.99+9999999.99");
        QCoreApplication::processEvents();
        QLabel *amount = page->moneyLabel();
        QVERIFY2(amount->text().endsWith(QStringLiteral("+9999999.99")), qPrintable(amount->text()));
        // The label's position is relative to its own parent, so it is mapped to the page before
        // it is compared with the page's width.
        const QRect shown(amount->mapTo(page, QPoint(0, 0)), amount->size());
        QVERIFY2(shown.right() < page->width(),
                 qPrintable(QStringLiteral("amount ends at %1 of %2").arg(shown.right()).arg(page->width())));
        QVERIFY(page->remarkField()->width() > 0);
        QVERIFY(page->remarkField()->geometry().right() < amount->geometry().left());
        // What shows starts with the ellipsis, low on the line, not with the sum's tall first
        // digit "1" (which a label cut at its right end would show).
        const QImage shot = amount->grab().toImage();
        // Takes the corner pixel as the background colour; whatever differs from it counts as ink.
        const QColor background = shot.pixelColor(0, 0);
        // Finds the first column with ink and the top and bottom of the ink over the whole label.
        int firstInk = -1, top = shot.height(), bottom = -1;
        for (int x = 0; x < shot.width(); ++x)
            for (int y = 0; y < shot.height(); ++y)
                if (shot.pixelColor(x, y) != background) {
                    firstInk = firstInk < 0 ? x : firstInk;
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                }
        QVERIFY(firstInk >= 0);
        bool inkHigh = false;
        // Looks at the first four columns from there, upper half only. The dots of an ellipsis sit
        // at the bottom and leave that half empty, whereas a digit would fill it.
        for (int x = firstInk; x < firstInk + 4; ++x)
            for (int y = top; y < top + (bottom - top) / 2; ++y)
                inkHigh = inkHigh || shot.pixelColor(x, y) != background;
        QVERIFY(!inkHigh);
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "S");
        QTRY_VERIFY(!guard);
        // 3 * 9999999.99 = 29999999.97, so the cut in the display did not touch the value.
        QCOMPARE(storedBill(lastBillId()).money(), 29999999.97);
    }

    // Chinese lines are taller than the field font's own line spacing; three of them still show
    // whole before the remark starts to scroll.
    void aChineseRemarkShowsThreeWholeLines()
    {
        SubmitBillPage *page = openEditor();
        KLTextArea *remark = page->remarkField();
        remark->setFocus();
        remark->insertPlainText(
            QStringLiteral("和同事一起吃的午饭，外加回家的出租车费用，周五的团队聚餐也算在里面，"
                           "下周记得找小王把他那一份的钱要回来，还有上周的咖啡钱"));
        QCoreApplication::processEvents();
        QVERIFY(remark->visualLineCount() > 3);
        QTRY_COMPARE(remark->height(), remark->sizeHint().height());
        // Back to the top, since the insertion scrolled to the end and cursorRect() measures from
        // the visible top edge.
        remark->moveCursor(QTextCursor::Start);
        const QTextBlock block = remark->document()->firstBlock();
        QVERIFY(block.layout()->lineCount() > 3);
        QTextCursor third(block);
        // Lines are counted from 0, so lineAt(2) is the third. The cursor is put on its first
        // character to get that line's bottom edge.
        third.setPosition(block.position() + block.layout()->lineAt(2).textStart());
        // The bottom edge must lie inside the viewport; a field sized by the plain line spacing
        // would cut the third line off.
        QVERIFY2(remark->cursorRect(third).bottom() < remark->viewport()->height(),
                 qPrintable(QStringLiteral("third line ends at %1, the field shows %2")
                                .arg(remark->cursorRect(third).bottom())
                                .arg(remark->viewport()->height())));
    }

    // A remark of more than 400 characters typed key by key passes through the field, the save and
    // the database without being cut.
    void longRemarkIsKeptWhole()
    {
        QString remark;
        for (int i = 0; i < 40; ++i)
            remark += QStringLiteral("lunch with the team %1, ").arg(i);
        remark += QStringLiteral("and the taxi home");
        QVERIFY(remark.size() > 400);
        SubmitBillPage *page = openEditor();
        page->remarkField()->setFocus();
        QTest::keyClicks(page->remarkField(), remark);
        QCOMPARE(page->remarkField()->text(), remark);
        pressKeys(page, "12");
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "S");
        QTRY_VERIFY(!guard);
        // The amount 12 identifies the bill, as the seed data is fresh and this is the one bill
        // the test records.
        const DbRows rows = TableAccess::rawQuery(QStringLiteral("user_bill"),
                                                  QStringLiteral("SELECT remark FROM user_bill WHERE money=12"), {});
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(QString::fromStdString(rows.front()["remark"].get<std::string>()), remark);
    }

    // A paste past the remark's bound is cut there, never inside a character, and the person is
    // told; a paste that fits says nothing.
    void pastedRemarkPastTheBoundIsCutWithAMessage_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("kept");
        const int max = SubmitBillPage::kRemarkMaxLength;
        QTest::newRow("fits") << QString(max, QLatin1Char('a')) << max;
        QTest::newRow("ten over") << QString(max + 10, QLatin1Char('b')) << max;
        // The emoji takes two UTF-16 units. After max - 1 letters only one unit is left, so half
        // of it would fit; the cut goes before it and max - 1 units are kept.
        QTest::newRow("emoji across the bound")
            << QString(max - 1, QLatin1Char('c')) + QStringLiteral("😀tail") << max - 1;
    }
    void pastedRemarkPastTheBoundIsCutWithAMessage()
    {
        QFETCH(QString, pasted);
        QFETCH(int, kept);
        SubmitBillPage *page = openEditor();
        page->remarkField()->setFocus();
        recorder().toasts.clear();
        page->remarkField()->insertPlainText(pasted);
        // The same cut must show in the field and in the state, since the state is what gets
        // saved.
        QCOMPARE(page->remarkField()->text(), pasted.left(kept));
        QCOMPARE(page->state().remark(), pasted.left(kept));
        // A message is expected just when something was lost, and exactly one.
        const bool cut = kept < pasted.size();
        QCOMPARE(recorder().toasts, cut ? QStringList{SubmitBillPage::remarkCutMessage()} : QStringList());
    }

    // A remark pasted by any of the ways a person pastes is cut at the bound with the message:
    // the keys, the context menu, the middle button (the selection) and a drop.
    void everyPastePathCutsWithAMessage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("length");
        // Five ways with three lengths each, fifteen rows: far too long, one character too long,
        // and short enough.
        for (const char *path : {"ctrl+v", "shift+insert", "context menu", "middle button", "drop"}) {
            QTest::addRow("%s, 100000 characters", path) << path << 100000;
            QTest::addRow("%s, one past the bound", path) << path << SubmitBillPage::kRemarkMaxLength + 1;
            QTest::addRow("%s, fits", path) << path << 20;
        }
    }
    void everyPastePathCutsWithAMessage()
    {
        QFETCH(QString, path);
        QFETCH(int, length);
        const int max = SubmitBillPage::kRemarkMaxLength;
        QString pasted;
        pasted.reserve(length);
        // Runs through the alphabet again and again, so a piece missing from the middle shows up
        // in the comparison and not only a wrong length.
        for (int i = 0; i < length; ++i)
            pasted.append(QChar(u'a' + i % 26));
        SubmitBillPage *page = openEditor();
        KLTextArea *remark = page->remarkField();
        remark->setFocus();
        QTRY_VERIFY(remark->hasFocus());
        QClipboard *clipboard = QGuiApplication::clipboard();
        // The middle button pastes the selection and not the clipboard, where the platform has
        // one.
        const bool selection = path == QLatin1String("middle button");
        // A drop carries its own data, and a platform without a selection has nowhere to put it,
        // so both leave the clipboard alone.
        if (path != QLatin1String("drop") && (!selection || clipboard->supportsSelection()))
            clipboard->setText(pasted, selection ? QClipboard::Selection : QClipboard::Clipboard);
        // The excess never goes into the field: laid out in full only to be thrown away, a long
        // paste held the window for seconds, and the message went by unseen meanwhile.
        int most = 0;
        // Records the largest size the document ever has. Qt counts the closing paragraph mark as
        // a character, hence the minus 1.
        const QMetaObject::Connection watch =
            connect(remark->document(), &QTextDocument::contentsChange, this,
                    [&] { most = qMax(most, remark->document()->characterCount() - 1); });
        recorder().toasts.clear();
        if (path == QLatin1String("ctrl+v")) {
            QTest::keyClick(remark, Qt::Key_V, Qt::ControlModifier);
        } else if (path == QLatin1String("shift+insert")) {
            QTest::keyClick(remark, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (path == QLatin1String("context menu")) {
            std::unique_ptr<QMenu> menu(remark->createStandardContextMenu());
            // Qt gives the paste entry of the standard menu this object name, so it is found
            // without depending on the language of its text.
            QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
            QVERIFY(paste);
            QVERIFY(paste->isEnabled());
            paste->trigger();
        } else if (path == QLatin1String("middle button") && clipboard->supportsSelection()) {
            QTest::mouseClick(remark->viewport(), Qt::MiddleButton, {}, QPoint(5, 5));
        } else {
            // Reached by a drop, and by the middle button where there is no selection.
            QMimeData data;
            data.setText(pasted);
            const QPoint at = remark->viewport()->rect().center();
            if (selection) {
                // No selection on this platform: the middle button hands the field the
                // selection's data, as this does.
                remark->insertFromMimeData(&data);
            } else {
                // A drop comes after an enter and a move, so all three are sent to the viewport in
                // the order of a real drag.
                QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
                QCoreApplication::sendEvent(remark->viewport(), &enter);
                QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
                QCoreApplication::sendEvent(remark->viewport(), &move);
                QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
                QCoreApplication::sendEvent(remark->viewport(), &drop);
            }
        }
        const int kept = qMin(length, max);
        QTRY_COMPARE(remark->text().size(), kept);
        disconnect(watch);
        // The document never held more than what was kept, so the text was cut before it went in
        // and not shortened afterwards.
        QCOMPARE(most, kept);
        QCOMPARE(remark->text(), pasted.left(kept));
        QCOMPARE(page->state().remark(), pasted.left(kept));
        QCOMPARE(recorder().toasts, length > max ? QStringList{SubmitBillPage::remarkCutMessage()} : QStringList());
    }

    // Each row names the state to prepare, the keys to press and the first toast expected. The
    // setup words are looked up by parts, so "both fee" sets both accounts and opens the fee
    // entry.
    void validationToasts_data()
    {
        QTest::addColumn<int>("initType");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("toast");
        QTest::newRow("no amount") << 0 << "" << "S" << "请输入金额";
        // 5 - 8 would be negative and counts as 0, so it is refused like an empty amount.
        QTest::newRow("amount clamps to 0") << 0 << "" << "5-8S" << "请输入金额";
        QTest::newRow("transfer amount clamps to 0") << 2 << "" << "5-8S" << "请输入转出金额";
        QTest::newRow("no category") << 0 << "nocategory" << "5S" << "请选择一个分类";
        QTest::newRow("no out account") << 2 << "" << "5S" << "请选择转出账户";
        QTest::newRow("no in account") << 2 << "out" << "5S" << "请选择转入账户";
        QTest::newRow("same accounts") << 2 << "same" << "5S" << "转入和转出资产不能相同";
        // One cent above the 100 entered before; an equal fee is accepted, as
        // feeEqualToTheTotalIsAccepted shows.
        QTest::newRow("fee above total") << 2 << "both fee" << "100.01" << "手续费不能大于转出总金额";
        QTest::newRow("coupon above total") << 0 << "coupon" << "100.01" << "优惠金额不能大于总金额";
        QTest::newRow("unsupported type") << 0 << "type4" << "5S" << "不支持的账单类型";
    }
    void validationToasts()
    {
        QFETCH(int, initType);
        QFETCH(QString, setup);
        QFETCH(QString, keys);
        QFETCH(QString, toast);
        // Has to happen before the editor opens, because a new bill starts with the first category
        // already chosen.
        if (setup == "nocategory")
            TableAccess::rawExec(QStringLiteral("DELETE FROM category"), {});
        SubmitBillArgs args;
        args.initType = initType;
        SubmitBillPage *page = openEditor(args);
        SubmitBillState &s = page->state();
        if (setup.contains("out") || setup.contains("both") || setup == "same")
            s.setOutAsset(editor_data::findAsset(1));
        if (setup.contains("both"))
            s.setInAsset(editor_data::findAsset(2));
        if (setup == "same")
            s.setInAsset(editor_data::findAsset(1));
        // No tab leads to this type, so it is set on the state directly.
        if (setup == "type4")
            s.billType.setValue(4);
        // Types an amount of 100 first and then opens the entry, so that the keys of the row go
        // into the fee or the coupon.
        if (setup.contains("fee") || setup.contains("coupon")) {
            pressKeys(page, "100");
            QTest::mouseClick(setup.contains("fee") ? page->feeChip() : page->couponChip(), Qt::LeftButton);
        }
        // Only toasts from the keys below count. value(0) further down gives an empty text if
        // there are none, so the comparison fails without a crash.
        recorder().toasts.clear();
        pressKeys(page, keys);
        // The keys of these rows have no save in them, so it is pressed here.
        if (setup.contains("fee") || setup.contains("coupon"))
            pressKeys(page, "S");
        QCOMPARE(recorder().toasts.value(0), toast);
        QCOMPARE(billCount(), 0);
        QCOMPARE(window()->topPage(), page);  // stays open, nothing stored
        // Typing goes on from what was there.
        const SubmitBillState &st = page->state();
        // Picks the value the keypad is editing: the fee or the coupon while its entry is open,
        // else the amount. After a refused save the keypad must still hold that text.
        const QString shown = st.feeCheck.value() ? st.feeValue.value()
            : st.couponCheck.value()              ? st.couponValue.value()
                                                  : st.money.value();
        // The empty amount the editor hands back reads as "0" on the keypad.
        QCOMPARE(page->keypad()->state().expression(), shown == QLatin1String("0.00") ? QStringLiteral("0") : shown);
    }

    // The limit case: a fee of 100 on a transfer of 100 is allowed. The source pays 100 and ends
    // at 400, nothing arrives, and the target stays at 500.
    void feeEqualToTheTotalIsAccepted()
    {
        SubmitBillArgs args;
        args.initType = 2;
        SubmitBillPage *page = openEditor(args);
        page->state().setOutAsset(editor_data::findAsset(1));
        page->state().setInAsset(editor_data::findAsset(2));
        pressKeys(page, "100");
        QTest::mouseClick(page->feeChip(), Qt::LeftButton);
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "100S");
        QTRY_VERIFY(!guard);
        QCOMPARE(storedBill(lastBillId()).money(), 0.0);
        QCOMPARE(balanceOf(1), 400.0);
        QCOMPARE(balanceOf(2), 500.0);
    }

    // A fee typed on the transfer tab does not follow the bill to the spend tab.
    void hiddenFeeCountsNothing()
    {
        SubmitBillArgs args;
        args.initType = 2;
        SubmitBillPage *page = openEditor(args);
        pressKeys(page, "100");
        QTest::mouseClick(page->feeChip(), Qt::LeftButton);
        pressKeys(page, "2");
        // Changes the page directly while the fee entry is open.
        page->_onPageChange(0);
        QVERIFY(!page->feeChip()->isVisible());
        QTest::mouseClick(findCategory(page, 0, "交通"), Qt::LeftButton);
        chooseAccountFromChip(page, "现金");
        QPointer<SubmitBillPage> guard(page);
        // Saves through the state instead of the keypad, so the fee has to be left out by the
        // saving itself.
        page->state().onSave(false);
        QTRY_VERIFY(!guard);
        const balance::BillRow bill = storedBill(lastBillId());
        // The full 100 is stored with no fee: neither 98 as the transfer would have had it, nor an
        // extra 2 taken from the account.
        QCOMPARE(bill.money(), 100.0);
        QCOMPARE(bill.transfee(), 0.0);
        QCOMPARE(balanceOf(1), 400.0);
    }

    void couponTipsShowOncePerUser()
    {
        // Sets the user's mark to "not yet shown", whatever the setup or an earlier test left
        // there.
        KV::saveUserBool(QStringLiteral("coupon_tips_show"), false);
        SubmitBillPage *page = openEditor();
        QTest::mouseClick(page->couponChip(), Qt::LeftButton);
        QVERIFY(window()->topOverlay());
        QVERIFY(qobject_cast<IndexTipsListSheet *>(window()->topOverlay()->content()));
        // The entry is already open underneath the sheet, so the tap is not lost to the tips.
        QVERIFY(page->state().couponCheck.value());
        closeOverlays();
        // Two clicks close the entry and open it again. The second opening must not bring the tips
        // back.
        QTest::mouseClick(page->couponChip(), Qt::LeftButton);
        QTest::mouseClick(page->couponChip(), Qt::LeftButton);
        QVERIFY(!window()->topOverlay());
        // A second page checks that the mark is remembered outside the page that set it.
        page = openEditor();
        QTest::mouseClick(page->couponChip(), Qt::LeftButton);
        QVERIFY(!window()->topOverlay());
    }

    // An income has neither fee nor coupon, so changing to its tab has to close the entry and
    // bring the remark back in its place.
    void incomeTabClosesFeeAndCoupon()
    {
        SubmitBillPage *page = openEditor();
        QTest::mouseClick(page->couponChip(), Qt::LeftButton);
        QVERIFY(page->feeLayout()->isVisible());
        QTest::mouseClick(page->tabs(), Qt::LeftButton, {}, page->tabs()->tabRect(1).center());
        QCOMPARE(page->state().billType.value(), 1);
        QVERIFY(!page->state().couponCheck.value());
        QVERIFY(!page->feeLayout()->isVisible());
        QVERIFY(page->remarkField()->isVisible());
    }

    // Leaving the coupon or fee entry by another tab or the picture panel hands the amount back
    // to the keypad: the next digit goes on from the amount.
    void leavingTheFeeOrCouponEntryTypesOnTheAmount_data()
    {
        QTest::addColumn<int>("initType");
        QTest::addColumn<QString>("leaveBy");
        QTest::newRow("coupon, income tab") << 0 << "tab";
        QTest::newRow("coupon, picture panel") << 0 << "pictures";
        QTest::newRow("fee, income tab") << 2 << "tab";
        QTest::newRow("fee, picture panel") << 2 << "pictures";
    }
    void leavingTheFeeOrCouponEntryTypesOnTheAmount()
    {
        QFETCH(int, initType);
        QFETCH(QString, leaveBy);
        SubmitBillArgs args;
        args.initType = initType;
        SubmitBillPage *page = openEditor(args);
        BillChip *chip = initType == 2 ? page->feeChip() : page->couponChip();
        pressKeys(page, "100");
        QTest::mouseClick(chip, Qt::LeftButton);
        QVERIFY(page->feeLayout()->isVisible());
        // Goes into the fee or coupon entry and not into the amount of 100.
        pressKeys(page, "5");
        if (leaveBy == "tab") {
            QTest::mouseClick(page->tabs(), Qt::LeftButton, {}, page->tabs()->tabRect(1).center());
        } else {
            QVERIFY(page->imageChip()->isVisible());
            // The first tap replaces the keypad by the picture panel, and the second one brings
            // the keypad back.
            QTest::mouseClick(page->imageChip(), Qt::LeftButton);
            QVERIFY(!page->keypad()->isVisible());
            QTest::mouseClick(page->imageChip(), Qt::LeftButton);
        }
        QVERIFY(page->keypad()->isVisible());
        QVERIFY(!page->state().feeCheck.value() && !page->state().couponCheck.value());
        QVERIFY(!page->feeLayout()->isVisible());
        pressKeys(page, "0");
        // The 0 is added to the old amount, 100 becoming 1000. A keypad still holding the fee
        // would have made 50 of the 5.
        QCOMPARE(page->moneyLabel()->text(), QStringLiteral("1000"));
        // The value typed in the entry is kept although the entry is closed.
        QCOMPARE(initType == 2 ? page->state().feeValue.value() : page->state().couponValue.value(),
                 QStringLiteral("5"));
    }

    // While a chip is switched on its tick has a tooltip of its own; the chip keeps its own
    // tooltip, also once it is switched off again.
    void chipTooltipsStayTheirOwn_data()
    {
        QTest::addColumn<int>("initType");
        QTest::addColumn<QString>("chipName");
        QTest::addColumn<QString>("chipTip");
        QTest::addColumn<QString>("tickTip");
        QTest::newRow("pictures") << 0 << "image"
                                  << "添加图片"
                                  << "保存";
        QTest::newRow("fee") << 2 << "fee"
                             << "手续费"
                             << "关闭手续费输入框";
        QTest::newRow("coupon") << 0 << "coupon"
                                << "优惠券"
                                << "关闭优惠券输入框";
    }
    void chipTooltipsStayTheirOwn()
    {
        QFETCH(int, initType);
        QFETCH(QString, chipName);
        QFETCH(QString, chipTip);
        QFETCH(QString, tickTip);
        // Marks the tips as seen, or their sheet would cover the chip when the coupon is opened.
        KV::saveUserBool(QStringLiteral("coupon_tips_show"), true);
        SubmitBillArgs args;
        args.initType = initType;
        SubmitBillPage *page = openEditor(args);
        BillChip *chip = chipName == "image" ? page->imageChip()
                         : chipName == "fee" ? page->feeChip()
                                             : page->couponChip();
        QVERIFY(chip->isVisible());
        QCOMPARE(chip->toolTip(), chipTip);
        // Sends the tooltip event straight to the chip, which avoids the waiting time and the real
        // pointer. Gives an empty text when no tooltip is shown.
        auto hover = [&](const QPoint &at) {
            QHelpEvent e(QEvent::ToolTip, at, chip->mapToGlobal(at));
            QCoreApplication::sendEvent(chip, &e);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        // A point near the left end, away from the tick, which stands at the other end.
        QCOMPARE(hover(QPoint(14, chip->height() / 2)), chipTip);
        QTest::mouseClick(chip, Qt::LeftButton);
        QVERIFY(chip->hasTrailingTick());
        QCOMPARE(chip->toolTip(), chipTip);
        // The same chip answers with two texts depending on the point, and the tick's text must
        // not replace the chip's own property.
        QCOMPARE(chip->toolTipAt(chip->tickRect().center()), tickTip);
        QCOMPARE(hover(chip->tickRect().center()), tickTip);
        QCOMPARE(hover(QPoint(14, chip->height() / 2)), chipTip);
        QTest::mouseClick(chip, Qt::LeftButton);
        QVERIFY(!chip->hasTrailingTick());
        QCOMPARE(chip->toolTip(), chipTip);
        QCOMPARE(hover(chip->rect().center()), chipTip);
        // The tooltip is shared by the whole application, so it is hidden before the next row.
        QToolTip::hideText();
    }

    // A bill that carries a coupon keeps it when it is changed, also with the user's coupon
    // switch off: its chip shows the coupon, and saving keeps the money and the balance.
    void editKeepsItsCouponWithTheSwitchOff()
    {
        balance::BillRow row(
            DbRow::parse("{\"id\":5003,\"userid\":\"u1\",\"type\":0,\"money\":90,\"status\":1,\"cateid\":102,"
                         "\"time\":1765680000,\"assetid\":1,\"bookid\":7,"
                         "\"extra\":\"{\\\"transfee\\\":-10.0}\"}"));
        balance::store::writeBill(row);
        balance::AssetRow a = *balance::store::findAsset(1);
        // 500 - 90 = 410, the balance with the coupon already taken into account.
        a.setMoney(410);
        balance::store::writeAsset(a);
        // The switch is off only while the page opens. The check of couponOpen() after it is back
        // on shows that the page keeps the setting it opened with.
        UserApiConfigs::updateUserSwitch(QStringLiteral("couponon"), 0);
        SubmitBillPage *page = editStoredBill(5003);
        UserApiConfigs::updateUserSwitch(QStringLiteral("couponon"), 1);
        QVERIFY(!page->state().couponOpen());
        // The editor shows the price before the coupon, 90 + 10 = 100.
        QCOMPARE(page->moneyLabel()->text(), QStringLiteral("100.00"));
        QVERIFY(page->couponChip()->isVisible());
        QCOMPARE(page->couponChip()->label(), QStringLiteral("优惠券(10.00)"));
        QTest::mouseClick(page->remarkField(), Qt::LeftButton);
        QTest::keyClicks(page->remarkField(), QStringLiteral("market"));
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "S");
        QTRY_VERIFY(!guard);
        const balance::BillRow bill = storedBill(5003);
        QCOMPARE(QString::fromStdString(bill.row()["remark"].get<std::string>()), QStringLiteral("market"));
        // Still 90 with a coupon of 10. Had the coupon been dropped because of the switch, the
        // bill would have been stored with 100.
        QCOMPARE(bill.money(), 90.0);
        QCOMPARE(bill.transfee(), -10.0);
        QCOMPARE(balanceOf(1), 410.0);
        QCOMPARE(recorder().events, (QStringList{"bill.edit"})); // the account is untouched
    }

    // Two saves in quick succession must give one bill.
    void doubleSaveRecordsOnce()
    {
        SubmitBillPage *page = openEditor();
        QTest::mouseClick(findCategory(page, 0, "交通"), Qt::LeftButton);
        chooseAccountFromChip(page, "现金");
        pressKeys(page, "30");
        page->setFocus();
        QPointer<SubmitBillPage> guard(page);
        QTest::keyClick(page, Qt::Key_Return);
        // The first Enter may have destroyed the page already, so the second one is sent only if
        // it still exists.
        if (guard) {
            QTest::keyClick(page, Qt::Key_Return);  // a second Enter before the page has gone
            pressKeys(page, "30S");
        }
        QTRY_VERIFY(!guard);
        QCOMPARE(billCount(), 1);
        // 500 - 30 = 470; a second bill would have made it 440.
        QCOMPARE(balanceOf(1), 470.0);
    }

    void keysUnderASheetDoNotSave()
    {
        SubmitBillPage *page = openEditor();
        QTest::mouseClick(findCategory(page, 0, "交通"), Qt::LeftButton);
        pressKeys(page, "30");
        QTest::mouseClick(page->assetChip(), Qt::LeftButton);
        QVERIFY(window()->topOverlay());
        // Sent to the page itself while the sheet lies over it, as if the focus had stayed behind.
        // The page has to ignore the key.
        QTest::keyClick(page, Qt::Key_Return);
        QCOMPARE(billCount(), 0);
        QVERIFY(tapSheetRow("现金"));
        QPointer<SubmitBillPage> guard(page);
        QTest::keyClick(page, Qt::Key_Return);
        QTRY_VERIFY(!guard);
        // Once the sheet is closed the same key saves, so the page was blocked only for as long as
        // the sheet was open.
        QCOMPARE(billCount(), 1);
    }

    void failedWriteShowsAToastAndKeepsThePage()
    {
        SubmitBillPage *page = openEditor();
        QTest::mouseClick(findCategory(page, 0, "交通"), Qt::LeftButton);
        chooseAccountFromChip(page, "现金");
        // Makes each change to an account fail inside the database, while writes to the bill table
        // would still succeed.
        TableAccess::rawExec(QStringLiteral("CREATE TRIGGER fail_asset BEFORE UPDATE ON user_asset "
                                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
                             {});
        pressKeys(page, "30");
        page->state().onSave(false);
        QCOMPARE(recorder().toasts.value(0), QStringLiteral("保存失败，请重试"));
        // The bill must not remain without its account change, so the two writes stand or fall
        // together.
        QCOMPARE(billCount(), 0);
        QCOMPARE(balanceOf(1), 500.0);
        QVERIFY(!recorder().events.contains("bill.add"));
        QCOMPARE(window()->topPage(), page);
        // Removed before the retry, which has to work on the same page with the values still in
        // it.
        TableAccess::rawExec(QStringLiteral("DROP TRIGGER fail_asset"), {});
        QPointer<SubmitBillPage> guard(page);
        QVERIFY(page->state().onSave(false));  // the retry stores it once
        QTRY_VERIFY(!guard);
        QCOMPARE(billCount(), 1);
        QCOMPARE(balanceOf(1), 470.0);
    }

    void transferTabAbsentStartsOnFirstTab()
    {
        // Sets the application up without the transfer tab. The last line of the test puts the
        // normal setup back for the others.
        setUp(false);
        SubmitBillArgs args;
        args.initType = 2;
        SubmitBillPage *page = openEditor(args);
        QCOMPARE(page->tabs()->titles(), (QStringList{"支出", "收入"}));
        // The requested type 2 has no tab here, so the page falls back to the first one and to
        // type 0.
        QCOMPARE(page->currentTab(), 0);
        QCOMPARE(page->state().billType.value(), 0);
        QVERIFY(!page->assetChip()->isVisible());
        setUp(true);
    }

    // The picker has parents in a grid and a panel with the children of one parent. The opened
    // panel and the chosen category are separate: one can change while the other stays.
    void categoryPickerTwoLevels()
    {
        SubmitBillPage *page = openEditor();
        ChooseCategoryPage *p = page->categoryPage(0);
        // New bill: the first category is chosen and its children are shown.
        QVERIFY(findCategory(page, 0, "餐饮")->isChosen());
        // The panel belongs to the grid cell in row 0, column 0, which is 餐饮.
        QVERIFY(p->opened() && p->opened()->category && p->opened()->row == 0 && p->opened()->column == 0);
        QTest::mouseClick(findCategory(page, 0, "午餐"), Qt::LeftButton);
        QCOMPARE(page->state().spendCategories.get(7, 0)->id, qint64(1012));
        // The parent's cell shows the chosen child behind its own name.
        QCOMPARE(findCategory(page, 0, "餐饮")->shownName(), QStringLiteral("餐饮-午餐"));
        // The parent of the chosen child closes its panel and becomes the choice on a second tap.
        QTest::mouseClick(findCategory(page, 0, "餐饮"), Qt::LeftButton);
        // opened() still has a value after the panel closes, but without a category; code has to
        // look at the category and not just at opened().
        QVERIFY(p->opened() && !p->opened()->category);
        QCOMPARE(page->state().spendCategories.get(7, 0)->id, qint64(101));
        // The next tap opens the panel again, and the parent remains the choice.
        QTest::mouseClick(findCategory(page, 0, "餐饮"), Qt::LeftButton);
        QVERIFY(p->opened()->category);
        QCOMPARE(page->state().spendCategories.get(7, 0)->id, qint64(101));
        QTest::mouseClick(findCategory(page, 0, "购物"), Qt::LeftButton);
        // Choosing another parent closes the panel of the first.
        QVERIFY(!p->opened()->category);
        // Remembered across tabs and reloads.
        page->_onPageChange(1);
        page->_onPageChange(0);
        QCOMPARE(page->state().spendCategories.get(7, 0)->id, qint64(103));
        // The events make the grids of both types load again. The choice has to survive that, as
        // it is kept in the state by book and type.
        EventBus::instance().sendEvent(QStringLiteral("category.update"), 1);
        EventBus::instance().sendEvent(QStringLiteral("category.update"), 0);
        QVERIFY(findCategory(page, 0, "购物")->isChosen());
        // The income grid has a choice of its own, its first category, not touched by what was
        // chosen for spend.
        QCOMPARE(page->state().incomeCategories.get(7, 1)->id, qint64(201));
    }

    // When a bill with a child category is edited, the parent's cell names the child but its panel
    // stays closed, unlike for a new bill.
    void editingAChildCategory()
    {
        balance::BillRow row(DbRow::parse("{\"id\":5002,\"userid\":\"u1\",\"type\":0,\"money\":12,\"status\":1,"
                                          "\"cateid\":1011,\"time\":1765680000,\"assetid\":-1,\"bookid\":7}"));
        balance::store::writeBill(row);
        SubmitBillArgs args;
        args.editBill = Bill::fromJson(row.row());
        SubmitBillPage *page = openEditor(args);
        QCOMPARE(findCategory(page, 0, "餐饮")->shownName(), QStringLiteral("餐饮-早餐"));
        QVERIFY(!page->categoryPage(0)->opened());
    }

    // Choosing a category proposes the account of that category's last bill, but only until an
    // account is chosen by hand.
    void accountRememberedPerCategory()
    {
        balance::BillRow synced(DbRow::parse("{\"id\":6001,\"userid\":\"u1\",\"type\":0,\"money\":1,\"status\":1,\"cateid\":103,"
                                             "\"time\":1765600000,\"assetid\":2,\"bookid\":7}"));
        balance::store::writeBill(synced);
        balance::BillRow hidden(DbRow::parse("{\"id\":6002,\"userid\":\"u1\",\"type\":0,\"money\":1,\"status\":1,\"cateid\":102,"
                                             "\"time\":1765600000,\"assetid\":3,\"bookid\":7}"));
        balance::store::writeBill(hidden);
        // Hides account 3 after the bill using it has been stored, so the remembered account can
        // no longer be offered.
        TableAccess::rawExec(QStringLiteral("UPDATE user_asset SET status = 2 WHERE id = 3"), {});
        SubmitBillPage *page = openEditor();
        QTest::mouseClick(findCategory(page, 0, "购物"), Qt::LeftButton);
        QCOMPARE(page->assetChip()->label(), QStringLiteral("银行卡 CNY"));
        QTest::mouseClick(findCategory(page, 0, "交通"), Qt::LeftButton);  // its account is hidden
        // The account of the former category must not remain: with nothing to offer the chip goes
        // back to 无账户.
        QCOMPARE(page->assetChip()->label(), QStringLiteral("无账户"));
        chooseAccountFromChip(page, "现金");
        QTest::mouseClick(findCategory(page, 0, "购物"), Qt::LeftButton);
        // 购物 would propose 银行卡 as above, but the choice made by hand stays.
        QCOMPARE(page->assetChip()->label(), QStringLiteral("现金 CNY"));
    }

    // The flag set in the dialog reaches the page and then the stored bill. The value is a set of
    // bits: 2 is the box for the budget, and 1 is the box for not counting at all.
    void flagDialog()
    {
        SubmitBillPage *page = openEditor();
        QVERIFY(page->flagChip()->isVisible());
        QTest::mouseClick(page->flagChip(), Qt::LeftButton);
        auto *dialog = qobject_cast<BillFlagDialog *>(window()->topOverlay()->content());
        QVERIFY(dialog);
        QVERIFY(dialog->notBudgetBox());
        dialog->notBudgetBox()->click();
        dialog->_onConfirm();
        QCoreApplication::processEvents();
        QCOMPARE(page->state().billFlag.value(), 2);
        QTest::mouseClick(findCategory(page, 0, "交通"), Qt::LeftButton);
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "8S");
        QTRY_VERIFY(!guard);
        QCOMPARE(storedBill(lastBillId()).flag(), 2);
    }

    // Closing the flag sheet any way but 确定 reports nothing; a dismissed "switch off?"
    // question counts as cancelling, so 确定 afterwards reports the feature on and the boxes.
    void closingTheFlagSheetKeepsTheBits_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("flagAfter");
        QTest::newRow("sheet: tap outside") << "sheet outside" << 0;
        QTest::newRow("sheet: Esc") << "sheet esc" << 0;
        QTest::newRow("question: tap outside, then confirm") << "question outside" << 1;
        QTest::newRow("question: Esc, then confirm") << "question esc" << 1;
    }
    void closingTheFlagSheetKeepsTheBits()
    {
        QFETCH(QString, how);
        QFETCH(int, flagAfter);
        SubmitBillPage *page = openEditor();
        QVERIFY(page->state().flagOpen());
        QTest::mouseClick(page->flagChip(), Qt::LeftButton);
        Overlay *sheet = window()->topOverlay();
        QVERIFY(sheet);
        auto *dialog = qobject_cast<BillFlagDialog *>(sheet->content());
        QVERIFY(dialog);
        QCheckBox *box = dialog->notCountBox();
        // Clicks on the small square at the left end, as a click on the empty part of a wide check
        // box has no effect.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->contentsRect().left() + 8, box->height() / 2));
        QCOMPARE(dialog->flag(), 1);
        Overlay *closing = sheet;
        if (how.startsWith("question")) {
            // Switching the feature off asks a question in a second overlay on top of the sheet,
            // and that one is then to be closed.
            QTest::mouseClick(dialog->featureSwitch(), Qt::LeftButton);
            QVERIFY(!dialog->featureOn());
            closing = window()->topOverlay();
            QVERIFY(closing && closing != sheet);
        }
        if (how.endsWith("esc"))
            QTest::keyClick(window(), Qt::Key_Escape);
        else
            QTest::mouseClick(closing, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(closing->isClosing());
        if (how.startsWith("question")) {
            // Only the question has closed. The sheet is on top again with the feature still on,
            // both in the dialog and in the stored setting.
            QCOMPARE(window()->topOverlay(), sheet);
            QVERIFY(dialog->featureOn());
            QVERIFY(dialog->featureSwitch()->isChecked());
            QVERIFY(UserApiConfigs::isBillFlagOpen());
            QVERIFY(tapOverlayButton(S::common_confirm()));
        }
        QCoreApplication::processEvents();
        // Closing the sheet leaves 0 on the page, although the box was ticked. After the question
        // the sheet was confirmed, so the ticked box arrives as 1.
        QCOMPARE(page->state().billFlag.value(), flagAfter);
        QVERIFY(page->state().flagOpen());
        QVERIFY(page->flagChip()->isVisible());
    }

    // "什么是账单标记？" opens the help page on the help site, and is hidden without one.
    void flagGuideOpensTheHelpPage()
    {
        QStringList opened;
        // Collects the addresses instead of starting a browser. It is taken out again at the end,
        // as it refers to a local list.
        seams::setUrlOpener([&](const QString &url) { opened << url; });
        {
            BillFlagDialog d(0, 0, [](bool, int) {});
            auto *guide = d.findChild<QLabel *>(QStringLiteral("flagGuide"));
            QVERIFY(guide);
            QVERIFY(!guide->isHidden());
            QCOMPARE(guide->text().contains(QStringLiteral("什么是账单标记？")), true);
            // Follows the link without having to find its place in the label's text.
            emit guide->linkActivated(QStringLiteral("#"));
        }
        QCOMPARE(opened.size(), 1);
        const QString site = QString::fromUtf8(deploy::kHelpSiteUrl);
        QVERIFY(opened.first().startsWith(site + QStringLiteral("/ji-zhang-jie-mian/not_include.html")));
        // An empty address stands for an installation without a help site; the reset to nullopt
        // below returns to the configured one.
        help_site::setSiteForTest(QString());
        {
            BillFlagDialog d(0, 0, [](bool, int) {});
            QVERIFY(d.findChild<QLabel *>(QStringLiteral("flagGuide"))->isHidden());
        }
        help_site::setSiteForTest(std::nullopt);
        seams::setUrlOpener({});
        QCOMPARE(opened.size(), 1);
    }

    void flagDialogForIncome()
    {
        int gotFlag = -1;
        bool gotOn = false;
        // Opened with 3, which is both bits, for a bill of type 1.
        BillFlagDialog d(3, 1, [&](bool on, int f) { gotOn = on; gotFlag = f; });
        QVERIFY(!d.notBudgetBox());
        QVERIFY(d.notCountBox()->isChecked());
        // Takes away bit 1 and leaves 3 - 1 = 2. The budget bit is still reported although an
        // income shows no box for it, so the dialog must not rebuild the flag from its visible
        // boxes.
        d._toggleFlag(1);
        d._onConfirm();
        QVERIFY(gotOn);
        QCOMPARE(gotFlag, 2);
    }

    // The page has two layouts: below a certain width everything stands in one column, and on a
    // wide window the entry part moves into a column of its own beside the category pages.
    void desktopLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("phone") << 400 << 800 << false;
        QTest::newRow("tablet") << 800 << 1000 << false;
        QTest::newRow("desktop") << 1280 << 800 << true;
        QTest::newRow("wide desktop") << 1920 << 1080 << true;
    }
    void desktopLayout()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, sideBySide);
        resizeWindow(width, height);
        SubmitBillPage *page = openEditor();
        // The layout changes after the window has been resized, so this waits for it.
        QTRY_COMPARE(page->isSideBySide(), sideBySide);
        QCoreApplication::processEvents();
        if (sideBySide) {
            // The type pages take the free width; amount, chips and keypad share one column.
            QCOMPARE(page->entryColumn()->width(), SubmitBillPage::kEntryColumnWidth);
            // The same keypad, amount and chips are moved between the layouts, so each must now be
            // a descendant of the side column.
            QVERIFY(page->entryColumn()->isAncestorOf(page->keypad()));
            QVERIFY(page->entryColumn()->isAncestorOf(page->moneyLabel()));
            QVERIFY(page->entryColumn()->isAncestorOf(page->chipsRow()));
            // One pixel of allowance is given for what lies between the two parts.
            QVERIFY(page->typePages()->width() >= width - SubmitBillPage::kEntryColumnWidth - 1);
            QVERIFY(page->keypad()->width() <= SubmitBillPage::kEntryColumnWidth);
            // Keypad cells keep a button shape instead of thin strips.
            QVERIFY(page->keypad()->height() > page->keypad()->width() / 2);
            QCOMPARE(page->categoryPage(0)->columns(), 8);
        } else {
            QVERIFY(!page->entryColumn()->isVisible());
            QCOMPARE(page->keypad()->width(), page->width());
        }
        // Typing and saving work the same in both layouts.
        pressKeys(page, "12");
        QCOMPARE(page->moneyLabel()->text(), QStringLiteral("12"));
        // Narrowing the window returns to one column.
        resizeWindow(400, 800);
        // Back in one column the side column is hidden and the keypad is as wide as the page
        // again, which shows that the widgets were moved back.
        QTRY_VERIFY(!page->isSideBySide());
        QVERIFY(!page->entryColumn()->isVisible());
        QCOMPARE(page->keypad()->width(), page->width());
    }

    void bookChipChoosesAnotherBook()
    {
        TableAccess::rawExec(QStringLiteral("INSERT INTO user_book2 (bookid, userid, name, visible) VALUES (8, 'u1', '旅行账本', 1)"), {});
        // Book 9 has visible set to 0 and must not appear in the sheet.
        TableAccess::rawExec(QStringLiteral("INSERT INTO user_book2 (bookid, userid, name, visible) VALUES (9, 'u1', '隐藏账本', 0)"), {});
        SubmitBillPage *page = openEditor();
        QCOMPARE(page->bookChip()->label(), QStringLiteral("日常账本"));
        QTest::mouseClick(page->bookChip(), Qt::LeftButton);
        ListSheetBase *sheet = topListSheet();
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->rowCountShown(), 2);  // the hidden book is not offered
        // The second of the two rows is the new book; the first is the current one.
        QTest::mouseClick(sheet->rowAt(1), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!topListSheet());
        QCOMPARE(page->bookChip()->label(), QStringLiteral("旅行账本"));
        // The state changes with the label, so the bill would be stored in book 8.
        QCOMPARE(page->state().selectBook.value()->bookid, std::optional<qint64>(8));
    }

    // With movement on, a chip that goes shrinks away and is gone shortly after.
    void chipsMoveWhenAnimationsAreOn()
    {
        kit_anim::setEnabledForTest(true);
        SubmitBillArgs args;
        args.initType = 2;
        SubmitBillPage *page = openEditor(args);
        QVERIFY(page->feeChip()->isVisible());
        page->_onPageChange(1);
        // isShown() gives the state being moved to, while isVisible() stays true until the
        // movement ends. Code that asks whether a chip counts as shown needs the former.
        QVERIFY(!editor_motion::isShown(page->feeChip()));
        QVERIFY(page->feeChip()->isVisible());  // still shrinking
        QTRY_VERIFY_WITH_TIMEOUT(!page->feeChip()->isVisible(), 2000);
        // The movement works on the maximum width. It has to be released at the end, or the chip
        // would stay squeezed when it is shown the next time.
        QCOMPARE(page->feeChip()->maximumWidth(), QWIDGETSIZE_MAX);
        page->_onPageChange(2);
        QVERIFY(page->feeChip()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(page->feeChip()->maximumWidth(), QWIDGETSIZE_MAX, 2000);
        QTest::mouseClick(page->feeChip(), Qt::LeftButton);
        QVERIFY(page->feeSlide()->isIn());
        // An offset of 0 means that the entry has slid fully into place.
        QTRY_COMPARE_WITH_TIMEOUT(page->feeSlide()->offset(), 0, 2000);
        kit_anim::setEnabledForTest(false);
    }

    // With movement on, a tab tap makes its page current at once and slides it in from its side
    // while a picture of the old page leaves; afterwards the page rests in place.
    void tabTapSlidesThePages()
    {
        kit_anim::setEnabledForTest(true);
        SubmitBillPage *page = openEditor();
        auto *pages = page->findChild<QStackedWidget *>();
        QVERIFY(pages);
        // The movement is checked on a window that is really on the screen, so wait until it is
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(page->window()));
        // The resting place, to which the new page has to return at the end.
        const QPoint home = pages->currentWidget()->pos();
        page->_onPageChange(1);
        // The index changes at once, before the movement is over, so code reading the current page
        // sees the new one.
        QCOMPARE(pages->currentIndex(), 1);
        // The old page is represented by a label with a picture of it, which disappears when the
        // movement ends.
        QVERIFY(pages->findChild<QLabel *>(QStringLiteral("_pageSlidePicture")));
        QTest::qWait(20);
        QVERIFY(pages->currentWidget()->pos().x() > home.x()); // coming in from the right
        QTRY_VERIFY_WITH_TIMEOUT(!pages->findChild<QLabel *>(QStringLiteral("_pageSlidePicture")), 2000);
        QCOMPARE(pages->currentWidget()->pos(), home);
        kit_anim::setEnabledForTest(false);
        page->_onPageChange(0); // without movement: at once, no picture
        QCOMPARE(pages->currentIndex(), 0);
        QVERIFY(!pages->findChild<QLabel *>(QStringLiteral("_pageSlidePicture")));
    }

    // Opens the date sheet from the chip. Gives null when no overlay came up or when it holds
    // something else, so callers check the result first.
    static DatePickerWidget *openPicker(SubmitBillPage *page)
    {
        QTest::mouseClick(page->dateChip(), Qt::LeftButton);
        Overlay *o = window()->topOverlay();
        return o ? qobject_cast<DatePickerWidget *>(o->content()) : nullptr;
    }

    // A day chosen without a time takes its time from the last bill of that day, so the new bill
    // is placed after it.
    void datePickedOnAnotherDayFollowsItsLastBill()
    {
        balance::BillRow b(DbRow::parse("{\"id\":7001,\"userid\":\"u1\",\"type\":0,\"money\":1,\"status\":1,\"cateid\":103,"
                                        "\"assetid\":-1,\"bookid\":7}"));
        // 21:15:58 on the day before the fixed "now".
        const qint64 yesterday2115 = date_utils::toSec(date_utils::localDateTime(2026, 12, 13, 21, 15, 58));
        b.setInt("time", yesterday2115);
        balance::store::writeBill(b);
        SubmitBillPage *page = openEditor();
        QCOMPARE(page->dateChip()->label(), QStringLiteral("今天"));
        DatePickerWidget *picker = openPicker(page);
        QVERIFY(picker);
        QVERIFY(!picker->findChild<QWidget *>(QStringLiteral("quickTime"))); // no time step without the switch
        QTest::mouseClick(picker->findChild<QWidget *>(QStringLiteral("quickYesterday")), Qt::LeftButton);
        // Two seconds after that bill, which is 21:16:00 on the chosen day.
        QCOMPARE(date_utils::toSec(page->state().date.value()), yesterday2115 + 2);
        QCOMPARE(page->dateChip()->label(), QStringLiteral("昨天"));
        QTRY_VERIFY(!window()->topOverlay());
    }

    // With the time switch on, choosing a day leads to the time of day, and the picked time is kept.
    void billTimeSwitchOffersTheTimeStep()
    {
        // The switch is on only while the page opens; the picker offers the time step later
        // although the switch is off again by then.
        UserApiConfigs::updateUserSwitch(QStringLiteral("billtimeon"), 1);
        SubmitBillPage *page = openEditor();
        UserApiConfigs::updateUserSwitch(QStringLiteral("billtimeon"), 0);
        const QDateTime before = page->state().date.value();
        DatePickerWidget *picker = openPicker(page);
        QVERIFY(picker);
        QVERIFY(picker->findChild<QWidget *>(QStringLiteral("quickTime")));
        QTest::mouseClick(picker->findChild<QWidget *>(QStringLiteral("quickYesterday")), Qt::LeftButton);
        // Choosing the day does not close the picker but leads on to the time.
        QCOMPARE(picker->mode(), DatePickerWidget::Mode::Time);
        QCOMPARE(window()->topOverlay()->content(), picker); // still open: the time comes next
        const QList<WheelColumn *> wheels = picker->findChildren<WheelColumn *>();
        QCOMPARE(wheels.size(), 2);
        const int h0 = before.time().hour(), m0 = before.time().minute();
        // The expected time is set by moving from the current one. The direction is chosen so that
        // the wheels do not run past 23 or below 0: from 12:00 the hour goes up to 14 and the
        // minute to 1.
        const bool later = h0 < 22;
        const int hour = later ? h0 + 2 : h0 - 2;
        const int minute = m0 > 0 ? m0 - 1 : 1;
        QTest::keyClick(wheels[0], later ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(wheels[0], later ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(wheels[1], m0 > 0 ? Qt::Key_Up : Qt::Key_Down);
        QTest::mouseClick(picker->findChild<QWidget *>(QStringLiteral("pickerConfirm")), Qt::LeftButton);
        const QDateTime got = page->state().date.value();
        // The day comes from the quick choice and the time from the wheels, and neither may
        // overwrite the other.
        QCOMPARE(got.date(), before.date().addDays(-1));
        QCOMPARE(got.time().hour(), hour);
        QCOMPARE(got.time().minute(), minute);
        QTRY_VERIFY(!window()->topOverlay());
    }

    // A book switch reloads the grids that were shown; only the grid of the type being recorded
    // picks the account, so accounts of another tab and of the transfer panel stay.
    void bookSwitchKeepsTheAccounts_data()
    {
        QTest::addColumn<int>("initType");
        QTest::addColumn<int>("tab"); // the tab the book is switched on
        QTest::addColumn<QString>("chipBefore");
        QTest::addColumn<QString>("chipAfter");
        // The spend account follows the new book's first spend category (paid with the credit
        // card), not the income grid that was never shown.
        QTest::newRow("spend") << 0 << 0 << "银行卡 CNY"
                               << "信用卡 CNY";
        // The income grid, first shown on its tab, picks the income account; after the switch its
        // first category has no bill.
        QTest::newRow("income") << 0 << 1 << "现金 CNY"
                                << "无账户";
        QTest::newRow("transfer after the spend tab") << 0 << 2 << QString() << QString();
        QTest::newRow("transfer from the start") << 2 << 2 << QString() << QString();
    }

    void bookSwitchKeepsTheAccounts()
    {
        QFETCH(int, initType);
        QFETCH(int, tab);
        QFETCH(QString, chipBefore);
        QFETCH(QString, chipAfter);
        // Must be there before the page opens, as the test later picks book 8 in its sheet.
        seedSecondBook();
        // 餐饮 (the first spend category) was last paid by bank card, 工资 (the first income one)
        // was last received in cash.
        balance::store::writeBill(balance::BillRow(
            DbRow::parse("{\"id\":6202,\"userid\":\"u1\",\"type\":0,\"money\":1,\"status\":1,\"cateid\":101,"
                         "\"time\":1765600000,\"assetid\":2,\"bookid\":7}")));
        balance::store::writeBill(balance::BillRow(
            DbRow::parse("{\"id\":6203,\"userid\":\"u1\",\"type\":1,\"money\":1,\"status\":1,\"cateid\":201,"
                         "\"time\":1765600000,\"assetid\":1,\"bookid\":7}")));
        SubmitBillArgs args;
        args.initType = initType;
        SubmitBillPage *page = openEditor(args);
        // Reaches the tab by a tap when the page did not open on it, because the test depends on
        // which grids have been shown before the switch.
        if (tab != page->currentTab())
            QTest::mouseClick(page->tabs(), Qt::LeftButton, {}, page->tabs()->tabRect(tab).center());
        QCOMPARE(page->currentTab(), tab);
        // Spend and income are judged by the account chip alone and end here. The transfer rows
        // leave the chip texts empty and go on below.
        if (tab != 2) {
            QCOMPARE(page->assetChip()->label(), chipBefore);
            chooseBookFromChip(page, QStringLiteral("旅行账本"));
            QCOMPARE(page->assetChip()->label(), chipAfter);
            return;
        }
        TransferPage *tp = page->transferPage();
        chooseTransferSide(tp->sourceRow(), "现金");
        chooseTransferSide(tp->targetRow(), "银行卡");
        chooseBookFromChip(page, QStringLiteral("旅行账本"));
        // The spend grid reloads and its first category was last paid by credit card, yet the
        // source chosen for the transfer stays.
        QCOMPARE(tp->sourceRow()->nameText(), QStringLiteral("现金"));
        QCOMPARE(tp->targetRow()->nameText(), QStringLiteral("银行卡"));
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "100S");
        QTRY_VERIFY(!guard);
        const balance::BillRow bill = storedBill(lastBillId());
        QCOMPARE(bill.type(), 2);
        QCOMPARE(bill.descinfo(), QStringLiteral("现金->银行卡"));
        // 500 - 100 = 400 and 500 + 100 = 600: the transfer was saved with the accounts from
        // before the switch.
        QCOMPARE(balanceOf(1), 400.0);
        QCOMPARE(balanceOf(2), 600.0);
    }

    // A fee on a spend or income, or a coupon on an income, has no chip on that type; an edited
    // bill keeps it when only its remark changes.
    void editKeepsAFeeOrCouponWithoutChip_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("transfee");
        QTest::addColumn<double>("balance"); // of 现金 with the bill applied
        // The balance with the stored amount applied: 500 - 98 = 402 for a spend, and 500 + 98 =
        // 598 for an income.
        QTest::newRow("spend with fee") << 0 << 2.0 << 402.0;
        QTest::newRow("income with fee") << 1 << 2.0 << 598.0;
        QTest::newRow("income with coupon") << 1 << -2.0 << 598.0;
    }

    void editKeepsAFeeOrCouponWithoutChip()
    {
        QFETCH(int, type);
        QFETCH(double, transfee);
        QFETCH(double, balance);
        // The category has to be of the bill's type: 201 is an income category and 102 a spend
        // category.
        const int cateid = type == 1 ? 201 : 102;
        balance::store::writeBill(balance::BillRow(DbRow::parse(
            QStringLiteral(
                "{\"id\":5004,\"userid\":\"u1\",\"type\":%1,\"money\":98,\"status\":1,\"cateid\":%2,"
                "\"time\":1765680000,\"assetid\":1,\"bookid\":7,\"extra\":\"{\\\"transfee\\\":%3}\"}")
                .arg(type)
                .arg(cateid)
                .arg(transfee)
                .toStdString())));
        balance::AssetRow a = *balance::store::findAsset(1);
        a.setMoney(balance);
        balance::store::writeAsset(a);
        SubmitBillPage *page = editStoredBill(5004);
        // The amount is shown with the fee or coupon added back, 98 + 2 = 100, for both signs.
        QCOMPARE(page->moneyLabel()->text(), QStringLiteral("100.00"));
        QVERIFY(!page->feeChip()->isVisible());
        QTest::mouseClick(page->remarkField(), Qt::LeftButton);
        QTest::keyClicks(page->remarkField(), QStringLiteral("note"));
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "S");
        QTRY_VERIFY(!guard);
        const balance::BillRow bill = storedBill(5004);
        QCOMPARE(QString::fromStdString(bill.row()["remark"].get<std::string>()), QStringLiteral("note"));
        // Worked back from the shown 100 to the stored 98, which fails if the save forgets the fee
        // or coupon that has no chip.
        QCOMPARE(bill.money(), 98.0);
        QCOMPARE(bill.transfee(), transfee);
        QCOMPARE(balanceOf(1), balance);
        QCOMPARE(recorder().events, (QStringList{"bill.edit"})); // the account is untouched
    }

    // Without the time step a day picked on the day the clocks go forward keeps the previous time
    // of day, moved past the gap, rather than becoming "now" on save.
    void dayPickedInAClockGapIsKept()
    {
        // Switches the process to a zone with summer time for this test; the usual zone may have
        // no such gap.
        ZoneScope zone("America/New_York");
        const qint64 savedNow = nowSec;
        // The clock is shared by the class, so the old moment is put back even if a check fails.
        auto restore = qScopeGuard([this, savedNow] { nowSec = savedNow; });
        // 2026-03-08 02:00 does not exist in New York: the clocks go to 03:00.
        nowSec = date_utils::toSec(QDateTime(QDate(2026, 3, 9), QTime(2, 30), Qt::LocalTime));
        SubmitBillPage *page = openEditor();
        QTest::mouseClick(findCategory(page, 0, "交通"), Qt::LeftButton);
        DatePickerWidget *picker = openPicker(page);
        QVERIFY(picker);
        QTest::mouseClick(picker->findChild<QWidget *>(QStringLiteral("quickYesterday")), Qt::LeftButton);
        const QDateTime picked = page->state().date.value();
        QVERIFY(picked.isValid());
        QCOMPARE(picked.date(), QDate(2026, 3, 8));
        // 02:30 does not exist on that day and is moved on by the missing hour to 03:30. The date
        // stays the chosen one.
        QCOMPARE(picked.time(), QTime(3, 30));
        QCOMPARE(page->dateChip()->label(), QStringLiteral("昨天"));
        QPointer<SubmitBillPage> guard(page);
        pressKeys(page, "5S");
        QTRY_VERIFY(!guard);
        // The stored time is the picked one. An invalid date would have been replaced by the
        // current time, one day later.
        QCOMPARE(storedBill(lastBillId()).time(), date_utils::toSec(picked));
    }

    // The default book has no row of its own: the book chip names it as the book manager does.
    void bookChipNamesTheDefaultBook()
    {
        // The book manager is a single shared object, and the source of the current book id is
        // shared as well, so both are put back by the guard.
        BookManager &bm = BookManager::instance();
        const std::optional<Book> saved = bm.currentBook;
        auto restore = qScopeGuard([&bm, saved] {
            bm.currentBook = saved;
            session_hooks::setCurrentBookIdSource([] { return std::optional<qint64>(7); });
        });
        bm.currentBook = Book::newDefaultBook();
        // The two must agree: the manager holds the default book, and the session gives its id -1.
        session_hooks::setCurrentBookIdSource([] { return std::optional<qint64>(-1); });
        SubmitBillPage *page = openEditor();
        QVERIFY(page->bookChip()->isVisible());
        // No row in the book table has the id -1, so the name cannot come from a lookup there.
        QCOMPARE(page->bookChip()->label(), QStringLiteral("默认账本"));
        QCOMPARE(page->state().selectBook.value()->bookid, std::optional<qint64>(-1));
    }
};

KELORA_WIDGET_TEST_MAIN(TestEditor)
#include "tst_editor.moc"
