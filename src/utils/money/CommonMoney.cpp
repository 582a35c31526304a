/*
 * Formats amounts without a bill type, so only negative ones carry a sign.
 */
#include "utils/money/CommonMoney.h"

#include "utils/PrefHooks.h"
#include "utils/date_utils.h"

namespace common_money {
QString money(double v) { return date_utils::formatMoney(v, -1, pref_hooks::commonCurrencySign()); }
} // namespace common_money
