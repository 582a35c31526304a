/*
 * Reads stored currency rows into a map, derives prices from them and converts amounts to the base
 * currency. The usual path is loadCurrencyMap, then needConvert, then startConvert, which fetches
 * the server's list, stores it and returns a new map. Prices are never kept: each is worked out
 * from the rows when asked for, and an unknown one is 0 or none. A shared flag lets one
 * startConvert run at a time, and loadCurrency serves a single conversion apart from that flag.
 */
#include "currency/CurrencyConvertor.h"

#include "core/config/UserApiConfigs.h"
#include "core/functions.h"
#include "currency/CurrencyManagePresenterImpl.h"
#include "database/CurrencyDao.h"
#include "utils/Decimal.h"
#include "utils/logger.h"
#include "utils/money/MoneyRange.h"

#include <QCoroTimer>
#include <chrono>

namespace {

// A plain bool without a lock: it keeps coroutines of one thread from overlapping, not threads
// from each other.
bool g_converting = false;
int g_loadDelayMs = 200;

// A failed read is logged and then looks like a missing row, so callers go on and may ask the
// server instead.
std::optional<Currency> readRow(const QString &code)
{
    try {
        return CurrencyDao().findById(QVariant(code));
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("currency row of %1 unreadable: %2").arg(code, QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

using money_range::isPrice;

bool hasPrice(const std::optional<Currency> &row) { return row && isPrice(row->baseprice); }

// The price of one row in another's terms; none when either has no price or their quotient is
// no price itself (a tiny base price makes any other one huge).
std::optional<double> quotient(const std::optional<Currency> &row, const std::optional<Currency> &by)
{
    if (!hasPrice(row) || !hasPrice(by))
        return std::nullopt;
    // Both prices have passed isPrice, so the divisor is above 0. Prices 7 and 2 give 3.5.
    const double q = row->baseprice / by->baseprice;
    return isPrice(q) ? std::optional(q) : std::nullopt;
}

// Clears the run flag however a run ends.
struct ConvertingScope {
    ConvertingScope() { g_converting = true; }
    ~ConvertingScope() { g_converting = false; }
};

} // namespace

// --- CurrencyMap ------------------------------------------------------------------------------

qsizetype CurrencyMap::indexOf(const QString &code) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).first == code)
            return i;
    return -1;
}

std::optional<Currency> CurrencyMap::row(const QString &code) const
{
    const qsizetype i = indexOf(code);
    return i < 0 ? std::nullopt : m_entries.at(i).second;
}

void CurrencyMap::insert(const QString &code, const std::optional<Currency> &row)
{
    const qsizetype i = indexOf(code);
    if (i >= 0)
        m_entries[i].second = row;
    else
        m_entries.append({code, row});
}

// Codes without a row are included; startConvert relies on this to look them up in the server's
// list.
QStringList CurrencyMap::codes() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        out << e.first;
    return out;
}

