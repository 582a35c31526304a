/*
 * Lets the user pick the source and target accounts of a transfer, swap them and mark the transfer
 * as a repayment. The accounts live in the shared SubmitBillState, while this page keeps the
 * repayment mark and reports it through a callback. Opening, choosing and swapping all write
 * through _onSetAsset, which refuses the same account on both sides. Account changes made
 * elsewhere arrive by the assetsChanged signal, and m_writing keeps the page from reacting to its
 * own writes.
 */
#include "ui/bill/subpage/TransferPage.h"

#include "core/functions.h"
#include "core/kv/KV.h"
#include "currency/CurrencyHelper.h"
#include "texts/S.h"
#include "ui/asset/ChooseAssetSheetWidget.h"
#include "ui/asset/widget/AssetViews.h"
#include "ui/base/Overlay.h"
#include "ui/bill/EditorData.h"
#include "ui/bill/SubmitBillState.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/Tappable.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/date_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

TransferAssetRow::TransferAssetRow(const QString &placeholder, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_placeholder(placeholder), m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(58);
    setAccessibleName(placeholder);
}

void TransferAssetRow::setAsset(const std::optional<Asset> &asset)
{
    m_asset = asset;
    setAccessibleName(nameText());
    update();
}

QString TransferAssetRow::nameText() const
{
    // The placeholder stands for a missing account only; an account without a name gives an empty
    // text.
    return m_asset ? m_asset->name.value_or(QString()) : m_placeholder;
}

QString TransferAssetRow::moneyText() const
{
    const double money = m_asset ? m_asset->getMoneyWithInstalment() : 0.0;
    return date_utils::formatMoney(money, -1, m_asset ? CurrencyHelper::getAssetSign(&*m_asset) : QString());
}

namespace {

// Both account rows and the repayment row are the same card: the card colour, a divider border
// and round ends.
void paintCard(QPainter &p, const QRect &r, const Theme &t)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole border inside the
    // widget.
    const QRectF box = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    // Capped at half the height to keep the ends round: a 58 px row has a 57 px box and a radius
    // of 28.5, while a box taller than 64 px stays at 32.
    const qreal radius = qMin<qreal>(32, box.height() / 2);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    p.fillPath(path, t.cardColor);
    p.setPen(QPen(t.dividerColor, 1));
    p.drawPath(path);
    p.restore();
}

class CardWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintCard(p, rect(), AppTheme::current());
    }
};

} // namespace

QRectF TransferAssetRow::iconRect() const
{
    return QRectF(16, (height() - 24) / 2.0, 24, 24);
}

void TransferAssetRow::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCard(p, rect(), t);
    if (m_asset) {
        asset_item::paintAssetIcon(p, iconRect(), m_asset->icon.value_or(QString()),
                                   m_asset->name.value_or(QString()), t);
    } else {
        QColor fill = t.hintColor;
        fill.setAlphaF(0.1);
        QColor border = t.hintColor;
        border.setAlphaF(0.2);
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
        p.drawEllipse(iconRect());
    }
    QFont f = font();
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(m_asset ? t.textMain : t.hintColor);
    const QString money = moneyText();
    QFont bold = f;
    bold.setBold(true);
    // The money is measured first, in the bold font it is drawn with, and the name gets what is
    // left. At a width of 400 and moneyW 82, the name box is 242 wide and ends at 294, 8 px before
    // the money starts at 302. A longer name is elided; the money is not.
    const int moneyW = QFontMetrics(bold).horizontalAdvance(money) + 2;
    const QRectF nameBox(52, 0, width() - 52 - 16 - moneyW - 8, height());
    p.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(nameText(), Qt::ElideRight, int(nameBox.width())));
    p.setFont(bold);
    p.setPen(m_asset ? t.textMain : t.hintColor);
    p.drawText(QRectF(width() - 16 - moneyW, 0, moneyW, height()), Qt::AlignVCenter | Qt::AlignRight, money);
}

void TransferAssetRow::mouseReleaseEvent(QMouseEvent *e)
{
    // Letting go outside the row cancels the tap.
    if (rect().contains(e->position().toPoint()) && m_onTap)
        m_onTap();
}

