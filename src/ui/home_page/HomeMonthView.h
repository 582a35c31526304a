#pragma once
#include "bean/Book.h"
#include "bean/DayStat.h"
#include "bean/TimeRangeStatistics.h"
#include "bean/billlist/MonthBillList.h"
#include "core/stat/LocalStatHelper.h"
#include "ui/common/billrow/BillListModel.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// What the desktop home makes of a month list besides holding it: the rows of its list, measured,
// and the dashboard's figures. Made from the list alone, with no widget and no session read, so
// the worker that reads a month makes it too and the interface thread only swaps it in. The same
// functions make it on the interface thread when a list comes another way or changed since.
struct HomeMonthView {
    // What the making takes from the session and the view: taken on the interface thread.
    struct Inputs {
        bill_item::RowOptions rowOptions; // with the viewer named
        std::optional<Book> book;         // the book the figures are for
        LocalStatHelper::Viewer viewer;
        // The inputs for a list shown with these options, as the session is now.
        static Inputs current(const bill_item::RowOptions &listOptions);
    };
    // The list's row options with the viewer named (the logged-in user when the list names none).
    static bill_item::RowOptions rowOptionsFor(const bill_item::RowOptions &listOptions);

    // The group and bill rows (the first group without space above, no footer), bills measured
    // with rowOptions.
    QList<BillListRow> rows;
    bill_item::RowOptions rowOptions;
    // The book the figures were made for.
    std::optional<Book> book;
    // Figures by category, sorted for the pie.
    TimeRangeStatistics categories;
    // The largest and smallest counted spend of one bill (smallest absent when none).
    std::pair<double, std::optional<double>> billRange;
    // Each day's spend and income, newest first.
    std::vector<std::shared_ptr<DayStat>> days;

    static std::shared_ptr<const HomeMonthView> make(const MonthBillList &list, const Inputs &in);

    static QList<BillListRow> rowsOf(const MonthBillList &list, const bill_item::RowOptions &options);
    static TimeRangeStatistics categoriesOf(const MonthBillList &list, const std::optional<Book> &book,
                                            const LocalStatHelper::Viewer &viewer);
    static std::pair<double, std::optional<double>> billRangeOf(const MonthBillList &list);
    static std::vector<std::shared_ptr<DayStat>> daysOf(const MonthBillList &list);
    // Whether figures made for one book stand for the other: the same book with the same month
    // range.
    static bool sameFigures(const std::optional<Book> &a, const std::optional<Book> &b);
};
