/*
 * Builds a day header's title from the local date, such as "03.05 今天", afresh on each call, so the
 * relative word follows the clock past midnight.
 */
#include "bean/billlist/BillGroupDay.h"

#include "utils/date_utils.h"


// Indexed by QDate::dayOfWeek, 1 for Monday to 7 for Sunday; slot 0 only fills the gap.
const char *const BillGroupDay::WEEKDAYS[8] = {"", "一", "二", "三", "四", "五", "六", "日"};

QString BillGroupDay::getTitle()
{
    const QDate d = date_utils::fromSec(time).date();
    QString title = date_utils::twoDigits(d.month()) + QLatin1Char('.') + date_utils::twoDigits(d.day());
    if (date_utils::isToday(time))
        return title + QStringLiteral(" 今天");
    if (date_utils::isYesterday(time))
        return title + QStringLiteral(" 昨天");
    if (date_utils::isTheDayBeforeYesterday(time))
        return title + QStringLiteral(" 前天");
    return title + QStringLiteral(" 星期") + QString::fromUtf8(WEEKDAYS[d.dayOfWeek()]);
}
