/*
 * Enters a refund for a spend bill or edits an existing one. The constructor builds the form,
 * fills it from the refund if there is one, and loads the account and a missing source bill
 * shortly after; setters store the user's choices and redraw the rows. save() checks the form, may
 * ask for a currency conversion first, and sends the refund to the server. Once the server accepts
 * it, the local records and the events follow even if the page has closed. newRefund() and
 * editRefund() check the bills before they open the page.
 */
#include "ui/refund/RefundSubmitPage.h"

#include "account/AccountManager.h"
#include "core/UiSeams.h"
#include "core/async/Detach.h"
#include "core/balance/RefundMovements.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/network/api/BillAPI.h"
#include "database/AssetDao.h"
#include "database/BillDao.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/asset/ChooseAssetSheetWidget.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/Decorations.h"
#include "ui/common/LocalWriteTexts.h"
#include "ui/common/PlainLabel.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/billrow/BillRowPainter.h"
#include "ui/currency/CurrencyConvertDialog.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/image/ImagePanelWidget.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/ActivityIndicator.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/picker/DatePickerWidget.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/Decimal.h"
#include "utils/date_utils.h"
#include "utils/logger.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Formats the amount and drops the minus sign, so the text used as the money field's hint has no
// sign.
QString plainMoney(double v) { return date_utils::formatMoney(v, -1, QString(), 2, true, false).remove(QLatin1Char('-')); }

// A row on the card colour, square-cornered.
class TapRow : public CardBox {
public:
    TapRow(const QString &title, const QString &subTitle, QLabel *value, std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        setCorners({});
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        auto *titles = new QVBoxLayout;
        titles->setSpacing(2);
        titles->addWidget(new StyledLabel(title, roles::bodyMedium));
        if (!subTitle.isEmpty())
            titles->addWidget(new StyledLabel(subTitle, roles::hint));
        row->addLayout(titles);
        row->addStretch(1);
        // The value is optional: the pictures row passes null and adds its indicator to the layout
        // afterwards.
        if (value)
            row->addWidget(value);
    }

protected:
    // The row acts on release, and just with the pointer still inside it, so a press dragged off
    // the row does nothing.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

QLabel *groupTitle(const QString &text)
{
    auto *l = new StyledLabel(text, [](const Theme &t) { return t.bodySmall.withSize(13); });
    l->setContentsMargins(16, 16, 16, 8);
    return l;
}

} // namespace

RefundSubmitPage::RefundSubmitPage(std::optional<Bill> sourceBill, std::optional<Bill> refundBill, QWidget *parent)
    : BasePage(parent), m_source(std::move(sourceBill)), m_refund(std::move(refundBill)),
      m_time(QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("RefundSubmitPage"));
    if (m_source)
        m_source->lastInGroup = true;
    // Read before buildBody() and the first refresh, since the time row's format and the date
    // picker depend on it. Without a login the member's default stays.
    if (AccountManager::instance().isLoggedIn())
        m_showTime = UserApiConfigs::isBillTimeOpen();
    // The fields must exist before the code below sets their texts or opens the image panel.
    buildBody();
    if (!m_refund) {
        // A new refund starts at the present time, but not before its spend: if the source bill is
        // dated tomorrow, the refund starts at that time too. This keeps the same lower bound as
        // the date picker.
        if (m_source && m_source->time && date_utils::fromSec(*m_source->time) > m_time)
            m_time = date_utils::fromSec(*m_source->time);
        // The account the spend was booked on is offered as the refund's account; the user can
        // change it or clear it.
        if (m_source)
            loadAsset(m_source->assetid.value_or(-1));
    } else {
        m_money->setText(date_utils::formatMoney(m_refund->money.value_or(0), -1, QString(), 2, true, false));
        m_remark->setText(m_refund->remark.value_or(QString()));
        if (m_refund->time)
            m_time = date_utils::fromSec(*m_refund->time);
        loadAsset(m_refund->assetid.value_or(-1));
        // An edit may be opened without its source bill. The refund's extra data holds the
        // source's id, and until the bill is found the page shows a spinner and save() refuses to
        // run.
        if (!m_source && m_refund->extra)
            loadSource(m_refund->extra->refundSrcBillId.value_or(-1));
        if (m_refund->hasImages())
            toggleImagePanel();
    }
    // The values' colours are handed to them: they are set again when the theme changes.
    AppTheme::follow(this, [this](const Theme &) { refreshRows(); });
}

QString RefundSubmitPage::titleText() const { return isEdit() ? S::refund_title_edit() : S::refund_title_add(); }

