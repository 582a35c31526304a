#pragma once
#include "bean/BookConfig.h"
#include "bean/billlist/MonthBillList.h"

#include <QString>
#include <optional>

// The figures the budget views draw, apart from their painting.
namespace budget_figures {

// A ring of what is left of a budget.
struct Ring {
    double share = 0;   // the part left (or, overspent, used / total); 1 or more shows full
    bool over = false;  // overspent: spend colour and the overspent label
    QString label;
    QString amount;     // |total - used|
};
Ring ring(double used, double total, const QString &leftText = QString(), const QString &overflowText = QString());

// The phone home's budget card.
struct MobileCard {
    bool set = false;      // a whole-month budget exists
    double ratio = 0;      // bar length (above 1: full, overspent)
    bool over = false;
    QString leftText;      // left, or overspent, and the amount per remaining day
    QString totalText;
    QString accessibleText;
};
// nowSec: the present moment; config: the current book's configuration.
MobileCard mobileCard(const MonthBillList &list, qint64 nowSec, const std::optional<BookConfig> &config);

// The desktop rings card.
struct PcRings {
    double budget = 0;         // B
    double used = 0;           // U
    bool currentMonth = false; // the list is the present calendar month
    double todaySpend = 0;
    double perDay = 0;         // (B - U) / days left including today, or 0
};
PcRings pcRings(const MonthBillList &list, qint64 nowSec);

// The chart's range of the category budgets: max and min over 0, every used and money.
std::pair<double, double> chartBounds(const QList<std::shared_ptr<UserBudget>> &budgets);
// The chart tooltip: "支出 ", "预算 " and "可用 " or "超额 " lines.
QString chartTooltip(double used, double budget);

} // namespace budget_figures
