/*
 * Previews the bills a plan would make, as a list under the plan's totals. The sheet keeps its own
 * copy of the plan; the list base asks for the bills through its loading methods, and they are
 * generated from that copy without a request to the server. Each bill then becomes a two-line row
 * with a numbered badge, and the title area gains a line with the three totals.
 */
#include "ui/cycle/InstallmentPlanBillsSheet.h"

#include "utils/Clock.h"
#include "core/cycle/installment_utils.h"
#include "texts/S.h"
#include "ui/common/StyledLabel.h"
#include "ui/cycle/CycleViews.h"
#include "ui/theme/AppTheme.h"
#include "utils/date_utils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The period number in a round badge: secondary colour for a period to come, hint colour for one
// whose date has passed.
class PeriodBadge : public QWidget {
public:
    // The size is fixed, so the badge stays a circle whatever height the row gets.
    PeriodBadge(int number, bool future, QWidget *parent) : QWidget(parent), m_number(number), m_future(future)
    {
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_future ? t.secondary : t.hintColor);
        // One pixel is kept free on each side for the smoothed edge, so the 28 pixel square holds
        // a circle 26 pixels wide.
        p.drawEllipse(rect().adjusted(1, 1, -1, -1));
        QFont f = font();
        f.setPixelSize(12);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
    bool m_future;
};
} // namespace

// The notice about the maximum appears when the plan has more periods than the preview limit; a
// plan with exactly that many gets none. A missing period count is taken as 0 and so shows no
// notice either.
InstallmentPlanBillsSheet::InstallmentPlanBillsSheet(const Installment &plan, QWidget *parent)
    : AbsListSheet<Bill>(Fields{S::installment_plan(),
                                plan.totalCount.value_or(0) > installment_utils::kMaxPreviewBills
                                    ? std::optional<QString>(S::installment_plan_max_tips())
                                    : std::nullopt,
                                false},
                         std::nullopt, parent)
    , m_plan(plan)
{
    setObjectName(QStringLiteral("InstallmentPlanBillsSheet"));
}

// Despite the name no database is read: the bills are generated from m_plan. As that is a copy,
// edits made in the form after opening do not reach the sheet.
QCoro::Task<QList<Bill>> InstallmentPlanBillsSheet::loadFromDB() { co_return installment_utils::generatePlanBills(m_plan); }

// The base class builds the usual title first, and the divider and the totals go below it in the
// same box. The last figure is added up here: a total of 1200 with a fee of 60 shows 1260 to pay.
QWidget *InstallmentPlanBillsSheet::buildTitle(const QString &title, const std::optional<QString> &subtitle)
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(ListSheetBase::buildTitle(title, subtitle));
    col->addWidget(cycle_views::divider(box));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 8, 16, 8);
    auto *a = cycle_views::moneyCell(date_utils::formatMoney(m_plan.totalMoney), S::installment_total_money(), Qt::AlignLeft);
    a->setObjectName(QStringLiteral("totalMoney"));
    auto *b = cycle_views::moneyCell(date_utils::formatMoney(m_plan.totalFee), S::installment_total_fee(), Qt::AlignHCenter);
    b->setObjectName(QStringLiteral("totalFee"));
    auto *c = cycle_views::moneyCell(date_utils::formatMoney(m_plan.totalMoney + m_plan.totalFee), S::installment_total_pay(),
                                     Qt::AlignRight);
    c->setObjectName(QStringLiteral("totalPay"));
    row->addWidget(a);
    row->addWidget(b);
    row->addWidget(c);
    col->addLayout(row);
    return box;
}

QWidget *InstallmentPlanBillsSheet::buildItem(const Bill &bill, int index)
{
    // Two lines whatever the width: the figures on the right stay whole on one line each, and
    // the name and the date with the remark give way (ending in "…") when room is short.
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("planBillRow"));
    // As high as its two lines, also where the sheet is short: the list scrolls instead.
    w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *grid = new QGridLayout(w);
    grid->setContentsMargins(16, 8, 16, 8);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    // A bill due at this very second counts as passed, as the comparison is strict. A missing time
    // is read as 0 and counts as passed too.
    const bool future = kclock::nowSec() < bill.time.value_or(0);
    // The index starts at 0 and the periods at 1. The badge covers both grid rows, so it sits
    // centred beside the two lines of text.
    grid->addWidget(new PeriodBadge(index + 1, future, w), 0, 0, 2, 1, Qt::AlignVCenter);
    // The category's own name comes first; a bill without one falls back to the general title for
    // its type.
    QString title = bill.category && bill.category->name ? *bill.category->name : Bill::getBillTitle(bill.type, false);
    grid->addWidget(new ElidedLabel(title, roles::bodyMedium, w), 0, 1);
    QString second = date_utils::time2Date(bill.time.value_or(0), QStringLiteral("-"));
    // The two spaces are added together with the remark, so a bill without one ends cleanly after
    // the date.
    if (bill.remark && !bill.remark->isEmpty())
        second += QStringLiteral("  ") + *bill.remark;
    grid->addWidget(new ElidedLabel(second, cycle_views::hint, w), 1, 1);
    auto *money = new StyledLabel(date_utils::formatMoney(bill.money.value_or(0), 0),
                                  [](const Theme &t) { return cycle_views::bold(t, 14); }, w);
    money->setObjectName(QStringLiteral("money"));
    grid->addWidget(money, 0, 2, Qt::AlignRight);
    auto *desc = new StyledLabel(bill.descinfo.value_or(QString()), cycle_views::hint, w);
    desc->setObjectName(QStringLiteral("breakdown"));
    grid->addWidget(desc, 1, 2, Qt::AlignRight);
    // The middle column alone stretches: it takes the spare width on a wide sheet and is the one
    // whose labels are shortened on a narrow one.
    grid->setColumnStretch(1, 1);
    return w;
}
