/*
 * Shows one installment plan in head rows of amounts and progress, leaves the bill list to its
 * base class, which gets the plan's pack id, and deletes the plan on request. Deletion runs from
 * the delete callback through a confirm dialog into a coroutine that asks the server first, then
 * removes the local row, sends an event and closes the page. The page works on the copy of the
 * plan taken at construction. Sheets, dialogs and the network answer come back later, so their
 * handlers test a guarded pointer before using the page.
 */
#include "ui/cycle/InstallmentDetailPage.h"

#include "core/async/Detach.h"
#include "core/cycle/installment_utils.h"
#include "core/eventbus/EventBus.h"
#include "core/network/api/InstallmentAPI.h"
#include "database/InstallmentDao.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/Decorations.h"
#include "ui/cycle/CycleViews.h"
#include "ui/cycle/InstallmentPlanBillsSheet.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// The delete lambda goes to the base class before m_plan is constructed, so it must not be run
// until construction has finished.
InstallmentDetailPage::InstallmentDetailPage(const Installment &plan, QWidget *parent)
    : PackBillsPage(S::installment_detail_title(), plan.packId.value_or(0), QStringLiteral("installment"),
                    [this] { startDelete(); }, parent)
    , m_plan(plan)
{
    setObjectName(QStringLiteral("InstallmentDetailPage"));
}

QString InstallmentDetailPage::groupTitle(int count) const
{
    return S::installment_bill_record() + QLatin1Char('(') + QString::number(count) + S::common_tiao() + QLatin1Char(')');
}

QList<QWidget *> InstallmentDetailPage::headRows()
{
    auto *header = new cycle_views::TapCard;
    header->setObjectName(QStringLiteral("detailHeader"));
    header->layout()->setContentsMargins(0, 12, 0, 0);
    auto *grid = new QGridLayout;
    // A width of 0 counts as wide and gives 3 cells per line; 1 to 320 px gives 2. The choice is
    // made when the rows are built. Cell 4 lands in row 1, column 1 with 3 per line, and in row 2,
    // column 0 with 2.
    const int perLine = width() > 0 && width() <= 320 ? 2 : 3;
    // The cells form two groups of three, totals and then remainders, and the last of each group
    // is the sum of the two before it. With 3 per line each group fills one line.
    const QList<QPair<double, QString>> cells{{m_plan.totalMoney, S::installment_total_money()},
                                              {m_plan.totalFee, S::installment_total_fee()},
                                              {m_plan.totalFee + m_plan.totalMoney, S::installment_total_pay()},
                                              {m_plan.money, S::installment_left_money()},
                                              {m_plan.fee, S::installment_left_fee()},
                                              {m_plan.fee + m_plan.money, S::installment_left_pay()}};
    for (int i = 0; i < cells.size(); ++i)
        grid->addWidget(new HeaderMoneyItemWidget(cells[i].first, cells[i].second), i / perLine, i % perLine);
    header->body()->addLayout(grid);

    QPointer<InstallmentDetailPage> self(this);
    auto *planRow = new cycle_views::TapCard([self] {
        if (self)
            base::showSheet(self, new InstallmentPlanBillsSheet(self->m_plan), true);
    });
    planRow->setObjectName(QStringLiteral("planRow"));
    planRow->layout()->setContentsMargins(0, 12, 0, 0);
    auto *row = new QHBoxLayout;
    // A plan without a status is treated as 1 and takes the branch with counts and next date.
    const qint64 status = m_plan.status.value_or(1);
    const Theme &t = AppTheme::current();
    const QColor color = status == -3 ? t.errorColor : t.hintColor;
    auto *statusBox = new QVBoxLayout;
    statusBox->setSpacing(4);
    // Finished and failed plans show one fixed text, because a remaining count and a next date
    // only suit a plan that still goes on.
    if (status == -1 || status == -3) {
        QLabel *l = cycle_views::label(status == -1 ? S::installment_status_finished() : S::installment_status_error(),
                                       [](const Theme &t) { return cycle_views::bold(t, 14); });
        l->setObjectName(QStringLiteral("statusText"));
        statusBox->addWidget(l);
    } else {
        // With count 3 and totalCount 12 the text gives 3 done and 9 left. Missing numbers read as
        // 0.
        const qint64 done = m_plan.count.value_or(0);
        const qint64 total = m_plan.totalCount.value_or(0);
        QLabel *l = cycle_views::label(S::installment_status_count_1() + QLatin1Char(' ') + QString::number(done)
                                           + QLatin1Char(' ') + S::installment_status_count_2() + QLatin1Char(' ')
                                           + QString::number(total - done) + QLatin1Char(' ')
                                           + S::installment_status_count_3(),
                                       cycle_views::hint);
        l->setObjectName(QStringLiteral("statusText"));
        statusBox->addWidget(l);
        // The next date is worked out from the start time and the present moment; the number of
        // periods done is not passed in.
        const QDateTime next = installment_utils::getInstallmentNextRepeatDate(m_plan.startInSec.value_or(0),
                                                                               QDateTime::currentDateTime());
        QLabel *n = cycle_views::label(S::installment_next_date_prefix() + QLatin1Char(' ') + date_utils::format2Date(next),
                                       cycle_views::hint);
        n->setObjectName(QStringLiteral("nextDate"));
        statusBox->addWidget(n);
    }
    row->addLayout(statusBox, 1);
    QLabel *progress = cycle_views::label(QString::number(m_plan.count.value_or(0)) + QLatin1Char('/')
                                              + QString::number(m_plan.totalCount.value_or(0)),
                                          [color](const Theme &t) { return cycle_views::bold(t, 14).withColor(color); });
    progress->setObjectName(QStringLiteral("progress"));
    row->addWidget(progress);
    auto *arrow = new ArrowIndicator;
    arrow->setColor(color);
    row->addWidget(arrow);
    planRow->body()->addLayout(row);
    return {header, planRow};
}

