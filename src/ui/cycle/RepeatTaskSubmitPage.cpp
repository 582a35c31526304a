/*
 * Shows and edits one repeating bill: when it runs, its book, type, accounts, amount, time, remark
 * and images. The rows hold no state of their own: a tap opens a sheet, the sheet's callback
 * writes a field of the page, and refresh() redraws the rows from the fields. Saving runs
 * _onSave(), _buildTask(), which checks the fields and folds them into a copy of the record, then
 * _doSave(). Local storage changes only after the server has answered with success, for saving,
 * pausing and deleting alike. Sheets and requests can outlive the page, so their callbacks and
 * coroutines hold it through a QPointer and test that before touching it.
 */
#include "ui/cycle/RepeatTaskSubmitPage.h"

#include "core/async/Detach.h"
#include "core/sync/DataSyncer.h"
#include "core/config/UserApiConfigs.h"
#include "core/cycle/PlanStore.h"
#include "core/cycle/repeat_task_utils.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/network/api/RepeatTaskAPI.h"
#include "currency/CurrencyHelper.h"
#include "database/AssetDao.h"
#include "database/BookDao.h"
#include "database/CategoryDao.h"
#include "database/RepeatTaskDao.h"
#include "texts/S.h"
#include "ui/asset/AssetRefresh.h"
#include "ui/asset/ChooseAssetSheetWidget.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/bill/ChooseBookSheet.h"
#include "ui/category/ChooseCategorySheetWidget.h"
#include "ui/common/Decorations.h"
#include "ui/cycle/BillFlagSettingWidget.h"
#include "ui/cycle/BillMoneyInputDialog.h"
#include "ui/cycle/CycleViews.h"
#include "ui/cycle/RepeatTaskRepeatPicker.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/image/ImagePanelWidget.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/picker/DatePickerWidget.h"
#include "ui/widget/picker/TimeWheel.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/Decimal.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Types 2 and 3 move money between two accounts: they need both accounts and take no category,
// while the other types need a category and may go without an account.
bool isTransfer(qint64 type) { return type == 2 || type == 3; }

// Closes the sheet that holds the widget the holder points at.
using Holder = std::shared_ptr<QPointer<QWidget>>;
// The callback that closes a sheet has to exist before the sheet it is passed to, so it captures
// this shared holder, which is filled once the sheet is constructed. The QPointer inside turns
// null if the sheet is destroyed first, and the call then does nothing.
void closeHeld(const Holder &h)
{
    if (h && *h)
        closeOverlayOf(*h);
}

// The sign follows the account in the "from" slot; without one the base currency is used.
QString moneySign(const std::optional<Asset> &from)
{
    const QString code = from ? from->currency() : UserApiConfigs::getBaseCurrency();
    return CurrencyHelper::getCurrencySign(code);
}
} // namespace

// The fields are filled before build(), because build() reads flags and billType while making the
// rows and ends with a refresh() that draws the rest.
RepeatTaskSubmitPage::RepeatTaskSubmitPage(const std::optional<RepeatTask> &task, QWidget *parent)
    : BasePage(parent)
    , m_task(task)
{
    setObjectName(QStringLiteral("RepeatTaskSubmitPage"));
    // Read once here, so the time row stays shown or hidden for the life of the page even if the
    // setting or the login changes meanwhile.
    m_timeRowShown = home_hooks::isLoggedIn() && UserApiConfigs::isBillTimeOpen();
    if (m_task && m_task->data) {
        const RepeatTaskData &d = *m_task->data;
        rule = d.repeat;
        end = d.end;
        start = d.start;
        // -1 means that no type is known; refresh() then leaves the type row without a value.
        billType = m_task->type.value_or(-1);
        category = d.category;
        flags = int(d.billflag.value_or(0));
        if (d.time)
            time = _parseDateTime(*d.time);
        // The record keeps the amount after the fee or coupon, while the form works with the total
        // before it. Stored money 95 with fee -5 becomes {100, -5}; _buildTask() takes the 5 off
        // again when saving.
        pair = {Decimal::add(d.money, qAbs(d.fee)), d.fee};
    }
    build();
    if (m_task) {
        // The page is first drawn with what the record itself carries; the book and accounts,
        // known there only by id, are looked up 250 ms later and appear with the refresh() that
        // ends the load.
        QPointer<RepeatTaskSubmitPage> self(this);
        QTimer::singleShot(250, this, [self] {
            if (self)
                async::startDetached(self->_loadInitData(), "repeat task load");
        });
    }
}

// Brings a stored time to two digits each, so that "8:5", the form _buildTask() can write, becomes
// "08:05". Text that is not exactly two whole numbers around one colon is returned unchanged.
QString RepeatTaskSubmitPage::_parseDateTime(const QString &time)
{
    const QStringList parts = time.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return time;
    bool okH = false, okM = false;
    const int h = parts[0].toInt(&okH);
    const int m = parts[1].toInt(&okM);
    if (!okH || !okM)
        return time;
    return date_utils::twoDigits(h) + QLatin1Char(':') + date_utils::twoDigits(m);
}

