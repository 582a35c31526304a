/*
 * Shows the open or finished debts or loans of one kind as a scrolling list of cards, topped on
 * the open list by a summary with a ring of the settled share. Loading starts from onStart, the
 * refresh button or a broadcast, and these all end in _doRefresh, which awaits the presenter. The
 * assets come back through onGetList into m_stat, and buildContentList then rebuilds the rows from
 * m_stat alone. The header and row widgets paint themselves from the data given at construction,
 * so new data means new widgets. Callbacks that can outlive the page hold it through a QPointer.
 */
#include "ui/asset/debtloan/home/DebtLoanHomePage.h"

#include "core/HelpSite.h"
#include "core/async/Detach.h"
#include "core/functions.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/asset/AssetHelper.h"
#include "ui/asset/AssetSortPage.h"
#include "ui/asset/debtloan/submit/SubmitLoanPage.h"
#include "ui/asset/widget/AssetViews.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/WebPage.h"
#include "ui/common/Decorations.h"
#include "ui/common/Icons.h"
#include "ui/common/LayoutClear.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/RefreshControls.h"
#include "utils/DeviceUtils.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The debt guide on the help site; no site, no help action.
QString guideUrl()
{
    return help_site::url(QStringLiteral("/zhaiwu.html"));
}
} // namespace

// ---- header

DebtLoanHeaderWidget::DebtLoanHeaderWidget(qint64 stype, const AssetStat &stat, QWidget *parent)
    : QWidget(parent), m_stype(stype), m_stat(stat)
{
    setObjectName(QStringLiteral("debtLoanHeader"));
    setMinimumHeight(104);
}

// Any stype other than 51 falls through to the loan figures, here and in _getLeftValue, so both
// must test the same value or the ring would mix debts with loans.
double DebtLoanHeaderWidget::_getTotalValue() const { return m_stype == 51 ? m_stat.debtTotal : m_stat.loanTotal; }
double DebtLoanHeaderWidget::_getLeftValue() const { return m_stype == 51 ? m_stat.debtLeft : m_stat.loanLeft; }

// Works on absolute values, so the sign in which debts or loans are stored does not matter. A
// principal of -1000 with -250 left gives (1000 - 250) / 1000 = 0.75. A zero total returns 0 and
// avoids the division. The result is not clamped: with more left than the total it is negative,
// and the painting code has to cope with that.
double DebtLoanHeaderWidget::settledShare() const
{
    const double total = std::fabs(_getTotalValue());
    if (total == 0)
        return 0;
    return (total - std::fabs(_getLeftValue())) / total;
}

QString DebtLoanHeaderWidget::leftText() const
{
    return date_utils::formatMoney(_getLeftValue());
}

// The sum named here is the principal, not what is left; leftText covers the latter. The count is
// the size of the asset list held by the stat.
QString DebtLoanHeaderWidget::summaryText() const
{
    return S::debtloan_summary_prefix() + QStringLiteral(" ") + QString::number(m_stat.assetList.size())
           + QStringLiteral(" ") + S::debtloan_summary_suffix() + QStringLiteral(", ")
           + (m_stype == 51 ? S::title_total_debt() : S::title_total_loan()) + QStringLiteral(" ")
           + date_utils::formatMoney(_getTotalValue());
}

