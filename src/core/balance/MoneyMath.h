#pragma once
#include <cmath>

// Money sums of balances and bills, kept to two decimals. Adding in whole cents keeps
// 0.1 + 0.2 from drifting into 0.30000000000000004 across many bills.
namespace money_math {

inline long long toCents(double v)
{
    return std::llround(v * 100.0);
}

inline double fromCents(long long cents)
{
    return double(cents) / 100.0;
}

inline double round2(double v)
{
    return fromCents(toCents(v));
}

inline double add(double a, double b)
{
    return fromCents(toCents(a) + toCents(b));
}

inline double sub(double a, double b)
{
    return fromCents(toCents(a) - toCents(b));
}

inline bool same(double a, double b)
{
    return toCents(a) == toCents(b);
}

} // namespace money_math