// Turns the ids in the record into the records the rows display. Nothing is awaited here, so the
// lookups and the refresh run in one go and the page cannot disappear between them.
QCoro::Task<> RepeatTaskSubmitPage::_loadInitData()
{
    if (!m_task || !m_task->data)
        co_return;
    const RepeatTaskData d = *m_task->data;
    // One try covers all the lookups: a throw skips those after it, but what was found before is
    // kept and still drawn by the refresh() below.
    try {
        if (d.bookid)
            book = BookDao().findById(QVariant(*d.bookid));
        // A category carried inside the record wins over a lookup by id.
        if (!category && d.cateid.value_or(0) > 0)
            category = CategoryDao().findById(QVariant(*d.cateid));
        // _buildTask() writes -1 for "no account", so only ids from 1 up are looked up.
        if (d.fromid.value_or(0) >= 1)
            fromAsset = AssetDao().findById(*d.fromid);
        // The type decides, not the id alone: _buildTask() writes targetid only for transfers, so
        // a task of another type may still carry one from earlier.
        if (isTransfer(billType) && d.targetid.value_or(0) > 0)
            toAsset = AssetDao().findById(*d.targetid);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("repeat task rows: ") + QString::fromUtf8(e.what()));
    }
    refresh();
}

// Runs once, from the constructor. The order of the addRow() calls is the order on screen, and the
// closing refresh() needs the rows, the image indicator and the save button to exist already.
void RepeatTaskSubmitPage::build()
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    KLAppBar::Options bar;
    bar.title = S::repeattask_list_title();
    // A task that was never saved has nothing to delete, so the action is offered only when
    // editing.
    if (m_task) {
        QWidget *del = KLAppBar::buildSimpleBarAction([this] { _startDelete(); }, KIcon::None, S::common_delete());
        del->setObjectName(QStringLiteral("deleteAction"));
        bar.actions << del;
    }
    col->addWidget(new KLAppBar(bar, this));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent: the scroll area takes ownership in setWidget(), and what is added
    // to m_form becomes a child of this widget.
    auto *content = new QWidget;
    m_form = new QVBoxLayout(content);
    m_form->setContentsMargins(0, 12, 0, 12);
    m_form->setSpacing(0);
    scroll->setWidget(content);
    col->addWidget(scroll, 1);

    // The object name given here is the key by which row() finds the row again. Taking the focus
    // before the tap handler runs ends typing in the remark field before a sheet opens.
    auto addRow = [this](const QString &name, const QString &title, const QString &subtitle, std::function<void()> tap) {
        auto *r = new cycle_views::ValueRow(title, subtitle, [this, tap] {
            setFocus();
            tap();
        });
        r->setObjectName(name);
        m_form->addWidget(r);
        return r;
    };
    m_startRow = addRow(QStringLiteral("startRow"), S::repeattask_start_date(), S::repeattask_start_date_hint(), [this] { chooseStart(); });
    m_ruleRow = addRow(QStringLiteral("ruleRow"), S::repeattask_repeat(), QString(), [this] { chooseRule(); });
    m_endRow = addRow(QStringLiteral("endRow"), S::repeattask_end(), S::repeattaks_end_by_date_include(), [this] { chooseEnd(); });
    m_form->addSpacing(12);
    m_bookRow = addRow(QStringLiteral("bookRow"), S::repeattask_book(), QString(), [this] { chooseBook(); });
    m_typeRow = addRow(QStringLiteral("typeRow"), S::repeattask_type_and_category(), QString(), [this] { chooseType(); });
    m_fromRow = addRow(QStringLiteral("fromRow"), S::repeattask_from_account(), QString(), [this] { chooseAccount(false); });
    m_toRow = addRow(QStringLiteral("toRow"), S::repeattask_in_account(), QString(), [this] { chooseAccount(true); });
    m_moneyRow = addRow(QStringLiteral("moneyRow"), S::repeattask_money(), QString(), [this] { chooseMoney(); });
    m_moneyHint = cycle_views::label(QString(), cycle_views::hint);
    m_moneyHint->setObjectName(QStringLiteral("moneyHint"));
    m_moneyHint->setAlignment(Qt::AlignRight);
    m_moneyHint->setContentsMargins(16, 4, 16, 4);
    m_form->addWidget(m_moneyHint);
    m_timeRow = addRow(QStringLiteral("timeRow"), S::bill_time(), QString(), [this] { chooseTime(); });
    OptionEditItem::Options remark;
    remark.title = S::bill_remark_title();
    remark.hintText = S::common_click_to_input();
    remark.lengthLimit = 100;
    auto *remarkRow = new OptionEditItem(remark);
    // The remark has no field on the page: the line edit is its only store. refresh() leaves it
    // alone, so typed text survives redraws, and _buildTask() reads it from here.
    m_remark = remarkRow->field();
    m_remark->setObjectName(QStringLiteral("remarkField"));
    if (m_task && m_task->data && m_task->data->remark)
        m_remark->setText(*m_task->data->remark);
    m_form->addWidget(remarkRow);
    // The row is made only if the setting is on at this moment, which is why refresh() tests
    // m_flagRow. Switching the setting off later hides the row, but switching it on does not add
    // one to an open page.
    if (UserApiConfigs::isBillFlagOpen()) {
        QPointer<RepeatTaskSubmitPage> self(this);
        m_flagRow = new BillFlagSettingWidget(flags, int(billType), [self](bool, int bits) {
            if (self) {
                self->flags = bits;
                self->refresh();
            }
        });
        m_form->addWidget(m_flagRow);
    }
    // The handler uses m_panel, which is created just below; that works because it runs only on a
    // tap, after build() has finished. The refresh() updates the indicator for the panel's new
    // open or closed state.
    m_imageRow = addRow(QStringLiteral("imageRow"), S::bill_image_title(), QString(), [this] {
        m_panel->setVisible(!m_panel->isVisible());
        refresh();
    });
    m_panel = new ImagePanelWidget(ImagePanelWidget::itemsOfKeys(m_task && m_task->data && m_task->data->images
                                                                     ? std::optional<QStringList>(*m_task->data->images)
                                                                     : std::nullopt));
    m_panel->setObjectName(QStringLiteral("imagePanel"));
    m_panel->hide();
    m_imageIndicator = new ImageIndicator;
    m_imageRow->setTrailing(m_imageIndicator);
    // Image changes need only the indicator redrawn, so they do not go through refresh().
    connect(m_panel, &ImagePanelWidget::imagesChanged, this, [this] { m_imageIndicator->setState(m_panel, m_panel->isVisible()); });
    m_form->addWidget(m_panel);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 24, 12, 12);
    buttons->setSpacing(12);
    // Only an existing task can be paused; refresh() therefore checks m_pause before using it.
    if (m_task) {
        m_pause = new KitButton(S::repeattask_suspend());
        m_pause->setObjectName(QStringLiteral("pauseButton"));
        m_pause->setMinHeight(44);
        connect(m_pause, &KitButton::clicked, this, [this] { _startToggle(); });
        buttons->addWidget(m_pause);
    }
    m_save = new KitButton(S::common_save());
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setMinHeight(44);
    connect(m_save, &KitButton::clicked, this, [this] { _onSave(); });
    buttons->addWidget(m_save, 1);
    m_form->addLayout(buttons);
    m_form->addStretch(1);
    refresh();
}

