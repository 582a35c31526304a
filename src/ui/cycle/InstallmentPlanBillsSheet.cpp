#include "ui/cycle/InstallmentPlanBillsSheet.h"

#include "utils/Clock.h"
#include "core/cycle/installment_utils.h"
#include "texts/S.h"
#include "ui/cycle/CycleViews.h"
#include "ui/theme/AppTheme.h"
#include "utils/date_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The period number in a round badge: secondary colour for a period to come, hint colour for one
// whose date has passed.
class PeriodBadge : public QWidget {
public:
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

QCoro::Task<QList<Bill>> InstallmentPlanBillsSheet::loadFromDB() { co_return installment_utils::generatePlanBills(m_plan); }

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
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("planBillRow"));
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    const bool future = kclock::nowSec() < bill.time.value_or(0);
    row->addWidget(new PeriodBadge(index + 1, future, w));
    auto *mid = new QVBoxLayout;
    mid->setSpacing(2);
    QString title = bill.category && bill.category->name ? *bill.category->name : Bill::getBillTitle(bill.type, false);
    mid->addWidget(cycle_views::label(title, [](const Theme &t) { return t.bodyMedium; }));
    QString second = date_utils::time2Date(bill.time.value_or(0), QStringLiteral("-"));
    if (bill.remark && !bill.remark->isEmpty())
        second += QStringLiteral("  ") + *bill.remark;
    mid->addWidget(cycle_views::label(second, cycle_views::hint));
    row->addLayout(mid, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    QLabel *money = cycle_views::label(date_utils::formatMoney(bill.money.value_or(0), 0),
                                       [](const Theme &t) { return cycle_views::bold(t, 14); });
    money->setObjectName(QStringLiteral("money"));
    money->setAlignment(Qt::AlignRight);
    right->addWidget(money);
    QLabel *desc = cycle_views::label(bill.descinfo.value_or(QString()), cycle_views::hint);
    desc->setObjectName(QStringLiteral("breakdown"));
    desc->setAlignment(Qt::AlignRight);
    right->addWidget(desc);
    row->addLayout(right);
    return w;
}