// Nothing is deleted here: the request starts only from the confirm callback, and not at all if
// the page has gone by then.
void InstallmentDetailPage::startDelete()
{
    QPointer<InstallmentDetailPage> self(this);
    platform_utils::DialogReactArgs args;
    args.themeColor = AppTheme::current().errorColor;
    args.confirmCallback = [self] {
        if (self)
            async::startDetached(self->doDelete(), "installment delete");
    };
    platform_utils::showDialogReact(this, S::common_delete(), S::installment_delete_message(), args);
}

QCoro::Task<> InstallmentDetailPage::doDelete()
{
    // Once the coroutine has been suspended, this may no longer exist. The code after co_await
    // therefore uses locals and touches the page only through self.
    QPointer<InstallmentDetailPage> self(this);
    // Read before the request: the page may be gone when the answer comes.
    const qint64 planId = m_plan.dataId.value_or(0);
    QPointer<Overlay> loading = kelora_dialog::showLoadingDialog(this);
    const QString uid = home_hooks::userId();
    const APIResult<NoData> r = co_await InstallmentAPI().deleteInstallment(uid, planId);
    // The overlay can disappear during the wait as well, hence the guarded pointer. It is
    // dismissed before the result is checked, so a failed request does not leave it on screen.
    if (loading)
        loading->dismiss();
    // On any other code the local row, the event and the page are left alone, and the plan stays
    // visible.
    if (r.ec != 200)
        co_return;
    // The server has deleted the plan: this device follows whether or not the page is still open.
    try {
        // The bills already booked stay in the bill table.
        InstallmentDao().deleteById(QVariant(planId));
    } catch (const std::exception &e) {
        // A failed local delete is only logged, because the server has already dropped the plan
        // and the event and page close below must still follow.
        logger::w(QStringLiteral("installment row delete failed: ") + QString::fromUtf8(e.what()));
    }
    // Sent after the local delete, so a listener that reads the table again no longer finds the
    // row.
    EventBus::instance().sendEvent(QStringLiteral("install_refresh_loc"));
    if (self)
        base::popPage(self);
}