// Lays the card out from the right: the ring is placed first and the text gets the width that
// remains. At a width of 360 with the 64 px ring, the card spans 12 to 347, the ring starts at 267
// and textW is 223, so text runs from 28 and stops 16 px short of the ring.
void DebtLoanHeaderWidget::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // No bottom margin is taken, so the 104 px minimum height leaves a 92 px card; the third text
    // line ends at 86 px within it.
    const QRect card = rect().adjusted(12, 12, -12, 0);
    p.setPen(Qt::NoPen);
    p.setBrush(t.cardColor);
    p.drawRoundedRect(card, 8, 8);
    const int ring = Responsive::isMobile(this) ? 64 : 72;
    const QRect ringBox(card.right() - 16 - ring, card.center().y() - ring / 2, ring, ring);
    const int textW = ringBox.left() - card.left() - 32;
    const int x = card.left() + 16;
    p.setFont(pixelFont(13));
    p.setPen(t.hintColor);
    p.drawText(QRect(x, card.top() + 12, textW, 20), Qt::AlignLeft | Qt::AlignVCenter, S::debtloan_left());
    p.setFont(pixelFont(22, QFont::Bold));
    p.setPen(t.textMain);
    p.drawText(QRect(x, card.top() + 32, textW, 32), Qt::AlignLeft | Qt::AlignVCenter, leftText());
    p.setFont(pixelFont(13));
    p.setPen(t.textSubtitle);
    p.drawText(QRect(x, card.top() + 66, textW, 20), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(summaryText(), Qt::ElideRight, textW));
    const QColor c = base::getBillColor(m_stype == 51 ? 0 : 1, t.dark);
    QColor track = c;
    track.setAlphaF(0.15);
    // The 6 px pen is centred on the outline and reaches 3 px to either side, so the inset of 4
    // keeps the stroke inside ringBox.
    const QRectF arc = QRectF(ringBox).adjusted(4, 4, -4, -4);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(track, 6));
    p.drawEllipse(arc);
    p.setPen(QPen(c, 6, Qt::SolidLine, Qt::RoundCap));
    const double share = settledShare();
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
    // at 90 * 16 puts the beginning at the top, and the negative span runs clockwise: a share of
    // 0.75 gives -4320. The share is capped at a full circle, and zero or less skips the arc,
    // since the round cap could otherwise leave a dot. The percentage text below uses the uncapped
    // share.
    if (share > 0)
        p.drawArc(arc, 90 * 16, -int(std::round(std::min(1.0, share) * 360 * 16)));
    p.setFont(pixelFont(10));
    p.setPen(t.textMain);
    p.drawText(ringBox, Qt::AlignCenter, QString::number(share * 100, 'f', 2) + QStringLiteral("%"));
}

// ---- row

DebtLoanItemWidget::DebtLoanItemWidget(const Asset &asset, std::function<void(const Asset &)> onSort, bool compact,
                                       QWidget *parent)
    : QWidget(parent), m_asset(asset), m_onSort(std::move(onSort)), m_compact(compact)
{
    setObjectName(QStringLiteral("debtLoanItem"));
    setMinimumHeight(sizeHint().height());
    setCursor(Qt::PointingHandCursor);
}

// Drops the sign, so a debt and a loan of the same size read alike; the surrounding list tells
// them apart.
QString DebtLoanItemWidget::amountText(const Asset &asset)
{
    return date_utils::formatMoney(std::fabs(asset.getDebtLoanMoney()));
}

// Repeats the card margins of paintRow and must change together with them, because this rectangle
// serves both for painting the button and for hit testing. For a row 360 wide the card is 336 wide
// and the button int(100.8) = 100. The + 1 is there because QRect::right() is left + width - 1; it
// makes the button end exactly on the card's edge.
QRect DebtLoanItemWidget::sortActionRect() const
{
    const QRect card = rect().adjusted(12, m_compact ? 6 : 12, -12, m_compact ? -6 : 0);
    const int w = int(card.width() * 0.3);
    return QRect(card.right() - w + 1, card.top(), w, card.height());
}