// Looks the row up by the object name set in addRow(), such as "startRow". The result is null for
// an unknown name and for children that are not a ValueRow, such as the remark field.
cycle_views::ValueRow *RepeatTaskSubmitPage::row(const QString &name) const
{
    return findChild<cycle_views::ValueRow *>(name);
}

// Splits {total, fee} into what leaves the first account and what reaches the second. A positive
// second value is a fee, a negative one a coupon. For a transfer, {100, 5} gives {100, 95} and
// {100, -5} gives {95, 100}. For other types {100, -5} also gives {95, 100}, but a positive fee
// has no effect: {100, 5} gives {100, 100}.
QPair<double, double> RepeatTaskSubmitPage::getMoneyForAsset(qint64 type, QPair<double, double> p)
{
    const double t = p.first;
    const double f = p.second;
    if (isTransfer(type)) {
        if (f > 0)
            return {t, Decimal::sub(t, f)};
        if (f < 0)
            return {Decimal::sub(t, qAbs(f)), t};
        return {t, t};
    }
    if (f < 0)
        return {Decimal::sub(t, qAbs(f)), t};
    return {t, t};
}

// Spells out the same split as getMoneyForAsset(). A transfer of {100, 5} reads fee 5, out 100, in
// 95; with {100, -5} it reads coupon 5, out 95, in 100. Other types get a line only for a coupon.
// An empty result makes refresh() hide the label.
QString RepeatTaskSubmitPage::getMoneyHintText(qint64 type, QPair<double, double> p, const QString &sign)
{
    const double t = p.first;
    const double f = p.second;
    auto m = [&sign](double v) { return date_utils::formatMoney(v, -1, sign); };
    const QChar sp(QLatin1Char(' '));
    if (isTransfer(type) && f > 0)
        return S::fee() + sp + m(f) + S::common_comma() + S::transfer_out_real() + sp + m(t) + S::common_comma()
               + S::transfer_in() + sp + m(Decimal::sub(t, f));
    if (isTransfer(type) && f < 0)
        return S::coupon_short() + sp + m(qAbs(f)) + S::common_comma() + S::transfer_out_real() + sp
               + m(Decimal::sub(t, qAbs(f))) + S::common_comma() + S::transfer_in() + sp + m(t);
    if (f < 0)
        return S::coupon_short() + sp + m(qAbs(f)) + S::common_comma() + S::spend_real() + sp + m(Decimal::sub(t, qAbs(f)));
    return QString();
}

// One side outside the base currency is enough for the warning, and two accounts sharing the same
// foreign currency trigger it too. A missing account counts as base.
QString RepeatTaskSubmitPage::getMultipleCurrencyHint(const std::optional<Asset> &from, const std::optional<Asset> &to)
{
    // Asset::currency() already reads an account without a currency as the base one.
    const QString base = UserApiConfigs::getBaseCurrency();
    const QString in = to ? to->currency() : base;
    const QString out = from ? from->currency() : base;
    return in != base || out != base ? S::repeattask_multiple_currency_hint() : QString();
}

