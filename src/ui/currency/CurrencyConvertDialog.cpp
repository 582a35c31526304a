/*
 * Converts a bill's amount from one currency to another in a dialog whose amount, price and target
 * fields feed each other. The constructor builds the fields and queues a first price load; the
 * rows that come back fill the price, and the price then fills the target amount. After that an
 * edit of the amount or price recomputes the target, and an edit of the target recomputes the
 * price. Picking another source currency settles the target currency anew and reloads the prices.
 * Confirm checks the fields, settles the amount in the base currency, closes the dialog and then
 * calls back.
 */
#include "ui/currency/CurrencyConvertDialog.h"

#include "core/async/Detach.h"
#include "core/config/UserApiConfigs.h"
#include "core/functions.h"
#include "currency/CurrencyManagePresenterImpl.h"
#include "database/CurrencyDao.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/base/textformatter/MoneyValidator.h"
#include "ui/common/Decorations.h"
#include "ui/common/StyledLabel.h"
#include "ui/currency/CurrencyChooseWidget.h"
#include "ui/currency/CurrencyViews.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/Decimal.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Returned by reference, so setPriceSource can overwrite the one source that every dialog shares.
CurrencyConvertDialog::PriceSource &priceSource()
{
    static CurrencyConvertDialog::PriceSource source;
    return source;
}

QString money2(double v)
{
    // Zero, a negative number and NaN all fail v > 0 and leave the field empty instead of showing
    // a 0.
    return v > 0 ? date_utils::formatMoney(v, -1, QString(), 2, false, false) : QString();
}

// In the locale's decimal separator without grouping, as the fields are parsed: a "." that groups
// thousands elsewhere would otherwise read the rate back a hundred million times too large.
QString price8(double v)
{
    // The finite check also turns away infinity, which a division by a very small amount can give.
    return v > 0 && std::isfinite(v) ? date_utils::formatMoney(v, -1, QString(), 8, false, false) : QString();
}

double parse(const QLineEdit *f)
{
    return functions::string2Double(f->text().trimmed());
}

// A field that is never narrower than its whole text, nor than `sample`: a rate shown cut reads
// as another number (".64788732" for 0.64788732). The labels beside it give way instead.
class WholeTextField : public QLineEdit {
public:
    explicit WholeTextField(const QString &sample) : m_sample(sample)
    {
        // The layout asks for the minimum size again only when told to, so each change of text has
        // to announce it.
        connect(this, &QLineEdit::textChanged, this, [this] { updateGeometry(); });
    }

    QSize minimumSizeHint() const override
    {
        const QSize least = QLineEdit::minimumSizeHint();
        const QFontMetrics fm = fontMetrics();
        const QMargins tm = textMargins();
        constexpr int kInnerMargin = 2; // QLineEdit keeps this much free on each side of its text
        // The wider of the two wins: the sample holds the width while the field is empty or short,
        // and a longer text pushes it further.
        const int textWidth = qMax(fm.horizontalAdvance(text()), fm.horizontalAdvance(m_sample));
        QStyleOptionFrame opt;
        initStyleOption(&opt);
        // The style adds its frame around the text. A text 70 wide without text margins asks for
        // 70 + 2 * 2 = 74 before that frame.
        const QSize need = style()->sizeFromContents(
            QStyle::CT_LineEdit, &opt,
            QSize(textWidth + 2 * kInnerMargin + tm.left() + tm.right(), least.height()), this);
        return {qMax(least.width(), need.width()), least.height()};
    }

private:
    QString m_sample;
};

// Sets a field's text; a field that is not being edited shows the start of it.
void showText(QLineEdit *f, const QString &text)
{
    f->setText(text);
    // setText leaves the cursor at the end, which would scroll a long number to its tail. A field
    // being typed in keeps its cursor.
    if (!f->hasFocus())
        f->setCursorPosition(0);
}