namespace {

// The swap button between the two rows: two arrows in the body text colour.
class SwapButton : public QAbstractButton {
public:
    SwapButton()
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(50);
        setAccessibleName(QStringLiteral("交换账户"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppTheme::current().textMain, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // y grows downwards, so the left arrow points up and the right one down, each with half a
        // head on its outer side.
        const QPointF c = QRectF(rect()).center();
        p.drawLine(c + QPointF(-4, -8), c + QPointF(-4, 8));
        p.drawLine(c + QPointF(-4, -8), c + QPointF(-8, -4));
        p.drawLine(c + QPointF(4, 8), c + QPointF(4, -8));
        p.drawLine(c + QPointF(4, 8), c + QPointF(8, 4));
    }
};

} // namespace

TransferPage::TransferPage(SubmitBillState *state, qint64 initInAssetId, std::function<void(bool)> onRepaymentChanged,
                           const std::optional<Bill> &editBill, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_initInAssetId(initInAssetId)
    , m_onRepaymentChanged(std::move(onRepaymentChanged))
    , m_editBill(editBill)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 0, 24, 0);
    outer->addStretch(1);
    m_source = new TransferAssetRow(S::from_asset(), [this] { _showChooseAssetSheet(Side::Source); });
    m_target = new TransferAssetRow(S::target_asset(), [this] { _showChooseAssetSheet(Side::Target); });
    auto *swap = new SwapButton;
    connect(swap, &QAbstractButton::clicked, this, [this] { _switchAsset(); });
    outer->addWidget(m_source);
    outer->addWidget(swap);
    outer->addWidget(m_target);
    m_repayGap = new QWidget;
    m_repayGap->setFixedHeight(50);
    outer->addWidget(m_repayGap);

    // The whole row toggles, not only its switch.
    m_repayRow = new Tappable<CardWidget>([this] { _toggleIsHunaKuan(); });
    auto *row = new QHBoxLayout(m_repayRow);
    row->setContentsMargins(16, 8, 16, 8);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(S::transfer_mark_as_huankuan());
    auto *hint = new StyledLabel(S::transfer_mark_as_huankuan_hint(), roles::hint);
    hint->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(hint);
    row->addLayout(texts, 1);
    m_switch = new KLSwitchWidget(false);
    m_switch->setAccessibleName(S::transfer_mark_as_huankuan());
    // redraw() sets the switch with setChecked, which does not emit clicked, so a toggle cannot
    // trigger itself again.
    connect(m_switch, &QAbstractButton::clicked, this, [this] { _toggleIsHunaKuan(); });
    row->addWidget(m_switch);
    m_repayRow->setObjectName(QStringLiteral("repaymentRow"));
    outer->addWidget(m_repayRow);
    outer->addStretch(1);
    connect(m_state, &SubmitBillState::assetsChanged, this, [this] { onAssetsChanged(); });
    // Runs after all widgets exist, because setting an account redraws them. The redraw that
    // follows covers the case where no account was set here.
    start();
    redraw();
}

void TransferPage::start()
{
    // A new bill gets at most a preset target; an edited one restores both sides. An id that is
    // missing, not positive or not found leaves its side untouched.
    if (!m_editBill) {
        if (m_initInAssetId > 0) {
            if (std::optional<Asset> a = editor_data::findAsset(m_initInAssetId))
                _onSetAsset(a, Side::Target);
        }
        return;
    }
    const qint64 from = m_editBill->fromid.value_or(-1);
    const qint64 to = m_editBill->targetid.value_or(-1);
    if (from > 0)
        if (std::optional<Asset> a = editor_data::findAsset(from))
            _onSetAsset(a, Side::Source);
    if (to > 0)
        if (std::optional<Asset> a = editor_data::findAsset(to))
            _onSetAsset(a, Side::Target);
}

void TransferPage::_onSetAsset(const std::optional<Asset> &asset, Side side)
{
    const std::optional<Asset> &other = side == Side::Source ? m_state->inAsset() : m_state->outAsset();
    // A refused account changes neither the state nor the repayment mark. An empty asset passes
    // this check and clears its side.
    if (asset && other && asset->assetId == other->assetId) {
        functions::toast(S::transfer_asset_can_not_same());
        return;
    }
    {
        QScopedValueRollback<bool> writing(m_writing, true);
        if (side == Side::Source)
            m_state->setOutAsset(asset);
        else
            m_state->setInAsset(asset);
    }
    // Only the target decides the repayment row, so a new source keeps what the user set on the
    // switch.
    if (side == Side::Target)
        updateFlags();
    afterChange();
}