void RefundSubmitPage::buildBody()
{
    const Theme &t = AppTheme::current();
    auto *bar = new KLAppBar(titleText());
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    const int side = Responsive::isMobile(this) ? 12 : 24;
    col->setContentsMargins(side, 0, side, 24);
    col->setSpacing(0);

    col->addWidget(groupTitle(S::refund_title_source_bill()));
    auto *sourceHost = new QWidget;
    m_sourceBox = new QVBoxLayout(sourceHost);
    m_sourceBox->setContentsMargins(0, 0, 0, 0);
    col->addWidget(sourceHost);
    // Runs before the money field is made, so it can't set the hint yet; the field gets its first
    // hint from its own options further down.
    refreshSource();

    col->addWidget(groupTitle(S::refund_info()));
    m_assetValue = plainLabel();
    m_assetValue->setObjectName(QStringLiteral("refundAccount"));
    col->addWidget(new TapRow(S::refund_account(), S::refund_account_hint(), m_assetValue, [this] { showChooseAsset(); }));
    m_timeValue = new QLabel;
    m_timeValue->setObjectName(QStringLiteral("refundTime"));
    col->addWidget(new TapRow(S::refund_time(), QString(), m_timeValue, [this] { showTimePicker(); }));

    OptionEditItem::Options mo;
    mo.title = S::refund_money();
    mo.isMoney = true;
    mo.lengthLimit = 12;
    mo.hintText = plainMoney(remainder());
    auto *moneyItem = new OptionEditItem(mo);
    m_money = moneyItem->field();
    m_money->setObjectName(QStringLiteral("refundMoney"));
    col->addWidget(moneyItem);
    OptionEditItem::Options ro;
    ro.title = S::bill_remark_title();
    ro.lengthLimit = 64;
    ro.hintText = S::common_click_to_input();
    auto *remarkItem = new OptionEditItem(ro);
    m_remark = remarkItem->field();
    m_remark->setObjectName(QStringLiteral("refundRemark"));
    // Enter in the money field moves on to the remark instead of saving.
    connect(m_money, &QLineEdit::returnPressed, m_remark, [this] { m_remark->setFocus(); });
    col->addWidget(remarkItem);

    m_indicator = new ImageIndicator;
    auto *pictures = new TapRow(S::bill_image_title(), QString(), nullptr, [this] { toggleImagePanel(); });
    pictures->setObjectName(QStringLiteral("refundPictures"));
    // The cast relies on TapRow's constructor, which installs a QHBoxLayout. The indicator lands
    // after the stretch and so at the right edge.
    static_cast<QHBoxLayout *>(pictures->layout())->addWidget(m_indicator);
    col->addWidget(pictures);
    QList<FileItemPtr> items;
    if (m_refund)
        items = ImagePanelWidget::itemsOfKeys(m_refund->images);
    // An edited refund starts with its stored pictures in the panel, so getImageKeys() works from
    // them as well as from new ones. The panel is built hidden and is shown by toggleImagePanel().
    m_panel = new ImagePanelWidget(items);
    m_panel->hide();
    connect(m_panel, &ImagePanelWidget::imagesChanged, this, [this] { m_indicator->setState(m_panel, m_panelOpen); });
    col->addWidget(m_panel);

    col->addSpacing(24);
    ProcessButton::Options po;
    po.text = S::common_save();
    // save() is a coroutine, so the press just starts it. It guards itself against a second start.
    po.onPressed = [this] { async::startDetached(save(), "refund save"); };
    m_saveButton = new ProcessButton(po);
    m_saveButton->setObjectName(QStringLiteral("refundSave"));
    col->addWidget(m_saveButton);
    col->addStretch(1);
    scroll->setWidget(content);
    // This has to come after setWidget(), which turns the content's background filling on; set
    // earlier, it would be undone and the page's own background hidden.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(bar);
    page->addWidget(scroll, 1);
    Q_UNUSED(t);
}

void RefundSubmitPage::onStart() {}

