#pragma once
#include "bean/billlist/MonthBillList.h"

#include <QWidget>

// The desktop dashboard column's budget cards for the month the home shows. Each builder gives
// nullptr when the card takes no space: the month has no budget set (or, for the chart, no
// category budget).
namespace budget_dashboards {

// The rings card: today's ring (current calendar month only) and the month's ring, and the
// gear that switches the home's right-hand page to the budgets.
QWidget *buildEntry(const MonthBillList &list, qint64 nowSec, QWidget *parent);
// The bars of each category budget's spending beside its amount.
QWidget *buildCompareChart(const MonthBillList &list, QWidget *parent);
// The table of the category budgets and the whole budget.
QWidget *buildTable(const MonthBillList &list, QWidget *parent);

} // namespace budget_dashboards

// A table in the divider colour with rounded corners: a bold header row on the divider colour,
// body rows, and an optional bold last row on a faint divider colour.
class BudgetCategoryListTableWidget : public QWidget {
    Q_OBJECT
public:
    struct Cell {
        QString text;
        Qt::Alignment align = Qt::AlignCenter;
        bool spendColor = false;
    };
    using Row = QList<Cell>;
    BudgetCategoryListTableWidget(const Row &header, const QList<Row> &rows, const std::optional<Row> &total,
                                  QWidget *parent = nullptr);
    // The texts row by row, the header first.
    QList<QStringList> texts() const;
    // Whether a body cell (total row last) is in the spend colour.
    bool isSpendColored(int row, int column) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    static constexpr int kRowHeight = 36;
    Row m_header;
    QList<Row> m_rows;
    std::optional<Row> m_total;
};
