/*
 * Finds the sign to show for a currency code, a bill or an asset. A fixed table maps codes to
 * signs, and the user's settings decide the base currency and whether its sign is shown at all.
 * The common sign is computed once and shared between threads under a mutex. A handler registered
 * with the settings computes it again when they change, and both methods that fill the kept sign
 * make sure that handler is installed first.
 */
#include "currency/CurrencyHelper.h"

#include "bean/Asset.h"
#include "bean/Bill.h"
#include "core/config/UserApiConfigs.h"
#include "utils/date_utils.h"

#include <QHash>
#include <QMutex>

namespace {

// Built on first use and only read afterwards, so threads can share it without a lock. Signs are
// not unique (DKK, NOK, SEK and ISK all have kr), so a sign cannot be turned back into a code.
const QHash<QString, QString> &signTable()
{
    static const QHash<QString, QString> table = [] {
        static const char *const pairs[][2] = {
            {"USD", "$"}, {"AUD", "A$"}, {"BRL", "R$"}, {"CAD", "C$"}, {"CHF", "Fr"}, {"CLP", "CLP$"},
            {"CNY", "¥"}, {"CZK", "Kč"}, {"DKK", "kr"}, {"EUR", "€"}, {"GBP", "£"}, {"HKD", "HK$"},
            {"MOP", "MOP$"}, {"HUF", "Ft"}, {"IDR", "Rp"}, {"ILS", "₪"}, {"INR", "₹"}, {"JPY", "J¥"},
            {"KRW", "₩"}, {"MXN", "Mex$"}, {"MYR", "RM"}, {"NOK", "kr"}, {"NZD", "NZ$"}, {"PHP", "₱"},
            {"PKR", "₨"}, {"PLN", "zł"}, {"RUB", "₽"}, {"SEK", "kr"}, {"SGD", "S$"}, {"THB", "฿"},
            {"TRY", "₺"}, {"TWD", "NT$"}, {"ZAR", "R"}, {"AED", "د.إ"}, {"BGN", "лв"}, {"HRK", "kn"},
            {"MUR", "₨"}, {"RON", "L"}, {"ISK", "kr"}, {"NGN", "₦"}, {"COP", "COP$"}, {"ARS", "ARS$"},
            {"PEN", "S/"}, {"VND", "₫"}, {"UAH", "₴"}, {"BOB", "Bs."}, {"ALL", "L"}, {"AMD", "֏"},
            {"AZN", "₼"}, {"BAM", "KM"}, {"BDT", "৳"}, {"BHD", ".د.ب"}, {"BMD", "BD$"}, {"BYN", "Br"},
            {"CRC", "₡"}, {"CUP", "$MN"}, {"DOP", "RD$"}, {"DZD", "د.ج"}, {"EGP", "E£"}, {"GEL", "₾"},
            {"GHS", "₵"}, {"GTQ", "Q"}, {"HNL", "L"}, {"IQD", "ع.د"}, {"IRR", "﷼"}, {"JMD", "J$"},
            {"JOD", "د.ا"}, {"KES", "Sh"}, {"KGS", "с"}, {"KHR", "៛"}, {"KWD", "د.ك"}, {"KZT", "₸"},
            {"LBP", "ل.ل"}, {"LKR", "Rs"}, {"MAD", "د.م."}, {"MDL", "L"}, {"MKD", "ден"}, {"MMK", "Ks"},
            {"MNT", "₮"}, {"NAD", "N$"}, {"NIO", "C$"}, {"NPR", "N₨"}, {"OMR", "ر.ع."}, {"PAB", "B/."},
            {"QAR", "ر.ق"}, {"RSD", "дин."}, {"SAR", "ر.س"}, {"SSP", "SS£"}, {"TND", "د.ت"}, {"TTD", "TT$"},
            {"UGX", "Sh"}, {"UYU", "$U"}, {"UZS", "so'm"}, {"VES", "Bs."}, {"AFN", "؋"}, {"AOA", "Kz"},
            {"BBD", "Bds$"}, {"BIF", "FBu"}, {"BND", "B$"}, {"BSD", "B$"}, {"BTN", "Nu."}, {"BWP", "P"},
            {"CDF", "FC"}, {"CVE", "Esc"}, {"DJF", "Fdj"}, {"ERN", "Nfk"}, {"ETB", "Br"}, {"BZD", "BZ$"},
            {"FJD", "FJ$"}, {"GMD", "D"}, {"PGK", "PGK"}, {"GYD", "G$"}, {"HTG", "G"}, {"KMF", "Com.F."},
            {"KYD", "CI$"}, {"LAK", "₭"}, {"LRD", "L$"}, {"LSL", "M"}, {"LYD", "LD"}, {"MRU", "UM"},
            {"MVR", "Rf"}, {"MWK", "MWK"}, {"MZN", "MT"}, {"PYG", "₲"}, {"RWF", "FRw"}, {"SBD", "SI$"},
            {"SDG", "£SD"}, {"SLE", "Le"}, {"SLL", "Le"}, {"SOS", "Sh.So."}, {"SRD", "SRD"}, {"SYP", "£S"},
            {"SZL", "L"}, {"TMT", "T"}, {"TOP", "T$"}, {"TVD", "TV$"}, {"VUV", "VT"}, {"TZS", "Tsh"},
            {"WST", "WS$"}, {"YER", "YRL"}, {"ZMW", "K"}, {"ZWD", "Z$"}, {"ZWL", "Z$"},
        };
        QHash<QString, QString> t;
        for (const auto &p : pairs)
            t.insert(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]));
        return t;
    }();
    return table;
}