// Redraws the rows from the fields and may be called any number of times. Code that changes a
// field must call it afterwards, or the screen keeps the old value.
void RepeatTaskSubmitPage::refresh()
{
    m_startRow->setValue(start, false);
    m_ruleRow->setValue(rule ? std::optional<QString>(repeat_task_utils::getRepeatDescription(*rule)) : std::nullopt);
    m_endRow->setValue(repeat_task_utils::getRepeatEnd(end));
    // The subtitle applies to an end date only. chooseEnd() stores a date with count -1 and a
    // number of runs with a count of at least 1, so the count tells the two apart.
    m_endRow->subtitleLabel()->setVisible(end && end->count < 1 && end->byDate());
    m_bookRow->setValue(book ? book->name : std::nullopt);
    std::optional<QString> typeText;
    if (billType >= 0) {
        typeText = Bill::getBillTitle(billType, false);
        if (category && category->name)
            *typeText += QLatin1Char('-') + *category->name;
    }
    m_typeRow->setValue(typeText);
    // One row serves three roles: for type 1 it is the account that receives the money, for
    // transfers the one that pays, otherwise the plain account of the bill.
    m_fromRow->titleLabel()->setText(billType == 1 ? S::repeattask_target_account()
                                     : isTransfer(billType) ? S::repeattask_out_account()
                                                            : S::repeattask_from_account());
    const QString sign = moneySign(fromAsset);
    const QPair<double, double> amounts = getMoneyForAsset(billType, pair);
    // The account's name, then its amount in the colour of incoming or outgoing money.
    auto showAccount = [&](cycle_views::ValueRow *row, const std::optional<Asset> &a, double amount, bool plus) {
        // Without an account the value is cleared; with an amount of zero the name stands alone,
        // so no "(-0)" appears behind it.
        if (!a || amount == 0) {
            row->setValue(a ? a->name : std::nullopt);
            return;
        }
        const QString tail = QLatin1Char('(') + QString(plus ? QStringLiteral("+") : QStringLiteral("-"))
                             + date_utils::formatMoney(amount, -1, sign) + QLatin1Char(')');
        row->setValue(a->name.value_or(QString()), tail, base::getBillColor(plus ? 1 : 0));
    };
    // Only type 1 adds money to the first account, hence the plus there; the second account, shown
    // for transfers, always gains.
    showAccount(m_fromRow, fromAsset, amounts.first, billType == 1);
    m_toRow->setVisible(isTransfer(billType));
    showAccount(m_toRow, toAsset, amounts.second, true);
    m_moneyRow->setValue(date_utils::formatMoney(pair.first, -1, sign));
    QString hint = getMoneyHintText(billType, pair, sign);
    // The rate warning only ever sits under a fee or coupon line.
    if (!hint.isEmpty()) {
        const QString currencyHint = getMultipleCurrencyHint(fromAsset, isTransfer(billType) ? toAsset : std::nullopt);
        if (!currencyHint.isEmpty())
            hint += QLatin1Char('\n') + currencyHint;
    }
    m_moneyHint->setText(hint);
    m_moneyHint->setVisible(!hint.isEmpty());
    m_timeRow->setVisible(m_timeRowShown);
    m_timeRow->setValue(time);
    if (m_flagRow) {
        // The row exists only if the setting was on in build(), but the setting is read again here
        // so that it can disappear while the page is open.
        m_flagRow->setVisible(UserApiConfigs::isBillFlagOpen());
        // The type chosen since the row was built decides what its dialog offers.
        m_flagRow->setBillType(int(billType));
    }
    m_imageRow->setValue(QString());
    m_imageIndicator->setState(m_panel, m_panel->isVisible());
    m_save->setLoading(m_saving);
    if (m_pause) {
        // A task without a status counts as running, as it does in _startToggle() and _toggle().
        // The three defaults must stay equal, or the button would show one state and act on
        // another.
        const bool paused = m_task && m_task->status.value_or(1) == 0;
        m_pause->setText(paused ? S::status_suspend() : S::repeattask_suspend());
        m_pause->setFill(paused ? QColor(0xFF, 0x91, 0x38) : AppTheme::current().secondary);
        m_pause->setLoading(m_toggling);
    }
}

// Drops what the new type cannot use. Leaving a transfer clears the receiving account and a
// positive fee, so {100, 5} becomes {100, 0}, while a coupon such as {100, -5} is kept. Entering a
// transfer clears the category.
void RepeatTaskSubmitPage::setType(qint64 type)
{
    billType = type;
    if (!isTransfer(type)) {
        toAsset.reset();
        if (pair.second > 0)
            pair.second = 0;
    }
    if (isTransfer(type))
        category.reset();
    refresh();
}

