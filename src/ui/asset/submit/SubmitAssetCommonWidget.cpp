/*
 * Draws the form for adding or editing an account and sends the result to the server. The state
 * lives in members, and nearly every change goes through a setter that calls rebuild(), which
 * saves the typed text and creates the rows again. For an edited credit account the debt field
 * includes installment debt: _loadTotalInstall() adds it and _onSave() takes it off again. Saving
 * runs from _onSave(), which checks the input, through _beforeSubmit(), which builds the asset, to
 * _submitAsset(), which sends it, stores the answer locally, announces it on the event bus and
 * closes the page.
 */
#include "ui/asset/submit/SubmitAssetCommonWidget.h"

#include "core/async/Detach.h"
#include "core/balance/AssetSubmitMovements.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/network/api/AssetAPI.h"
#include "database/AssetTypeDao.h"
#include "database/BankDao.h"
#include "database/InstallmentDao.h"
#include "texts/S.h"
#include "ui/asset/AssetRefresh.h"
#include "ui/asset/submit/ChooseAssetTypeSheet.h"
#include "ui/asset/submit/submit_asset_utils.h"
#include "ui/asset/widget/AssetViews.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/CentredForm.h"
#include "ui/common/LayoutClear.h"
#include "ui/common/StyledLabel.h"
#include "ui/currency/CurrencyConvertDialog.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/sheet/ListSheet.h"
#include "ui/widget/tipssheet/TipsSheets.h"
#include "utils/Decimal.h"
#include "utils/date_utils.h"
#include "utils/logger.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString moneyText(double v) { return date_utils::formatMoney(v, -1, QString(), 2, true, false); }

QLabel *label(const QString &text, StyledLabel::Ink ink, int px = 14, int weight = 0)
{
    return new StyledLabel(text, StyledLabel::inked(px, std::move(ink), weight));
}

QWidget *arrow(StyledLabel::Ink ink)
{
    return label(QStringLiteral("›"), ink, 18);
}

} // namespace

SubmitAssetCommonWidget::SubmitAssetCommonWidget(const AssetType &type, const std::optional<Bank> &bank, QWidget *parent)
    : BasePage(parent), m_type(type), m_bank(bank)
{
    m_currency = UserApiConfigs::getBaseCurrency();
    // Comes last in both constructors, because init() draws the form from the members set above
    // it.
    init();
}

// Copies only what the asset itself holds. The type's name is not among it, so typeName() falls
// back to the group title until _initAssetType() finds the full type.
SubmitAssetCommonWidget::SubmitAssetCommonWidget(const Asset &asset, QWidget *parent)
    : BasePage(parent), m_editAsset(asset)
{
    m_type.icon = asset.icon;
    m_type.type = asset.type;
    m_type.stype = asset.stype;
    m_nameText = asset.name.value_or(QString());
    if (asset.creditInfo) {
        // A card stored without a limit shows an empty field and keeps "no limit" when saved.
        const double limit = asset.creditInfo->limit.value_or(-1);
        if (limit >= 0)
            m_limitText = moneyText(limit);
        // A day of -1 means none chosen. rebuild() treats every value below 1 that way, and
        // _beforeSubmit() writes the -1 back as it is.
        m_stateDay = int(asset.creditInfo->statedate.value_or(-1));
        m_payDay = int(asset.creditInfo->paydate.value_or(-1));
        m_stateIn = asset.creditInfo->statein.value_or(0) == 1;
    }
    // For type 2 the field stays empty at first, because the stored balance leaves out installment
    // debt. _loadTotalInstall() fills in the combined amount once it has the sum.
    if (asset.type.value_or(0) != 2)
        m_moneyText = moneyText(asset.money.value_or(0));
    // The stored balance, without installments. _onSave() compares against it to see whether the
    // user changed the amount.
    m_oldMoney = asset.money.value_or(0);
    m_inCount = asset.incount.value_or(1) == 1;
    m_currency = asset.currency();
    init();
}

