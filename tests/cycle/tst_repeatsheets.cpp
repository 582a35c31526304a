// The sheets behind the repeating bill's form, driven by taps as a person would: the period
// picker, the amount dialog and its tips, the rate warning under the amount, the time wheel,
// and the drawn icons of the rows; screenshots of the form and of the tips.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/bill/EditorFixtures.h"
#include "common/bill/SessionFixtures.h"
#include "core/config/UserApiConfigs.h"
#include "core/cycle/PlanStore.h"
#include "core/cycle/repeat_task_utils.h"
#include "core/functions.h"
#include "currency/CurrencyHelper.h"
#include "database/AssetDao.h"
#include "database/BookDao.h"
#include "database/CategoryDao.h"
#include "database/RepeatTaskDao.h"
#include "database/TableAccess.h"
#include "fakeserver/NetTestEnv.h"
#include "fakeserver/PlanHandlers.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/billflag/BillFlagDialog.h"
#include "ui/common/Decorations.h"
#include "ui/cycle/BillFlagSettingWidget.h"
#include "ui/cycle/BillMoneyInputDialog.h"
#include "ui/cycle/CycleModule.h"
#include "ui/cycle/CycleViews.h"
#include "ui/cycle/RepeatTaskListPage.h"
#include "ui/cycle/RepeatTaskRepeatPicker.h"
#include "ui/cycle/RepeatTaskSubmitPage.h"
#include "ui/cycle/RepeatTaskTabPage.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/image/ImagePanelWidget.h"
#include "ui/theme/ThemeHelper.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/dialog/KLTextArea.h"
#include "ui/widget/picker/TimeWheel.h"
#include "ui/widget/picker/WheelColumn.h"
#include "ui/widget/sheet/ListSheet.h"
#include "ui/widget/tipssheet/TipsSheets.h"
#include "utils/date_utils.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

using namespace editor_fixtures;
using json = nlohmann::ordered_json;