// Static and fed only by its arguments, so a list can paint rows without creating a widget for
// them. The painter's state is saved and restored, which lets the caller go on with its own pen,
// brush and font.
void DebtLoanItemWidget::paintRow(QPainter &p, const QRect &rect, const Asset &asset, bool compact,
                                  const Theme &t)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect card = rect.adjusted(12, compact ? 6 : 12, -12, compact ? -6 : 0);
    p.setPen(Qt::NoPen);
    p.setBrush(t.cardColor);
    p.drawRoundedRect(card, 8, 8);
    const QRect inner = card.adjusted(12, 12, -12, -12);
    const QString amount = amountText(asset);
    p.setFont(pixelFont(16, QFont::DemiBold));
    // The amount is measured in its own font before the name is laid out, because it is never
    // elided: the name takes what is left. The 32 px subtracted for textW below cover the 14 px
    // arrow, the 6 px gap before it and about 12 px between name and amount.
    const int amountW = p.fontMetrics().horizontalAdvance(amount);
    const QRect arrow(inner.right() - 14, inner.center().y() - 7, 14, 14);
    p.setPen(t.textMain);
    p.drawText(QRect(arrow.left() - 6 - amountW, inner.top(), amountW, inner.height()), Qt::AlignRight | Qt::AlignVCenter,
               amount);
    icons::paint(p, arrow, KIcon::ChevronRight, t.hintColor);
    const int textW = inner.width() - amountW - 32;
    p.setFont(pixelFont(15));
    p.setPen(t.textMain);
    p.drawText(QRect(inner.left(), inner.top(), textW, 22), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(asset.name.value_or(QString()), Qt::ElideRight, textW));
    QString start;
    // A missing loanInfo, a missing date and an empty date all leave start empty, which moves the
    // label below to the left edge.
    if (asset.loanInfo && asset.loanInfo->startdate && !asset.loanInfo->startdate->isEmpty())
        start = *asset.loanInfo->startdate + QStringLiteral(" ");
    p.setFont(pixelFont(12));
    p.setPen(t.hintColor);
    const QRect sub(inner.left(), inner.top() + 26, textW, 18);
    p.drawText(sub, Qt::AlignLeft | Qt::AlignVCenter, start);
    // A missing incount means the asset is counted, so the label appears just for an explicit
    // value other than 1. Its x position relies on the 12 px font set above, as the date is
    // measured with the painter's current font.
    if (asset.incount.value_or(1) != 1) {
        const int x = inner.left() + p.fontMetrics().horizontalAdvance(start) + (start.isEmpty() ? 0 : 4);
        asset_item::paintNotIncountLabel(p, QPointF(x, sub.bottom() - 4), t);
    }
    p.restore();
}

void DebtLoanItemWidget::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    paintRow(p, rect(), m_asset, m_compact, t);
    // paintRow restored the painter, so antialiasing has to be switched on again for the rounded
    // button. The button is drawn last and covers the right end of the card, amount and arrow
    // included.
    p.setRenderHint(QPainter::Antialiasing);
    if (m_open) {
        const QRect a = sortActionRect();
        QPainterPath path;
        path.addRoundedRect(a, 8, 8);
        p.fillPath(path, t.secondary);
        p.setPen(t.onSecondary);
        p.setFont(pixelFont(14));
        p.drawText(a, Qt::AlignCenter, S::common_sort());
    }
}

// m_open decides what a left click means. While the sort button is uncovered, a left click closes
// it and runs m_onSort if it landed on the button; it does not open the detail page in either
// case. A right click toggles the button, but does nothing on a row without a sort callback.
void DebtLoanItemWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::RightButton) {
        if (m_onSort) {
            m_open = !m_open;
            update();
        }
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    if (m_open) {
        m_open = false;
        update();
        if (sortActionRect().contains(e->position().toPoint()) && m_onSort)
            m_onSort(m_asset);
        return;
    }
    AssetHelper::openDetail(this, m_asset);
}

// ---- page