void RepeatTaskSubmitPage::chooseStart()
{
    DatePickerWidget::Options o;
    // A missing or unreadable start date gives an invalid QDate, and the picker then opens on
    // today.
    const QDate s = start ? QDate::fromString(*start, QStringLiteral("yyyy-MM-dd")) : QDate();
    o.initialDate = s.isValid() ? s.startOfDay() : QDateTime::currentDateTime();
    o.showQuickItems = true;
    o.firstDate = QDateTime::currentDateTime();
    // The choice runs from now to the first day of next year, so late in the year only a short
    // span is left.
    o.lastDate = QDate(QDate::currentDate().year() + 1, 1, 1).startOfDay();
    QPointer<RepeatTaskSubmitPage> self(this);
    o.onConfirm = [self](const QDateTime &d) {
        if (!self)
            return;
        self->start = date_utils::format2Date(d);
        self->refresh();
    };
    DatePickerWidget::showInSheet(this, o);
}

void RepeatTaskSubmitPage::chooseRule()
{
    QPointer<RepeatTaskSubmitPage> self(this);
    // The picker closes itself after confirming, so no holder is needed here. The callback builds
    // a new RepeatConfig rather than changing the old one, so values of the previous type cannot
    // linger.
    auto *picker = new RepeatTaskRepeatPicker(rule, [self](const QString &type, const std::optional<Json> &values) {
        if (!self)
            return;
        RepeatConfig c;
        c.type = type;
        c.value = values;
        self->rule = c;
        self->refresh();
    });
    base::showSheet(this, picker, true);
}

void RepeatTaskSubmitPage::chooseEnd()
{
    QPointer<RepeatTaskSubmitPage> self(this);
    // Filled after the sheet is constructed, since the callback below is created first and needs a
    // way to reach the sheet.
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new SimpleOptionListSheet(
        {S::repeattask_end_never(), S::repeattask_end_by_date(), S::repeattask_end_by_count()}, S::repeattask_end(),
        [self, holder](int i, const QString &) {
            // The sheet closes before the page is checked, so it goes away even if the page is
            // already gone, and before the next picker or dialog opens.
            closeHeld(holder);
            if (!self)
                return;
            if (i == 0) {
                // "Never" is stored as no end at all, not as a special count.
                self->end.reset();
                self->refresh();
            } else if (i == 1) {
                DatePickerWidget::Options o;
                const QDate d = self->end && self->end->date ? QDate::fromString(*self->end->date, QStringLiteral("yyyy-MM-dd"))
                                                             : QDate();
                o.initialDate = d.isValid() ? d.startOfDay() : QDateTime::currentDateTime();
                o.firstDate = QDateTime::currentDateTime();
                o.lastDate = QDate(QDate::currentDate().year() + 100, 1, 1).startOfDay();
                o.onConfirm = [self](const QDateTime &dt) {
                    if (!self)
                        return;
                    RepeatEnd e;
                    e.date = date_utils::format2Date(dt);
                    // -1 marks an end by date; refresh() relies on a count below 1 to show the
                    // date hint.
                    e.count = -1;
                    self->end = e;
                    self->refresh();
                };
                DatePickerWidget::showInSheet(self, o);
            } else {
                kelora_dialog::TextFieldArgs args;
                args.numberKeyboard = true;
                kelora_dialog::showTextFieldAlertDialog(
                    self, S::repeattask_end_by_count(), QString(), S::repeattask_end_by_count(),
                    [self](const QString &text) {
                        bool ok = false;
                        const qint64 n = text.trimmed().toLongLong(&ok);
                        // Only whole numbers from 1 up pass. Empty text, "0", "-3" and "2.5" bring
                        // the toast and leave the previous end as it was.
                        if (!ok || n <= 0) {
                            functions::toast(QStringLiteral("请输入结束次数"));
                            return;
                        }
                        if (!self)
                            return;
                        RepeatEnd e;
                        e.count = n;
                        self->end = e;
                        self->refresh();
                    },
                    args);
            }
        });
    *holder = sheet;
    sheet->setObjectName(QStringLiteral("endSheet"));
    base::showSheet(this, sheet);
}

// Changing the book keeps a category chosen earlier; _buildTask() refuses to save if that category
// belongs to another book.
void RepeatTaskSubmitPage::chooseBook()
{
    QPointer<RepeatTaskSubmitPage> self(this);
    choose_book_sheet::show(
        this,
        [self](const Book &b) {
            if (!self)
                return;
            self->book = b;
            self->refresh();
        },
        S::title_choose_book(), -1, std::nullopt);
}

void RepeatTaskSubmitPage::chooseType()
{
    // The category sheet that follows lists the categories of the chosen book, so a book must come
    // first.
    if (!book) {
        functions::toast(S::repeattask_book_first());
        return;
    }
    // Matched by position with the labels passed to the sheet: the third label, index 2, yields
    // type 5. Both lists must be changed together.
    const QList<qint64> types{0, 1, 5, 2, 3};
    QPointer<RepeatTaskSubmitPage> self(this);
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new SimpleOptionListSheet(
        {S::spend(), S::income(), S::baoxiao(), S::tranfser(), S::credit_huankuan()}, S::str_type(),
        [self, holder, types](int i, const QString &) {
            closeHeld(holder);
            if (!self || i < 0 || i >= types.size())
                return;
            // The type is set first because chooseCategory() reads billType to pick the list.
            // Transfers stop here, having no category.
            self->setType(types[i]);
            if (!isTransfer(types[i]))
                self->chooseCategory();
        });
    *holder = sheet;
    sheet->setObjectName(QStringLiteral("typeSheet"));
    base::showSheet(this, sheet);
}

