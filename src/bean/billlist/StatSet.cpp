/*
 * Works out the balance through Decimal instead of plain double subtraction.
 */
#include "bean/billlist/StatSet.h"

#include "utils/Decimal.h"

double StatSet::jieYu() const { return Decimal::sub(totalIncome(), totalSpend()); }
