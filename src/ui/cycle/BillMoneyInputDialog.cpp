/*
 * Edits an amount as a total plus at most one adjustment, a fee or a coupon, and returns the two
 * as a pair of numbers. The bill type decides which fields are built; absent ones stay null and
 * the later steps skip them. The constructor unpacks the pair into the fields, and typing a fee or
 * coupon clears the other. Confirming checks the texts, packs them into a pair again, closes the
 * overlay and calls the callback; a failed check shows a toast and leaves the dialog open.
 */
#include "ui/cycle/BillMoneyInputDialog.h"

#include "core/HelpSite.h"
#include "core/functions.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/cycle/CycleViews.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/sheet/ListSheet.h"
#include "ui/widget/tipssheet/TipsSheets.h"
#include "utils/date_utils.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// An absent field counts as 0. Surrounding spaces are dropped before parsing.
double readMoney(const QLineEdit *f) { return f ? KLMoneyFormatter::string2Double(f->text().trimmed()) : 0; }

QString startText(double v) { return date_utils::formatMoney(v, -1, QString(), 2, true, false); }

// Appends a money row to the column but returns its inner line edit, because callers only read,
// fill, connect and focus the text.
QLineEdit *moneyField(QVBoxLayout *col, const QString &title, const QString &name)
{
    OptionEditItem::Options o;
    o.title = title;
    o.isMoney = true;
    // Total, coupon and fee are all amounts without sign.
    o.moneyWithoutSign = true;
    o.lengthLimit = 12;
    o.hintText = date_utils::formatMoney(0.0, -1, QString(), 2, false, false);
    auto *row = new OptionEditItem(o);
    row->field()->setObjectName(name);
    col->addWidget(row);
    return row->field();
}
} // namespace