// Builds a right-aligned number field without a parent; the layout it is added to gives it one. A
// non-empty sample selects the field that keeps its whole text visible. The validator belongs to
// the field and goes with it.
QLineEdit *moneyField(int decimals, int maxLength, const QString &sample = QString())
{
    QLineEdit *f = sample.isEmpty() ? new QLineEdit : new WholeTextField(sample);
    f->setAlignment(Qt::AlignRight);
    f->setMaxLength(maxLength);
    f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Amounts and rates are never negative, so the "-" is refused with the letters.
    auto *validator = new MoneyValidator(decimals, maxLength, f);
    validator->setUnsigned(true);
    f->setValidator(validator);
    return f;
}

} // namespace

// Takes effect at the next load, also in a dialog that is already open, because loadRows looks the
// source up each time it runs.
void CurrencyConvertDialog::setPriceSource(PriceSource source)
{
    priceSource() = std::move(source);
}

// The sign of the fee handed in is kept in m_givenFee and decides for the life of the dialog
// whether the fee row is a fee (above 0), a coupon (below 0) or absent (0). The field itself shows
// the amount without its sign.
CurrencyConvertDialog::CurrencyConvertDialog(int billType, const std::optional<Asset> &asset,
                                             const CurrencyValues &values, OnConfirm onConfirm, QWidget *parent)
    : QWidget(parent)
    , m_billType(billType)
    , m_asset(asset)
    , m_values(*CurrencyValues::copy(values))
    , m_givenFee(values.srcFeeOrCoupon.value_or(0))
    , m_onConfirm(std::move(onConfirm))
{
    const Theme &t = AppTheme::current();
    // Has to come before refreshLabels below, which shows the target currency settled here.
    ensureTarget();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 20);
    auto *title = new QLabel(S::currency_convert_title());
    title->setFont(t.titleMedium.font());
    col->addWidget(title);
    // The hints keep the hint colour of the theme in force, also after a switch.
    const auto hint = [](int size) {
        return [size](const Theme &th) { return th.bodySmall.withSize(size).withColor(th.hintColor); };
    };
    auto *tips = new StyledLabel(S::currency_convert_tips(), hint(12));
    tips->setWordWrap(true);
    col->addWidget(tips);
    col->addWidget(new Divider);
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(10);
    int row = 0;
    // Each row of fields ends with a divider across the dialog.
    auto endRow = [&] { grid->addWidget(new Divider, row++, 0, 1, 3); };
    m_src = moneyField(2, 12);
    m_srcChooser = new CurrencyChooseWidget(
        QString(), [this] { _chooseSrcSymbol(); }, canChangeSrcSymbol());
    grid->addWidget(new QLabel(S::amount()), row, 0);
    grid->addWidget(m_src, row, 1);
    grid->addWidget(m_srcChooser, row++, 2);
    endRow();
    // Created even when there is no fee or coupon, because refreshValue, refreshTargetHint and
    // _onConfirm use it without a null check. The chooser beside it does stay null in that case.
    m_fee = moneyField(2, 12);
    if (m_givenFee != 0) {
        grid->addWidget(new QLabel(getFeeOrCouponTitle()), row, 0);
        grid->addWidget(m_fee, row, 1);
        m_feeChooser = new CurrencyChooseWidget(QString(), {}, false);
        grid->addWidget(m_feeChooser, row++, 2);
        endRow();
    } else {
        m_fee->hide();
    }
    // Sized for a rate of eight decimals (more when a longer one stands in it).
    m_price = moneyField(8, 20, price8(0.12345678));
    // An icon, so the price field keeps the width of its eight decimals.
    m_refresh = new KLRefreshButton(KLRefreshButton::Style::AppBar, [this] { _loadCurrency(); });
    m_refresh->setToolTip(S::common_refresh());
    grid->addWidget(new QLabel(S::currency_price()), row, 0);
    grid->addWidget(m_price, row, 1);
    grid->addWidget(m_refresh, row++, 2, Qt::AlignRight);
    endRow();
    m_target = moneyField(2, 12);
    m_targetChooser = new CurrencyChooseWidget(QString(), {}, false);
    m_targetTitle = new QLabel;
    m_targetHint = new StyledLabel(QString(), hint(11));
    m_targetHint->setWordWrap(true);
    auto *titleBox = new QVBoxLayout;
    titleBox->addWidget(m_targetTitle);
    titleBox->addWidget(m_targetHint);
    grid->addLayout(titleBox, row, 0);
    grid->addWidget(m_target, row, 1);
    grid->addWidget(m_targetChooser, row++, 2);
    endRow();
    grid->setColumnStretch(1, 1);
    col->addLayout(grid);
    m_hint = new StyledLabel(QString(), hint(12));
    m_hint->setAlignment(Qt::AlignRight);
    col->addWidget(m_hint);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new KitButton(S::common_cancel(), KitButton::Kind::Outlined);
    auto *confirm = new KitButton(S::common_confirm());
    connect(cancel, &KitButton::activated, this, [this] { closeOverlayOf(this); });
    connect(confirm, &KitButton::activated, this, [this] { _onConfirm(); });
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    col->addLayout(buttons);

    // textEdited fires for the user's typing but not for setText. That lets the two handlers write
    // into each other's fields without calling each other in a loop.
    connect(m_src, &QLineEdit::textEdited, this, [this] { onSrcOrPriceChanged(); });
    connect(m_price, &QLineEdit::textEdited, this, [this] { onSrcOrPriceChanged(); });
    connect(m_target, &QLineEdit::textEdited, this, [this] { onTargetChanged(); });
    refreshLabels();
    refreshValue();
    // The prices load once the dialog is on screen.
    setLoading(true);
    // The timer runs after the constructor has returned, and a dialog destroyed before then is not
    // loaded.
    QPointer<CurrencyConvertDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->_loadCurrency();
    });
}

