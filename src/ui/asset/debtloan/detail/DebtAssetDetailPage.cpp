/*
 * Shows one debt or loan: a painted header with its amounts and dates, its bills, and a bottom bar
 * to repay, append, or finish and reopen it. The bar is built once and refilled whenever the
 * finished status or the running request changes. Finishing goes from the button through a
 * confirmation to debtloan::finish, and the stored asset it returns is adopted by the page.
 * Callbacks hold a QPointer, because the page may be gone when they run.
 */
#include "ui/asset/debtloan/detail/DebtAssetDetailPage.h"

#include "bean/billlist/RangeBillListDebt.h"
#include "core/async/Detach.h"
#include "core/functions.h"
#include "texts/S.h"
#include "ui/asset/AssetHelper.h"
#include "ui/asset/debtloan/DebtLoanPresenters.h"
#include "ui/asset/debtloan/append/AppendDebtPage.h"
#include "ui/asset/debtloan/pay/PayDebtPage.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/LayoutClear.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "utils/date_utils.h"

#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace {
QString plain(double v)
{
    return date_utils::formatMoney(v);
}
} // namespace

DebtAssetDetailPage::DebtAssetDetailPage(const Asset &asset, QWidget *parent) : AbsAssetDetailPage(asset, parent)
{
    setObjectName(QStringLiteral("debtDetailPage"));
    // A debt runs over years: its bills carry the year.
    listView()->model()->rowOptions.fullDate = true;
}

// The title tells the direction, 51 for what is still to be repaid and 52 for what is still to be
// collected, so headerCells can show the balance without its sign.
QString DebtAssetDetailPage::_getTitle(const Asset &asset)
{
    const qint64 s = asset.stype.value_or(0);
    if (s == 51)
        return QStringLiteral("剩余待还");
    if (s == 52)
        return QStringLiteral("剩余待收");
    return QStringLiteral("--");
}

std::unique_ptr<AbsRangeBillList> DebtAssetDetailPage::makeBillList(const Asset &asset) const
{
    return std::make_unique<RangeBillListDebt>(asset);
}

// The first pair is the large balance; the others are laid out two to a row by paintHeader. With
// loanInfo six more follow, which makes three rows; without it the balance stands alone. A changed
// number of pairs needs headerHeight changed too.
QList<QPair<QString, QString>> DebtAssetDetailPage::headerCells() const
{
    const Asset &a = asset();
    QList<QPair<QString, QString>> out;
    out << qMakePair(_getTitle(a), plain(std::fabs(a.getDebtLoanMoney())));
    if (a.loanInfo) {
        const LoanInfo &l = *a.loanInfo;
        out << qMakePair(QStringLiteral("已还金额"), plain(l.totalpay.value_or(0)));
        out << qMakePair(QStringLiteral("借款总额"), plain(std::fabs(l.money.value_or(0))));
        out << qMakePair(QStringLiteral("借款日期"), l.startdate ? *l.startdate : QStringLiteral("无"));
        out << qMakePair(QStringLiteral("还款日期"),
                         l.enddate && !l.enddate->isEmpty() ? *l.enddate : QStringLiteral("无"));
        out << qMakePair(QStringLiteral("添加日期"), date_utils::time2Date(a.createtime.value_or(0)));
        // A debt without incount is shown as counted.
        out << qMakePair(_isDebt() ? QStringLiteral("计入总借入") : QStringLiteral("计入总借出"),
                         a.incount.value_or(1) == 1 ? QStringLiteral("是") : QStringLiteral("否"));
    }
    return out;
}

int DebtAssetDetailPage::headerHeight(int) const
{
    // Mirrors the steps of paintHeader: 12 above the card, 16 padding, 20 for the title, 34 for
    // the balance, 52 for each of three rows and 12 at the bottom. That gives 250 with loanInfo
    // and 94 without.
    return 12 + 16 + 20 + 34 + (asset().loanInfo ? 3 * 52 : 0) + 12;
}

