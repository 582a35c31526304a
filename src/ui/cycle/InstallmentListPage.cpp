/*
 * Lists the installment plans and builds the card that stands for each one. The page hands its
 * base class the hooks for fetching and storing plans, the sort choices, the tips and one card per
 * index, and the base works with these on the shared m_items. A card works out its figures once,
 * while it is built, and opens the detail page with its own copy of the plan when tapped. Adding a
 * plan leads to the submit page, whose save sends the event name this page registers with its
 * base.
 */
#include "ui/cycle/InstallmentListPage.h"

#include "core/cycle/installment_utils.h"
#include "core/eventbus/EventBus.h"
#include "core/network/api/InstallmentAPI.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/cycle/CycleViews.h"
#include "ui/cycle/InstallmentDetailPage.h"
#include "ui/cycle/InstallmentSubmitPage.h"
#include "ui/theme/AppTheme.h"
#include "utils/date_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// The rounded box of dates and progress inside a plan card.
class DateBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The colour is looked up at paint time, so the next repaint after a theme change already uses
    // the new one.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(path, AppTheme::current().background);
    }
};
} // namespace

// Builds the card from top to bottom out of the plan's present values. Nothing here listens for
// later changes, so a changed plan needs a new card.
InstallmentItemWidget::InstallmentItemWidget(const Installment &plan, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("installmentItem"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The tap comes long after construction, so the handler keeps a guarded pointer to the card
    // and a copy of the plan, not the reference passed in.
    QPointer<InstallmentItemWidget> self(this);
    auto *card = new cycle_views::TapCard([self, plan] {
        if (self)
            base::gotoPage(self, new InstallmentDetailPage(plan));
    });
    outer->addWidget(card);
    QVBoxLayout *body = card->body();

    auto *top = new QHBoxLayout;
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(cycle_views::label(plan.name.value_or(QString()),
                                        [](const Theme &t) { return t.bodyMedium.withSize(16); }));
    // A plan without data or without an asset name ends up with an empty string here, and the line
    // under the name is then left out.
    const QString asset = plan.data && plan.data->asset ? *plan.data->asset : QString();
    if (!asset.isEmpty())
        names->addWidget(cycle_views::label(asset, cycle_views::hint));
    top->addLayout(names, 1);
    top->addWidget(cycle_views::buildStatusBadge(plan.status.value_or(0), false), 0, Qt::AlignTop);
    body->addLayout(top);
    body->addSpacing(8);
    body->addWidget(cycle_views::divider());
    body->addSpacing(8);

    // The third figure is the sum of the first two, so it is what is still to pay and not the
    // original price: 900 of money and 30 of fee show 930.
    auto *money = new QHBoxLayout;
    money->addWidget(cycle_views::moneyCell(date_utils::formatMoney(plan.money), S::installment_left_money(), Qt::AlignLeft));
    money->addWidget(cycle_views::moneyCell(date_utils::formatMoney(plan.fee), S::installment_left_fee(), Qt::AlignHCenter));
    money->addWidget(cycle_views::moneyCell(date_utils::formatMoney(plan.money + plan.fee), S::installment_total_pay(),
                                            Qt::AlignRight));
    body->addLayout(money);
    body->addSpacing(12);

    // A missing status counts as 0, hence as not running. A running plan has two date lines, so
    // its box gets vertical margins of 4 instead of 8.
    const bool running = plan.status.value_or(0) == 1;
    auto *box = new DateBox;
    auto *bl = new QHBoxLayout(box);
    bl->setContentsMargins(8, running ? 4 : 8, 8, running ? 4 : 8);
    auto *dates = new QVBoxLayout;
    dates->setSpacing(2);
    const qint64 start = plan.startInSec.value_or(0);
    dates->addWidget(cycle_views::label(S::installment_start_date() + QLatin1Char(' ')
                                            + date_utils::format2Date(date_utils::fromSec(start)),
                                        cycle_views::hint));
    if (running) {
        // The next date is reckoned from the device's clock at the moment the card is built, and
        // stays as it is until the card is built anew.
        const QDateTime next = installment_utils::getInstallmentNextRepeatDate(start, QDateTime::currentDateTime());
        QLabel *n = cycle_views::label(S::installment_next_date_prefix() + QLatin1Char(' ') + date_utils::format2Date(next),
                                       cycle_views::hint);
        n->setObjectName(QStringLiteral("nextDate"));
        dates->addWidget(n);
    }
    bl->addLayout(dates, 1);
    // Three periods done out of twelve read "3/12"; a missing number is shown as 0.
    QLabel *progress = cycle_views::label(QString::number(plan.count.value_or(0)) + QLatin1Char('/')
                                              + QString::number(plan.totalCount.value_or(0)),
                                          [](const Theme &t) { return cycle_views::bold(t, 16); });
    progress->setObjectName(QStringLiteral("progress"));
    bl->addWidget(progress, 0, Qt::AlignVCenter);
    body->addWidget(box);
}

// rebuild() is called here and not left to the base constructor, because a virtual call made there
// would not reach the overrides of this class.
InstallmentListPage::InstallmentListPage(std::function<void()> onLoadFinished, QWidget *parent)
    : TypedPlanListPage<Installment>(std::move(onLoadFinished), parent, QStringLiteral("install_refresh_loc"), 4)
{
    setObjectName(QStringLiteral("InstallmentListPage"));
    rebuild();
}

PlanListPresenter<Installment>::Hooks InstallmentListPage::presenterHooks() const
{
    PlanListPresenter<Installment>::Hooks h;
    h.sortKey = plan_store::kInstallmentSortKey;
    // The submit page expires this same stamp when a saved plan could not be stored on the device.
    h.stampKey = plan_store::kInstallmentStamp;
    h.listLocal = &plan_store::listInstallments;
    h.replaceLocal = &plan_store::replaceInstallments;
    h.request = [](const QString &uid, const SortFilter &sort) { return InstallmentAPI().list(uid, sort); };
    return h;
}

void InstallmentListPage::startAdd() { base::gotoPage(this, new InstallmentSubmitPage); }

// The index is a position in m_items and must be in range, since at() does no recovery for a wrong
// one.
QWidget *InstallmentListPage::buildItem(int index) { return new InstallmentItemWidget(m_items.at(index)); }

QStringList InstallmentListPage::tips() const
{
    return {S::installment_tips1(), S::installment_tips2(), S::installment_tips3(), S::installment_tips4()};
}

// The number is the sort value that belongs to the row, not its position: the second row carries 4
// and the third 1. Rows can change places as long as each keeps its number.
QList<PlanListPage::SortRow> InstallmentListPage::sortRows() const
{
    return {{S::installment_sort_time(), 0},
            {S::installment_sort_start(), 4},
            {S::installment_sort_status(), 1},
            {S::installment_sort_total_money(), 2},
            {S::installment_sort_money(), 3}};
}
