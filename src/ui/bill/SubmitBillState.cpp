/*
 * Holds the values behind the bill editor and turns them into a stored bill. The constructor fills
 * them from the edited bill or the given arguments, and the setters then keep type, accounts, fee,
 * coupon and currency in step while the person edits. A save collects the pictures, checks amount,
 * category or accounts, currency and fee, builds the bill, writes it through the balance writer
 * and then either resets for the next bill or asks to close. Signals carry the requests for keypad
 * text, a currency conversion and closing, so no page code is called from here.
 */
#include "ui/bill/SubmitBillState.h"

#include "utils/Clock.h"
#include "core/balance/BillBalanceWriter.h"
#include "core/config/UserApiConfigs.h"
#include "database/DbError.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "platform/WidgetKit.h"
#include "texts/S.h"
#include "ui/bill/CalculatePanelState.h"
#include "ui/bill/EditorData.h"
#include "ui/bill/EditorTexts.h"
#include "ui/image/ImagePanelWidget.h"
#include "utils/Decimal.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <cmath>

namespace {

// The money text of an amount without thousands separators.
QString plainMoney(double v)
{
    return date_utils::formatMoney(v, -1, QString(), 2, false, false);
}

// The same with whole numbers kept without decimals (12 gives 12, 12.5 gives 12.50).
QString plainMoneyKeepInt(double v)
{
    return date_utils::formatMoney(v, -1, QString(), 2, true, false);
}

// Keeps a flag true for one scope, so each early return clears it. It sets the flag to false at
// the end rather than restoring the old value, so two guards on the same flag must not be nested.
struct Guard {
    bool &flag;
    explicit Guard(bool &f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
};

} // namespace

namespace {
// The keys of the uploaded pictures in list order; none for no pictures.
std::optional<QStringList> imageKeysOf(const QList<FileItemPtr> &images)
{
    QStringList keys;
    // A picture without a key, or with an empty one, is left out. If that leaves nothing, the
    // result is no list at all rather than an empty one.
    for (const FileItemPtr &i : images)
        if (i->fileKey && !i->fileKey->isEmpty())
            keys << *i->fileKey;
    if (keys.isEmpty())
        return std::nullopt;
    return keys;
}
} // namespace

// The order matters: the type and the account switches come first, since the tabs depend on both,
// and the tabs come before the accounts and the book. Missing fields of an edited bill fall back
// to defaults, such as type 0 or a fee of 0.
SubmitBillState::SubmitBillState(SubmitBillArgs args, QObject *parent) : QObject(parent), m_args(std::move(args))
{
    m_editBill = m_args.editBill;
    m_initType = m_args.initType;
    double total = 0;
    double storedFee = 0;
    QDateTime billTime;
    if (m_editBill) {
        m_initType = int(m_editBill->type.value_or(0));
        m_remark = m_editBill->remark.value_or(QString());
        total = m_editBill->getBillTotalMoney();
        // One signed number holds both entries: above zero it is a fee, below zero a coupon. A
        // stored -5 gives m_editHasCoupon, a couponValue of 5.00 and a feeValue of 0.00.
        storedFee = m_editBill->extra ? m_editBill->extra->transfee.value_or(0.0) : 0.0;
        m_editHasFee = storedFee > 0;
        m_editHasCoupon = storedFee < 0;
        if (m_editBill->time)
            billTime = date_utils::fromSec(*m_editBill->time);
        m_bookId = m_editBill->bookId;
        m_currency = CurrencyValues::fromBill(*m_editBill);
        m_images = ImagePanelWidget::itemsOfKeys(m_editBill->images);
    } else {
        const std::optional<Book> current = editor_data::currentBook();
        // Without a current book the id becomes -1 instead of staying unset, so loadInitBook does
        // not take its branch for a missing id.
        m_bookId = current ? current->bookid : std::optional<qint64>(-1);
        if (m_args.billTime)
            billTime = *m_args.billTime;
    }
    billType.update(m_initType, false, false);
    // Covers a new bill opened without a time as well as an edited bill that has none stored.
    if (!billTime.isValid())
        billTime = date_utils::fromSec(kclock::nowSec());
    date.update(billTime, false, false);
    billFlag.update(m_editBill && m_editBill->extra ? int(m_editBill->extra->flag.value_or(0)) : 0, false, false);

    if (editor_data::isLoggedIn()) {
        m_assetOpen = UserApiConfigs::isAssetOpen();
        m_imageOpen = UserApiConfigs::isBillImageOpen();
        m_timeOpen = UserApiConfigs::isBillTimeOpen();
        m_flagOpen = UserApiConfigs::isBillFlagOpen();
        m_couponOpen = UserApiConfigs::isCouponOpen();
    }
    // Runs after billType and m_assetOpen are set, because it reads showAsset() and may move
    // billType back to the first tab's type.
    setupTabs();
    if (editor_data::isLoggedIn()) {
        // The edited bill's account and the given one are loaded whether accounts show or not.
        if (m_editBill && m_editBill->assetid.value_or(-1) > 0 && !Bill::isAllTransfer(m_editBill->type))
            loadInitAsset(*m_editBill->assetid);
        else if (!m_editBill && m_args.initAssetId.value_or(-1) > 0
                 && (m_initType == 0 || m_initType == 1 || m_initType == 5))
            loadInitAsset(*m_args.initAssetId);
    }
    loadInitBook();

    feeValue.update(storedFee > 0 ? plainMoney(storedFee) : plainMoney(0), false, false);
    couponValue.update(storedFee < 0 ? plainMoney(-storedFee) : plainMoney(0), false, false);
    money.update(plainMoney(total), false, false);
}

bool SubmitBillState::showAsset() const
{
    return editor_data::isLoggedIn() && m_assetOpen;
}

// An edited bill gets one tab for its own kind, so its page index stays 0 whatever the type is. A
// new bill can switch between spend, income and, when accounts show, transfer.
void SubmitBillState::setupTabs()
{
    m_tabTitles.clear();
    m_startIndex = 0;
    if (m_editBill) {
        const qint64 t = m_editBill->type.value_or(-1);
        if (t == 0 || t == 5)
            m_tabTitles << QStringLiteral("支出");
        else if (t == 1)
            m_tabTitles << QStringLiteral("收入");
        else if (t == 2 || t == 3)
            m_tabTitles << QStringLiteral("转账/还款");
        return;
    }
    m_tabTitles << QStringLiteral("支出") << QStringLiteral("收入");
    if (showAsset())
        m_tabTitles << QStringLiteral("转账");
    // Types 1 and 2 sit on the tabs of the same number; the others start on tab 0. With accounts
    // hidden there are two titles, so a start type of 2 gives index 2, which is out of range and
    // is corrected below.
    m_startIndex = m_initType == 1 ? 1 : m_initType == 2 ? 2 : 0;
    if (m_startIndex >= m_tabTitles.size()) {
        // Without the transfer tab a transfer cannot be recorded: start on the first tab.
        m_startIndex = 0;
        billType.update(typeOfTab(0), false, false);
    }
}

// Chooses the book shown at the start. The current book is used directly when it is the bill's
// own, when nobody is logged in or when no more than one book is visible; otherwise the bill's
// book is looked up by id.
void SubmitBillState::loadInitBook()
{
    if (!editor_data::isLoggedIn() || !m_bookId) {
        selectBook.update(editor_data::currentBook(), true, false);
        return;
    }
    const std::optional<Book> current = editor_data::currentBook();
    if (current && current->bookid == m_bookId) {
        selectBook.update(current, true, false);
        return;
    }
    if (editor_data::visibleBookCount(editor_data::userId()) > 1)
        selectBook.update(editor_data::findBook(*m_bookId), true, false);
    else
        selectBook.update(current, true, false);
}

// An account that is not found leaves m_assetChosen untouched, so tapping a category can still
// suggest one. The true passed on marks initial loading and keeps the stored currency values of an
// edited bill as they are.
void SubmitBillState::loadInitAsset(qint64 id)
{
    std::optional<Asset> a = editor_data::findAsset(id);
    if (!a)
        return;
    m_initAsset = a;
    m_assetChosen = true;
    onSetAsset(a, true);
}

// Stores the account as given, without the owner, same-account and currency handling of
// onSetAsset. saveTransfer therefore checks again that the two sides differ.
void SubmitBillState::setOutAsset(const std::optional<Asset> &a)
{
    m_outAsset = a;
    emit assetsChanged();
}

void SubmitBillState::setInAsset(const std::optional<Asset> &a)
{
    m_inAsset = a;
    emit assetsChanged();
}

void SubmitBillState::refreshCurrency(const std::optional<CurrencyValues> &values)
{
    m_currency = CurrencyValues::copy(values);
    emit currencyChanged();
}

void SubmitBillState::onBillTypeChanged(int type)
{
    // The new type is set first, so that the checks below ask about it and not about the one being
    // left.
    billType.setValue(type);
    // An entry whose chip this type does not show closes: what it holds would not reach the bill
    // (income shows neither, a spend no fee).
    if (!feeShown())
        closeFee();
    if (!couponShown())
        closeCoupon();
}

void SubmitBillState::closeEntry(VNotifier<bool> &check)
{
    // An entry that is already off sends no signal, so closing both entries in a row does not
    // disturb the keypad text without need.
    if (!check.value())
        return;
    check.setValue(false);
    // Otherwise the keypad still holds the fee or coupon and the next key would overwrite the amount.
    emit keypadTextRequested(money.value());
}

void SubmitBillState::closeFee()
{
    closeEntry(feeCheck);
}

void SubmitBillState::closeCoupon()
{
    closeEntry(couponCheck);
}

void SubmitBillState::hideFeeAndCoupon()
{
    closeCoupon();
    closeFee();
}

// The amount is kept as text and worked out again on each call, so there is no separate number to
// keep in step.
double SubmitBillState::getTotalMoney() const
{
    return CalculatePanelState::calculateValue(money.value());
}

// A value typed under a chip that this bill type does not show never reaches the bill. An edited
// bill's own fee or coupon does, shown or not (a spend with a fee, an income with either, as the
// server or an import may hold them): changing its remark must not change its amount.
double SubmitBillState::shownFee() const
{
    // The condition groups as (feeShown() || m_editHasFee), so an edited bill's own fee counts
    // even when its chip is hidden.
    return feeShown() || m_editHasFee ? CalculatePanelState::calculateValue(feeValue.value()) : 0.0;
}

double SubmitBillState::shownCoupon() const
{
    return couponShown() || m_editHasCoupon ? CalculatePanelState::calculateValue(couponValue.value()) : 0.0;
}

// Folds both entries into one signed number. A fee wins when both are filled: fee 2 with coupon 5
// gives 2, while coupon 5 alone gives -5.
double SubmitBillState::getFeeOrCoupon() const
{
    const double fee = shownFee();
    const double coupon = shownCoupon();
    if (fee > 0)
        return fee;
    if (coupon > 0)
        return -coupon;
    return 0;
}

CurrencyValues SubmitBillState::newCurrencyValues(const std::optional<QString> &symbol) const
{
    // As on the bill itself: only the fee or coupon its chips show.
    const double amount = getTotalMoney();
    const double fee = shownFee();
    const double coupon = shownCoupon();
    CurrencyValues values;
    // A transfer with only one account chosen so far takes the other branch, since fromTransfer
    // needs both.
    if (Bill::isAllTransfer(billType.value()) && m_outAsset && m_inAsset)
        values = CurrencyValues::fromTransfer(*m_outAsset, *m_inAsset, amount, fee, coupon);
    else
        values =
            CurrencyValues::fromNonTransfer(symbol, m_outAsset ? &*m_outAsset : nullptr, amount, fee, coupon);
    // The coupon goes in as a negative number, the sign onSetCurrency expects when it splits the
    // value again: coupon 5 is stored as -5 and comes back as 5.
    if (coupon != 0)
        values.srcFeeOrCoupon = -coupon;
    return values;
}

// Sets the source account. An account of another user is refused and everything stays as it was;
// an empty value passes and clears the account.
void SubmitBillState::onSetAsset(const std::optional<Asset> &asset, bool isInit)
{
    if (asset && asset->userId.value_or(QString()) != editor_data::userId()) {
        functions::toast(QStringLiteral("资产错误!!!"));
        return;
    }
    m_outAsset = asset;
    // One account cannot be both sides of a transfer, so the target is emptied when it becomes the
    // source.
    if (asset && m_inAsset && m_inAsset->assetId == asset->assetId)
        m_inAsset.reset();
    // Skipped during initial loading, when m_currency was just read from the edited bill and must
    // not be recalculated. Listeners are told only when the values did change.
    if (!isInit && m_currency) {
        if (CurrencyValues::onSrcAssetChange(asset ? &*asset : nullptr, &*m_currency))
            emit currencyChanged();
    }
    emit assetsChanged();
}

bool SubmitBillState::canChangeAsset() const
{
    return !(m_editBill && m_editBill->hasBaoxiaoed());
}

void SubmitBillState::chooseAssetFromSheet(const std::optional<Asset> &asset)
{
    // Set for an empty choice too, so that picking no account is not overwritten by the next
    // category tap.
    m_assetChosen = true;
    onSetAsset(asset);
}

// Suggests the account last used with this category. It applies only to a new bill with accounts
// showing, and only until an account was chosen by hand or given at opening.
void SubmitBillState::loadAssetByChooseCategory(const std::optional<Category> &category)
{
    if (!category || m_assetChosen || isEdit() || !showAsset())
        return;
    const qint64 id = editor_data::findLastBillByCategory(editor_data::userId(), *category);
    if (id > 0) {
        std::optional<Asset> a = editor_data::findAsset(id);
        // An account with status 2 is not suggested; a missing status counts as 0 and passes.
        if (a && a->status.value_or(0) != 2) {
            onSetAsset(a);
            return;
        }
    }
    // Clears the suggestion made for an earlier category, which would otherwise stay on a bill it
    // does not belong to.
    onSetAsset(std::nullopt);
}

// With times switched off, a past day is picked without a meaningful hour. The bill is then placed
// two seconds after the last one of that day, so 18:00:00 gives 18:00:02; a day without bills
// keeps the picked time.
void SubmitBillState::onDatePicked(const QDateTime &t)
{
    if (m_timeOpen || date_utils::isToday(date_utils::toSec(t))) {
        date.setValue(t);
        return;
    }
    const qint64 start = date_utils::getStartOfDay(date_utils::toSec(t));
    const std::optional<qint64> last = editor_data::findLastBillTimeOfDay(editor_data::userId(), start);
    date.setValue(last ? date_utils::fromSec(*last + 2) : t);
}

QString SubmitBillState::printDate(const QDateTime &t) const
{
    const qint64 sec = date_utils::toSec(t);
    QString text;
    // The nearest days are tested first, because the same-year test further down would match most
    // of them as well.
    if (date_utils::isToday(sec))
        text = QStringLiteral("今天");
    else if (date_utils::isYesterday(sec))
        text = QStringLiteral("昨天");
    else if (date_utils::isTheDayBeforeYesterday(sec))
        text = QStringLiteral("前天");
    else if (date_utils::isSameYear(sec, kclock::nowSec()))
        text = date_utils::time2ShortDate(sec);
    else
        text = date_utils::format2Date(t);
    // The time is added only when times are switched on, with both parts padded: five past nine
    // today reads 今天 09:05.
    if (m_timeOpen)
        text += QLatin1Char(' ') + date_utils::twoDigits(t.time().hour()) + QLatin1Char(':')
            + date_utils::twoDigits(t.time().minute());
    return text;
}

void SubmitBillState::setImagePanel(ImagePanelWidget *panel) { m_imagePanel = panel; }

// Copies the panel's list into m_images just before a save. Without a panel m_images already holds
// the edited bill's pictures, or none, and the save goes on.
bool SubmitBillState::takePanelImages()
{
    if (!m_imagePanel)
        return true;
    if (!m_imagePanel->isImagePrepared()) {
        functions::toastError(S::bill_image_is_uploading());
        return false;
    }
    m_images = m_imagePanel->images();
    return true;
}

// Returns true only when the bill was stored. Each refusal leaves the entered values in place, so
// the person can correct them and save again.
bool SubmitBillState::onSave(bool isMore)
{
    // A second press (or Enter) while a save runs, or after the page has closed, records nothing.
    if (m_saving || m_closed)
        return false;
    // The pictures are the panel's, open or closed; a picture still uploading stops the save
    // rather than being dropped from the bill.
    if (!takePanelImages())
        return false;
    // Signals sent during the save run under this flag, so a directly connected slot that calls
    // onSave gets false instead of starting a second save.
    Guard guard(m_saving);
    const double total = getTotalMoney();
    const int type = billType.value();
    if (total <= 0) {
        functions::toastError(type == 2 || type == 3 ? QStringLiteral("请输入转出金额") : QStringLiteral("请输入金额"));
        return false;
    }
    // Type 5 is saved the same way as a spend, and type 3 the same way as a transfer.
    if (type == 0 || type == 1 || type == 5)
        return saveSpendOrIncome(isMore, total);
    if (type == 2 || type == 3)
        return saveTransfer(isMore, total);
    functions::toastError(QStringLiteral("不支持的账单类型"));
    return false;
}

// False means the accounts need a conversion that has not been entered yet. Nothing here resumes
// the save; onSave has to be called again once the currency values are set.
bool SubmitBillState::checkCurrency()
{
    const Asset *out = m_outAsset ? &*m_outAsset : nullptr;
    const Asset *in = m_inAsset ? &*m_inAsset : nullptr;
    if (!CurrencyValues::needConvert(billType.value(), out, in, m_currency ? &*m_currency : nullptr))
        return true;
    emit currencyConvertRequested();
    return false;
}

bool SubmitBillState::checkFeeLimits(double total, double feeOrCoupon)
{
    if (feeOrCoupon > 0 && Decimal::round2(feeOrCoupon) > Decimal::round2(total)) {
        functions::toast(S::bill_fee_can_not_than_total_money());
        return false;
    }
    if (feeOrCoupon < 0 && Decimal::round2(-feeOrCoupon) > Decimal::round2(total)) {
        functions::toast(S::bill_coupon_can_not_than_total_money());
        return false;
    }
    return true;
}

bool SubmitBillState::saveSpendOrIncome(bool isMore, double total)
{
    const int type = billType.value();
    // Type 5 takes its category from the spend list, so only income uses 1.
    const qint64 cateType = type == 1 ? 1 : 0;
    const std::optional<Book> book = selectBook.value();
    const std::optional<Category> category = chooseCategory(cateType).get(book ? book->bookid : std::nullopt, cateType);
    if (!category) {
        functions::toastError(QStringLiteral("请选择一个分类"));
        return false;
    }
    if (!checkCurrency())
        return false;
    const double feeOrCoupon = getFeeOrCoupon();
    if (!checkFeeLimits(total, feeOrCoupon))
        return false;
    // An edit starts from the copy of the stored bill, so fields that are not set below keep their
    // values.
    Bill bill = m_editBill ? *m_editBill : Bill();
    const std::optional<CurrencyExtra> extra = CurrencyValues::getCurrencyExtra(
        type, m_outAsset ? &*m_outAsset : nullptr, m_currency ? &*m_currency : nullptr, UserApiConfigs::getBaseCurrency());
    handleBillData(bill, isEdit(), feeOrCoupon, total, extra);
    bill.cateid = category->id;
    bill.category = category;
    // Must follow handleBillData, which sets the book from the selection; the category's own book
    // has the last word.
    bill.bookId = category->bookId;
    // A reimbursed bill keeps the account its reimbursement was booked against.
    if (canChangeAsset())
        bill.setAsset(m_outAsset ? &*m_outAsset : nullptr);
    if (!write(bill))
        return false;
    afterSaveBill(isMore, bill);
    return true;
}

bool SubmitBillState::saveTransfer(bool isMore, double total)
{
    if (!m_outAsset) {
        functions::toast(QStringLiteral("请选择转出账户"));
        return false;
    }
    if (!m_inAsset) {
        functions::toast(QStringLiteral("请选择转入账户"));
        return false;
    }
    // Needed although onSetAsset clears an equal target, since setInAsset can still put the same
    // account on both sides.
    if (m_outAsset->assetId == m_inAsset->assetId) {
        functions::toast(S::transfer_asset_can_not_same());
        return false;
    }
    if (!checkCurrency())
        return false;
    const double feeOrCoupon = getFeeOrCoupon();
    if (!checkFeeLimits(total, feeOrCoupon))
        return false;
    Bill bill = m_editBill ? *m_editBill : Bill();
    const std::optional<CurrencyExtra> extra = CurrencyValues::getCurrencyExtra(
        billType.value(), &*m_outAsset, m_currency ? &*m_currency : nullptr, UserApiConfigs::getBaseCurrency());
    handleBillData(bill, isEdit(), feeOrCoupon, total, extra);
    bill.setTransfer(*m_outAsset, *m_inAsset);
    if (!write(bill))
        return false;
    afterSaveBill(isMore, bill);
    return true;
}

// Fills what both kinds of bill share. Category or accounts are added by the caller afterwards.
void SubmitBillState::handleBillData(Bill &bill, bool edit, double feeOrCoupon, double total,
                                     const std::optional<CurrencyExtra> &currency)
{
    const qint64 now = kclock::nowSec();
    const int type = billType.value();
    if (!edit) {
        // The id outlives a failed write, so a second try stores the same bill instead of adding
        // another. afterSaveBill drops it once the bill is stored.
        if (!m_pendingId)
            m_pendingId = functions::generateId();
        bill.id = m_pendingId;
        bill.userid = editor_data::userId();
        bill.type = type == 2 && m_isRepayment ? 3 : type;
        bill.createtime = now;
    } else {
        // An edit can switch between types 0 and 5, or turn a transfer into type 3 when it is a
        // repayment; otherwise the stored type stays.
        const qint64 stored = bill.type.value_or(0);
        // A reimbursed bill stays reimbursable until its reimbursement is cancelled.
        if ((stored == 0 || stored == 5) && (type == 0 || type == 5) && !bill.hasBaoxiaoed())
            bill.type = type;
        else if (type == 2 && m_isRepayment)
            bill.type = 3;
    }
    bill.updatetime = now;
    const std::optional<Book> book = selectBook.value();
    // The chosen book comes first, then the current one, and -1 when neither has an id.
    if (book && book->bookid)
        bill.bookId = book->bookid;
    else if (const std::optional<Book> current = editor_data::currentBook(); current && current->bookid)
        bill.bookId = current->bookid;
    else
        bill.bookId = -1;
    const QString remark = m_remark.trimmed();
    bill.remark = remark.isEmpty() ? std::nullopt : std::optional<QString>(remark);
    // The bill stores the amount without the fee or coupon, whichever sign it has: 100 with a fee
    // of 2 gives 98, and 100 with a coupon of 5 (-5 here) gives 95.
    double money = feeOrCoupon == 0 ? total : Decimal::sub(total, std::fabs(feeOrCoupon));
    // When the account's currency is the one in ts, tv replaces the amount worked out above.
    // Without a tv that amount stands.
    if (currency && m_outAsset && currency->ts && m_outAsset->currency() == *currency->ts)
        money = currency->tv.value_or(money);
    bill.money = money;
    bill.setCurrencyExtra(currency);
    bill.status = 2;
    bill.time = date.value().isValid() ? date_utils::toSec(date.value()) : now;
    // The panel's list: an edited bill keeps its stored pictures unless the person removed them.
    bill.images = imageKeysOf(m_images);
    bill.setFlag(billFlag.value());
    bill.setFeeOrCoupon(feeOrCoupon);
}

// Stores the bill and, on success, replaces the caller's copy with the stored row. The conversion
// to JSON is inside the try, so a failure there is reported like a failed write.
bool SubmitBillState::write(Bill &bill)
{
    balance::BillRow saved;
    try {
        const balance::BillRow row(bill.toDbJson());
        // An edit is put onto the bill as stored now, not onto the copy taken at opening.
        saved = (isEdit() ? balance::BillBalanceWriter::saveEdited(row) : balance::BillBalanceWriter::save(row)).bill;
    } catch (const balance::BillDeleted &e) {
        // Saving would bring it back with the money its deletion took out: the editor closes.
        logger::w(QStringLiteral("editor: ") + QString::fromUtf8(e.what()));
        functions::toastError(editor_texts::billDeleted());
        // Set before the signal, so a slot that calls onSave while closing is turned away.
        m_closed = true;
        emit closeRequested();
        return false;
    } catch (const std::exception &e) {
        // The editor stays open with its values and the pending id, ready for another try.
        logger::w(QStringLiteral("editor: bill not saved: ") + QString::fromUtf8(e.what()));
        functions::toastError(editor_texts::saveFailed());
        return false;
    }
    // What the bill's listeners are told is what was stored.
    try {
        if (std::optional<Bill> stored = Bill::fromJson(saved.row())) {
            // The category object is carried over from the bill that was built, so listeners
            // receive it along with the stored values.
            stored->category = bill.category;
            bill = std::move(*stored);
        }
    } catch (const std::exception &e) {
        // Only logged, because the bill is already stored: returning false would invite a second
        // save. The caller's bill then stays as it was built.
        logger::w(QStringLiteral("editor: stored bill not read back: ") + QString::fromUtf8(e.what()));
    }
    m_lastSaved = bill;
    return true;
}

void SubmitBillState::afterSaveBill(bool isMore, const Bill &bill)
{
    editor_data::startSync();
    // Must come before resetAllState, which clears m_editBill and would turn the event for an edit
    // into bill.add.
    EventBus::instance().sendEvent(m_editBill ? QStringLiteral("bill.edit") : QStringLiteral("bill.add"),
                                   QVariant::fromValue(bill));
    // Otherwise the next bill from this editor would be written under the id just used.
    m_pendingId.reset();
    if (isMore) {
        resetAllState();
        functions::toast(QStringLiteral("记录成功"));
    } else {
        m_closed = true;
        emit closeRequested();
    }
    widget_kit::refreshInBackground();
}

void SubmitBillState::resetAllState()
{
    // From here on the editor records new bills, even if it was opened for an edit: the next save
    // starts from an empty Bill.
    m_editBill.reset();
    // Both marks belong to the bill just saved. Left on, they would let a fee or coupon under a
    // hidden chip count in the next one.
    m_editHasFee = false;
    m_editHasCoupon = false;
    money.setValue(QStringLiteral("0"));
    feeValue.setValue(QStringLiteral("0"));
    couponValue.setValue(QStringLiteral("0"));
    const QDateTime d = date.value().isValid() ? date.value() : date_utils::fromSec(kclock::nowSec());
    // One second later than the last bill, so entries made in a row keep their order: 12:00:00 is
    // followed by 12:00:01.
    date.setValue(d.addSecs(1));
    m_remark.clear();
    m_images.clear();
    // The panel must be emptied too, because takePanelImages copies its list over m_images at the
    // next save and would bring the old pictures back.
    if (m_imagePanel)
        m_imagePanel->clearImages();
    imageCheck.update(false, true);
    // The conversion was worked out for the amount just saved and does not fit the next one.
    refreshCurrency(std::nullopt);
    reloadAssets();
    emit keypadTextRequested(QStringLiteral("0"));
    emit resetDone();
}

// The accounts stay for the next bill, with the balances the save has just stored.
void SubmitBillState::reloadAssets()
{
    // Walks over pointers to the two members, so the assignment below changes them in place. An
    // account that is no longer found keeps its held copy.
    for (std::optional<Asset> *held : {&m_outAsset, &m_inAsset}) {
        if (!*held || !(*held)->assetId)
            continue;
        if (std::optional<Asset> stored = editor_data::findAsset(*(*held)->assetId))
            *held = std::move(stored);
    }
    emit assetsChanged();
}

// Takes over the result of a conversion. A missing source amount becomes 0, and whole numbers stay
// without decimals for further typing.
void SubmitBillState::onSetCurrency(const CurrencyValues &values)
{
    money.setValue(plainMoneyKeepInt(values.srcValue.value_or(0)));
    // The sign decides the entry: 2 sets the fee to 2, -5 sets the coupon to 5. Zero leaves both
    // entries as they are.
    const double f = values.srcFeeOrCoupon.value_or(0);
    if (f > 0)
        feeValue.setValue(plainMoneyKeepInt(f));
    else if (f < 0)
        couponValue.setValue(plainMoneyKeepInt(-f));
    // Sent last, so the keypad continues from the new amount and not from the text it held before.
    emit keypadTextRequested(money.value());
}