void DebtAssetDetailPage::paintHeader(QPainter &p, const QRect &r) const
{
    const Theme &t = AppTheme::current();
    const QRect card = r.adjusted(0, 12, 0, 0);
    const bool grey = isFinished();
    const QColor valueColor = grey ? t.hintColor : t.textMain;
    // Paired with the restore at the end, so the font, pen and brush set here do not leak into
    // what is painted next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(t.cardColor);
    p.drawRoundedRect(card, 8, 8);
    const QList<QPair<QString, QString>> cells = headerCells();
    const int left = card.left() + 16;
    const int width = card.width() - 32;
    int y = card.top() + 16;
    p.setFont(pixelFont(13));
    p.setPen(t.hintColor);
    p.drawText(QRect(left, y, width, 20), Qt::AlignLeft | Qt::AlignVCenter, cells[0].first);
    y += 20;
    p.setFont(pixelFont(22, QFont::Bold));
    p.setPen(valueColor);
    p.drawText(QRect(left, y, width, 34), Qt::AlignLeft | Qt::AlignVCenter, cells[0].second);
    y += 34;
    // Seven cells give i = 1, 3 and 5, so the pairs 1-2, 3-4 and 5-6. The test on i + 1 keeps
    // cells[i + c] in range and would leave out a last cell without a partner.
    for (int i = 1; i + 1 < cells.size(); i += 2) {
        for (int c = 0; c < 2; ++c) {
            // With a width of 300 the columns start at 0 and 150 and are 142 wide, which leaves a
            // gap of 8. The 8 above and the 44 of height fill the row step of 52.
            const QRect cell(left + c * width / 2, y + 8, width / 2 - 8, 44);
            p.setFont(pixelFont(12));
            p.setPen(t.hintColor);
            p.drawText(cell.adjusted(0, 0, 0, -22), Qt::AlignLeft | Qt::AlignVCenter, cells[i + c].first);
            p.setFont(pixelFont(15, QFont::DemiBold));
            p.setPen(valueColor);
            const QRect value = cell.adjusted(0, 22, 0, 0);
            // Cut with the metrics of the font set just above, so a long amount ends in an
            // ellipsis and does not run into the next column.
            p.drawText(value, Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(cells[i + c].second, Qt::ElideRight, value.width()));
        }
        y += 52;
    }
    p.restore();
}

QList<QWidget *> DebtAssetDetailPage::getActions()
{
    QList<QWidget *> out;
    QPointer<DebtAssetDetailPage> self(this);
    // The base class may offer no refresh action; the bar then starts with edit.
    if (QWidget *refresh = refreshAction())
        out << refresh;
    auto *edit = KLAppBar::buildSimpleBarAction(
        [self] {
            if (self)
                AssetHelper::gotoEdit(self, self->asset());
        },
        KIcon::None, S::common_edit());
    edit->setObjectName(QStringLiteral("detailEditAction"));
    out << edit;
    auto *del = KLAppBar::buildSimpleBarAction(
        [self] {
            if (!self)
                return;
            // The page is closed from the callback, not right after the call, so it stays open
            // until the deletion reports back.
            AssetHelper::deleteAsset(self, self->asset(), [self] {
                if (self)
                    base::popPage(self);
            });
        },
        KIcon::None, S::common_delete(), QString(), AppTheme::current().errorColor);
    del->setObjectName(QStringLiteral("detailDeleteAction"));
    out << del;
    return out;
}

QWidget *DebtAssetDetailPage::buildBottomActions()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("debtBottomBar"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Kept so that fillBottom can replace the buttons inside the same box later.
    m_bottom = box;
    fillBottom();
    return box;
}