namespace {
// Searches just the topmost overlay, so a widget of the same kind on the page or in a sheet below
// is not found. The overlay's content is tried first, then its descendants. An empty name accepts
// the first T met; null means there is no overlay or no match, which the tests use to prove that a
// sheet has closed.
template<typename T>
T *onTop(const QString &name = QString())
{
    Overlay *o = window()->topOverlay();
    if (!o)
        return nullptr;
    if (auto *self = qobject_cast<T *>(o->content()); self && (name.isEmpty() || self->objectName() == name))
        return self;
    return o->findChild<T *>(name);
}

// Returns false for a null or hidden widget instead of clicking it, so QVERIFY(tap(...)) also
// checks that the target exists and is shown. A false result comes before any event is sent.
bool tap(QWidget *w)
{
    if (!w || !w->isVisible())
        return false;
    QTest::mouseClick(w, Qt::LeftButton);
    // The click itself is delivered at once; this runs what its handlers queued. Objects given to
    // deleteLater can survive processEvents, which is why their delete events are sent explicitly
    // afterwards.
    QCoreApplication::processEvents();
    // Bodies rebuilt by the tap are gone before the next look-up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

// Looks the name up inside the top overlay and reports false when there is no overlay, when the
// name is absent or when the widget is hidden. With a sheet over a dialog, the dialog's buttons
// are out of reach until the sheet has gone.
bool tapTop(const QString &name)
{
    Overlay *o = window()->topOverlay();
    return o && tap(o->findChild<QWidget *>(name));
}

// A tap on row i of the option sheet on top.
bool tapOption(int i)
{
    Overlay *o = window()->topOverlay();
    auto *sheet = o ? o->findChild<ListSheetBase *>() : nullptr;
    // Row i can be fetched only once more than i rows are shown, so this waits up to two seconds
    // for that count and gives up with false. Row indexes start at 0.
    if (!sheet || !QTest::qWaitFor([sheet, i] { return sheet->rowCountShown() > i; }, 2000))
        return false;
    QWidget *row = sheet->rowAt(i);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    // Unlike tap, this does not flush deferred deletes, so the callers wait 20 ms before they look
    // at what the choice opened or closed.
    QCoreApplication::processEvents();
    return true;
}

// A tap on the dimmed area beside the sheet or dialog.
void tapOutside()
{
    Overlay *o = window()->topOverlay();
    // QVERIFY in a helper returns from the helper alone: the test is marked as failed but its
    // caller runs on. The callers therefore check for themselves that the sheet has closed.
    QVERIFY(o);
    // The point is in the overlay's own coordinates, close to its top left corner, where neither a
    // bottom sheet nor a centred dialog reaches.
    QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::qWait(20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Builds the expected amounts with the application's own formatter and currency sign, so the tests
// check which amount and which currency a row shows, not how a number is formatted.
QString money(double v, const QString &code) { return date_utils::formatMoney(v, -1, CurrencyHelper::getCurrencySign(code)); }

// Describes a rule with the same function the application offers for it. A test that compares with
// this checks that the right rule reached the row, and not the wording of the description.
QString ruleText(const char *type, const json &values)
{
    RepeatConfig c;
    c.type = QString::fromLatin1(type);
    c.value = values;
    return repeat_task_utils::getRepeatDescription(c);
}
} // namespace

// The tests share one window, one database and one toast recorder. init puts data, toasts and size
// back before each test and each data row, and cleanup empties the window, so a test may change
// page fields directly without undoing them.
class TestRepeatSheets : public QObject {
    Q_OBJECT
    nettest::Env env;
    // Null until initTestCase creates it, because the handlers need the server of an environment
    // that has been set up.
    PlanHandlers *plans = nullptr;

    // Opens the form for a new task, since nullopt stands for no stored task. The returned pointer
    // is good for as long as the page stays on the window's stack, which cleanup empties.
    RepeatTaskSubmitPage *openEditor()
    {
        auto *page = new RepeatTaskSubmitPage(std::nullopt);
        base::gotoPage(window(), page);
        QTest::qWait(10);
        return page;
    }

    // A form with a book, so the type can be chosen.
    RepeatTaskSubmitPage *openWithType(qint64 type)
    {
        // The fields are set directly instead of through the rows. Choosing a spend or income type
        // opens the category sheet, so callers that use such a type close the overlays before they
        // tap a row of the form.
        RepeatTaskSubmitPage *page = openEditor();
        page->book = BookDao().findById(QVariant(qint64(7)));
        page->setType(type);
        return page;
    }

    // Null when the row cannot be tapped or when no picker came up, so a caller can check both
    // with one QVERIFY. The picker starts from the rule the page holds at that moment.
    RepeatTaskRepeatPicker *openPicker(RepeatTaskSubmitPage *page)
    {
        if (!tap(page->row(QStringLiteral("ruleRow"))))
            return nullptr;
        return onTop<RepeatTaskRepeatPicker>();
    }

    // Goes through the row like a user, so the dialog is built from the page's current type and
    // pair. Values written straight into the page must be there before this call.
    BillMoneyInputDialog *openMoney(RepeatTaskSubmitPage *page)
    {
        if (!tap(page->row(QStringLiteral("moneyRow"))))
            return nullptr;
        return onTop<BillMoneyInputDialog>();
    }

private slots:
    void initTestCase()
    {
        // A failure here stops the whole class, as Qt Test runs no test function after a failed
        // initTestCase. The user has to exist before the plan handlers are attached to the server.
        QVERIFY(setUpTestUser(env));
        plans = new PlanHandlers(env.server);
        plans->attach();
        cycle_module::install();
    }
    void init()
    {
        // Seeding again for each data row matters because tests write to the database: the
        // screenshots, for one, delete all stored tasks and save their own.
        seedData();
        // Many checks read the last toast, so one left from an earlier test could make a missing
        // toast look like a correct one.
        recorder().clear();
        resizeWindow(400, 800);
        // QApplication::focusWidget gives null while no window of the application is active, and
        // the money dialog tests compare against it.
        window()->activateWindow();
        QApplication::setActiveWindow(window());
    }
    void cleanup()
    {
        // Runs after failed tests too, so a sheet may still be open. The overlays go first, then
        // pages are popped until popPage reports that there is nothing more to pop.
        closeOverlays();
        while (window()->popPage()) {}
    }

    // One form goes through all the steps and each block starts from the rule the block before it
    // confirmed, so the blocks cannot be reordered or removed on their own.
    void periodPickerByTaps()
    {
        RepeatTaskSubmitPage *page = openEditor();
        RepeatTaskRepeatPicker *p = openPicker(page);
        QVERIFY(p);
        QCOMPARE(p->selectedType(), QStringLiteral("month"));
        // Nothing chosen: refused, the sheet stays.
        QVERIFY(tapTop(QStringLiteral("pickerConfirm")));
        QCOMPARE(recorder().toasts.last(), QStringLiteral("请选择重复周期"));
        QCOMPARE(onTop<RepeatTaskRepeatPicker>(), p);
        // Tapped out of order on purpose: 31, 1, 15 must be stored as [1,15,31].
        for (const char *d : {"month_31", "month_1", "month_15"})
            QVERIFY(tapTop(QLatin1String(d)));
        QVERIFY(tapTop(QStringLiteral("pickerConfirm")));
        QVERIFY(!onTop<RepeatTaskRepeatPicker>());
        // Comparing the dumped JSON checks the order and the element type together, since days
        // kept as strings would appear in quotes.
        QCOMPARE(page->rule->value->dump(), std::string("[1,15,31]"));
        QCOMPARE(page->row(QStringLiteral("ruleRow"))->valueText(), ruleText("month", json::array({1, 15, 31})));

        // A choice dropped by tapping beside the sheet leaves the rule as it was.
        p = openPicker(page);
        QVERIFY(p);
        QVERIFY(tapTop(QStringLiteral("month_20")));
        // Day 20 was marked in the picker but not confirmed, so it must reach neither the rule nor
        // the next picker.
        tapOutside();
        QVERIFY(!onTop<RepeatTaskRepeatPicker>());
        QCOMPARE(page->rule->value->dump(), std::string("[1,15,31]"));

        // The eleventh day is refused.
        p = openPicker(page);
        // The picker opens with 1, 15 and 31 marked, and days 2 to 8 add seven more, which makes
        // the ten that are allowed. The last toast is still the one from the empty confirm, which
        // proves that none of these seven taps was refused; day 9 is then one too many.
        for (int d = 2; d <= 8; ++d)
            QVERIFY(tapTop(QStringLiteral("month_%1").arg(d)));
        QCOMPARE(recorder().toasts.last(), QStringLiteral("请选择重复周期"));
        QVERIFY(tapTop(QStringLiteral("month_9")));
        QCOMPARE(recorder().toasts.last(), QStringLiteral("最多能添加 10 条"));

        // Every day: a blank chip that does nothing, no values.
        QVERIFY(tapTop(QStringLiteral("type_day")));
        QVERIFY(tapTop(QStringLiteral("dayChip")));
        QCOMPARE(p->selectedType(), QStringLiteral("day"));
        QVERIFY(tapTop(QStringLiteral("pickerConfirm")));
        QCOMPARE(page->rule->type.value_or(QString()), QStringLiteral("day"));
        // A daily rule leaves the value unset, which differs from an empty array. The ten month
        // days marked earlier in this picker must not be carried over.
        QVERIFY(!page->rule->value);
        QCOMPARE(page->row(QStringLiteral("ruleRow"))->valueText(), QStringLiteral("每天"));

        // Six weekdays stay weekly and sorted; all seven become every day.
        p = openPicker(page);
        QCOMPARE(p->selectedType(), QStringLiteral("day"));
        QVERIFY(tapTop(QStringLiteral("type_week")));
        // The taps come in mixed order, so the stored 1 to 6 shows that the picker sorts them.
        for (int d : {6, 2, 1, 3, 5, 4})
            QVERIFY(tapTop(QStringLiteral("week_%1").arg(d)));
        QVERIFY(tapTop(QStringLiteral("pickerConfirm")));
        QCOMPARE(page->rule->type.value_or(QString()), QStringLiteral("week"));
        QCOMPARE(page->rule->value->dump(), std::string("[1,2,3,4,5,6]"));
        p = openPicker(page);
        // The reopened picker has the six stored weekdays marked, so this single tap completes the
        // week and the confirm turns the type into day with no value.
        QVERIFY(tapTop(QStringLiteral("week_7")));
        QVERIFY(tapTop(QStringLiteral("pickerConfirm")));
        QCOMPARE(page->rule->type.value_or(QString()), QStringLiteral("day"));
        QVERIFY(!page->rule->value);

        // Yearly dates: turned on the wheels, added once, removed by a tap, kept in order.
        p = openPicker(page);
        QVERIFY(tapTop(QStringLiteral("type_year")));
        auto *month = p->findChild<WheelColumn *>(QStringLiteral("yearMonth"));
        auto *day = p->findChild<WheelColumn *>(QStringLiteral("yearDay"));
        QVERIFY(month && day);
        month->setFocus();
        // One key press must take the month to 2, which the check below confirms after the day has
        // been set as well, so changing the day must leave the month alone.
        QTest::keyClick(month, Qt::Key_Down);
        day->setValue(29);
        QCOMPARE(month->value(), 2);
        QVERIFY(tapTop(QStringLiteral("yearAdd")));
        // The same date again: this tap must neither add a second 2-29 nor remove the first. The
        // chip is looked for next, and the final rule holds the date once.
        QVERIFY(tapTop(QStringLiteral("yearAdd")));
        QVERIFY(p->findChild<QWidget *>(QStringLiteral("year_2-29")));
        // The wheels are looked up again by name because adding a date can rebuild the picker's
        // body and leave the earlier pointers dangling. Day 31 is accepted while the month is
        // still 2, which gives the chip that is removed below.
        p->findChild<WheelColumn *>(QStringLiteral("yearDay"))->setValue(31);
        QVERIFY(tapTop(QStringLiteral("yearAdd")));
        p->findChild<WheelColumn *>(QStringLiteral("yearMonth"))->setValue(1);
        p->findChild<WheelColumn *>(QStringLiteral("yearDay"))->setValue(5);
        QVERIFY(tapTop(QStringLiteral("yearAdd")));
        QVERIFY(tapTop(QStringLiteral("year_2-31")));
        QTest::qWait(1);
        QVERIFY(tapTop(QStringLiteral("pickerConfirm")));
        QCOMPARE(page->rule->type.value_or(QString()), QStringLiteral("year"));
        // Yearly dates stay in the order in which they were added, so 2-29 comes before 1-5,
        // unlike month days and weekdays, which are sorted.
        QCOMPARE(page->rule->value->dump(), std::string("[\"2-29\",\"1-5\"]"));
    }

    // A step rule with an empty array is valid input for the picker. The wheel then starts at 15,
    // and a confirm without any turn must store that shown value instead of refusing as the month
    // type does.
    void stepRuleWithoutValuesConfirmsFifteen()
    {
        RepeatTaskSubmitPage *page = openEditor();
        RepeatConfig c;
        c.type = QStringLiteral("bystep");
        c.value = json::array();
        page->rule = c;
        // Assigning the rule does not go through the form's own handlers, so the rows are brought
        // up to date by hand.
        page->refresh();
        RepeatTaskRepeatPicker *p = openPicker(page);
        QVERIFY(p);
        QCOMPARE(p->findChild<WheelColumn *>(QStringLiteral("stepWheel"))->value(), 15);
        QVERIFY(tapTop(QStringLiteral("pickerConfirm")));
        QVERIFY(!onTop<RepeatTaskRepeatPicker>());
        QCOMPARE(page->rule->value->dump(), std::string("[15]"));
        // Turning the wheel counts.
        p = openPicker(page);
        p->findChild<WheelColumn *>(QStringLiteral("stepWheel"))->setValue(30);
        QVERIFY(tapTop(QStringLiteral("pickerConfirm")));
        QCOMPARE(page->rule->value->dump(), std::string("[30]"));
    }

    // The coupon field is there for each type except income, and the fee field just for transfer
    // and repayment. Those two types also swap the coupon line in the tips, because there the
    // coupon adds to the amount received.
    void moneyDialogFields_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("coupon");
        QTest::addColumn<bool>("fee");
        QTest::addColumn<QString>("couponTip");
        const QString spendTip = QStringLiteral("实际支出 = 总金额 - 优惠金额");
        const QString transferTip = QStringLiteral("转入金额 = 转出金额 + 优惠金额");
        QTest::newRow("spend") << 0 << true << false << spendTip;
        QTest::newRow("income") << 1 << false << false << spendTip;
        QTest::newRow("reimbursable") << 5 << true << false << spendTip;
        QTest::newRow("transfer") << 2 << true << true << transferTip;
        QTest::newRow("repayment") << 3 << true << true << transferTip;
    }
    void moneyDialogFields()
    {
        QFETCH(int, type);
        QFETCH(bool, coupon);
        QFETCH(bool, fee);
        QFETCH(QString, couponTip);
        RepeatTaskSubmitPage *page = openWithType(type);
        closeOverlays();  // the category sheet that follows a spend or income type
        BillMoneyInputDialog *d = openMoney(page);
        QVERIFY(d);
        // The accessors give null for a field the type does not offer, so comparing against null
        // tells whether the field was built at all.
        QCOMPARE(d->couponField() != nullptr, coupon);
        QCOMPARE(d->feeField() != nullptr, fee);
        // Only with both fields the header says they exclude each other.
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("moneyDialogSubtitle")) != nullptr, coupon && fee);
        // Polled, because the focus may be set only after the dialog has been shown and the event
        // loop has turned.
        QTRY_COMPARE(QApplication::focusWidget(), d->totalField());

        // The question mark opens the tips over the dialog; "好的，知道了" closes them only.
        QVERIFY(d->tipsButton()->property("iconAsset").toString().endsWith(QStringLiteral("ic_help.svg")));
        QVERIFY(tap(d->tipsButton()));
        auto *tips = onTop<TileTipsListSheet>(QStringLiteral("moneyTipsSheet"));
        QVERIFY(tips);
        QStringList texts;
        for (QLabel *l : tips->findChildren<QLabel *>())
            texts << l->text();
        // The texts are joined so that a check does not depend on which label holds which line,
        // and a failure prints the whole sheet. The fee formula is expected for each type, even
        // those without a fee field; only the coupon line varies.
        const QString all = texts.join(QLatin1Char('|'));
        QVERIFY2(all.contains(QStringLiteral("提示")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("转入金额 = 转出金额 - 手续费")), qPrintable(all));
        QVERIFY2(all.contains(couponTip), qPrintable(all));
        QVERIFY(tapTop(QStringLiteral("tipsConfirm")));
        QTest::qWait(20);
        // Comparing the pointer proves that the same dialog is on top again, not a newly built one
        // that would have lost what was typed.
        QCOMPARE(onTop<BillMoneyInputDialog>(), d);
    }

