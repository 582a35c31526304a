/*
 * Tracks a bill's amounts in the source, target and base currencies during editing. The values
 * start from the chosen accounts or from a stored bill; changes of account or typed amount then
 * update them in place. needConvert tells whether they still fit the accounts, and
 * getCurrencyExtra turns them into the form stored with the bill. A converted amount of 0 counts
 * as not converted yet.
 */
#include "bean/CurrencyValue.h"

#include "bean/Asset.h"
#include "bean/Bill.h"
#include "utils/PrefHooks.h"
#include "utils/Decimal.h"

using namespace json_utils;

namespace {
// Folds both into one signed number, the fee taking precedence: fee 2 with coupon 5 gives 2, fee 0
// with coupon 5 gives -5.
double feeOrCoupon(double fee, double coupon)
{
    if (fee > 0)
        return fee;
    if (coupon > 0)
        return -coupon;
    return 0.0;
}

// Without an account the amount counts in the base currency.
QString assetCurrency(const Asset *a) { return a ? a->currency() : pref_hooks::baseCurrency(); }

QString numText(const std::optional<double> &v)
{
    return v ? QString::fromStdString(Json(*v).dump()) : QStringLiteral("null");
}
} // namespace

CurrencyValues CurrencyValues::fromNonTransfer(const std::optional<QString> &symbol, const Asset *asset, double value,
                                               double fee, double coupon)
{
    CurrencyValues v;
    v.srcSymbol = symbol;
    v.srcValue = value;
    v.srcFeeOrCoupon = feeOrCoupon(fee, coupon);
    v.targetSymbol = assetCurrency(asset);
    // The 0.0 placeholders fail the above-zero tests in needConvert and getCurrencyExtra until a
    // conversion fills them in.
    v.targetValue = 0.0;
    v.baseSymbol = pref_hooks::baseCurrency();
    v.baseValue = 0.0;
    return v;
}

CurrencyValues CurrencyValues::fromTransfer(const Asset &from, const Asset &to, double value, double fee, double coupon)
{
    CurrencyValues v;
    v.srcSymbol = from.currency();
    v.targetSymbol = to.currency();
    v.srcValue = value;
    v.srcFeeOrCoupon = feeOrCoupon(fee, coupon);
    v.targetValue = 0.0;
    v.baseValue = 0.0;
    v.baseSymbol = pref_hooks::baseCurrency();
    return v;
}

// The kept rates stay unset here, so the first change of the typed amount derives them from the
// stored amounts.
std::optional<CurrencyValues> CurrencyValues::fromBill(const Bill &bill)
{
    if (!bill.extra || !bill.extra->currencyExtra)
        return std::nullopt;
    const CurrencyExtra &c = *bill.extra->currencyExtra;
    CurrencyValues v;
    v.srcSymbol = c.ss;
    v.srcValue = c.sv;
    v.targetSymbol = c.ts;
    v.targetValue = c.tv;
    v.baseSymbol = c.bs;
    v.baseValue = c.bv;
    v.srcFeeOrCoupon = bill.extra->transfee.value_or(0.0);
    return v;
}

std::optional<CurrencyValues> CurrencyValues::copy(const std::optional<CurrencyValues> &values) { return values; }

bool CurrencyValues::onSrcAssetChange(const Asset *asset, CurrencyValues *values)
{
    if (!values)
        return false;
    // Losing the account reports a change even if the symbol was already unset.
    if (!asset) {
        values->srcSymbol.reset();
        return true;
    }
    const QString c = asset->currency();
    if (values->srcSymbol == c)
        return false;
    values->srcSymbol = c;
    return true;
}

bool CurrencyValues::onSrcValueChange(CurrencyValues *values, double newValue)
{
    // A zero or negative entry leaves srcValue alone too, so the amounts still give a rate when
    // the next positive number is typed.
    if (!values || newValue <= 0)
        return false;
    const double oldSrc = values->srcValue.value_or(0.0);
    // The rate of the last conversion: the kept one while its amounts still stand, else the one
    // the amounts give (a conversion or the stored bill set them).
    const auto follow = [oldSrc, newValue](std::optional<double> &converted, std::optional<KeptRate> &kept) {
        const double old = converted.value_or(0.0);
        // With source 100 and converted 14 the rate is 0.14, so typing 200 gives 28. The kept rate
        // applies while both amounts are exactly those it was saved with; a new conversion changes
        // them and the rate is worked out afresh.
        const double rate = kept && kept->src == oldSrc && kept->converted == old ? kept->rate : old / oldSrc;
        converted = Decimal::multiple(newValue, rate);
        // Saves the converted amount as stored, because the next call compares against it for
        // equality.
        kept = KeptRate{newValue, *converted, rate};
    };
    bool changed = false;
    // Guards the division by oldSrc in follow.
    if (oldSrc > 0) {
        if (values->targetSymbol) {
            follow(values->targetValue, values->targetRate);
            changed = true;
        }
        if (values->baseSymbol) {
            follow(values->baseValue, values->baseRate);
            changed = true;
        }
    }
    // The typed amount is stored even when the result is false, which says that no converted
    // amount was recalculated.
    values->srcValue = newValue;
    return changed;
}