// Without a home window around context the overlay is still built and returned, but it is not
// shown.
Overlay *CurrencyConvertDialog::show(QWidget *context, int billType, const std::optional<Asset> &asset,
                                     const CurrencyValues &values, OnConfirm onConfirm)
{
    auto *dialog = new CurrencyConvertDialog(billType, asset, values, std::move(onConfirm));
    HomeWindow *w = HomeWindow::of(context);
    auto *overlay = new Overlay(Overlay::Kind::Dialog, dialog, w);
    if (w)
        w->showOverlay(overlay, context);
    return overlay;
}

// True without an account, and also when the account already uses the source currency, so that the
// bill is converted to the base currency instead. With a USD account, a USD amount goes to the
// base currency, while a EUR amount goes to USD.
bool CurrencyConvertDialog::targetIsBase() const
{
    if (!m_asset)
        return true;
    return m_asset->currency() == m_values.srcSymbol.value_or(QString());
}

void CurrencyConvertDialog::ensureTarget()
{
    // Bill types 2 and 3 keep the target currency they were given; their source currency is fixed
    // too, see canChangeSrcSymbol.
    if (m_billType == 2 || m_billType == 3)
        return;
    m_values.targetSymbol = targetIsBase() ? UserApiConfigs::getBaseCurrency() : m_asset->currency();
}

QString CurrencyConvertDialog::getTargetTitle() const
{
    if (m_billType == 2 || m_billType == 3)
        return S::currency_target_money();
    return targetIsBase() ? S::currency_base() : S::currency_out_money();
}

QString CurrencyConvertDialog::getTargetHint() const
{
    if (m_billType == 2 || m_billType == 3)
        return QString();
    return targetIsBase() ? S::currency_convert_to_base() : S::currency_out_money_hint();
}

QString CurrencyConvertDialog::getFeeOrCouponTitle() const
{
    if (m_givenFee > 0)
        return S::fee();
    if (m_givenFee < 0)
        return S::coupon();
    return QString();
}

// Writes the currency codes and target texts from m_values, so it has to follow each change of a
// symbol there.
void CurrencyConvertDialog::refreshLabels()
{
    m_srcChooser->setCode(m_values.srcSymbol.value_or(QString()));
    if (m_feeChooser)
        m_feeChooser->setCode(m_values.srcSymbol.value_or(QString()));
    m_targetChooser->setCode(m_values.targetSymbol.value_or(QString()));
    m_targetTitle->setText(getTargetTitle());
    m_targetHint->setText(getTargetHint());
    // Hidden when empty, so that it takes no room under the title.
    m_targetHint->setVisible(!getTargetHint().isEmpty());
}