    // The page's pair holds the total and one signed extra: a positive second number is a fee, a
    // negative one a coupon, and zero means neither. The dialog shows both without a sign and puts
    // the sign back on confirm.
    void moneyDialogTyping()
    {
        RepeatTaskSubmitPage *page = openWithType(0);
        closeOverlays();
        // With an account set, its row shows what will be deducted, which is checked after the
        // confirm.
        page->fromAsset = AssetDao().findById(qint64(1));
        page->refresh();
        BillMoneyInputDialog *d = openMoney(page);
        QVERIFY(d);
        // Nothing typed: refused.
        QVERIFY(tapTop(QStringLiteral("dialogConfirm")));
        QCOMPARE(recorder().toasts.last(), QStringLiteral("请输入金额"));
        QTest::keyClicks(d->totalField(), QStringLiteral("abc"));
        QVERIFY(tapTop(QStringLiteral("dialogConfirm")));
        QCOMPARE(recorder().toasts.last(), QStringLiteral("请输入金额"));
        d->totalField()->clear();
        d->totalField()->setFocus();
        QTest::keyClicks(d->totalField(), QStringLiteral("100"));
        // "Next" moves on to the coupon; "done" on the last field only ends typing.
        QTest::keyClick(d->totalField(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), d->couponField());
        // 120 is more than the total of 100, so the confirm must refuse it and bring the focus
        // back to the coupon field.
        QTest::keyClicks(d->couponField(), QStringLiteral("120"));
        QTest::keyClick(d->couponField(), Qt::Key_Return);
        QCOMPARE(onTop<BillMoneyInputDialog>(), d);
        QVERIFY(tapTop(QStringLiteral("dialogConfirm")));
        QCOMPARE(recorder().toasts.last(), QStringLiteral("优惠金额不能大于总金额"));
        QTRY_COMPARE(QApplication::focusWidget(), d->couponField());
        // Selecting first makes the typed 1 replace 120; otherwise it would be added to the old
        // digits.
        d->couponField()->selectAll();
        QTest::keyClicks(d->couponField(), QStringLiteral("1"));
        QVERIFY(tapTop(QStringLiteral("dialogConfirm")));
        QVERIFY(!onTop<BillMoneyInputDialog>());
        // The coupon of 1 is stored as -1. The account row and the hint then show what is really
        // paid, 100 - 1 = 99.
        QCOMPARE(page->pair, qMakePair(100.0, -1.0));
        QCOMPARE(page->row(QStringLiteral("moneyRow"))->valueText(), money(100, QStringLiteral("CNY")));
        QCOMPARE(page->row(QStringLiteral("fromRow"))->valueText(),
                 QStringLiteral("现金(-") + money(99, QStringLiteral("CNY")) + QLatin1Char(')'));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("moneyHint"))->text(),
                 QStringLiteral("优惠 ") + money(1, QStringLiteral("CNY")) + QStringLiteral("，实际支出 ")
                     + money(99, QStringLiteral("CNY")));

        // Reopened with the pair; cancel and a tap beside the dialog change nothing.
        d = openMoney(page);
        QCOMPARE(d->totalField()->text(), QStringLiteral("100"));
        QCOMPARE(d->couponField()->text(), QStringLiteral("1"));
        // The text is changed before the dialog is cancelled, so an unchanged pair afterwards
        // shows that typing alone does not write to the page.
        d->totalField()->setText(QStringLiteral("5"));
        QVERIFY(tapTop(QStringLiteral("dialogCancel")));
        QVERIFY(!onTop<BillMoneyInputDialog>());
        d = openMoney(page);
        d->totalField()->setText(QStringLiteral("7"));
        tapOutside();
        QVERIFY(!onTop<BillMoneyInputDialog>());
        QCOMPARE(page->pair, qMakePair(100.0, -1.0));

        // A transfer: typing a fee empties the coupon; a fee equal to the total is accepted.
        page->setType(2);
        page->pair = {100, -3};
        page->refresh();
        d = openMoney(page);
        QCOMPARE(d->couponField()->text(), QStringLiteral("3"));
        d->feeField()->setFocus();
        // Fee and coupon share the second number of the pair, so they cannot both be kept. Typing
        // here must clear the 3 that came from the stored -3.
        QTest::keyClicks(d->feeField(), QStringLiteral("100"));
        QVERIFY(d->couponField()->text().isEmpty());
        QVERIFY(tapTop(QStringLiteral("dialogConfirm")));
        QCOMPARE(page->pair, qMakePair(100.0, 100.0));
        // Cents are written out; whole numbers are not.
        page->pair = {99.5, 0};
        page->refresh();
        d = openMoney(page);
        QCOMPARE(d->totalField()->text(), QStringLiteral("99.50"));
        // A zero second number fills neither field, so both stay empty and do not show a 0.
        QVERIFY(d->couponField()->text().isEmpty());
        QVERIFY(d->feeField()->text().isEmpty());
    }

    // No amount of the dialog has a sign: a "-" cannot be typed (a negative fee or coupon was
    // taken and then dropped without a word).
    void moneyDialogFieldsTakeNoSign_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("total") << QStringLiteral("totalField");
        QTest::newRow("coupon") << QStringLiteral("couponField");
        QTest::newRow("fee") << QStringLiteral("feeField");
    }
    void moneyDialogFieldsTakeNoSign()
    {
        QFETCH(QString, field);
        // A transfer is used because it offers all three fields, so each data row finds its own.
        RepeatTaskSubmitPage *page = openWithType(2);
        BillMoneyInputDialog *d = openMoney(page);
        QVERIFY(d);
        auto *f = d->findChild<QLineEdit *>(field);
        QVERIFY(f);
        f->setFocus();
        // Only the sign is dropped: the digit typed after it must still arrive, leaving 5.
        QTest::keyClicks(f, QStringLiteral("-5"));
        QCOMPARE(f->text(), QStringLiteral("5"));
        // A sign in front of an existing digit is a separate case from a sign typed into an empty
        // field, so the cursor is moved to the start and the sign is tried again.
        QTest::keyClick(f, Qt::Key_Home);
        QTest::keyClicks(f, QStringLiteral("-"));
        QCOMPARE(f->text(), QStringLiteral("5"));
    }

    // An account id of 0 means none chosen; 3 is the dollar account, while 1 and 2 use the base
    // currency. The hint needs a fee or coupon, and the rate line needs that hint plus an account
    // in another currency, on either side of a transfer. Without a fee, a transfer into dollars
    // therefore shows neither.
    void currencyLine_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<double>("fee");
        QTest::addColumn<bool>("hint");
        QTest::addColumn<bool>("rateLine");
        QTest::newRow("spend coupon, base account") << 0 << qint64(1) << qint64(0) << -1.0 << true << false;
        QTest::newRow("spend coupon, dollar account") << 0 << qint64(3) << qint64(0) << -1.0 << true << true;
        QTest::newRow("spend, dollar account, no coupon") << 0 << qint64(3) << qint64(0) << 0.0 << false << false;
        QTest::newRow("spend coupon, no account") << 0 << qint64(0) << qint64(0) << -1.0 << true << false;
        QTest::newRow("transfer fee into dollars") << 2 << qint64(1) << qint64(3) << 2.0 << true << true;
        QTest::newRow("transfer fee out of dollars") << 2 << qint64(3) << qint64(1) << 2.0 << true << true;
        QTest::newRow("transfer coupon, both base") << 3 << qint64(1) << qint64(2) << -2.0 << true << false;
        QTest::newRow("transfer into dollars, no fee") << 2 << qint64(1) << qint64(3) << 0.0 << false << false;
    }
    void currencyLine()
    {
        QFETCH(int, type);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(double, fee);
        QFETCH(bool, hint);
        QFETCH(bool, rateLine);
        RepeatTaskSubmitPage *page = openWithType(type);
        closeOverlays();
        if (from)
            page->fromAsset = AssetDao().findById(from);
        if (to)
            page->toAsset = AssetDao().findById(to);
        page->pair = {100, fee};
        page->refresh();
        auto *label = page->findChild<QLabel *>(QStringLiteral("moneyHint"));
        QCOMPARE(label->isVisible(), hint);
        // The hint and the rate warning share one label, separated by a line break, so the number
        // of lines tells whether the warning is there.
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        if (!hint)
            return;
        // The sign comes from the paying account, or from the base currency when none is chosen.
        // For the transfer from dollars with a fee of 2, the receiving row must therefore read 100
        // - 2 = 98 in dollars, although that account uses the base currency.
        const QString code = from ? page->fromAsset->currency() : UserApiConfigs::getBaseCurrency();
        QCOMPARE(lines.first(), RepeatTaskSubmitPage::getMoneyHintText(type, page->pair, CurrencyHelper::getCurrencySign(code)));
        QCOMPARE(lines.size(), rateLine ? 2 : 1);
        if (rateLine)
            QCOMPARE(lines.last(), QStringLiteral("账单汇率将会在生成账单时实时获取"));
        // Both account rows carry the one sign of the deducting account.
        if (type == 2 && fee > 0)
            QCOMPARE(page->row(QStringLiteral("toRow"))->valueText(),
                     page->toAsset->name.value_or(QString()) + QStringLiteral("(+") + money(98, code) + QLatin1Char(')'));
    }

    void newFormAndItsRefusals()
    {
        RepeatTaskSubmitPage *page = openEditor();
        for (const char *name : {"ruleRow", "bookRow", "typeRow", "fromRow"})
            QCOMPARE(page->row(QLatin1String(name))->valueText(), QStringLiteral("请选择"));
        QCOMPARE(page->row(QStringLiteral("startRow"))->valueText(), QStringLiteral("请选择"));
        QCOMPARE(page->row(QStringLiteral("fromRow"))->titleLabel()->text(), QStringLiteral("扣款账户"));
        // A new form has no stored task to pause or delete, so neither control may be built.
        QVERIFY(!page->pauseButton());
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("deleteAction")));
        // The type needs a book first.
        QVERIFY(tap(page->row(QStringLiteral("typeRow"))));
        QCOMPARE(recorder().toasts.last(), QStringLiteral("请先选择账本"));
        // The toast alone is not enough: the type sheet must not have opened either.
        QVERIFY(!window()->topOverlay());

        // A transfer with a fee, switched to a spend: the receiving account and the fee go.
        page->book = BookDao().findById(QVariant(qint64(7)));
        page->setType(2);
        page->fromAsset = AssetDao().findById(qint64(1));
        page->toAsset = AssetDao().findById(qint64(2));
        page->pair = {100, 5};
        page->refresh();
        QCOMPARE(page->row(QStringLiteral("fromRow"))->titleLabel()->text(), QStringLiteral("转出账户"));
        QVERIFY(tap(page->row(QStringLiteral("typeRow"))));
        QVERIFY(tapOption(0));  // 支出
        QTest::qWait(20);
        QCOMPARE(page->billType, qint64(0));
        QVERIFY(!page->toAsset);
        // The fee of 5 is dropped because a spend has no fee, while the total of 100 is kept.
        QCOMPARE(page->pair, qMakePair(100.0, 0.0));
        QVERIFY(!page->row(QStringLiteral("toRow"))->isVisible());
        closeOverlays();  // the category sheet that opens at once
        page->setType(2);
        page->pair = {100, -3};
        page->setType(5);
        // A coupon, unlike a fee, survives the change from a transfer to type 5, because that type
        // offers a coupon as well.
        QCOMPARE(page->pair, qMakePair(100.0, -3.0));

        // The end: a count of 0, -5 or letters is refused, 12 is taken.
        for (const QString &text : {QStringLiteral("0"), QStringLiteral("-5"), QStringLiteral("abc"), QStringLiteral("12")}) {
            // Cleared in each round, so that the first recorded toast belongs to this text. After
            // the accepted 12 the list must still be empty, which the check behind the loop relies
            // on.
            recorder().clear();
            QVERIFY(tap(page->row(QStringLiteral("endRow"))));
            QVERIFY(tapOption(2));  // 设置执行次数
            QTest::qWait(20);
            auto *field = onTop<KLTextArea>(QStringLiteral("dialogField"));
            QVERIFY(field);
            // Typed; what the digits-only field refuses is pasted in as it stands.
            QTest::keyClicks(field, text);
            // setText is not held back by an input validator, so the dialog's own check gets to
            // see -5 and abc.
            if (field->text() != text)
                field->setText(text);
            QVERIFY(tapTop(QStringLiteral("dialogConfirm")));
            QTest::qWait(20);
            // Leaves before the refusal checks, which hold just for the three refused texts. The
            // accepted count is checked after the loop.
            if (text == QLatin1String("12"))
                break;
            QCOMPARE(recorder().toasts.value(0), QStringLiteral("请输入结束次数"));
            QCOMPARE(page->row(QStringLiteral("endRow"))->valueText(), QStringLiteral("永不结束"));
            closeOverlays();
        }
        QVERIFY(recorder().toasts.isEmpty());
        QCOMPARE(page->row(QStringLiteral("endRow"))->valueText(), QStringLiteral("执行 12 次后结束"));
    }

    // The flag row's dialog offers "不计入预算" by the type chosen now, not by the one the form was
    // built with. Bits already set stay as they are.
    void flagDialogFollowsTheTypeRow_data()
    {
        // Each row changes the type from the stored one to another, so a dialog that followed the
        // stored type would give the wrong answer about the budget box.
        QTest::addColumn<qint64>("storedType"); // -1: a new task
        QTest::addColumn<int>("storedFlags");
        QTest::addColumn<int>("option"); // in the type sheet: 0 支出, 1 收入
        QTest::addColumn<bool>("budgetBox");
        QTest::newRow("new task made income") << qint64(-1) << 0 << 1 << false;
        QTest::newRow("income task made spend") << qint64(1) << 1 << 0 << true;
        QTest::newRow("spend task out of budgets made income") << qint64(0) << 2 << 1 << false;
    }
    void flagDialogFollowsTheTypeRow()
    {
        QFETCH(qint64, storedType);
        QFETCH(int, storedFlags);
        QFETCH(int, option);
        QFETCH(bool, budgetBox);
        RepeatTaskSubmitPage *page = nullptr;
        if (storedType < 0) {
            page = openEditor();
        } else {
            // A stored task opens the form for editing, with its type and flags filled in from
            // here. For a new task the form starts without a type.
            RepeatTask t;
            t.taskId = 61;
            t.userId = QStringLiteral("u1");
            t.status = 1;
            t.type = storedType;
            RepeatTaskData d;
            d.money = 100;
            d.billflag = storedFlags;
            t.data = d;
            page = new RepeatTaskSubmitPage(t);
            base::gotoPage(window(), page);
            QTest::qWait(10);
        }
        // Without a book a tap on the type row gives just a toast and no sheet.
        page->book = BookDao().findById(QVariant(qint64(7)));
        page->refresh();
        QVERIFY(tap(page->row(QStringLiteral("typeRow"))));
        QVERIFY(tapOption(option));
        QTest::qWait(20);
        // The first two options of the sheet stand in the order of their type numbers, so the
        // option index can be compared with the type directly.
        QCOMPARE(page->billType, qint64(option));
        closeOverlays(); // the category sheet that opens at once

        QVERIFY(tap(page->findChild<QWidget *>(QStringLiteral("billFlagRow"))));
        auto *dialog = onTop<BillFlagDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->notBudgetBox() != nullptr, budgetBox);
        QVERIFY(dialog->notCountBox());
        // Stays null if no button carries this text; tap then returns false and the test fails
        // instead of crashing.
        KitButton *confirm = nullptr;
        for (KitButton *b : dialog->findChildren<KitButton *>())
            if (b->text() == QStringLiteral("确定"))
                confirm = b;
        QVERIFY(tap(confirm));
        QVERIFY(!onTop<BillFlagDialog>());
        // In the last row flag 2 is stored and the income dialog has no budget box for it, yet a
        // confirm must give the 2 back and not write just what its visible boxes show.
        QCOMPARE(page->flags, storedFlags);
    }

    // Each part around the colon is padded to two digits, so 9:5 becomes 09:05. Text without a
    // colon or with parts that are not numbers must come back unchanged, not blank or as 00:00.
    void storedTimeIsNormalised_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short parts") << QStringLiteral("9:5") << QStringLiteral("09:05");
        QTest::newRow("no colon") << QStringLiteral("0930") << QStringLiteral("0930");
        QTest::newRow("not numbers") << QStringLiteral("a:b") << QStringLiteral("a:b");
        QTest::newRow("already two digits") << QStringLiteral("21:30") << QStringLiteral("21:30");
    }
    void storedTimeIsNormalised()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(RepeatTaskSubmitPage::_parseDateTime(stored), shown);
    }

    void timeWheelSheet()
    {
        // The time row is shown only with this switch on, and the form must be opened after the
        // change to follow it. It is turned off again further down, where a new form must hide the
        // row.
        UserApiConfigs::updateUserSwitch(QStringLiteral("billtimeon"), 1);
        RepeatTaskSubmitPage *page = openEditor();
        QVERIFY(page->row(QStringLiteral("timeRow"))->isVisible());
        QVERIFY(tap(page->row(QStringLiteral("timeRow"))));
        auto *wheel = onTop<TimeWheel>(QStringLiteral("timeWheel"));
        QVERIFY(wheel);
        // Every turn counts at once, even when the sheet is then dropped.
        wheel->hourColumn()->setValue(9);
        wheel->minuteColumn()->setFocus();
        wheel->minuteColumn()->setValue(4);
        // One step down from minute 4 gives 5, so the page must already hold 09:05 before the
        // sheet is closed.
        QTest::keyClick(wheel->minuteColumn(), Qt::Key_Down);
        QCOMPARE(page->time.value_or(QString()), QStringLiteral("09:05"));
        tapOutside();
        QVERIFY(!onTop<TimeWheel>());
        QCOMPARE(page->row(QStringLiteral("timeRow"))->valueText(), QStringLiteral("09:05"));
        // Confirm without turning keeps the stored time.
        QVERIFY(tap(page->row(QStringLiteral("timeRow"))));
        QVERIFY(tapTop(QStringLiteral("timeConfirm")));
        QVERIFY(!onTop<TimeWheel>());
        QCOMPARE(page->time.value_or(QString()), QStringLiteral("09:05"));
        // A first confirm without turning stores the wheel's time (now).
        page = openEditor();
        QVERIFY(tap(page->row(QStringLiteral("timeRow"))));
        wheel = onTop<TimeWheel>(QStringLiteral("timeWheel"));
        // Read before the tap, because the sheet is gone afterwards. Comparing with the shown text
        // and not with the clock keeps the test from failing when the minute changes in between.
        const QString shown = wheel->text();
        QVERIFY(tapTop(QStringLiteral("timeConfirm")));
        QCOMPARE(page->time.value_or(QString()), shown);
        QCOMPARE(page->row(QStringLiteral("timeRow"))->valueText(), shown);
        UserApiConfigs::updateUserSwitch(QStringLiteral("billtimeon"), 0);
        page = openEditor();
        QVERIFY(!page->row(QStringLiteral("timeRow"))->isVisible());
    }

    void rowsDrawTheirIcons()
    {
        RepeatTaskSubmitPage *page = openEditor();
        for (auto *row : page->findChildren<cycle_views::ValueRow *>()) {
            // U+203A is a single right-pointing angle quote. The arrow has to be drawn by a widget
            // of its own, so this character must not be part of the value text.
            QVERIFY2(!row->valueText().contains(QChar(0x203A)), qPrintable(row->objectName()));
            // The image row is left out because it has its own indicator, checked separately
            // below, which also shows a count.
            if (row->objectName() != QLatin1String("imageRow"))
                QVERIFY2(row->findChild<ArrowIndicator *>(), qPrintable(row->objectName()));
        }
        auto *indicator = page->row(QStringLiteral("imageRow"))->findChild<ImageIndicator *>();
        QVERIFY(indicator);
        QVERIFY(tap(page->row(QStringLiteral("imageRow"))));
        QVERIFY(page->imagePanel()->isVisible());
        QVERIFY(indicator->text().isEmpty());  // open: the arrow points down, no count
        auto *flag = page->findChild<BillFlagSettingWidget *>();
        QVERIFY(flag && flag->findChild<ArrowIndicator *>());
        // The plans page's help is the question-mark icon.
        base::gotoPage(window(), home_hooks::makePage(QStringLiteral("install_repeat"), QString(), {{QStringLiteral("tab"), 1}}));
        // The cast gives null if the hook made some other page, so the check below also proves
        // that the name leads to the plans page.
        auto *tabs = qobject_cast<RepeatTaskTabPage *>(window()->topPage());
        QVERIFY(tabs);
        QCOMPARE(tabs->findChild<QWidget *>(QStringLiteral("helpButton"))->property("iconAsset").toString(),
                 QStringLiteral("assets/icons/ic_help.svg"));
    }

    // Each row is one window width in one theme. The pictures get both in their file names, so
    // rows do not overwrite each other.
    void screenshots_data() { shots::addWidthThemeRows(); }
    void screenshots()
    {
        SHOTS_FETCH_ROW(dirShots);
        showThemed(width, width >= 1280 ? 800 : 900, dark);
        RepeatTaskSubmitPage *page = openWithType(2);
        page->start = QStringLiteral("2026-12-20");
        RepeatConfig monthly;
        monthly.type = QStringLiteral("month");
        monthly.value = json::array({5, 32});
        page->rule = monthly;
        // Account 1 uses the base currency and 3 is in dollars; with the fee of 2 this brings up
        // both the hint and the rate warning in the picture.
        page->fromAsset = AssetDao().findById(qint64(1));
        page->toAsset = AssetDao().findById(qint64(3));
        page->pair = {100, 2};
        page->flags = 3;
        page->refresh();
        // These short waits let the event loop lay out and paint before the window is saved.
        QTest::qWait(50);
        QVERIFY(shots::save(window(), dirShots, QStringLiteral("repeat_editor_currency") + shots::suffix(width, dark)));
        BillMoneyInputDialog *d = openMoney(page);
        QVERIFY(d);
        QTest::qWait(50);
        QVERIFY(shots::save(window(), dirShots, QStringLiteral("repeat_money_dialog") + shots::suffix(width, dark)));
        QVERIFY(tap(d->tipsButton()));
        QTest::qWait(50);
        QVERIFY(shots::save(window(), dirShots, QStringLiteral("repeat_money_tips") + shots::suffix(width, dark)));
        closeOverlays();
        QVERIFY(openPicker(page));
        QTest::qWait(50);
        QVERIFY(shots::save(window(), dirShots, QStringLiteral("repeat_period_picker") + shots::suffix(width, dark)));
        QVERIFY(tapTop(QStringLiteral("type_year")));
        // The wheels are looked up anew for each date, as adding one can rebuild the body they
        // belong to. Nothing is confirmed in this picker, so the page keeps its monthly rule.
        for (const auto &[m, d] : {std::pair{1, 1}, std::pair{2, 29}, std::pair{5, 20}, std::pair{12, 31}}) {
            onTop<WheelColumn>(QStringLiteral("yearMonth"))->setValue(m);
            onTop<WheelColumn>(QStringLiteral("yearDay"))->setValue(d);
            QVERIFY(tapTop(QStringLiteral("yearAdd")));
        }
        QTest::qWait(50);
        QVERIFY(shots::save(window(), dirShots, QStringLiteral("repeat_period_year") + shots::suffix(width, dark)));
        QVERIFY(tapTop(QStringLiteral("type_bystep")));
        QTest::qWait(50);
        QVERIFY(shots::save(window(), dirShots, QStringLiteral("repeat_period_step") + shots::suffix(width, dark)));
        closeOverlays();
        // The editor is popped before the tasks are replaced, so the list page opens on an empty
        // stack and is built after the new rows are stored.
        while (window()->popPage()) {}

        // The list: a spend with its category's icon, a transfer and a repayment with their
        // symbols, an income; four tasks bring the sort button.
        TableAccess::rawExec(QStringLiteral("DELETE FROM user_repeattask"), {});
        QList<RepeatTask> rows;
        // The position in this list drives the other fields below: index 1 is the transfer and
        // gets the fee, and index 3 is the income and is the one task with status 0.
        const QList<qint64> types{0, 2, 3, 1};
        for (int i = 0; i < types.size(); ++i) {
            RepeatTask t;
            t.taskId = 51 + i;
            t.userId = QStringLiteral("u1");
            // Gives 100, 200, 300 and 400, so no two tasks share a creation time and their order
            // does not rest on a tie.
            t.createInSec = 100 * (i + 1);
            t.count = i * 2;
            t.status = i == 3 ? 0 : 1;
            t.type = types[i];
            RepeatTaskData d;
            d.start = QStringLiteral("2026-01-05");
            RepeatConfig c;
            c.type = QStringLiteral("month");
            c.value = json::array({5});
            d.repeat = c;
            d.money = 100 + i;
            d.fee = i == 1 ? 2 : 0;
            // Categories are set for spend and income alone; the transfer and the repayment stay
            // without one, so the list has to draw its symbols for them.
            if (types[i] == 0)
                d.category = CategoryDao().findById(QVariant(qint64(101)));
            if (types[i] == 1)
                d.category = CategoryDao().findById(QVariant(qint64(201)));
            // The optional type is written out because a plain QString and nullopt have no common
            // type for the conditional operator.
            d.remark = i == 0 ? std::optional<QString>(QStringLiteral("房租")) : std::nullopt;
            t.data = d;
            rows << t;
        }
        RepeatTaskDao().saveAll(rows);
        functions::recordExpire(plan_store::kRepeatTaskStamp);
        base::gotoPage(window(), home_hooks::makePage(QStringLiteral("install_repeat"), QString(), {{QStringLiteral("tab"), 1}}));
        auto *tabs = qobject_cast<RepeatTaskTabPage *>(window()->topPage());
        QVERIFY(tabs);
        // The list may fill after the page is shown, so the test waits for all four tasks. A
        // picture taken earlier could show an empty or partial list.
        QVERIFY(QTest::qWaitFor([tabs] { return tabs->repeatTaskList()->tasks().size() == 4; }, 2000));
        QTest::qWait(50);
        QVERIFY(shots::save(window(), dirShots, QStringLiteral("repeat_list_icons") + shots::suffix(width, dark)));
        // The theme belongs to the whole process, so it is put back for the tests and rows that
        // follow a dark one.
        ThemeProvider::instance()->setThemeId(ThemeHelper::WHITE);
    }
};

// Supplies the main function for this test. The moc file included after it is needed because the
// Q_OBJECT class is defined in a source file and not in a header.
KELORA_WIDGET_TEST_MAIN(TestRepeatSheets)
#include "tst_repeatsheets.moc"