// Fills the source area afresh: the bill row when the source is known, a spinner while it is not.
// It also updates the money hint, because the remainder depends on the source.
void RefundSubmitPage::refreshSource()
{
    // takeAt() hands over the layout item but leaves its widget with the parent, so both have to
    // be deleted.
    while (QLayoutItem *it = m_sourceBox->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    if (m_source) {
        bill_item::RowOptions o;
        o.canClick = false;
        o.withDivider = false;
        o.showDate = true;
        auto *row = bill_item::buildBillItemRow(0, m_source, Responsive::getItemSlideRatio(this), o);
        row->setObjectName(QStringLiteral("refundSourceRow"));
        m_sourceBox->addWidget(row);
    } else {
        auto *spin = new ActivityIndicator(16);
        spin->setObjectName(QStringLiteral("refundSourceSpinner"));
        m_sourceBox->addWidget(spin, 0, Qt::AlignHCenter);
    }
    // The field is still null during the first call, from buildBody(). Later, when loadSource()
    // has found the bill, the hint changes here from 0 to the real remainder.
    if (m_money)
        m_money->setPlaceholderText(plainMoney(remainder()));
}

// Writes the account, time and picture state from the members. The colours sit in style sheets as
// fixed values, so a theme change has to run this again.
void RefundSubmitPage::refreshRows()
{
    const Theme &t = AppTheme::current();
    m_assetValue->setText(m_asset ? m_asset->name.value_or(QString()) : S::common_to_select());
    m_assetValue->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; background: transparent;")
                                    .arg((m_asset ? t.textMain : t.hintColor).name()));
    m_timeValue->setText(m_time.toString(m_showTime ? QStringLiteral("yyyy-MM-dd HH:mm") : QStringLiteral("yyyy-MM-dd")) + QStringLiteral("  ›"));
    m_timeValue->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; background: transparent;").arg(t.textMain.name()));
    m_indicator->setState(m_panel, m_panelOpen);
}

void RefundSubmitPage::loadAsset(qint64 id)
{
    // -1 stands for "no account" here, so zero and below need no lookup and the row stays
    // unselected.
    if (id <= 0)
        return;
    QPointer<RefundSubmitPage> self(this);
    QTimer::singleShot(250, this, [self, id] {
        if (!self)
            return;
        // An account that is no longer on the device leaves m_asset as it was.
        if (const std::optional<Asset> a = AssetDao().findById(id)) {
            self->m_asset = a;
            self->refreshRows();
        }
    });
}

// Looks the source bill up 250 ms later, outside the constructor. When it is found,
// refreshSource() replaces the spinner with the bill row and brings the money hint up to date.
void RefundSubmitPage::loadSource(qint64 id)
{
    QPointer<RefundSubmitPage> self(this);
    QTimer::singleShot(250, this, [self, id] {
        if (!self)
            return;
        if (std::optional<Bill> b = BillDao().findById(id)) {
            b->lastInGroup = true;
            self->m_source = b;
            self->refreshSource();
        }
    });
}

// What can still be refunded: 100 spent with 30 already refunded gives 70. If the refunds exceed
// the spend, say 120 against 100, the result is 0 and not -20. An unknown source also gives 0.
double RefundSubmitPage::remainder() const
{
    if (!m_source)
        return 0;
    const double r = Decimal::sub(m_source->money.value_or(0), m_source->getTotalRefundMoney());
    return r > 0 ? r : 0;
}

// An empty field means the amount shown as its hint. With a remainder of 70 and nothing typed, 70
// is refunded; typing 20 refunds 20.
double RefundSubmitPage::refundAmount() const
{
    const QString text = m_money->text().trimmed();
    return text.isEmpty() ? remainder() : functions::string2Double(text);
}

void RefundSubmitPage::setAccount(const std::optional<Asset> &asset)
{
    m_asset = asset;
    // A conversion made for an account of another currency says nothing about this one: the
    // save asks for a new one, as the bill editor does.
    if (m_currency) {
        // Without an account the base currency takes the place of the account's.
        const QString c = asset ? asset->currency() : UserApiConfigs::getBaseCurrency();
        // The conversion is kept if either side matches. One between USD and CNY survives a change
        // to a CNY or USD account, and is dropped for a EUR account, after which currencyPasses()
        // may ask for a new one.
        if (m_currency->srcSymbol != c && m_currency->targetSymbol != c)
            m_currency.reset();
    }
    refreshRows();
}

void RefundSubmitPage::setRefundTime(const QDateTime &t)
{
    m_time = t;
    refreshRows();
}

// Takes the dialog's result and writes its source value back into the money field, so the amount
// on the page is the one that was converted.
void RefundSubmitPage::setCurrencyValues(const std::optional<CurrencyValues> &v)
{
    m_currency = v;
    if (v && v->srcValue)
        m_money->setText(date_utils::formatMoney(*v->srcValue, -1, QString(), 2, true, false));
}

// Opens the panel if it is closed and the reverse. The constructor calls it once for a refund that
// already has pictures, so it must start from the hidden state set in buildBody().
void RefundSubmitPage::toggleImagePanel()
{
    m_panelOpen = !m_panelOpen;
    m_panel->setVisible(m_panelOpen);
    refreshRows();
}

