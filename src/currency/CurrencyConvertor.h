#pragma once
#include "bean/Asset.h"
#include "bean/Currency.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

// Currencies by code in insertion order; a code whose row is missing maps to none.
class CurrencyMap {
public:
    using Entry = QPair<QString, std::optional<Currency>>;
    bool contains(const QString &code) const { return indexOf(code) >= 0; }
    // The row under the code; none when the code is absent or its row is missing.
    std::optional<Currency> row(const QString &code) const;
    // Adds the code at the end, or replaces its row where it already is.
    void insert(const QString &code, const std::optional<Currency> &row);
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<Entry> &entries() const { return m_entries; }
    QStringList codes() const;
    QString toString() const;

private:
    qsizetype indexOf(const QString &code) const;
    QList<Entry> m_entries;
};

// Amounts by currency code, in insertion order (the per-currency totals of asset groups).
using AmountMap = QList<QPair<QString, double>>;

// Prices and conversions between the user's currencies. A price of one currency in another is
// the quotient of their base prices; a missing row, or a base price or quotient that is not above
// 0 and within the money range, means "no price", never a guessed one.
class CurrencyConvertor {
public:
    // The three rows of one conversion; each may be missing.
    struct Rows {
        std::optional<Currency> src, target, base;
    };

    // The distinct currencies of the assets (the base currency for an asset without one), each
    // read once from the table.
    static QCoro::Task<CurrencyMap> loadCurrencyMap(QList<Asset> assets);
    // True when a price is missing: a code other than the base currency without row, or a
    // non-base row (or the base row, when other currencies depend on it) without a positive base
    // price.
    static bool needConvert(const CurrencyMap *map);
    // A new map with the server's prices when a price is missing or the stored prices are older
    // than 30 minutes; none when nothing was needed, a run is under way or the request failed.
    static QCoro::Task<std::optional<CurrencyMap>> startConvert(CurrencyMap map);
    static bool isConverting();
    // The price of one unit of the code in the base currency; 0 when it cannot be known.
    static double getCurrencyPrice(const CurrencyMap *map, const QString &code);
    // The sum of the amounts turned into the base currency, each product rounded to cents
    // before it is added; an amount without a price adds 0.
    static double convertMoneyToBase(const CurrencyMap *map, const AmountMap &amounts);
    // The source, target and base rows of a conversion, from the table, falling back to the
    // server's list when the source or target row is missing.
    static QCoro::Task<Rows> loadCurrency(std::optional<QString> src, std::optional<QString> target,
                                          std::optional<QString> base);
    static QCoro::Task<> loadCurrency(std::optional<QString> src, std::optional<QString> target,
                                      std::optional<QString> base, std::function<void(const Rows &)> callback);
    // The price of src in target from two rows; none when either has no positive base price.
    static std::optional<double> priceBetween(const std::optional<Currency> &src, const std::optional<Currency> &target);

    // The wait before the rows of a conversion are read (lets the dialog show first).
    static void setLoadDelayMsForTest(int ms);
};
