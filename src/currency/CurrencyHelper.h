#pragma once
#include <QString>
#include <optional>

class Asset;
class Bill;

// Currency signs for codes, bills and accounts.
class CurrencyHelper {
public:
    // The sign of an ISO 4217 code ("¤" when unknown); an absent or empty code is the base one.
    static QString getCurrencySign(const std::optional<QString> &code);
    // The base currency's sign while multi-currency is on, else empty.
    static QString getBaseCurrencySign();
    // getBaseCurrencySign, computed once and kept until resetBaseCurrency.
    static QString getCommonCurrencySign();
    // Computes the kept sign again (the settings call this when the base currency or the
    // multi-currency switch changes, and at logout).
    static void resetBaseCurrency();

    static QString getBillCurrencySymbol(const Bill &bill);
    static QString getAssetSign(const Asset *asset);
    static QString getAssetMoneyFormat(const Asset &asset);
};