void RefundSubmitPage::showChooseAsset()
{
    ChooseAssetSheetWidget::Options o;
    // The user may choose "no account"; the callback then gets none, and setAccount() clears the
    // account.
    o.canChooseNull = true;
    o.choosedAssetId = m_asset ? m_asset->assetId.value_or(-1) : -1;
    QPointer<RefundSubmitPage> self(this);
    ChooseAssetSheetWidget::openSheet(this, o, [self](const std::optional<Asset> &asset) {
        if (self)
            self->setAccount(asset);
    });
}

void RefundSubmitPage::showTimePicker()
{
    // The source bill's time is the picker's lower bound, so without the bill there is nothing to
    // limit the date by.
    if (!m_source) {
        functions::toastError(S::refund_source_bill_not_found());
        return;
    }
    setFocus();
    QPointer<RefundSubmitPage> self(this);
    DatePickerWidget::Options o;
    o.initialDate = m_time;
    o.showTime = m_showTime;
    o.showQuickItems = true;
    // No refund before the spend it returns: the picker offers nothing earlier.
    o.firstDate = date_utils::fromSec(m_source->time.value_or(0));
    o.onConfirm = [self](const QDateTime &picked) {
        if (self)
            self->setRefundTime(picked);
    };
    DatePickerWidget::showInSheet(this, std::move(o));
}

// Tells whether the save can go on as regards currencies. A conversion is needed if the source
// bill carries currency data or the account is not in the base currency: with base CNY, a plain
// bill and a USD account need one, a CNY account does not. No account counts as not foreign.
bool RefundSubmitPage::currencyPasses() const
{
    const QString base = UserApiConfigs::getBaseCurrency();
    const bool sourceForeign = m_source && m_source->extra && m_source->extra->currencyExtra.has_value();
    const bool accountForeign = m_asset && m_asset->currency() != base;
    if (!sourceForeign && !accountForeign)
        return true;
    return m_currency.has_value();
}

void RefundSubmitPage::openCurrencyDialog()
{
    const QString base = UserApiConfigs::getBaseCurrency();
    CurrencyValues v;
    // The amount is in the source bill's own currency when that bill records one, otherwise in the
    // base currency.
    v.srcSymbol = m_source && m_source->extra && m_source->extra->currencyExtra ? m_source->extra->currencyExtra->ss : std::nullopt;
    if (!v.srcSymbol)
        v.srcSymbol = base;
    v.srcValue = refundAmount();
    v.srcFeeOrCoupon = 0;
    v.targetSymbol = m_asset ? std::optional<QString>(m_asset->currency()) : std::nullopt;
    v.targetValue = 0;
    v.baseSymbol = base;
    v.baseValue = 0;
    QPointer<RefundSubmitPage> self(this);
    // The answer comes back through setCurrencyValues(), which does not resume the save: the user
    // presses save again, and currencyPasses() then finds the conversion.
    CurrencyConvertDialog::show(this, 20, m_asset, v, [self](const CurrencyValues &values) {
        if (self)
            self->setCurrencyValues(values);
    });
}