void RepeatTaskSubmitPage::chooseCategory()
{
    QPointer<RepeatTaskSubmitPage> self(this);
    ChooseCategorySheetWidget::Args a;
    a.title = QStringLiteral("选择分类");
    a.bookId = book ? book->bookid.value_or(-1) : -1;
    // Categories come in two kinds here: type 1 uses kind 1, and the other types that reach this
    // sheet, 0 and 5, share kind 0.
    a.type = billType == 1 ? 1 : 0;
    a.levels = 2;
    // show() creates the sheet itself, so the pointer can be stored only after it returns; the
    // callback reads it through this shared holder.
    auto sheet = std::make_shared<QPointer<ChooseCategorySheetWidget>>();
    a.onSelect = [self, sheet](const Category &c) {
        if (*sheet)
            closeOverlayOf(*sheet);
        if (!self)
            return;
        self->category = c;
        self->refresh();
    };
    *sheet = ChooseCategorySheetWidget::show(this, a);
}

// Fills either account slot: the receiving one, or the one used by every type.
void RepeatTaskSubmitPage::chooseAccount(bool receiving)
{
    ChooseAssetSheetWidget::Options o;
    o.title = receiving ? S::repeattask_in_account() : (isTransfer(billType) ? S::repeattask_out_account()
                                                                              : S::repeattask_from_account());
    const std::optional<Asset> &current = receiving ? toAsset : fromAsset;
    o.choosedAssetId = current && current->assetId ? *current->assetId : -1;
    // A transfer needs both accounts, so "no account" is offered only for the other types, where
    // _buildTask() saves it as -1.
    o.canChooseNull = !isTransfer(billType);
    QPointer<RepeatTaskSubmitPage> self(this);
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new ChooseAssetSheetWidget(
        [self, holder, receiving](const std::optional<Asset> &a) {
            closeHeld(holder);
            if (!self)
                return;
            // The two sides of a transfer must differ. On a match the sheet is already closed, the
            // toast explains why, and the earlier choice stays. Outside transfers setType() has
            // emptied the receiving slot, so nothing is compared.
            const std::optional<Asset> &other = receiving ? self->fromAsset : self->toAsset;
            if (a && other && a->assetId == other->assetId) {
                functions::toast(S::repeattask_account_error_same());
                return;
            }
            (receiving ? self->toAsset : self->fromAsset) = a;
            self->refresh();
        },
        o);
    *holder = sheet;
    sheet->setObjectName(QStringLiteral("accountSheet"));
    base::showSheet(this, sheet);
}

// Total and fee are handed over and replaced as a pair, because the meaning of one depends on the
// other: a positive second value is a fee, a negative one a coupon.
void RepeatTaskSubmitPage::chooseMoney()
{
    QPointer<RepeatTaskSubmitPage> self(this);
    BillMoneyInputDialog::show(this, int(billType), pair, [self](double t, double f) {
        if (!self)
            return;
        self->pair = {t, f};
        self->refresh();
    });
}

void RepeatTaskSubmitPage::chooseTime()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("timeSheet"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(16, 16, 16, 16);
    // The wheel starts at the current time, even if the task already has another one.
    auto *wheel = new TimeWheel(QTime::currentTime(), box);
    col->addWidget(wheel);
    auto *ok = new KitButton(S::common_confirm(), KitButton::Kind::Filled, box);
    ok->setObjectName(QStringLiteral("timeConfirm"));
    ok->setMinHeight(44);
    col->addWidget(ok);
    QPointer<RepeatTaskSubmitPage> self(this);
    // Every turn counts at once, so a sheet swiped away keeps the last time turned to.
    connect(wheel, &TimeWheel::timeChanged, box, [self, wheel] {
        if (!self)
            return;
        self->time = wheel->text();
        self->refresh();
    });
    // Confirming without turning the wheel takes the displayed time only if none was set, so an
    // existing time is not overwritten by the current one. The wheel is read before the sheet
    // closes, because it is a child of the box.
    connect(ok, &KitButton::clicked, box, [self, box, wheel] {
        if (self && !self->time)
            self->time = wheel->text();
        closeOverlayOf(box);
        if (self)
            self->refresh();
    });
    base::showSheet(this, box);
}

