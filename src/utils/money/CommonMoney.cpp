#include "utils/money/CommonMoney.h"

#include "currency/CurrencyHelper.h"
#include "utils/date_utils.h"

namespace common_money {
QString money(double v) { return date_utils::formatMoney(v, -1, CurrencyHelper::getCommonCurrencySign()); }
} // namespace common_money