void DebtAssetDetailPage::fillBottom()
{
    // Nothing to fill until buildBottomActions has run.
    if (!m_bottom)
        return;
    QLayout *row = m_bottom->layout();
    base::clearLayout(row);
    // Remembers which status the buttons were built for; onAssetAdopted compares with it and
    // refills only on a change.
    m_bottomFinished = isFinished();
    QPointer<DebtAssetDetailPage> self(this);
    const Theme &t = AppTheme::current();
    if (!isFinished()) {
        auto *pay = new KitButton(_isDebt() ? S::tranfser_credit_simple() : S::title_pay_loan());
        pay->setObjectName(QStringLiteral("debtPayButton"));
        pay->setMinHeight(44);
        connect(pay, &KitButton::activated, this, [self] {
            if (!self)
                return;
            // Read at the tap, not when the button was built, so a balance repaid in the meantime
            // counts. A missing balance is treated as settled.
            if (self->asset().money.value_or(0) == 0) {
                functions::toast(QStringLiteral("债务已经结清"));
                return;
            }
            base::gotoPage(self, new PayDebtPage(self->asset()));
        });
        auto *append = new KitButton(S::title_debtloan_append());
        append->setObjectName(QStringLiteral("debtAppendButton"));
        append->setMinHeight(44);
        connect(append, &KitButton::activated, this, [self] {
            if (self)
                base::gotoPage(self, new AppendDebtPage(self->asset()));
        });
        row->addWidget(pay);
        row->addWidget(append);
    }
    ProcessButton::Options o;
    o.text = isFinished() ? S::title_debtloan_finish_status() : S::title_debtloan_finish();
    // The button is created anew on each fill, so its busy state has to come from the page's own
    // flag.
    o.loading = m_finishing;
    o.roundCorner = 8;
    o.bgColor = isFinished() ? t.disabledColor : QColor(0x55, 0x55, 0x5c);
    o.textColor = Qt::white;
    o.onPressed = [self] {
        // The flag also blocks a second request while one is under way.
        if (self && !self->m_finishing)
            self->_beforeFinish();
    };
    auto *finish = new ProcessButton(o);
    finish->setObjectName(QStringLiteral("debtFinishButton"));
    finish->button()->setLeadingIcon(KIcon::Check);
    finish->button()->setMinHeight(44);
    row->addWidget(finish);
    // Equal shares, whether the row holds three buttons or just the reopening one. The cast relies
    // on buildBottomActions having made the layout a QHBoxLayout.
    for (int i = 0; i < row->count(); ++i)
        static_cast<QHBoxLayout *>(row)->setStretch(i, 1);
}

void DebtAssetDetailPage::onAssetAdopted()
{
    // Finished or reopened elsewhere: the buttons follow (a finished debt offers only reopening).
    if (m_bottom && isFinished() != m_bottomFinished)
        fillBottom();
}

void DebtAssetDetailPage::_beforeFinish()
{
    QPointer<DebtAssetDetailPage> self(this);
    platform_utils::DialogReactArgs args;
    args.confirmCallback = [self] {
        if (self)
            async::startDetached(self->_doFinish(), "debt finish");
    };
    // One path serves both directions, since debtloan::finish flips the status; only the question
    // differs.
    platform_utils::showDialogReact(this, S::common_tips(),
                                    isFinished() ? QStringLiteral("取消结束状态后，此债务继续出现在债务列表中，确定要执行吗？")
                                                 : QStringLiteral("结束债务后，此债务将不能够继续使用，确定要执行吗？"),
                                    args);
}

QCoro::Task<> DebtAssetDetailPage::_doFinish()
{
    QPointer<DebtAssetDetailPage> self(this);
    // Set before the refill, so the new button is drawn as loading.
    m_finishing = true;
    fillBottom();
    const std::optional<Asset> stored = co_await debtloan::finish(asset());
    // The page may have been closed during the request; from here on members are touched only if
    // it still exists.
    if (!self)
        co_return;
    // Cleared on failure too, otherwise the button would stay blocked.
    m_finishing = false;
    if (stored)
        _onChangeAsset(*stored);
    // Follows the adoption of the stored asset, so the buttons match the new status; after a
    // failure it just ends the loading state.
    fillBottom();
    rebuildRows();
}