DebtLoanHomePage::DebtLoanHomePage(qint64 stype, qint64 status, QWidget *parent)
    : BasePage(parent), m_stype(stype), m_status(status), m_presenter(stype, status)
{
    setObjectName(QStringLiteral("debtLoanHomePage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    KLAppBar::Options bar;
    bar.title = _getTitle();
    bar.scrollToTopTarget = m_scroll;
    QPointer<DebtLoanHomePage> self(this);
    // With the refresh indicator enabled no button is made and m_refresh stays null, which is why
    // _refreshByUser and _doRefresh test it first.
    if (!DeviceUtils::isRefreshIndicatorEnabled()) {
        auto *refresh = new KLRefreshButton(KLRefreshButton::Style::AppBar, [self] {
            if (self)
                self->_refreshByUser();
        });
        refresh->setObjectName(QStringLiteral("debtRefreshButton"));
        m_refresh = refresh;
        bar.actions << refresh;
    }
    if (!_isFinishedList() && !guideUrl().isEmpty()) {
        KLAppBar::BarAction help;
        help.title = QStringLiteral("?");
        help.tooltips = S::title_help();
        bar.actions << KLAppBar::buildSimpleBarAction(
            [self] {
                if (self)
                    base::openWebPage(self, S::title_user_guide(), guideUrl());
            },
            help);
    }
    m_bar = new KLAppBar(bar, this);
    col->addWidget(m_bar);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("kitScrollBody"));
    m_list = new QVBoxLayout(body);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    m_scroll->setWidget(body);
    col->addWidget(m_scroll, 1);
    // The finished list gets neither button, so a finished page cannot open another one on top of
    // itself. The finished button opens this same class with status 1 and the same stype.
    if (!_isFinishedList()) {
        auto *fab = new QWidget(this);
        auto *row = new QHBoxLayout(fab);
        row->setContentsMargins(12, 8, 12, 12);
        row->setSpacing(12);
        auto *add = new KitButton(QStringLiteral("+ ") + S::title_add_new_debtloan());
        add->setObjectName(QStringLiteral("debtAddButton"));
        add->setMinHeight(44);
        connect(add, &KitButton::activated, this, [self] {
            if (self)
                base::gotoPage(self, new SubmitLoanPage(self->m_stype));
        });
        auto *finished = new KitButton(S::title_debtloan_finished());
        finished->setObjectName(QStringLiteral("debtFinishedButton"));
        finished->setMinHeight(44);
        connect(finished, &KitButton::activated, this, [self] {
            if (self)
                base::gotoPage(self, new DebtLoanHomePage(self->m_stype, 1));
        });
        row->addWidget(add, 1);
        row->addWidget(finished, 1);
        col->addWidget(fab);
    }
    m_presenter.setView(this);
    buildContentList();
}

QString DebtLoanHomePage::_getTitle() const
{
    if (_isFinishedList())
        return S::title_debtloan_finished();
    return _isDebt() ? S::title_debt_list() : S::title_loan_list();
}

void DebtLoanHomePage::onStart()
{
    QPointer<DebtLoanHomePage> self(this);
    // The zero timer puts the first load off until control is back in the event loop. With this as
    // its context, the timer is dropped if the page is destroyed before then.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->_autoRefresh();
    });
}

void DebtLoanHomePage::_autoRefresh()
{
    logger::d(QStringLiteral("======= 债务列表资产动刷新 false"));
    // m_force is read when _doRefresh calls loadList, so it has to be set before the task starts,
    // here as in _refreshByUser.
    m_force = false;
    async::startDetached(_doRefresh(), "debt list");
}

void DebtLoanHomePage::_refreshByUser()
{
    m_force = true;
    if (m_refresh)
        m_refresh->startRefresh();
    async::startDetached(_doRefresh(), "debt list");
}

// Only the end of the load is handled here; the assets themselves arrive through onGetList. The
// page may be destroyed while the load is suspended, so self must be checked before any member is
// touched. stopRefresh also runs after an automatic refresh, which never started the button.
QCoro::Task<> DebtLoanHomePage::_doRefresh()
{
    QPointer<DebtLoanHomePage> self(this);
    co_await m_presenter.loadList(m_force);
    if (!self)
        co_return;
    if (m_refresh)
        m_refresh->stopRefresh();
    emit loaded();
}

void DebtLoanHomePage::onGetList(const QList<Asset> &list)
{
    _updateList(list);
}

void DebtLoanHomePage::_updateList(const QList<Asset> &list)
{
    // The stat has to be refilled before the rebuild, since buildContentList takes no list and
    // reads m_stat.
    m_stat.setAssetList(list, false, true, std::nullopt, false);
    buildContentList();
}

// Looks the rows up in the widget tree and keeps no list of its own, so the pointers should not be
// held across a refresh, which replaces the rows.
QList<DebtLoanItemWidget *> DebtLoanHomePage::rows() const
{
    return m_scroll->widget()->findChildren<DebtLoanItemWidget *>();
}

