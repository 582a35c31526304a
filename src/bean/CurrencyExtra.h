#pragma once
#include "bean/json_utils.h"

#include <utility>

// The amounts of a bill typed in another currency: source (typed), target (the account's
// currency) and base currency.
class CurrencyExtra {
public:
    static constexpr const char *EXTRA_CURRENCY_EXTRA = "curr";

    CurrencyExtra() = default;
    CurrencyExtra(std::optional<QString> ss, std::optional<double> sv, std::optional<QString> ts,
                  std::optional<double> tv, std::optional<QString> bs, std::optional<double> bv)
        : ss(std::move(ss)), sv(sv), ts(std::move(ts)), tv(tv), bs(std::move(bs)), bv(bv) {}

    std::optional<QString> ss;
    std::optional<double> sv;
    std::optional<QString> ts;
    std::optional<double> tv;
    std::optional<QString> bs;
    std::optional<double> bv;

    static std::optional<CurrencyExtra> fromJson(const Json &m);
    Json toJson() const;
    // A text is parsed, a number converted; absent or another kind gives 0.0.
    static double parseDouble(const Json &m, const char *key);
};
