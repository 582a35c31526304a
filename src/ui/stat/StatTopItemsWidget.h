#pragma once
#include "bean/TimeRangeStatistics.h"
#include "ui/common/Decorations.h"
#include "ui/stat/StatCards.h"

#include <QPointer>
#include <functional>

class QGridLayout;
class StatFilters;

// One cell of the summary grid: its label over its money text. A cell that can be tapped sits on
// the tappable background.
class StatTopItemsCellWidget : public QWidget {
    Q_OBJECT
public:
    // ratio: width : height of the cell.
    StatTopItemsCellWidget(const stat_cards::Cell &cell, double ratio, QWidget *parent = nullptr);
    const stat_cards::Cell &cell() const { return m_cell; }
    // Another value and tap in the same cell, painted at the next paint.
    void setCell(const stat_cards::Cell &cell);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    stat_cards::Cell m_cell;
    double m_ratio;
};

// The summary grid at the top of the statistics list: spend, income, balance and the average,
// then each secondary total that has money. The first three explain themselves in a small
// dialog; the secondary ones open the bills behind them with the filters read at the tap.
class StatTopItemsWidget : public CardBox {
    Q_OBJECT
public:
    StatTopItemsWidget(const TimeRangeStatistics &statistics, StatFilters *filters, QWidget *parent = nullptr);
    // The same card over the caller's cells (the category statistics' summary has no title then).
    StatTopItemsWidget(const QString &title, const QList<stat_cards::Cell> &cells, int columns, double ratio,
                       QWidget *parent = nullptr);

    // A money text with the common currency sign.
    static QString getValue(double value);
    // The explanation of a total, closed by its only button or a tap outside.
    void showStatTipsDialog(const QString &text);
    // Shows other figures in the cells it has (adding or dropping the cells they make more or
    // fewer), when the window takes the same grid: true. Otherwise nothing changes and a new
    // card is needed. A card over the caller's cells never takes figures.
    bool showFigures(const TimeRangeStatistics &statistics);

private:
    struct Grid {
        int columns = 2;
        double ratio = 3;
        QGridLayout *layout = nullptr;
    };
    Grid gridFor(int cells) const;
    QList<stat_cards::Cell> buildCells(const TimeRangeStatistics &s);
    void build(const QString &title, const QList<stat_cards::Cell> &cells, Grid grid);
    // At the next place of the grid.
    void addCell(const stat_cards::Cell &cell);
    bool m_takesFigures = false; // made of figures, not of the caller's cells
    QPointer<StatFilters> m_filters;
    QList<StatTopItemsCellWidget *> m_cells;
    Grid m_grid;
};