// Checks the form in a fixed order: start, rule, accounts or category, amount, images. The first
// failure shows its toast and returns nothing, so the user sees one message at a time.
std::optional<RepeatTask> RepeatTaskSubmitPage::_buildTask()
{
    // A copy: the list's record and the stored row change only after the server accepted.
    RepeatTask t = m_task.value_or(RepeatTask{});
    // Only a new task gets a creation time and a user; an edited one keeps those it has, along
    // with its id.
    if (!m_task) {
        t.createInSec = QDateTime::currentSecsSinceEpoch();
        t.userId = home_hooks::isLoggedIn() ? home_hooks::userId() : QString();
    }
    t.type = billType;
    // Starting from the existing data keeps the parts that this form does not set.
    RepeatTaskData d = t.data.value_or(RepeatTaskData{});
    if (!start) {
        functions::toast(S::repeattask_start_date_error());
        return std::nullopt;
    }
    d.start = start;
    if (!rule) {
        functions::toast(S::repeattask_repeat_error());
        return std::nullopt;
    }
    d.repeat = rule;
    d.end = end;
    d.bookid = book ? book->bookid.value_or(-1) : -1;
    if (isTransfer(billType)) {
        if (!fromAsset || !toAsset) {
            functions::toast(S::repeattask_account_error());
            return std::nullopt;
        }
        d.fromid = fromAsset->assetId;
        d.targetid = toAsset->assetId;
    } else {
        if (!category) {
            functions::toast(S::repeattask_type_and_category_error());
            return std::nullopt;
        }
        // A missing id counts as -1 on both sides, so a category without a book matches only a
        // task without one.
        if (category->bookId.value_or(-1) != d.bookid.value_or(-1)) {
            functions::toast(S::repeattask_category_and_book_not_same());
            return std::nullopt;
        }
        d.cateid = category->id;
        d.category = category;
        d.fromid = fromAsset && fromAsset->assetId ? *fromAsset->assetId : -1;
    }
    // A bill of nothing is never what the user meant.
    if (!(pair.first > 0)) {
        // The negated comparison also catches NaN, which a plain "less than or equal to zero"
        // would let through.
        functions::toast(S::alert_no_money());
        return std::nullopt;
    }
    // An image still uploading may have no key yet, and only keys are saved below, so saving has
    // to wait.
    if (!m_panel->isImagePrepared()) {
        functions::toast(S::bill_image_is_uploading());
        return std::nullopt;
    }
    const double f = pair.second;
    // Stores the amount after the fee or coupon. A transfer of {100, 5} is saved as money 95 with
    // fee 5, and {100, -5} as 95 with fee -5; without either, 100 stays 100. The constructor
    // reverses this by adding the absolute fee.
    d.money = isTransfer(billType) ? (f != 0 ? Decimal::sub(pair.first, qAbs(f)) : pair.first)
                                   : (f < 0 ? Decimal::sub(pair.first, qAbs(f)) : pair.first);
    d.fee = f;
    if (m_panel->images().isEmpty()) {
        d.images.reset();
    } else {
        QList<QString> keys;
        // Entries without a URL or a key are skipped silently; the rest keep their order.
        for (const FileItemPtr &item : m_panel->images())
            if (item && item->isUrl() && item->fileKey)
                keys << *item->fileKey;
        d.images = keys;
    }
    const QString remark = m_remark->text().trimmed();
    d.remark = remark.isEmpty() ? std::nullopt : std::optional<QString>(remark);
    d.billflag = flags;
    // The default is written to the page's field as well, so another attempt after a failed save
    // sends the same time. It is not padded: five past eight gives "8:5".
    if (!time) {
        const QTime now = QTime::currentTime();
        time = QString::number(now.hour()) + QLatin1Char(':') + QString::number(now.minute());
    }
    d.time = time;
    t.data = d;
    return t;
}

void RepeatTaskSubmitPage::_onSave()
{
    // A second click while a request is under way is ignored; otherwise a new task could be
    // submitted twice.
    if (m_saving)
        return;
    if (std::optional<RepeatTask> t = _buildTask())
        async::startDetached(_doSave(*t), "repeat task save");
}

namespace {
// The server has taken the task (and booked the runs already due): this device follows whether or
// not the page is still open.
void followAcceptedTask(const std::optional<RepeatTask> &task, const std::optional<QList<Bill>> &bills)
{
    // Stays false if the answer held no task or if writing it threw. A failure in storing the
    // bills comes after it is set, so the list is not expired for that.
    bool stored = false;
    try {
        if (task) {
            RepeatTaskDao().insertOrReplace(*task);
            stored = true;
        } else {
            logger::w(QStringLiteral("repeat task saved without the task in the answer"));
        }
        plan_store::storeDueBills(bills);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("repeat task store failed: ") + QString::fromUtf8(e.what()));
    }
    // Missing here, the task would stay off the list until its stamp ran out.
    if (!stored)
        plan_store::expireList(plan_store::kRepeatTaskStamp);
    // Sent after the writes above, so a listener that reads the database on this event finds the
    // new row.
    EventBus::instance().sendEvent(QStringLiteral("repeattask_refresh_loc"));
    // The server may have moved the account's balance by booking what was due, whatever its
    // answer holds; no account page need be open to take it.
    async::startDetached(DataSyncer::instance().followServer(), "accounts after a booking");
}
} // namespace

