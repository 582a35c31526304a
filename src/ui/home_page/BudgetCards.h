#pragma once
#include "bean/billlist/MonthBillList.h"

#include <QPoint>
#include <QRect>

class QPainter;
class QWidget;

// The phone month list's budget and reimbursement cards, painted as header rows of the list.
namespace mobile_cards {

// The budget card: total, left or overspent with the amount per remaining day, and a bar.
// Hidden (height 0) while home_page::homeEntryBudgetProvider is off.
int budgetHeight(int width);
void paintBudget(QPainter &p, const QRect &r, const MonthBillList &list);
// A tap: the "more" dots offer to hide the card; anywhere else opens the budget page.
void tapBudget(QWidget *context, const QRect &r, const QPoint &pos, const MonthBillList &list);
// Reads the month's budgets from the local table when the card shows and the list holds none.
void loadMissingBudgets(MonthBillList &list);

// The reimbursement card: the month's reimbursable total and what is still unreimbursed.
int baoxiaoHeight();
void paintBaoxiao(QPainter &p, const QRect &r, double total, double notReimbursed);
void tapBaoxiao(QWidget *context);

} // namespace mobile_cards