// Builds the fixed frame once: the bar and the scrolling form. Everything inside m_form belongs to
// rebuild(), which needs m_form to be set and updates the title through m_bar.
void SubmitAssetCommonWidget::init()
{
    setObjectName(QStringLiteral("submitAssetPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    KLAppBar::Options bar;
    bar.title = title();
    m_bar = new KLAppBar(bar, this);
    col->addWidget(m_bar);
    const base::CentredForm f = base::buildCentredForm(this, QMargins(12, 0, 12, 24));
    m_body = f.body;
    m_form = f.form;
    col->addWidget(f.scroll, 1);
    rebuild();
}

void SubmitAssetCommonWidget::onStart()
{
    if (isEdit())
        async::startDetached(_initAssetType(), "asset editor type");
}

bool SubmitAssetCommonWidget::needBank() const { return ChooseAssetTypeSheet::needBank(m_type); }

// Picks the first name available: the bank's, then the type's, then the group title for types 1 to
// 5, and "--" for anything else, such as a type that is not set (0).
QString SubmitAssetCommonWidget::typeName() const
{
    if (m_bank && m_bank->name)
        return *m_bank->name;
    if (m_type.name && !m_type.name->isEmpty())
        return *m_type.name;
    const qint64 t = m_type.type.value_or(0);
    return t >= 1 && t <= 5 ? AssetStat::groupTitle(t) : QStringLiteral("--");
}

QString SubmitAssetCommonWidget::title() const
{
    return isEdit() ? QStringLiteral("修改资产") : QStringLiteral("添加资产-") + m_type.name.value_or(QString());
}

// Creates all rows again from the members, so a setter only has to change its member and call
// this. On the first run the field pointers are still null, and the texts set by the constructor
// are kept.
void SubmitAssetCommonWidget::rebuild()
{
    // Keep what is typed.
    if (m_name)
        m_nameText = m_name->field()->text();
    // Without a limit row m_limitText is left alone, so a limit typed for a credit type is back
    // after switching to another type and returning.
    if (m_limit)
        m_limitText = m_limit->field()->text();
    if (m_money)
        m_moneyText = m_money->field()->text();
    // Must follow the reads above, since it empties the layout that holds the fields. The pointers
    // are then cleared, so that later checks such as the one on m_limit only see rows made in this
    // pass.
    base::clearLayout(m_form);
    m_name = m_limit = m_money = nullptr;
    // The handlers below can run after the page is gone, so they hold this guarded pointer and
    // test it before use.
    QPointer<SubmitAssetCommonWidget> self(this);

    m_form->addWidget(new OptionGroup(S::group_title_account_info()));
    // Type row.
    {
        auto *trail = new QWidget;
        auto *row = new QHBoxLayout(trail);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        QString icon = needBank() && m_bank ? m_bank->icon.value_or(QString()) : m_type.icon.value_or(QString());
        if (icon.isEmpty() && m_editAsset)
            icon = m_editAsset->icon.value_or(QString());
        row->addWidget(new AssetIconWidget(icon, QString(), 16));
        row->addWidget(label(typeName(), inks::main));
        row->addWidget(arrow(inks::hint));
        OptionItem::Options o;
        o.title = S::account_type();
        o.trailingWidget = trail;
        o.onTap = [self] {
            if (self)
                self->_chooseAssetAddType();
        };
        auto *item = new OptionItem(o);
        item->setObjectName(QStringLiteral("assetTypeRow"));
        m_form->addWidget(item);
    }
    {
        OptionEditItem::Options o;
        o.title = QStringLiteral("账户名称");
        o.hintText = S::common_click_to_input();
        o.lengthLimit = 16;
        m_name = new OptionEditItem(o);
        m_name->setObjectName(QStringLiteral("assetNameItem"));
        m_name->field()->setText(m_nameText);
        m_form->addWidget(m_name);
    }
    // The separator the fields accept: the device number locale's, not the language of the texts.
    const QString emptyMoneyHint = KLMoneyFormatter::getEmptyMoneyHint();
    if (isCredit()) {
        OptionEditItem::Options o;
        o.title = S::account_credit_limit();
        o.hintText = emptyMoneyHint;
        o.isMoney = true;
        o.lengthLimit = 12;
        m_limit = new OptionEditItem(o);
        m_limit->setObjectName(QStringLiteral("assetLimitItem"));
        m_limit->field()->setText(m_limitText);
        m_form->addWidget(m_limit);
    }
    {
        OptionEditItem::Options o;
        o.title = isCredit() ? S::account_credit_debt() : S::account_money();
        o.subTitleText = isCredit() ? S::account_credit_debt_hint() : QString();
        o.hintText = emptyMoneyHint;
        o.isMoney = true;
        o.lengthLimit = 12;
        // The installment row comes right after this one, but only for an edited credit account
        // with a total other than 0. In every other case this row ends the group.
        o.lastInGroup = !isCredit() || !isEdit() || !m_installTotal || *m_installTotal == 0;
        m_money = new OptionEditItem(o);
        m_money->setObjectName(QStringLiteral("assetMoneyItem"));
        m_money->field()->setText(m_moneyText);
        m_form->addWidget(m_money);
    }
    // The next field on Enter.
    if (m_name) {
        // Enter follows the order of the rows: name, then limit if there is one, then money.
        QPointer<OptionEditItem> next = isCredit() ? m_limit : m_money;
        connect(m_name->field(), &QLineEdit::returnPressed, this, [next] {
            if (next)
                next->field()->setFocus();
        });
    }
    if (m_limit) {
        QPointer<OptionEditItem> next = m_money;
        connect(m_limit->field(), &QLineEdit::returnPressed, this, [next] {
            if (next)
                next->field()->setFocus();
        });
    }
    if (isCredit()) {
        // rebuild() runs on nearly every change, so two guards keep the sum from being loaded
        // again: m_installLoading while the task is under way, and m_installTotal once the result
        // is there, even when it is 0.
        if (isEdit() && !m_installTotal && !m_installLoading)
            async::startDetached(_loadTotalInstall(), "asset editor installments");
        if (m_installTotal && *m_installTotal != 0) {
            OptionItem::Options o;
            o.title = QStringLiteral("已有分期欠款");
            o.trailingText = date_utils::formatMoney(*m_installTotal, -1, QString(), 2, false, true);
            o.lastInGroup = true;
            m_form->addWidget(new OptionItem(o));
        }
        m_form->addWidget(new OptionGroup(S::group_title_account_info()));
        // Builds the statement day row or the payment day row. It is called at once and may
        // capture by reference, but the handlers inside outlive this method and therefore copy
        // self and state.
        auto dayRow = [&](bool state) {
            const int day = state ? m_stateDay : m_payDay;
            auto *trail = new QWidget;
            auto *row = new QHBoxLayout(trail);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            if (day < 1) {
                row->addWidget(label(S::common_to_select(), inks::hint));
                row->addWidget(arrow(inks::hint));
            } else {
                row->addWidget(
                    label(QStringLiteral("每月") + date_utils::twoDigits(day) + QStringLiteral("日"),
                          inks::accent));
                // Shown only when a day is set; it is the way back to "no day", since the date
                // sheet itself only returns a day.
                auto *clear = new KitButton(QStringLiteral("×"), KitButton::Kind::Text);
                clear->setObjectName(state ? QStringLiteral("clearStateDay") : QStringLiteral("clearPayDay"));
                AppTheme::follow(clear, [clear](const Theme &th) { clear->setTextColor(th.hintColor); });
                clear->setPaddings(4, 0);
                connect(clear, &KitButton::activated, this, [self, state] {
                    if (!self)
                        return;
                    if (state)
                        self->setStateDay(-1);
                    else
                        self->setPayDay(-1);
                });
                row->addWidget(clear);
            }
            OptionItem::Options o;
            o.title = state ? S::account_state_date() : S::account_pay_date();
            o.trailingWidget = trail;
            o.onTap = [self, state] {
                if (self)
                    self->_chooseDate(state);
            };
            auto *item = new OptionItem(o);
            item->setObjectName(state ? QStringLiteral("stateDayRow") : QStringLiteral("payDayRow"));
            m_form->addWidget(item);
        };
        dayRow(true);
        dayRow(false);
        auto *sw = new KLSwitchWidget(m_stateIn);
        sw->setObjectName(QStringLiteral("stateInSwitch"));
        // The new value is taken from m_stateIn, not from the switch: the setter redraws the form
        // and a new switch appears with the stored state. The row's onTap does the same.
        connect(sw, &QAbstractButton::clicked, this, [self] {
            if (self)
                self->setStateIn(!self->m_stateIn);
        });
        OptionItem::Options o;
        o.title = S::account_state_date_incount();
        o.subTitle = S::account_state_date_incount_hint();
        o.trailingWidget = sw;
        o.onTap = [self] {
            if (self)
                self->setStateIn(!self->m_stateIn);
        };
        o.lastInGroup = true;
        m_form->addWidget(new OptionItem(o));
    }
    m_form->addSpacing(12);
    {
        // The colour tells whether a tap leads to a choice of currency. With multi-currency off
        // the row still reacts, but _onClickCurrency() then explains the feature instead.
        const bool multi = UserApiConfigs::isMultiCurrencyOpen();
        auto *trail = new QWidget;
        auto *row = new QHBoxLayout(trail);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(label(m_currency, multi ? inks::accent : inks::hint));
        row->addWidget(arrow(multi ? inks::accent : inks::hint));
        OptionItem::Options o;
        o.title = S::asset_currency();
        o.subTitle = S::asset_currency_hint();
        o.trailingWidget = trail;
        o.onTap = [self] {
            if (self)
                self->_onClickCurrency();
        };
        auto *item = new OptionItem(o);
        item->setObjectName(QStringLiteral("currencyRow"));
        m_form->addWidget(item);
    }
    {
        auto *sw = new KLSwitchWidget(m_inCount);
        sw->setObjectName(QStringLiteral("inCountSwitch"));
        connect(sw, &QAbstractButton::clicked, this, [self] {
            if (self)
                self->setInCount(!self->m_inCount);
        });
        OptionItem::Options o;
        o.title = S::account_in_count();
        o.subTitle = S::account_in_count_hint();
        o.trailingWidget = sw;
        o.onTap = [self] {
            if (self)
                self->setInCount(!self->m_inCount);
        };
        o.lastInGroup = true;
        m_form->addWidget(new OptionItem(o));
    }
    m_form->addSpacing(24);
    ProcessButton::Options po;
    po.text = S::common_save();
    // A redraw during a save makes a new button, which has to show the running save again.
    po.loading = m_saving;
    po.roundCorner = 8;
    po.onPressed = [self] {
        if (self)
            self->_onSave();
    };
    m_save = new ProcessButton(po);
    m_save->setObjectName(QStringLiteral("assetSaveButton"));
    m_form->addWidget(m_save);
    m_form->addStretch(1);
    // When adding, the title contains the type's name, so it can change with setType().
    if (m_bar)
        m_bar->setTitle(title());
}

void SubmitAssetCommonWidget::setType(const AssetType &type, const std::optional<Bank> &bank)
{
    m_type = type;
    m_bank = bank;
    rebuild();
}

void SubmitAssetCommonWidget::setStateDay(int day)
{
    m_stateDay = day;
    rebuild();
}

void SubmitAssetCommonWidget::setPayDay(int day)
{
    m_payDay = day;
    rebuild();
}

void SubmitAssetCommonWidget::setStateIn(bool on)
{
    m_stateIn = on;
    rebuild();
}

void SubmitAssetCommonWidget::setInCount(bool on)
{
    m_inCount = on;
    rebuild();
}

void SubmitAssetCommonWidget::setCurrency(const QString &code)
{
    // Choosing the same currency again changes nothing, so the redraw is skipped.
    if (code == m_currency)
        return;
    m_currency = code;
    rebuild();
}

// Finds the full type of the edited asset in the local table by type and stype, and the bank where
// the type needs one. If no type matches, the values copied by the constructor stay in use.
QCoro::Task<> SubmitAssetCommonWidget::_initAssetType()
{
    QPointer<SubmitAssetCommonWidget> self(this);
    if (!m_editAsset)
        co_return;
    const Asset asset = *m_editAsset;
    std::optional<AssetType> match;
    for (const AssetTypeWrapper &w : AssetTypeDao().listAll()) {
        if (w.type && w.type->type == asset.type && w.type->stype == asset.stype) {
            match = *w.type;
            break;
        }
    }
    if (!match || !self)
        co_return;
    if (ChooseAssetTypeSheet::needBank(*match) && asset.icon && !asset.icon->isEmpty()) {
        // The bank is recognised by its icon alone; if several banks share the icon, the first one
        // is taken.
        const QList<Bank> banks = BankDao().listAll(QStringList{QStringLiteral("icon")}, {*asset.icon});
        // Stopping here keeps the stored icon in m_type, which _beforeSubmit() writes back.
        // Calling setType() without a bank would replace it with the type's own icon.
        if (banks.isEmpty())
            co_return;
        self->setType(*match, banks.first());
        co_return;
    }
    self->setType(*match, std::nullopt);
}

// Sums the installments still to be counted and puts the combined debt in the money field. With
// installments of 1000 plus a fee of 20 the total is -1020; with a stored balance of -500 the
// field shows -1520.
QCoro::Task<> SubmitAssetCommonWidget::_loadTotalInstall()
{
    QPointer<SubmitAssetCommonWidget> self(this);
    // Set before the first wait, so a rebuild() during the pause does not start a second load.
    m_installLoading = true;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(250);
    // The wait hands control back to the rebuild() that started this task. Without it the
    // rebuild() at the end would run inside the unfinished one.
    co_await timer;
    // The page may have been closed during the wait, so self is tested before any member is
    // touched.
    if (!self || !m_editAsset)
        co_return;
    double sum = 0;
    // An installment without inCount or status is counted; one with status -1 or with inCount
    // other than 1 is left out.
    for (const Installment &i : InstallmentDao().listByAsset(home_hooks::userId(), m_editAsset->assetId.value_or(-1)))
        if (i.inCount.value_or(1) == 1 && i.status.value_or(1) != -1)
            sum = Decimal::add(sum, Decimal::add(i.money, i.fee));
    // Debt is negative here, as in the asset's balance, so the two can simply be added.
    m_installTotal = -sum;
    if (m_money)
        m_moneyText = m_money->field()->text();
    m_moneyText = moneyText(Decimal::add(*m_installTotal, m_editAsset->money.value_or(0)));
    // The field has to take the new text as well, because rebuild() below reads m_moneyText back
    // from it and would otherwise bring back the old amount.
    if (m_money)
        m_money->field()->setText(m_moneyText);
    m_installLoading = false;
    rebuild();
}

void SubmitAssetCommonWidget::_chooseAssetAddType()
{
    setFocus();
    QPointer<SubmitAssetCommonWidget> self(this);
    auto *sheet = new ChooseAssetTypeSheet(
        [self](QWidget *s, const AssetType &type, const std::optional<Bank> &bank) {
            closeOverlayOf(s);
            if (self)
                self->setType(type, bank);
        },
        S::title_choose_asset_type());
    base::showSheet(this, sheet, true);
}

void SubmitAssetCommonWidget::_chooseDate(bool state)
{
    setFocus();
    QPointer<SubmitAssetCommonWidget> self(this);
    // The callback gets only the day, and it is created before the sheet exists. This shared
    // holder is filled in after construction, so that the callback can find the sheet to close.
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new ChooseDateSheet(
        [self, state, sheetRef](int day) {
            // The sheet closes, then the day is stored and the form redrawn.
            if (*sheetRef)
                closeOverlayOf(*sheetRef);
            if (!self)
                return;
            if (state)
                self->setStateDay(day);
            else
                self->setPayDay(day);
        },
        state ? S::asset_choose_state_date() : S::asset_choose_pay_date(), state ? m_stateDay : m_payDay, 31, this);
    *sheetRef = sheet;
    base::showSheet(this, sheet);
}

// Takes one of three ways: with multi-currency off, a guide that leads to the settings; for a new
// account, the currency list at once; for an existing account, a warning first and the list only
// after confirmation.
void SubmitAssetCommonWidget::_onClickCurrency()
{
    QPointer<SubmitAssetCommonWidget> self(this);
    auto choose = [self] {
        if (!self)
            return;
        currency_choice::showSelectedCurrencyListSheet(
            self, S::asset_currency_choose(),
            [self](const Currency &c) {
                if (self)
                    self->setCurrency(c.symbol.value_or(QString()));
            },
            true);
    };
    if (!UserApiConfigs::isMultiCurrencyOpen()) {
        BaseTipsListSheet::Buttons b;
        b.confirmText = S::asset_currency_open_confirm();
        b.cancelText = S::common_cancel();
        b.onConfirm = [self](BaseTipsListSheet *sheet) {
            closeOverlayOf(sheet);
            if (self)
                base::gotoPage(self, home_hooks::makePage(QStringLiteral("settings"), S::settings_title()));
        };
        // The sheet copies its buttons when it is built, so cancel must know it before then.
        auto sheetRef = std::make_shared<QPointer<QWidget>>();
        b.onCancel = [sheetRef] {
            if (*sheetRef)
                closeOverlayOf(*sheetRef);
        };
        auto *sheet = new IndexTipsListSheet(S::common_tips(),
                                             {S::asset_currency_guide_1(), S::asset_currency_guide_2(),
                                              S::asset_currency_guide_3(), S::asset_currency_change_alert()},
                                             b);
        *sheetRef = sheet;
        base::showSheet(this, sheet);
        return;
    }
    if (!isEdit()) {
        choose();
        return;
    }
    platform_utils::DialogReactArgs args;
    args.themeColor = AppTheme::current().errorColor;
    args.confirmText = S::asset_currency_change_confirm();
    args.confirmCallback = choose;
    platform_utils::showDialogReact(this, S::common_tips(), S::asset_currency_change_alert(), args);
}

// Builds the asset to send without changing the page. An edit starts from a copy of the stored
// asset, so values the form does not show are sent back unchanged.
Asset SubmitAssetCommonWidget::_beforeSubmit(double money, double limit) const
{
    Asset asset;
    if (m_editAsset) {
        asset = *m_editAsset;  // a copy: the caller's asset stays as it was until the server answers
    } else {
        asset.userId = home_hooks::userId();
    }
    if (isCredit()) {
        // Starts from the stored credit data for the same reason; only the four values set below
        // come from the form.
        CreditInfo credit = m_editAsset && m_editAsset->creditInfo ? *m_editAsset->creditInfo : CreditInfo();
        credit.limit = limit;
        credit.paydate = m_payDay;
        credit.statedate = m_stateDay;
        credit.statein = m_stateIn ? 1 : 0;
        asset.creditInfo = credit;
    } else {
        // An account moved from a credit type to another one must not keep its limit and days.
        asset.creditInfo.reset();
    }
    asset.name = (m_name ? m_name->field()->text() : m_nameText).trimmed();
    asset.money = money;
    asset.incount = m_inCount ? 1 : 0;
    if (UserApiConfigs::isMultiCurrencyOpen())
        asset.setCurrency(m_currency);
    else if (!m_editAsset)
        asset.setCurrency(std::nullopt);
    // With the switch off an edited account keeps its stored currency: resetting it would
    // silently re-value its past bills.
    AssetExtra extra = m_editAsset && m_editAsset->extra ? *m_editAsset->extra : AssetExtra();
    // Set only when there is no stored extra, so an edited account keeps the initmoney it has.
    if (!m_editAsset || !m_editAsset->extra)
        extra.initmoney = -404.0;
    if (needBank() && m_bank) {
        asset.icon = m_bank->icon;
        asset.color = m_bank->c;
        extra.bank = m_bank->name;
    } else {
        asset.icon = m_type.icon;
        asset.color = m_type.c;
    }
    asset.type = m_type.type;
    asset.stype = m_type.stype;
    asset.extra = extra;
    return asset;
}

void SubmitAssetCommonWidget::_onSave()
{
    if (m_saving)
        return;
    const QString name = (m_name ? m_name->field()->text() : m_nameText).trimmed();
    // Checked after trimming, so a name made of spaces counts as empty. The allowed length is 1 to
    // 16.
    if (name.isEmpty() || name.size() > 16) {
        if (m_name)
            m_name->field()->setFocus();
        functions::toast(S::alert_no_name());
        return;
    }
    const QString limitText = m_limit ? m_limit->field()->text().trimmed() : QString();
    double limit = functions::string2Double(limitText);
    // An empty limit keeps a card's "no limit"; a new card without one gets 0.
    if (isCredit() && limitText.isEmpty() && m_editAsset && m_editAsset->creditInfo
        && m_editAsset->creditInfo->limit.value_or(-1) < 0)
        limit = -1;
    const double entered = functions::string2Double(m_money ? m_money->field()->text() : m_moneyText);
    const double install = m_installTotal.value_or(0);
    double money = entered;
    if (isCredit()) {
        // Only a typed negative limit is refused. The -1 set above for "no limit" comes with an
        // empty field and passes.
        if (limit < 0 && !limitText.isEmpty()) {
            functions::toast(QStringLiteral("请输入总额度"));
            return;
        }
        // The total debt cannot be smaller than its installment part. With installments of -1020
        // an entry of -500 is refused and -1520 passes. An entry of 0 or more is not checked here.
        if (m_installTotal && install != 0 && entered < 0 && entered > install) {
            functions::toast(QStringLiteral("总欠款不能小于已有分期欠款"));
            return;
        }
        // Undoes the sum made in _loadTotalInstall(): -1520 entered with installments of -1020
        // gives a balance of -500 to store.
        money = Decimal::sub(entered, install);
    }
    const Asset asset = _beforeSubmit(money, limit);
    if (!isEdit()) {
        async::startDetached(_submitAsset(asset, false), "asset submit");
        return;
    }
    // Both amounts include the installments, so the dialog shows a credit account's figures as the
    // money field does. The same total is added on both sides, so it does not create a difference
    // by itself.
    const double oldAmount = Decimal::add(m_oldMoney, install);
    const double newAmount = Decimal::add(money, install);
    if (oldAmount == newAmount) {
        async::startDetached(_submitAsset(asset, false), "asset submit");
        return;
    }
    QPointer<SubmitAssetCommonWidget> self(this);
    // The asset is copied into the callback, so what gets saved is the form as it was when the
    // save button was pressed. The answer only decides withDiff.
    submit_asset_utils::showDiffMoneyDialog(this, oldAmount, newAmount, [self, asset](bool withDiff) {
        if (self)
            async::startDetached(self->_submitAsset(asset, withDiff), "asset submit");
    });
}

void SubmitAssetCommonWidget::_endSaving()
{
    m_saving = false;
    if (m_save)
        m_save->setLoading(false);
}

// Takes the asset by value, because the task goes on after its caller has returned. A failure
// leaves the page open with the button usable again; after success m_saving stays true, so nothing
// can be sent twice while the page closes.
QCoro::Task<> SubmitAssetCommonWidget::_submitAsset(Asset asset, bool withDiff)
{
    QPointer<SubmitAssetCommonWidget> self(this);
    // _onSave() tests this too, but the dialog's answer arrives later and a save may have begun by
    // then.
    if (m_saving)
        co_return;
    m_saving = true;
    if (m_save)
        m_save->setLoading(true);
    // The server works a correction record out from the balance it holds: the bills waiting for
    // sync go first, and until they are through the account is not saved.
    if (isEdit() && asset.assetId) {
        const bool sent = co_await asset_refresh::sendPendingBillsFirst();
        if (!self)
            co_return;
        if (!sent) {
            _endSaving();
            co_return;
        }
    }
    const auto r = co_await AssetAPI().submit(home_hooks::userId(), asset, std::nullopt, withDiff,
                                              home_hooks::currentBookId());
    if (!r.isSuccess() || !r.data || !r.data->asset) {
        if (self)
            self->_endSaving();
        co_return;
    }
    // From here to the last step no member is used: the server has accepted the asset, so it is
    // stored and announced even if the page was closed meanwhile.
    const SubmitAssetWrapper w = *r.data;
    EventBus &bus = EventBus::instance();
    // A failed local write is only logged, as the server already has the asset. The "bill.add"
    // event is skipped if store() throws, while "asset.submit" below is sent either way.
    try {
        balance::AssetSubmitMovements::store(*w.asset, w.bindBill);
        if (w.bindBill)
            bus.sendEvent(QStringLiteral("bill.add"), QVariant::fromValue(*w.bindBill));
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("saved asset not stored: ") + QString::fromUtf8(e.what()));
    }
    bus.sendEvent(QStringLiteral("asset.submit"), QVariant::fromValue(*w.asset));
    if (self)
        base::popPage(self);
}
