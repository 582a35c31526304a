#pragma once
#include <QString>

namespace common_money {
// An amount in the user's common currency, with its sign, as the home and statistics show it.
QString money(double v);
} // namespace common_money
