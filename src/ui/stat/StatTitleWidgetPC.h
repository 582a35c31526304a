#pragma once
#include <QWidget>
#include <functional>

class QHBoxLayout;
class StatFilters;

// The statistics title of wide windows: the period's title and, for a month of a book whose month
// starts on another day, that month's first and last day under it. No arrows, no tap.
class StatTitleWidgetPC : public QWidget {
    Q_OBJECT
public:
    explicit StatTitleWidgetPC(const StatFilters &filters, QWidget *parent = nullptr);

    // Fills box with the title row and the book-month line; arrange puts the title into the row
    // with whatever goes beside it. Both texts follow the filters' changes in place, and then
    // followed runs, for what the caller placed beside the title.
    static void buildTitle(QWidget *box, const StatFilters &filters,
                           const std::function<void(QHBoxLayout *row, QWidget *title)> &arrange,
                           const std::function<void()> &followed = {});
};
