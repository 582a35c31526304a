#include "bean/billlist/BillGroupCredit.h"

#include "bean/billlist/RangeBillListCredit.h"
#include "utils/date_utils.h"

QString BillGroupCredit::getTitle()
{
    if (!title) {
        // Named with the day the grouping uses: an unset day (stored -1) counts as 1, so that a
        // day-1 bill of a card whose statement day belongs to its period keeps its own month.
        const auto ym =
            RangeBillListCredit::getStartCreditYearMonth(time, qMax<qint64>(stateDay, 1), stateIn);
        title = date_utils::twoDigits(ym.second) + QStringLiteral("月");
    }
    return *title;
}

QString BillGroupCredit::getSubTitle()
{
    if (!subTitle)
        subTitle = getDateRange();
    return *subTitle;
}

QString BillGroupCredit::getDateRange() const
{
    if (stateDay < 2)
        return QString();
    const auto ym = RangeBillListCredit::getStartCreditYearMonth(time, stateDay, stateIn);
    if (ym.second < 1)
        return QString();
    const bool in = stateIn.value_or(false);
    const QDate end = RangeBillListCredit::periodEnd(ym.first, ym.second, stateDay, in);
    const QDate monthBefore = QDate(int(ym.first), int(ym.second), 1).addMonths(-1);
    const QDate start = RangeBillListCredit::periodEnd(monthBefore.year(), monthBefore.month(), stateDay, in).addDays(1);
    auto md = [](const QDate &d) { return date_utils::twoDigits(d.month()) + QLatin1Char('/') + date_utils::twoDigits(d.day()); };
    return md(start) + QStringLiteral(" - ") + md(end);
}

QString BillGroupCredit::getInOutTotal() const
{
    return QStringLiteral("流入:") + date_utils::formatMoney(statSet.inflow()) + QStringLiteral(" 流出:")
        + date_utils::formatMoney(statSet.outflow());
}
