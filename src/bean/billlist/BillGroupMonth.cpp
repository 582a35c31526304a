/*
 * Builds a month header's title on the first call and keeps it, so the current year is compared
 * once per group.
 */
#include "bean/billlist/BillGroupMonth.h"

#include "utils/Clock.h"
#include "utils/date_utils.h"


QString BillGroupMonth::getTitle()
{
    if (title)
        return *title;
    const QDate d = date_utils::fromSec(time).date();
    const QString month = date_utils::twoDigits(d.month()) + QStringLiteral("月");
    if (d.year() == date_utils::fromSec(kclock::nowSec()).date().year())
        title = month;
    else
        title = QString::number(d.year()) + QLatin1Char('-') + month;
    return *title;
}