// Leaves the price empty: it is not part of these values and arrives with loadRows, which then
// recomputes the target amount too.
void CurrencyConvertDialog::refreshValue()
{
    m_src->setText(money2(m_values.srcValue.value_or(0)));
    m_fee->setText(money2(std::fabs(m_values.srcFeeOrCoupon.value_or(0))));
    m_target->setText(money2(m_values.targetValue.value_or(0)));
}

void CurrencyConvertDialog::setLoading(bool on)
{
    m_loading = on;
    m_refresh->updateRefreshState(on);
}

void CurrencyConvertDialog::_loadCurrency()
{
    async::startDetached(loadRows(), "currency dialog prices");
}

// Fetches the price rows and fills the price from them. When no price can be had, the fields keep
// what they show and a toast tells the user.
QCoro::Task<> CurrencyConvertDialog::loadRows()
{
    // The dialog can be closed while the rows are on their way, so no member may be touched after
    // the wait before this pointer is checked.
    QPointer<CurrencyConvertDialog> self(this);
    setLoading(true);
    const std::optional<QString> base = m_values.baseSymbol ? m_values.baseSymbol
                                                             : std::optional<QString>(UserApiConfigs::getBaseCurrency());
    const std::optional<QString> src = m_values.srcSymbol, target = m_values.targetSymbol;
    CurrencyConvertor::Rows rows;
    if (priceSource()) {
        // A copy, so that a setPriceSource call during the wait cannot destroy the function whose
        // task is still running.
        PriceSource source = priceSource();
        rows = co_await source(src, target, base);
    } else {
        rows = co_await CurrencyConvertor::loadCurrency(src, target, base);
    }
    if (!self)
        co_return;
    setLoading(false);
    // A row without a positive price is no better than a missing one: no price is guessed.
    const std::optional<double> price = CurrencyConvertor::priceBetween(rows.src, rows.target);
    if (!price) {
        // Rows of a currency that is no longer picked must not price the new one at Confirm.
        if (m_srcRow && m_srcRow->symbol != m_values.srcSymbol)
            m_srcRow.reset();
        if (m_targetRow && m_targetRow->symbol != m_values.targetSymbol)
            m_targetRow.reset();
        functions::toast(QStringLiteral("汇率加载失败"));
        co_return;
    }
    // Kept for Confirm, which needs the source and base rows to work out the amount in the base
    // currency.
    m_srcRow = rows.src;
    m_targetRow = rows.target;
    m_baseRow = rows.base;
    showText(m_price, price8(*price));
    // Setting the price from code does not fire textEdited, so the target amount has to be
    // recomputed by hand.
    onSrcOrPriceChanged();
}

void CurrencyConvertDialog::onSrcOrPriceChanged()
{
    // An amount of 100 at a price of 0.14 gives 14. An empty or zero product clears the target
    // field.
    const double v = parse(m_src) * parse(m_price);
    const QString text = v > 0 ? date_utils::formatMoney(v, -1, QString(), 2, false, false) : QString();
    // The field would cut a longer result to a wrong amount: it stays empty instead, so Confirm
    // asks for one.
    if (text.size() > m_target->maxLength()) {
        // The target holds 12 characters: 1000000000 at a price of 1000 gives 1000000000000,
        // already 13 digits before the decimals.
        m_target->clear();
        functions::toast(S::alert_money_to_large_12());
    } else {
        m_target->setText(text);
    }
    refreshTargetHint();
}

// Works the price back from the amount the user wants to arrive at: 29 for a source amount of 200
// gives 29 / 200 = 0.145. Without a source amount the price is cleared rather than divided by
// zero.
void CurrencyConvertDialog::onTargetChanged()
{
    const double a = parse(m_src);
    showText(m_price, a > 0 ? price8(parse(m_target) / a) : QString());
    refreshTargetHint();
}

QString CurrencyConvertDialog::formulaHint() const
{
    return m_hint->text();
}

void CurrencyConvertDialog::refreshTargetHint()
{
    // The texts go into the hint as they stand in the fields, so 100 at 0.14 without a fee reads
    // "≈100*0.14".
    const QString a = m_src->text().trimmed(), p = m_price->text().trimmed(), f = m_fee->text().trimmed();
    if (parse(m_src) > 0 && parse(m_price) > 0) {
        if (functions::string2Double(f) == 0)
            m_hint->setText(QStringLiteral("≈") + a + QLatin1Char('*') + p);
        else
            m_hint->setText(QStringLiteral("≈(") + a + QLatin1Char('-') + f + QStringLiteral(")*") + p);
    } else {
        m_hint->clear();
    }
}

