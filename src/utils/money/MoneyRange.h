#pragma once
#include <cmath>

// The range an amount, a price or a total can have here. Far above any amount a person records,
// far below where doubles lose cents (2^53 cents is about 9e13): a figure outside it is no money
// but a fault of whoever sent it.
namespace money_range {

inline constexpr double kMaxAmount = 1e13;

// A finite value of at most kMaxAmount either way.
inline bool isSane(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxAmount; }

// A price that can convert: above 0, and it and its inverse (what converting the other way
// multiplies by) within the range. Any other price is no price, wherever it is used or shown.
inline bool isPrice(double price) { return price > 0 && isSane(price) && isSane(1 / price); }

} // namespace money_range
