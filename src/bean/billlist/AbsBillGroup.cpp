/*
 * Builds the one-line total of a bill group from its spending, income and reimbursement.
 */
#include "bean/billlist/AbsBillGroup.h"

#include "utils/Clock.h"
#include "utils/PrefHooks.h"
#include "utils/date_utils.h"

QString AbsBillGroup::getTotal() const
{
    const QString sign = pref_hooks::baseCurrencySign();
    QString text;
    // Parts that are 0 or less are left out, so a group without amounts gives an empty text.
    if (getTotalSpend() > 0)
        text += QStringLiteral("支:") + date_utils::formatMoney(getTotalSpend(), -1, sign);
    if (getTotalIncome() > 0)
        text += QStringLiteral(" 收:") + date_utils::formatMoney(getTotalIncome(), -1, sign);
    if (statSet.baoxiao > 0)
        text += QStringLiteral(" 报销:") + date_utils::formatMoney(statSet.baoxiao, -1, sign);
    return text;
}