// Returns true when the values don't fit the accounts or lack a needed amount. Transfers, types 2
// and 3, compare symbols alone; other bills also look at the amounts.
bool CurrencyValues::needConvert(qint64 billType, const Asset *src, const Asset *target, const CurrencyValues *values)
{
    const QString base = pref_hooks::baseCurrency();
    const bool transfer = billType == 2 || billType == 3;
    if (!transfer) {
        if (!src) {
            // With no account, an amount in the base currency needs nothing; a foreign one needs
            // the base as its target and both amounts above 0.
            if (!values || values->srcSymbol == base)
                return false;
            if (values->targetSymbol != base)
                return true;
            return !(values->srcValue.value_or(0) > 0 && values->targetValue.value_or(0) > 0);
        }
        const QString c = src->currency();
        if (!values)
            return c != base;
        // It is enough for the account's currency to be on one side: for a USD account, EUR 10
        // with target USD 11 needs no conversion, but the same pair with target 0 does.
        if (values->srcSymbol != c && values->targetSymbol != c)
            return true;
        return !(values->srcValue.value_or(0) > 0 && values->targetValue.value_or(0) > 0);
    }
    if (!src || !target)
        return true;
    const QString c1 = src->currency(), c2 = target->currency();
    // Without values, a transfer can skip conversion if both accounts hold the base currency.
    if (!values)
        return !(c1 == base && c2 == base);
    return !(values->srcSymbol == c1 && values->targetSymbol == c2 && values->baseSymbol == base);
}

std::optional<CurrencyExtra> CurrencyValues::getCurrencyExtra(qint64 billType, const Asset *src,
                                                              const CurrencyValues *values, const QString &baseCurrency)
{
    if (!values)
        return std::nullopt;
    const bool transfer = billType == 2 || billType == 3;
    // Bills typed in the base currency need no extra. Transfers skip this test and get one
    // whenever values exist.
    if (!transfer) {
        if (!src) {
            if (!values->srcSymbol || *values->srcSymbol == baseCurrency)
                return std::nullopt;
        } else {
            const QString c = src->currency();
            // Both comparisons matter: with base EUR, a USD amount on a USD account still needs
            // its extra for the base amount.
            if (values->srcSymbol == c && c == baseCurrency)
                return std::nullopt;
        }
    }
    CurrencyExtra e;
    e.ss = values->srcSymbol;
    e.sv = values->srcValue;
    // Symbol and amount go in together or not at all, so a target that was never converted leaves
    // no trace in the extra.
    if (values->targetSymbol && values->targetValue.value_or(0) > 0) {
        e.ts = values->targetSymbol;
        e.tv = values->targetValue;
    }
    if (values->baseSymbol && values->baseValue.value_or(0) > 0) {
        e.bs = values->baseSymbol;
        e.bv = values->baseValue;
    }
    return e;
}

// Uses the same keys as CurrencyExtra and leaves out srcFeeOrCoupon, which toString does show.
Json CurrencyValues::toJson() const
{
    Json m = Json::object();
    m["ss"] = j(srcSymbol);
    m["sv"] = j(srcValue);
    m["ts"] = j(targetSymbol);
    m["tv"] = j(targetValue);
    m["bs"] = j(baseSymbol);
    m["bv"] = j(baseValue);
    return m;
}

QString CurrencyValues::toString() const
{
    return QStringLiteral("srcSymbol=") + optText(srcSymbol) + QStringLiteral(";srcValue=") + numText(srcValue)
        + QStringLiteral(";srcFeeOrCoupon=") + numText(srcFeeOrCoupon) + QStringLiteral(";targetSymbol=")
        + optText(targetSymbol) + QStringLiteral(";targetValue=") + numText(targetValue)
        + QStringLiteral(";baseSymbol=") + optText(baseSymbol) + QStringLiteral(";baseValue=") + numText(baseValue);
}