// The checks come first and return before m_saving is set, so a refused save leaves the button
// usable. After the request page members are reached through self alone, and the rest works on
// copies taken beforehand.
QCoro::Task<> RefundSubmitPage::save()
{
    if (m_saving)
        co_return;
    if (!m_source) {
        functions::toastError(S::refund_source_bill_not_found());
        co_return;
    }
    const double amount = refundAmount();
    // Written as a negation so that a value that is not a number is refused along with zero and
    // negative amounts.
    if (!(amount > 0)) {
        m_money->setFocus();
        functions::toastError(QStringLiteral("请输入退款金额"));
        co_return;
    }
    if (!currencyPasses()) {
        openCurrencyDialog();
        co_return;
    }
    // The amount may have changed since the conversion: the converted values follow it at the
    // conversion's rates, so the record and the account match the money sent.
    std::optional<CurrencyValues> currency = m_currency;
    // Works on a copy, so m_currency keeps the values the user confirmed. If 100 was converted and
    // the field now says 50, the copy is recalculated for 50.
    if (currency && currency->srcValue != amount)
        CurrencyValues::onSrcValueChange(&*currency, amount);
    nlohmann::ordered_json v = nlohmann::ordered_json::object();
    v["money"] = amount;
    v["time"] = m_time.toSecsSinceEpoch();
    const QString remark = m_remark->text().trimmed();
    if (!remark.isEmpty())
        v["remark"] = remark.toStdString();
    // Sent for an edit alone; a new refund has no id of its own yet.
    if (m_refund)
        v["billid"] = m_refund->id.value_or(0);
    if (m_asset)
        v["assetid"] = m_asset->assetId.value_or(-1);
    // Pictures still on their way have no final keys to send, so the user has to wait and save
    // again.
    if (!m_panel->isImagePrepared()) {
        functions::toastError(S::bill_image_is_uploading());
        co_return;
    }
    // No keys at all leaves "images" out of the request, whereas an empty list of keys is sent as
    // an empty array.
    if (const auto keys = m_panel->getImageKeys()) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const QString &k : *keys)
            list.push_back(k.toStdString());
        v["images"] = list;
    }
    if (currency)
        v["currency"] = currency->toJson();
    m_saving = true;
    m_saveButton->setLoading(true);
    QPointer<RefundSubmitPage> self(this);
    // Taken before the request because the page and its members may be gone when the answer
    // arrives. The old refund also tells an edit from a new refund afterwards.
    const std::optional<Bill> oldRefund = m_refund;
    const std::optional<Asset> account = m_asset;
    const QString uid = AccountManager::instance().userId();
    const qint64 sourceId = m_source->id.value_or(0);
    BillAPI api;
    const APIResult<QList<Bill>> res = co_await api.refund(uid, sourceId, v);
    // Nothing is written on the device. If the page is still open, the button becomes usable again
    // with the form unchanged.
    if (res.ec != 200) {
        if (self) {
            self->m_saving = false;
            self->m_saveButton->setLoading(false);
        }
        co_return;
    }
    // The server has recorded the refund: this device follows whether or not the page is still
    // open, or the account would miss the money and the user would enter the refund again.
    const QList<Bill> bills = res.data.value_or(QList<Bill>());
    // Stays empty if the local write throws. The branches below tell three cases apart by it: the
    // bill was deleted here meanwhile, the write succeeded, or it failed.
    std::optional<balance::RefundMovements::Result> stored;
    try {
        stored = balance::RefundMovements::store(sourceId, bills, oldRefund,
                                                 account ? account->assetId.value_or(-1) : -1, currency, amount);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("refund: local write failed: ") + QString::fromUtf8(e.what()));
    }
    if (stored && stored->deletedHere) {
        logger::d(QStringLiteral("refund: deleted here meanwhile; the refund goes with it"));
    } else if (stored) {
        // The event carries the second bill of the answer, so an answer with fewer than two sends
        // no add or edit event. The general refresh below goes out in every case.
        if (bills.size() >= 2)
            EventBus::instance().sendEvent(oldRefund ? QStringLiteral("bill.edit") : QStringLiteral("bill.add"),
                                           QVariant::fromValue(bills[1]));
    } else {
        // The server has the refund, so the page still closes: saving again would refund twice.
        functions::toastError(local_write_texts::serverDoneLocalFailed());
    }
    EventBus::instance().sendEvent(QStringLiteral("bill.main_refresh_local"));
    if (self)
        base::popPage(self);
}

// Opens the form for a new refund of the bill and returns the page, or null when a check fails.
// The login comes first, then the bill's owner, then whether its kind can be refunded.
RefundSubmitPage *RefundSubmitPage::newRefund(QWidget *context, const Bill &bill)
{
    if (!AccountManager::instance().checkLogin())
        return nullptr;
    if (Bill::isOtherUserBill(&bill)) {
        functions::toastError(S::error_can_not_option_other_bill());
        return nullptr;
    }
    if (!bill.canRefund()) {
        functions::toastError(S::refund_not_support_type());
        return nullptr;
    }
    auto *page = new RefundSubmitPage(bill, std::nullopt);
    base::gotoPage(context, page);
    return page;
}

// Opens the form on an existing refund and returns the page, or null after an error message. The
// source may be absent: the constructor then looks it up through the id in the refund's extra
// data.
RefundSubmitPage *RefundSubmitPage::editRefund(QWidget *context, const Bill &refund, const std::optional<Bill> &source)
{
    if (source && Bill::isOtherUserBill(&*source)) {
        functions::toastError(S::error_can_not_option_other_bill());
        return nullptr;
    }
    // A refund without a type counts as -1 and is turned away like other types.
    if (refund.type.value_or(-1) != 20) {
        functions::toastError(QStringLiteral("wrong refund bill type"));
        return nullptr;
    }
    if (source && !source->canRefund()) {
        functions::toastError(S::refund_not_support_type());
        return nullptr;
    }
    auto *page = new RefundSubmitPage(source, refund);
    base::gotoPage(context, page);
    return page;
}

