#include "utils/Decimal.h"

#include <charconv>
#include <cmath>

double Decimal::round2(double v)
{
    if (!std::isfinite(v))
        return v;
    const double a = std::fabs(v);
    // Only a value whose fraction is a multiple of 1/8 can sit exactly on a half at the third
    // decimal; there a * 100 is exact, and the half goes away from zero.
    const double eighths = a * 8.0;
    if (a < 1e13 && eighths == std::floor(eighths)) {
        const double h = a * 100.0;
        if (h - std::floor(h) == 0.5) {
            const double r = (std::floor(h) + 1.0) / 100.0;
            return v < 0 ? -r : r;
        }
    }
    // Everywhere else the correctly rounded two-decimal text decides (no tie is possible).
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    if (res.ec != std::errc())
        return v;
    double out = 0.0;
    std::from_chars(buf, res.ptr, out);
    return out;
}

double Decimal::add(double a, double b) { return round2(a + b); }
double Decimal::sub(double a, double b) { return round2(a - b); }
double Decimal::multiple(double a, double x) { return round2(a * x); }