QString CurrencyMap::toString() const
{
    QStringList parts;
    for (const Entry &e : m_entries)
        parts << e.first + QStringLiteral(": ") + (e.second ? e.second->toString() : QStringLiteral("null"));
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// --- CurrencyConvertor ------------------------------------------------------------------------

QCoro::Task<CurrencyMap> CurrencyConvertor::loadCurrencyMap(QList<Asset> assets)
{
    const QString base = UserApiConfigs::getBaseCurrency();
    CurrencyMap map;
    for (const Asset &a : assets) {
        const QString own = a.storedCurrency().value_or(QString());
        const QString code = own.isEmpty() ? base : own;
        // The test comes before the read, so many assets in one currency cost one query, even when
        // its row is missing.
        if (map.contains(code))
            continue;
        // A missing row is inserted as none rather than skipped, since that entry is what tells
        // needConvert a price is lacking.
        map.insert(code, readRow(code));
    }
    co_return map;
}

bool CurrencyConvertor::needConvert(const CurrencyMap *map)
{
    if (!map || map->isEmpty())
        return false;
    const QString base = UserApiConfigs::getBaseCurrency();
    for (const CurrencyMap::Entry &e : map->entries()) {
        // Money in the base currency needs no price, whether its row is stored or not (the
        // table stays empty until the server's list has been had once).
        if (e.first == base || (e.second && e.second->symbol.value_or(e.first) == base))
            continue;
        if (!e.second)
            return true;
        // Every other price is divided by the base row's: a stored base row without a price
        // leaves them all unknown.
        if (getCurrencyPrice(map, e.first) == 0)
            return true;
    }
    return false;
}

bool CurrencyConvertor::isConverting()
{
    return g_converting;
}

QCoro::Task<std::optional<CurrencyMap>> CurrencyConvertor::startConvert(CurrencyMap map)
{
    if (g_converting)
        co_return std::nullopt;
    // The age of the stored prices is asked only when no price is missing. Either reason alone
    // starts a request.
    const bool needed = needConvert(&map) || CurrencyManagePresenterImpl::needRefreshData();
    logger::d(QStringLiteral("========是否需要刷新汇率 ") + (needed ? QStringLiteral("true") : QStringLiteral("false")));
    if (!needed)
        co_return std::nullopt;
    // Set after the early returns: a refused call that held a scope would clear the flag of the
    // run under way. Nothing is awaited between the test of the flag and this line, so no other
    // coroutine of the thread can slip in.
    ConvertingScope scope;
    std::optional<QList<Currency>> list = co_await CurrencyManagePresenterImpl::fetchServerList();
    if (!list)
        co_return std::nullopt;
    // Recorded only once the list has arrived, so a failed request leaves the old stamp and the
    // next call may try again.
    functions::recordExpire(CurrencyManagePresenterImpl::refreshStampKey());
    // The user's choices go into the list before it is stored; afterwards the table would already
    // hold the list's own values.
    CurrencyManagePresenterImpl::keepUserChoices(*list);
    CurrencyManagePresenterImpl::storeServerList(*list);
    CurrencyMap fresh;
    // The new map keeps the order of the old codes. A code the server does not list is reported
    // and left out, so amounts in it then add 0.
    for (const QString &code : map.codes()) {
        bool found = false;
        for (const Currency &c : *list) {
            if (c.symbol == code) {
                fresh.insert(code, c);
                found = true;
                break;
            }
        }
        if (!found)
            functions::toast(QStringLiteral("Not support this currency, symbol=") + code);
    }
    logger::d(QStringLiteral("========CurrencyConvertor 完成转换 ") + fresh.toString());
    co_return fresh;
}

// With USD at 7 and the base row at 2 the price is 3.5; with no base row in the map it is 7. The
// base currency itself is 1 even without a map.
double CurrencyConvertor::getCurrencyPrice(const CurrencyMap *map, const QString &code)
{
    const QString base = UserApiConfigs::getBaseCurrency();
    if (code == base)
        return 1;
    if (!map)
        return 0;
    const std::optional<Currency> row = map->row(code);
    // A base row that is not stored counts as the unit; one without a price gives no price at
    // all rather than a division by 0.
    if (const std::optional<Currency> baseRow = map->row(base))
        return quotient(row, baseRow).value_or(0);
    return hasPrice(row) ? row->baseprice : 0;
}

double CurrencyConvertor::convertMoneyToBase(const CurrencyMap *map, const AmountMap &amounts)
{
    // Without a map the result is 0 even for amounts in the base currency, so a total of 0 can
    // also mean that no map was given.
    if (!map || map->isEmpty())
        return 0.0;
    double total = 0.0;
    for (const QPair<QString, double> &a : amounts)
        total = Decimal::add(total, Decimal::multiple(a.second, getCurrencyPrice(map, a.first)));
    return total;
}

std::optional<double> CurrencyConvertor::priceBetween(const std::optional<Currency> &src,
                                                      const std::optional<Currency> &target)
{
    return quotient(src, target);
}

QCoro::Task<CurrencyConvertor::Rows> CurrencyConvertor::loadCurrency(std::optional<QString> src,
                                                                     std::optional<QString> target,
                                                                     std::optional<QString> base)
{
    Rows rows;
    // Returns three missing rows at once, without the wait, the table or the server.
    if (!src || !target || src->isEmpty() || target->isEmpty())
        co_return rows;
    if (g_loadDelayMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(g_loadDelayMs));
    rows.src = readRow(*src);
    rows.target = readRow(*target);
    if (base && *base == *target)
        rows.base = rows.target;
    else if (base)
        rows.base = readRow(*base);
    // A missing base row alone does not cause a request; it is filled in only when the list is
    // fetched for one of the others.
    if (!rows.src || !rows.target) {
        const std::optional<QList<Currency>> list = co_await CurrencyManagePresenterImpl::loadFromAPI();
        if (list) {
            // Rows already read are replaced as well, so the prices found in the list are of the
            // same age. A failed request leaves the rows as the table gave them.
            for (const Currency &c : *list) {
                if (c.symbol == src)
                    rows.src = c;
                if (c.symbol == target)
                    rows.target = c;
                // The base is tested first because it may be absent, and an absent base would
                // equal the absent symbol of a row. Source and target are known to be set here.
                if (base && c.symbol == base)
                    rows.base = c;
            }
        }
    }
    co_return rows;
}

QCoro::Task<> CurrencyConvertor::loadCurrency(std::optional<QString> src, std::optional<QString> target,
                                              std::optional<QString> base, std::function<void(const Rows &)> callback)
{
    const Rows rows = co_await loadCurrency(std::move(src), std::move(target), std::move(base));
    // The callback runs even when rows are missing, so it has to check each one.
    if (callback)
        callback(rows);
}

void CurrencyConvertor::setLoadDelayMsForTest(int ms)
{
    g_loadDelayMs = ms;
}