// No header is built for an empty or a finished list, so callers must be ready for null.
DebtLoanHeaderWidget *DebtLoanHomePage::header() const
{
    return m_scroll->widget()->findChild<DebtLoanHeaderWidget *>();
}

void DebtLoanHomePage::buildContentList()
{
    base::clearLayout(m_list, base::LayoutClear::Hidden);
    if (m_stat.assetList.isEmpty()) {
        auto *empty = new QLabel(_isFinishedList() ? S::empty_debtloan_finished() : S::empty_debtloan_list());
        empty->setObjectName(QStringLiteral("debtEmptyHint"));
        empty->setAlignment(Qt::AlignCenter);
        AppTheme::follow(empty, [empty](const Theme &t) {
            empty->setStyleSheet(QStringLiteral("color: %1;").arg(t.hintColor.name()));
        });
        // Stretches of 1 above and 2 below place the hint a third of the way down the free space.
        m_list->addStretch(1);
        m_list->addWidget(empty);
        m_list->addStretch(2);
        return;
    }
    auto *centre = new QWidget;
    auto *outer = new QHBoxLayout(centre);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget;
    // The cap keeps rows readable in a wide window; the wrapper around the column takes the full
    // width.
    column->setMaximumWidth(720);
    auto *rowsCol = new QVBoxLayout(column);
    rowsCol->setContentsMargins(0, 0, 0, 0);
    rowsCol->setSpacing(0);
    outer->addWidget(column);
    if (!_isFinishedList())
        rowsCol->addWidget(new DebtLoanHeaderWidget(m_stype, m_stat));
    QPointer<DebtLoanHomePage> self(this);
    // The callback is set for each row, so every row here can uncover its sort button. The sort
    // page is opened for the asset's own type, stype and status, with 5 as the fallback type.
    for (const Asset &a : std::as_const(m_stat.assetList))
        rowsCol->addWidget(new DebtLoanItemWidget(a, [self](const Asset &asset) {
            if (self)
                base::gotoPage(self, new AssetSortPage(asset.type.value_or(5), asset.stype.value_or(0),
                                                       asset.status.value_or(0)));
        }));
    rowsCol->addSpacing(64);
    m_list->addWidget(centre);
    m_list->addStretch(1);
}

void DebtLoanHomePage::_onBroadcast(const QVariant &arg)
{
    const std::optional<Asset> a = AssetHelper::assetOfEvent(arg);
    // Type 5 is what SubmitLoanPage writes for both debts and loans, so other assets are ignored
    // here. Neither stype nor status is compared: a changed loan reloads a debt list as well, and
    // an asset that moves between open and finished refreshes both lists.
    if (!a || a->type.value_or(0) != 5)
        return;
    logger::d(QStringLiteral("=======广播 ，刷新债务汇总列表"));
    _autoRefresh();
}

page_events::EventMap DebtLoanHomePage::initEventBus()
{
    QPointer<DebtLoanHomePage> self(this);
    auto broadcast = [self](const QVariant &arg) {
        if (self)
            self->_onBroadcast(arg);
    };
    page_events::EventMap map;
    map << qMakePair(QStringLiteral("asset.submit"), page_events::Handler(broadcast));
    map << qMakePair(QStringLiteral("asset.delete"), page_events::Handler(broadcast));
    map << qMakePair(QStringLiteral("asset.detail_change_single"), page_events::Handler(broadcast));
    // Unlike the three events above, this one carries a stype and not an asset: 51 reloads a debt
    // page and leaves a loan page alone. An argument that is not a number converts to 0 and
    // matches neither kind.
    map << qMakePair(QStringLiteral("asset.refresh_debt_local"), page_events::Handler([self](const QVariant &arg) {
                         logger::d(QStringLiteral("=========接收广播，刷新本地债务列表 stype=") + arg.toString());
                         if (self && arg.toLongLong() == self->m_stype)
                             self->_autoRefresh();
                     }));
    return map;
}