// The task is taken by value because it must live in the coroutine while the request is pending,
// whatever happens to the page.
QCoro::Task<> RepeatTaskSubmitPage::_doSave(RepeatTask task)
{
    QPointer<RepeatTaskSubmitPage> self(this);
    m_saving = true;
    refresh();
    const QString uid = home_hooks::isLoggedIn() ? home_hooks::userId() : QString();
    const APIResult<RepeatTaskSubmitBean> r = co_await RepeatTaskAPI().submit(uid, task.toJson());
    // After the await, members may be touched only behind this check.
    if (self)
        m_saving = false;
    // On failure the page stays open with its fields intact, and the refresh() frees the save
    // button for another try.
    if (r.ec != 200) {
        if (self)
            refresh();
        co_return;
    }
    // The server took the task even when its answer leaves it out: the page closes all the same
    // (staying open would invite a second, duplicate task) and the list asks the server next.
    followAcceptedTask(r.data ? r.data->task : std::nullopt, r.data ? r.data->bills : std::nullopt);
    if (self)
        base::popPage(self);
}

void RepeatTaskSubmitPage::_startToggle()
{
    if (!m_task || m_toggling)
        return;
    setFocus();
    // Pausing asks for confirmation first; resuming a paused task goes straight to the server.
    if (m_task->status.value_or(1) == 1) {
        QPointer<RepeatTaskSubmitPage> self(this);
        platform_utils::DialogReactArgs args;
        args.confirmCallback = [self] {
            if (self)
                async::startDetached(self->_toggle(), "repeat task toggle");
        };
        platform_utils::showDialogReact(this, S::common_tips(), S::repeattask_suspend_confirm(), args);
        return;
    }
    async::startDetached(_toggle(), "repeat task toggle");
}

// Needs an existing task, since value() throws on an empty one; _startToggle() checks this before
// starting it.
QCoro::Task<> RepeatTaskSubmitPage::_toggle()
{
    QPointer<RepeatTaskSubmitPage> self(this);
    m_toggling = true;
    refresh();
    // The stored task as it was sent: the page may be gone when the answer comes.
    const RepeatTask sentTask = m_task.value();
    const QString uid = home_hooks::isLoggedIn() ? home_hooks::userId() : QString();
    const APIResult<RepeatTaskSubmitBean> r =
        co_await RepeatTaskAPI().toggle(uid, sentTask.taskId.value_or(0));
    if (r.ec == 200 && r.data) {
        // The server's task is the truth; a reply without one flips only the status of the
        // stored task (never the form's unsaved edits).
        RepeatTask stored = sentTask;
        // The answer is used only if it names the same task and carries a status. Otherwise the
        // status is flipped locally: 1 or missing becomes 0, and 0 becomes 1.
        if (r.data->task && r.data->task->taskId == stored.taskId && r.data->task->status) {
            stored = *r.data->task;
            // An answer may leave out the bill details; the ones sent are put back so that the
            // stored row does not lose them.
            if (!stored.data)
                stored.data = sentTask.data;
        } else {
            stored.status = stored.status.value_or(1) != 0 ? 0 : 1;
        }
        followAcceptedTask(stored, r.data->bills);
        // Only the status is copied into the page's record, which is enough for the button and
        // leaves the rest of the form alone.
        if (self)
            self->m_task->status = stored.status;
    }
    if (!self)
        co_return;
    // Reached after a failed request too, so the button never stays in its loading state while the
    // page lives.
    m_toggling = false;
    refresh();
}

void RepeatTaskSubmitPage::_startDelete()
{
    QPointer<RepeatTaskSubmitPage> self(this);
    platform_utils::DialogReactArgs args;
    args.themeColor = AppTheme::current().errorColor;
    args.confirmCallback = [self] {
        if (self)
            async::startDetached(self->_doDelete(), "repeat task delete");
    };
    platform_utils::showDialogReact(this, S::common_tips(), S::repeattask_delete_confirm(), args);
}

QCoro::Task<> RepeatTaskSubmitPage::_doDelete()
{
    if (!m_task)
        co_return;
    QPointer<RepeatTaskSubmitPage> self(this);
    // Read before the request: the page may be gone when the answer comes.
    const qint64 taskId = m_task->taskId.value_or(0);
    // Held through a QPointer because the dialog may be destroyed during the request.
    QPointer<Overlay> loading = kelora_dialog::showLoadingDialog(this);
    const QString uid = home_hooks::isLoggedIn() ? home_hooks::userId() : QString();
    const APIResult<NoData> r = co_await RepeatTaskAPI().deleteTask(uid, taskId);
    // Dismissed before the result is examined, so a refused delete does not leave the dialog over
    // the page.
    if (loading)
        loading->dismiss();
    if (r.ec != 200)
        co_return;
    // The server has deleted the task: this device follows whether or not the page is still open.
    try {
        // A failed local delete is only logged: the server no longer has the task, so the event is
        // still sent and the page still closes.
        RepeatTaskDao().deleteById(QVariant(taskId));
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("repeat task delete failed: ") + QString::fromUtf8(e.what()));
    }
    EventBus::instance().sendEvent(QStringLiteral("repeattask_refresh_loc"));
    if (self)
        base::popPage(self);
}
