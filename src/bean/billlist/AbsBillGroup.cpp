#include "bean/billlist/AbsBillGroup.h"

#include "core/Clock.h"
#include "currency/CurrencyHelper.h"
#include "utils/date_utils.h"

const char *const BillGroupDay::WEEKDAYS[8] = {"", "一", "二", "三", "四", "五", "六", "日"};

QString AbsBillGroup::getTotal() const
{
    const QString sign = CurrencyHelper::getBaseCurrencySign();
    QString text;
    if (getTotalSpend() > 0)
        text += QStringLiteral("支:") + date_utils::formatMoney(getTotalSpend(), -1, sign);
    if (getTotalIncome() > 0)
        text += QStringLiteral(" 收:") + date_utils::formatMoney(getTotalIncome(), -1, sign);
    if (statSet.baoxiao > 0)
        text += QStringLiteral(" 报销:") + date_utils::formatMoney(statSet.baoxiao, -1, sign);
    return text;
}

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
