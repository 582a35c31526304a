/*
 * Turns a month's bills and budget limits into the ratios, amounts and texts the budget views
 * draw, keeping no state between calls. The ring and both cards subtract through Decimal, so a
 * limit used up to the cent comes out as exactly zero. The phone card and the desktop rings take a
 * MonthBillList and the present moment from the caller, and that moment decides the amount per
 * remaining day.
 */
#include "core/budget/BudgetFigures.h"

#include "bean/billlist/BillGroupDay.h"
#include "core/budget/BudgetEditor.h"
#include "texts/S.h"
#include "utils/Decimal.h"
#include "utils/date_utils.h"

#include <QDateTime>
#include <cmath>

namespace budget_figures {

Ring ring(double used, double total, const QString &leftText, const QString &overflowText)
{
    Ring r;
    // In cents: a budget used up to the cent is left at 0, not a hair overspent.
    const double remaining = Decimal::sub(total, used);
    // With total 200, used 50 gives 150 / 200 = 0.75 left, while used 250 gives 250 / 200 = 1.25,
    // and a share above 1 is what switches the label. The checks on total keep a zero limit from
    // being a divisor.
    if (remaining < 0)
        r.share = total > 0 ? used / total : 0;
    else
        r.share = total > 0 ? remaining / total : 0;
    r.over = r.share > 1;
    r.label = r.over ? (overflowText.isEmpty() ? S::budget_money_overflow() : overflowText)
                     : (leftText.isEmpty() ? S::budget_money_left() : leftText);
    const double amount = remaining == 0 ? 0.0 : std::abs(remaining);
    r.amount = date_utils::formatMoney(amount, -1, QString(), 2, remaining != 0);
    return r;
}

MobileCard mobileCard(const MonthBillList &list, qint64 nowSec, const std::optional<BookConfig> &config)
{
    MobileCard c;
    if (!list.budgets || !list.budgets->fullBudget) {
        c.leftText = S::budget_not_set();
        c.totalText = S::budget_not_set();
        c.accessibleText = S::budget_not_set();
        return c;
    }
    c.set = true;
    const BudgetSet &set = *list.budgets;
    const double b = set.fullBudget->money.value_or(0);
    // A category sum equal to the limit already takes the category-only spending: limit 3000 with
    // categories of 3000 reads totalCateUsed, with categories of 2000 it reads used.
    const double u = set.getTotalCategoryBudget() < Decimal::round2(b) ? set.fullBudget->used
                                                                       : set.fullBudget->totalCateUsed;
    const double left = Decimal::sub(b, u);
    c.over = left < 0;
    // For a limit of 3000, spending 1200 gives 1800 / 3000 = 0.6 and spending 3600 gives 3600 /
    // 3000 = 1.2, so the view can tell overspending from the ratio alone.
    c.ratio = b > 0 ? (c.over ? u / b : left / b) : 0;
    c.totalText = S::budget_total_prefix() + QLatin1Char(':') + date_utils::formatMoney(b);
    c.leftText = c.over ? S::budget_money_overflow() + QLatin1Char(':') + date_utils::formatMoney(-left)
                        : S::budget_money_left() + QLatin1Char(':') + date_utils::formatMoney(left);
    c.accessibleText = c.leftText + QStringLiteral("  ") + c.totalText;
    if (b > 0) {
        const QList<qint64> span = BookConfig::getTimeRangeInSec(list.year, list.month, config);
        if (span.size() == 2 && nowSec >= span[0] && nowSec <= span[1]) {
            // The division drops the part day and the + 1 below counts it as a full one, which
            // also keeps the divisor above zero: with 9.5 days to go, 1800 left is split by 10
            // into 180 a day.
            const qint64 days = (span[1] - nowSec) / 86400;
            const double perDay = c.over ? 0.0 : left / double(days + 1);
            c.leftText += QStringLiteral(" | ") + S::budget_left_average() + QLatin1Char(':')
                + date_utils::formatMoney(perDay);
        }
    }
    return c;
}

PcRings pcRings(const MonthBillList &list, qint64 nowSec)
{
    PcRings r;
    const BudgetSet *set = list.budgets ? &*list.budgets : nullptr;
    if (set && set->fullBudget) {
        r.budget = set->fullBudget->money.value_or(0);
        if (r.budget > 0)
            r.used = Decimal::round2(BudgetEditor::usedOfFull(*set));
    }
    // Days are compared in the local time zone, here and for the bill groups below.
    const QDate today = QDateTime::fromSecsSinceEpoch(nowSec).date();
    r.currentMonth = list.year == today.year() && list.month == today.month();
    for (const BillListItem &item : list.dayList.itemList) {
        if (const auto *day = dynamic_cast<const BillGroupDay *>(item.group.get())) {
            if (QDateTime::fromSecsSinceEpoch(day->time).date() == today)
                r.todaySpend = day->getTotalSpend();
        }
    }
    // Today counts as a day still to spend on, so n is at least 1: on the 22nd of a 31-day month
    // it is 10, and 2000 left gives 200 a day.
    const int n = today.daysInMonth() - today.day() + 1;
    r.perDay = r.budget > r.used ? Decimal::sub(r.budget, r.used) / n : 0;
    return r;
}

std::pair<double, double> chartBounds(const QList<std::shared_ptr<UserBudget>> &budgets)
{
    // Starting both at 0 keeps the zero line inside the range: used -20 with money 100 gives {100,
    // -20}, and an empty list gives {0, 0}.
    double hi = 0;
    double lo = 0;
    for (const auto &b : budgets) {
        if (!b)
            continue;
        const double money = b->money.value_or(0);
        hi = std::max({hi, b->used, money});
        lo = std::min({lo, b->used, money});
    }
    return {hi, lo};
}

QString chartTooltip(double used, double budget)
{
    QString t = QStringLiteral("支出 ") + date_utils::formatMoney(used) + QLatin1Char('\n') + QStringLiteral("预算 ")
        + date_utils::formatMoney(budget) + QLatin1Char('\n');
    if (budget >= used)
        t += QStringLiteral("可用 ") + date_utils::formatMoney(budget - used);
    else
        t += QStringLiteral("超额 ") + date_utils::formatMoney(used - budget);
    return t;
}

} // namespace budget_figures