// The accounts are the editor's: the spend tab's account chip and a category's remembered account
// set the out account (clearing an equal target), and a save reloads the balances. The panel
// shows what a save will use.
void TransferPage::onAssetsChanged()
{
    if (m_writing)
        return;
    const std::optional<Asset> &in = m_state->inAsset();
    // The signal does not say what changed. With the same target id, only the rows need repainting
    // and the user's switch choice must survive; with another id, or a target gained or lost (none
    // counts as -1), the flags are worked out afresh.
    if ((in ? in->assetId.value_or(-1) : -1) == m_flagsTargetId) {
        redraw();
        return;
    }
    updateFlags();
    afterChange();
}

void TransferPage::updateFlags()
{
    const std::optional<Asset> &in = m_state->inAsset();
    m_flagsTargetId = in ? in->assetId.value_or(-1) : -1;
    // For a new bill the target's type decides, and type 2 both shows the row and turns the mark
    // on. For an edited bill its own type 3 decides, whichever target is picked.
    if (!m_editBill)
        m_isCreditIn = m_markRepayment = in && in->type.value_or(0) == 2;
    else
        m_isCreditIn = m_markRepayment = m_editBill->type.value_or(0) == 3;
}

void TransferPage::afterChange()
{
    redraw();
    if (m_isCreditIn && m_markRepayment)
        showHuanKuanTips();
    callback();
}

void TransferPage::_switchAsset()
{
    // Copies, not references: the getters return references into the state, which the next step
    // empties.
    const std::optional<Asset> out = m_state->outAsset();
    const std::optional<Asset> in = m_state->inAsset();
    {
        // Both sides are cleared first, or the equality check would refuse the swap: with source 3
        // and target 8, setting 8 as the source would clash with the target still being 8. The
        // target is set last, so the flags end up following the new one.
        QScopedValueRollback<bool> writing(m_writing, true);
        m_state->setOutAsset(std::nullopt);
        m_state->setInAsset(std::nullopt);
    }
    _onSetAsset(in, Side::Source);
    _onSetAsset(out, Side::Target);
}

void TransferPage::_toggleIsHunaKuan()
{
    // Flips the page's own mark, whether the row or the switch was tapped, and redraw() brings the
    // switch in line.
    m_markRepayment = !m_markRepayment;
    redraw();
    callback();
}

void TransferPage::_showChooseAssetSheet(Side side)
{
    ChooseAssetSheetWidget::Options o;
    o.title = side == Side::Source ? S::transfer_choose_out_asset() : S::transfer_choose_in_asset();
    // The sheet may answer after the page is gone; the QPointer is then null and the choice is
    // dropped.
    QPointer<TransferPage> self(this);
    ChooseAssetSheetWidget::openSheet(this, o, [self, side](const std::optional<Asset> &asset) {
        if (self)
            self->_onSetAsset(asset, side);
    });
}

void TransferPage::redraw()
{
    m_source->setAsset(m_state->outAsset());
    m_target->setAsset(m_state->inAsset());
    // The gap hides together with the row, so no blank space is left to push the centred accounts
    // up.
    m_repayGap->setVisible(m_isCreditIn);
    m_repayRow->setVisible(m_isCreditIn);
    m_switch->setChecked(m_markRepayment);
    m_switch->update();
}

void TransferPage::callback()
{
    // While the repayment row is hidden, false is reported.
    if (m_onRepaymentChanged)
        m_onRepaymentChanged(m_isCreditIn ? m_markRepayment : false);
}

void TransferPage::showHuanKuanTips()
{
    // The tip appears once per stored key, and an edited bill neither shows it nor uses it up. The
    // key is saved before the dialog opens, so the tip counts as seen however the dialog is
    // closed.
    if (m_editBill || KV::getSysBool(QStringLiteral("sys_credit_huankuan")))
        return;
    KV::saveSysBool(QStringLiteral("sys_credit_huankuan"), true);
    platform_utils::DialogReactArgs args;
    args.confirmText = S::common_i_see();
    platform_utils::showDialogReact(this, S::common_tips(), S::transfer_huankuan_tips(), args);
}
