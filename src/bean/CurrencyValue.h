#pragma once
#include "bean/BillExtra.h"
#include "bean/IBean.h"

class Asset;
class Bill;

// The amounts of one bill while it is edited: as typed (source), in the receiving account's
// currency (target) and in the base currency.
class CurrencyValues {
public:
    std::optional<QString> srcSymbol;
    std::optional<double> srcValue;
    std::optional<double> srcFeeOrCoupon;
    std::optional<QString> targetSymbol;
    std::optional<double> targetValue;
    std::optional<QString> baseSymbol;
    std::optional<double> baseValue;

    // The rate behind a converted amount that onSrcValueChange worked out, with the amounts it
    // gave: while they still stand, the next change uses the rate itself rather than the rounded
    // amounts (which drift, or lose the rate when an amount rounds to 0). Never stored.
    struct KeptRate {
        double src = 0;
        double converted = 0;
        double rate = 0;
    };
    std::optional<KeptRate> targetRate;
    std::optional<KeptRate> baseRate;

    static CurrencyValues fromNonTransfer(const std::optional<QString> &symbol, const Asset *asset, double value,
                                          double fee, double coupon);
    static CurrencyValues fromTransfer(const Asset &from, const Asset &to, double value, double fee, double coupon);
    static std::optional<CurrencyValues> fromBill(const Bill &bill);
    static std::optional<CurrencyValues> copy(const std::optional<CurrencyValues> &values);

    static bool onSrcAssetChange(const Asset *asset, CurrencyValues *values);
    // Keeps the converted amounts at the rates of the last conversion; with no typed amount
    // (0 or absent) there is no rate and the converted amounts stay as they are.
    static bool onSrcValueChange(CurrencyValues *values, double newValue);
    static bool needConvert(qint64 billType, const Asset *src, const Asset *target, const CurrencyValues *values);
    static std::optional<CurrencyExtra> getCurrencyExtra(qint64 billType, const Asset *src,
                                                         const CurrencyValues *values, const QString &baseCurrency);

    Json toJson() const;
    QString toString() const;
};