void CurrencyConvertDialog::_chooseSrcSymbol()
{
    if (!canChangeSrcSymbol())
        return;
    // The fields give up the focus, so the keyboard closes under the sheet.
    setFocus();
    QPointer<CurrencyConvertDialog> self(this);
    currency_choice::showSelectedCurrencyListSheet(this, S::currency_manage_title(),
                                                   [self](const Currency &c) {
                                                       // The sheet may call back after the dialog is gone;
                                                       // a currency without a code is ignored.
                                                       if (self && c.symbol && !c.symbol->isEmpty())
                                                           self->chooseSrcSymbol(*c.symbol);
                                                   });
}

// The order matters: the target currency depends on the new source, the labels show both, and the
// load asks for the prices of both.
void CurrencyConvertDialog::chooseSrcSymbol(const QString &symbol)
{
    if (!canChangeSrcSymbol())
        return;
    m_values.srcSymbol = symbol;
    ensureTarget();
    refreshLabels();
    _loadCurrency();
}

// Returns false with a toast and leaves the dialog open when a check fails; true means the dialog
// was closed and the callback, if set, was called.
bool CurrencyConvertDialog::_onConfirm()
{
    const double a = parse(m_src), tv = parse(m_target), f = parse(m_fee);
    if (a <= 0 || tv <= 0) {
        functions::toast(QStringLiteral("请输入转换金额"));
        return false;
    }
    // The checks fill a copy, so a failed one leaves m_values as it was.
    CurrencyValues v = m_values;
    v.srcValue = a;
    v.targetValue = tv;
    if (m_givenFee > 0) {
        // A fee equal to the whole amount still passes; one above it is refused.
        if (a < f) {
            functions::toast(S::bill_fee_can_not_than_total_money());
            return false;
        }
        v.srcFeeOrCoupon = f;
    } else if (m_givenFee < 0) {
        if (a < f) {
            functions::toast(S::bill_coupon_can_not_than_total_money());
            return false;
        }
        // The field holds no sign, so it is put back here: a coupon given as -5 and edited to 3 is
        // stored as -3.
        v.srcFeeOrCoupon = -f;
    } else {
        v.srcFeeOrCoupon = 0.0;
    }
    // When the target is the base currency, its amount is the base amount as well. The first test
    // is needed because two missing symbols would compare as equal.
    if (v.baseSymbol && v.baseSymbol == v.targetSymbol) {
        v.baseValue = tv;
    } else if (const std::optional<double> p = CurrencyConvertor::priceBetween(m_srcRow, m_baseRow)) {
        // Uses the loaded rows rather than the price field, which stands for source to target: 100
        // at a source-to-base price of 7 gives 700.
        v.baseValue = Decimal::multiple(a, *p);
    } else {
        // Without both prices the amount in the base currency is unknown; a 0 would count the
        // bill as nothing in every base-currency total, so the user refreshes the prices first.
        functions::toast(QStringLiteral("汇率加载失败"));
        return false;
    }
    m_values = v;
    // The callback is copied out first and v is a local, so nothing after the close needs the
    // dialog to be alive.
    OnConfirm cb = m_onConfirm;
    closeOverlayOf(this);
    if (cb)
        cb(v);
    return true;
}

namespace currency_choice {

void showSelectedCurrencyListSheet(QWidget *context, const QString &title, std::function<void(const Currency &)> onChoose,
                                   bool withBase)
{
    // The choice handler has to close a sheet that does not exist yet when the handler is made.
    // Both share this holder, which is filled once the sheet is built and turns null if the sheet
    // is deleted.
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new SelectedCurrencyListSheet(
        title,
        [onChoose, sheetRef](const Currency &c) {
            if (*sheetRef)
                closeOverlayOf(*sheetRef);
            if (onChoose)
                onChoose(c);
        },
        nullptr, withBase);
    *sheetRef = sheet;
    base::showSheet(context, sheet);
}

} // namespace currency_choice