// The kept sign is read by workers too (amounts on rows made ahead), while the interface thread
// computes it again when the settings change.
struct KeptSign {
    QMutex mutex;
    // None means not computed yet. An empty string is a real kept value: it is the sign while
    // multi-currency is off.
    std::optional<QString> sign;
};

KeptSign &keptSign()
{
    static KeptSign k;
    return k;
}

void installResetHandler()
{
    // The static initialiser runs once even when several threads arrive together, so the handler
    // is added a single time however often this is called.
    static const bool installed = [] {
        UserApiConfigs::addCurrencyChangeHandler([] { CurrencyHelper::resetBaseCurrency(); });
        return true;
    }();
    (void)installed;
}

} // namespace

QString CurrencyHelper::getCurrencySign(const std::optional<QString> &code)
{
    const QString c = (code && !code->isEmpty()) ? *code : UserApiConfigs::getBaseCurrency();
    // The lookup is exact, so a code in lower case such as usd gives ¤ like an unknown one.
    return signTable().value(c, QStringLiteral("¤"));
}

QString CurrencyHelper::getBaseCurrencySign()
{
    if (!UserApiConfigs::isMultiCurrencyOpen())
        return QString();
    return getCurrencySign(UserApiConfigs::getBaseCurrency());
}

QString CurrencyHelper::getCommonCurrencySign()
{
    installResetHandler();
    KeptSign &k = keptSign();
    {
        const QMutexLocker lock(&k.mutex);
        if (k.sign)
            return *k.sign;
    }
    // Computed outside the lock, so the settings are not called with the mutex held. If such a
    // call led to resetBaseCurrency on this thread, it would wait for a mutex that the thread
    // itself holds.
    const QString sign = getBaseCurrencySign();
    const QMutexLocker lock(&k.mutex);
    // Another thread may have stored a sign in the meantime. That one stays, so a value computed
    // before a reset cannot replace the one the reset has stored.
    if (!k.sign)
        k.sign = sign;
    return *k.sign;
}

void CurrencyHelper::resetBaseCurrency()
{
    // The sign is kept from here on, so it must follow later changes too.
    installResetHandler();
    // Computed at once instead of clearing the kept sign: readers get the old sign until the new
    // one is stored, never a gap.
    const QString sign = getBaseCurrencySign();
    KeptSign &k = keptSign();
    const QMutexLocker lock(&k.mutex);
    k.sign = sign;
}

QString CurrencyHelper::getBillCurrencySymbol(const Bill &bill)
{
    if (bill.extra && bill.extra->currencyExtra && bill.extra->currencyExtra->ss)
        return *bill.extra->currencyExtra->ss;
    // The fallback is the base currency's code, not its sign; it does not go through the sign
    // table.
    return UserApiConfigs::getBaseCurrency();
}

QString CurrencyHelper::getAssetSign(const Asset *asset)
{
    if (!asset)
        return QString();
    const QString code = asset->currency();
    // The switch hides only the sign of the base currency. With base CNY and the switch off, a CNY
    // asset gets no sign but a USD asset still shows $, since its amount would otherwise read as
    // CNY.
    if (!UserApiConfigs::isMultiCurrencyOpen() && code == UserApiConfigs::getBaseCurrency())
        return QString();
    return getCurrencySign(code);
}

QString CurrencyHelper::getAssetMoneyFormat(const Asset &asset)
{
    return date_utils::formatMoney(asset.money, -1, getAssetSign(&asset));
}