// Type 1 gets the total alone, types 2 and 3 get all three fields, and other types get total and
// coupon.
BillMoneyInputDialog::BillMoneyInputDialog(int billType, QPair<double, double> pair, OnResult onResult, QWidget *parent)
    : QWidget(parent)
    , m_type(billType)
    , m_withCoupon(billType != 1)
    , m_withFee(billType == 2 || billType == 3)
    , m_onResult(std::move(onResult))
{
    setObjectName(QStringLiteral("BillMoneyInputDialog"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(cycle_views::label(S::money_input_dialog_title(), [](const Theme &t) { return cycle_views::bold(t, 16); }));
    if (m_withCoupon && m_withFee) {
        QLabel *sub = cycle_views::label(S::money_input_dialog_sub_title(), cycle_views::hint);
        sub->setObjectName(QStringLiteral("moneyDialogSubtitle"));
        titles->addWidget(sub);
    }
    header->addLayout(titles, 1);
    KLAppBar::BarAction help;
    help.iconAsset = QStringLiteral("assets/icons/ic_help.svg");
    help.iconColor = AppTheme::current().hintColor;
    help.tooltips = S::common_tips();
    m_tips = KLAppBar::buildSimpleBarAction([this] { showTipsSheet(); }, help);
    m_tips->setObjectName(QStringLiteral("moneyTipsButton"));
    header->addWidget(m_tips, 0, Qt::AlignTop);
    col->addLayout(header);
    col->addSpacing(12);
    col->addWidget(cycle_views::divider());
    m_total = moneyField(col, S::total_amount(), QStringLiteral("totalField"));
    if (m_withCoupon)
        m_coupon = moneyField(col, S::coupon(), QStringLiteral("couponField"));
    if (m_withFee)
        m_fee = moneyField(col, S::fee(), QStringLiteral("feeField"));
    const double t = pair.first;
    const double f = pair.second;
    // The sign of the second number picks the field: (100, 2) puts 2 in the fee, (100, -5) puts 5
    // in the coupon, and 0 fills neither. A value whose field was not built for this type is not
    // shown.
    if (m_fee && f > 0)
        m_fee->setText(startText(f));
    if (m_coupon && f < 0)
        m_coupon->setText(startText(-f));
    if (t > 0)
        m_total->setText(startText(t));
    // The keyboard's action: "next" to the following field, "done" on the last one.
    QList<QLineEdit *> order{m_total};
    if (m_coupon)
        order << m_coupon;
    if (m_fee)
        order << m_fee;
    // The last field has a null successor, so Enter there only drops the focus and does not
    // confirm.
    for (int i = 0; i < order.size(); ++i) {
        QLineEdit *next = i + 1 < order.size() ? order[i + 1] : nullptr;
        connect(order[i], &QLineEdit::returnPressed, this, [f = order[i], next] {
            if (next)
                next->setFocus();
            else
                f->clearFocus();
        });
    }
    // textEdited fires for the user's typing but not for clear() or setText(), so clearing one
    // field does not set off the other's handler, and the prefill above triggers neither. An entry
    // of 0 leaves the other field alone.
    if (m_fee && m_coupon) {
        // Fee and coupon exclude each other.
        connect(m_fee, &QLineEdit::textEdited, this, [this] {
            if (readMoney(m_fee) > 0)
                m_coupon->clear();
        });
        connect(m_coupon, &QLineEdit::textEdited, this, [this] {
            if (readMoney(m_coupon) > 0)
                m_fee->clear();
        });
    }
    col->addWidget(cycle_views::divider());
    col->addSpacing(24);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    KitButton *cancel = KLDialogReact::buildCancelButton(this);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    buttons->addWidget(cancel, 1);
    const QColor accent = AppTheme::current().secondary;
    QColor tint = accent;
    tint.setAlphaF(0.2);
    KitButton *confirm = KLDialogReact::buildActionButton(S::common_confirm(), tint, accent);
    confirm->setObjectName(QStringLiteral("dialogConfirm"));
    connect(confirm, &KitButton::clicked, this, [this] { _onConfirm(); });
    buttons->addWidget(confirm, 1);
    col->addLayout(buttons);
    // Focus is requested from the event loop, because the dialog is not on screen yet during
    // construction. With the field as context object, the call is dropped if the field is
    // destroyed first.
    QTimer::singleShot(0, m_total, [f = m_total] { f->setFocus(); });
}

// Puts the dialog in an overlay of the window that context belongs to. Without such a window the
// overlay is scheduled for deletion, so the caller must not keep the returned pointer beyond the
// current event.
Overlay *BillMoneyInputDialog::show(QWidget *context, int billType, QPair<double, double> pair, OnResult onResult)
{
    auto *content = new BillMoneyInputDialog(billType, pair, std::move(onResult));
    content->setMinimumWidth(300);
    auto *o = new Overlay(Overlay::Kind::Dialog, content);
    if (HomeWindow *w = HomeWindow::of(context))
        w->showOverlay(o, context);
    else
        o->deleteLater();
    return o;
}

void BillMoneyInputDialog::_onConfirm()
{
    const double t = readMoney(m_total);
    // The negated comparison also turns away NaN, which a test for t <= 0 would let through.
    if (!(t > 0)) {
        functions::toast(S::alert_no_money());
        return;
    }
    double r = 0;
    if (m_withFee) {
        const double f = readMoney(m_fee);
        // A fee equal to the total passes; only a larger one is refused.
        if (t < f) {
            functions::toast(S::bill_fee_can_not_than_total_money());
            m_fee->setFocus();
            return;
        }
        if (f > 0)
            r = f;
    }
    if (m_withCoupon) {
        const double c = readMoney(m_coupon);
        if (t < c) {
            functions::toast(S::bill_coupon_can_not_than_total_money());
            m_coupon->setFocus();
            return;
        }
        // Total 100 with coupon 5 gives (100, -5). The coupon is handled after the fee and would
        // replace it if both were positive, which the edit handlers rule out for typed input.
        if (c > 0)
            r = -c;
    }
    // Closing the overlay may destroy this dialog together with m_onResult, so the callback is
    // copied first and only locals are used after the close.
    OnResult cb = m_onResult;
    closeOverlayOf(this);
    if (cb)
        cb(t, r);
}

void BillMoneyInputDialog::showTipsSheet()
{
    auto icon = [](const char *file) { return help_site::url(QStringLiteral("/res/") + QLatin1String(file)); };
    // Only the coupon text depends on the type. The fee tile is listed for every type, even where
    // the dialog has no fee field.
    const bool transfer = m_type == 2 || m_type == 3;
    const QString nl(QLatin1Char('\n'));
    BaseTipsListSheet::Buttons b;
    b.confirmText = S::common_i_see();
    b.onConfirm = [](BaseTipsListSheet *sheet) { closeOverlayOf(sheet); };
    auto *sheet = new TileTipsListSheet(
        S::common_tips(),
        {TileItem{S::fee(), S::fee_for_transfer_hint() + nl + S::fee_for_transfer_eg(), icon("ic_fee.svg")},
         TileItem{S::coupon(),
                  transfer ? S::coupon_hint_transfer() + nl + S::coupon_eg_2() : S::coupon_hint_spend() + nl + S::coupon_eg_1(),
                  icon("ic_coupon.svg")}},
        b);
    sheet->setObjectName(QStringLiteral("moneyTipsSheet"));
    base::showSheet(this, sheet);
}
