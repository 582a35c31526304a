/*
 * Turns one month's bill list into what the desktop home draws: measured rows, category figures,
 * the range of single-bill spending and a figure per day. Inputs::current reads the book, the
 * viewer and the row options from the session first. make then derives each part from the list and
 * those inputs alone and hands out a const view. sameFigures tells whether figures made for one
 * book still hold for another, so that a caller can keep them.
 */
#include "ui/home_page/HomeMonthView.h"

#include "bean/BillStatItem.h"
#include "bean/billlist/BillGroupDay.h"
#include "bean/filter/BookFilter.h"
#include "bean/filter/DateFilter.h"
#include "book/BookManager.h"
#include "ui/common/billrow/BillRowPainter.h"
#include "ui/home_page/HomeHooks.h"

#include <algorithm>
#include <limits>

HomeMonthView::Inputs HomeMonthView::Inputs::current(const bill_item::RowOptions &listOptions)
{
    Inputs in;
    in.rowOptions = rowOptionsFor(listOptions);
    in.book = BookManager::instance().currentBook;
    in.viewer = LocalStatHelper::viewerNow();
    return in;
}

// A viewer already named by the list is kept; the session is asked only to fill the gap.
bill_item::RowOptions HomeMonthView::rowOptionsFor(const bill_item::RowOptions &listOptions)
{
    bill_item::RowOptions options = listOptions;
    if (!options.viewer)
        options.viewer = home_hooks::userId();
    return options;
}

std::shared_ptr<const HomeMonthView> HomeMonthView::make(const MonthBillList &list, const Inputs &in)
{
    auto v = std::make_shared<HomeMonthView>();
    // The rows are measured with the same options that are stored next to them, so the heights can
    // be matched to their options later.
    v->rows = rowsOf(list, in.rowOptions);
    v->rowOptions = in.rowOptions;
    v->book = in.book;
    v->categories = categoriesOf(list, in.book, in.viewer);
    v->billRange = billRangeOf(list);
    v->days = daysOf(list);
    return v;
}

// Two absent books match, and an absent one never matches a present one. A book without a config
// counts as having no range, so it matches the same book whose config leaves the range unset.
bool HomeMonthView::sameFigures(const std::optional<Book> &a, const std::optional<Book> &b)
{
    if (!a || !b)
        return !a && !b;
    const auto rangeOf = [](const Book &book) { return book.config ? book.config->range : std::nullopt; };
    return a->bookid == b->bookid && rangeOf(*a) == rangeOf(*b);
}

QList<BillListRow> HomeMonthView::rowsOf(const MonthBillList &list, const bill_item::RowOptions &options)
{
    QList<BillListRow> rows = BillListModel::rowsOf(list.dayList, 0);
    // Room for the footer the list adds.
    rows.reserve(rows.size() + 1);
    // Only bill rows are measured here; group rows keep the height they came with.
    for (BillListRow &r : rows)
        if (r.kind == BillListRow::BillRow)
            r.height = bill_item::billRowHeight(r.bill.get(), options);
    return rows;
}

TimeRangeStatistics HomeMonthView::categoriesOf(const MonthBillList &list, const std::optional<Book> &book,
                                                const LocalStatHelper::Viewer &viewer)
{
    // A list not yet tied to a month, such as year 0, gives zero figures instead of a filter on an
    // impossible date.
    if (list.year < 1 || list.month < 1)
        return LocalStatHelper::zero();
    DateFilter month;
    month.setMonthFilter(list.year, list.month, false);
    const BookFilter books(book);
    TimeRangeStatistics s = LocalStatHelper().processStatNow(month, books, list.dayList.billList, viewer);
    s.prepare();
    return s;
}

// Bills that count no spend are left out, so an income cannot become the smallest. Spends of 12,
// 30 and 0 give {30, 12}; an empty list gives {0, nothing}, since the starting maximum is still in
// place.
std::pair<double, std::optional<double>> HomeMonthView::billRangeOf(const MonthBillList &list)
{
    double largest = 0;
    double smallest = std::numeric_limits<double>::max();
    for (const BillPtr &b : list.dayList.billList) {
        if (!b)
            continue;
        const BillStatItem it = BillStatItem::fromBill2(*b, false);
        const double spend = it.spend + it.bxSpend + it.transfee;
        if (spend <= 0)
            continue;
        largest = std::max(largest, spend);
        smallest = std::min(smallest, spend);
    }
    if (smallest == std::numeric_limits<double>::max())
        return {largest, std::nullopt};
    return {largest, smallest};
}

// Items whose group is not a day group, or is null, are skipped; the rest keep the order of the
// item list. The count stays 0, as bills are not counted here.
std::vector<std::shared_ptr<DayStat>> HomeMonthView::daysOf(const MonthBillList &list)
{
    std::vector<std::shared_ptr<DayStat>> days;
    for (const BillListItem &item : list.dayList.itemList) {
        const auto *group = dynamic_cast<const BillGroupDay *>(item.group.get());
        if (!group)
            continue;
        auto d = std::make_shared<DayStat>();
        d->datetime = group->time;
        d->spend = group->getTotalSpend();
        d->income = group->getTotalIncome();
        d->count = 0;
        days.push_back(std::move(d));
    }
    return days;
}
