/*
 * Wraps raw database rows of bills and accounts, held as ordered JSON objects, in typed getters
 * and setters that the balance code uses to work out and undo movements. Scalar columns pass
 * through tolerant converters, so a missing key, a null or unreadable text gives a fallback
 * instead of an error. The nested extra and loan columns are JSON text: getters parse them anew on
 * each call and hand out copies, and a change reaches the row only when it is dumped back with
 * setExtra or setLoan. Setters alter the row in memory; storing it is left to the caller.
 */
#include "core/balance/BalanceRows.h"

#include "bean/json_utils.h"
#include "core/balance/MoneyMath.h"
#include "utils/logger.h"

#include <QVariantMap>

namespace balance {

namespace {

// A map column of a row: a map, the JSON text of one, or none. A row without one holds the text
// "null" (as the records write it), an empty text or nothing: that is an empty map, not an
// unreadable one. Only a text that holds no map is worth a warning.
nlohmann::ordered_json parseObjectColumn(const nlohmann::ordered_json &v, const char *what)
{
    if (!v.is_string() || !v.get_ref<const std::string &>().empty()) {
        try {
            if (std::optional<Json> map = json_utils::string_to_map(&v))
                return std::move(*map);
        } catch (const TypeError &) {
            logger::w(QStringLiteral("balance: unreadable %1 column kept aside").arg(QLatin1String(what)));
        }
    }
    // Reached for an empty text, for a parse that gave no map and after the warning, so callers
    // can look keys up without a null test.
    return nlohmann::ordered_json::object();
}

// Integers are turned into decimal text, so an id stored as 42 or as "42" reads the same. Null,
// floats and booleans give a null QString.
QString textOf(const nlohmann::ordered_json &v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_number_integer())
        return QString::number(v.get<qint64>());
    return QString();
}

} // namespace

// A float is cut towards zero, so 12.9 gives 12, but text must be a whole integer: " 12 " gives 12
// and "12.5" gives the fallback. Null and booleans give the fallback too.
qint64 jsonInt(const nlohmann::ordered_json &v, qint64 fallback)
{
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_number_float())
        return qint64(v.get<double>());
    if (v.is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

double jsonDouble(const nlohmann::ordered_json &v, double fallback)
{
    if (v.is_number())
        return v.get<double>();
    if (v.is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
        return ok ? d : fallback;
    }
    return fallback;
}

// Whatever is not an object is replaced by an empty one, because assigning by key in the setters
// would throw on an array or a string.
BillRow::BillRow(DbRow row) : m_row(std::move(row))
{
    if (!m_row.is_object())
        m_row = DbRow::object();
}

qint64 BillRow::intField(const char *key, qint64 fallback) const
{
    auto it = m_row.find(key);
    return it == m_row.end() ? fallback : jsonInt(*it, fallback);
}

double BillRow::doubleField(const char *key, double fallback) const
{
    auto it = m_row.find(key);
    return it == m_row.end() ? fallback : jsonDouble(*it, fallback);
}

QString BillRow::userId() const
{
    auto it = m_row.find("userid");
    return it == m_row.end() ? QString() : textOf(*it);
}

QString BillRow::descinfo() const
{
    auto it = m_row.find("descinfo");
    return it == m_row.end() ? QString() : textOf(*it);
}

// No value writes JSON null and keeps the key in the row, which differs from an empty text.
void BillRow::setText(const char *key, const std::optional<QString> &v)
{
    if (v)
        m_row[key] = v->toStdString();
    else
        m_row[key] = nullptr;
}

nlohmann::ordered_json BillRow::extra() const
{
    auto it = m_row.find("extra");
    if (it == m_row.end())
        return nlohmann::ordered_json::object();
    return parseObjectColumn(*it, "extra");
}

void BillRow::setExtra(const nlohmann::ordered_json &extra)
{
    m_row["extra"] = extra.dump();
}

// The sign matters to the transfer rules: with money 100, a transfee of 2 makes 102 leave the
// source account, while -2 makes 102 reach the target.
double BillRow::transfee() const
{
    const auto e = extra();
    auto it = e.find("transfee");
    return it == e.end() ? 0.0 : jsonDouble(*it, 0.0);
}

int BillRow::flag() const
{
    const auto e = extra();
    auto it = e.find("flag");
    return it == e.end() ? 0 : int(jsonInt(*it, 0));
}

bool BillRow::hasCurrencyExtra() const
{
    const auto e = extra();
    auto it = e.find("curr");
    return it != e.end() && it->is_object();
}

// No value means the bill has no conversion, and the transfer code falls back to the bill's own
// money. A curr object without a readable tv gives 0.0, which counts as a converted amount.
std::optional<double> BillRow::currencyTargetValue() const
{
    const auto e = extra();
    auto it = e.find("curr");
    if (it == e.end() || !it->is_object())
        return std::nullopt;
    auto tv = it->find("tv");
    return tv == it->end() ? 0.0 : jsonDouble(*tv, 0.0);
}

bool BillRow::hasBaoxiaoed() const
{
    if (type() != bill_type::kReimbursable)
        return false;
    const auto e = extra();
    auto it = e.find("baoxiaoed");
    return it != e.end() && jsonInt(*it, 0) == 1;
}

// For money 100 and baoxiaov 80 this gives 80, and a stored 0 is a valid share. A missing,
// unreadable or negative value falls back to the full money, which is why -1 serves as the marker
// for none.
double BillRow::getBaoXiaoedMoney() const
{
    if (!hasBaoxiaoed())
        return money();
    const auto e = extra();
    auto it = e.find("baoxiaov");
    const double v = it == e.end() ? -1.0 : jsonDouble(*it, -1.0);
    if (v >= 0 && !money_math::same(v, money()))
        return v;
    return money();
}

// Lists refund bill ids with their amounts from either stored form. A map of {"7": 12.5, "x": 3}
// gives only (7, 12.5), since keys that are not integers are skipped.
QList<std::pair<qint64, double>> BillRow::refunds() const
{
    QList<std::pair<qint64, double>> out;
    const auto e = extra();
    auto oldId = e.find("refundid");
    if (oldId != e.end()) {
        const qint64 id = jsonInt(*oldId, -1);
        auto v = e.find("refundv");
        const double m = v == e.end() ? 0.0 : jsonDouble(*v, 0.0);
        if (id > 0 && m > 0)
            out.append({id, m});
        return out;  // the older form, when its key is there, hides the map
    }
    auto map = e.find("rfds");
    if (map != e.end() && map->is_object()) {
        for (auto it = map->begin(); it != map->end(); ++it) {
            bool ok = false;
            const qint64 id = QString::fromStdString(it.key()).toLongLong(&ok);
            if (!ok)
                continue;
            // Different key texts can parse to the same id, such as "7" and "07"; the first one is
            // kept so that an id is listed once.
            bool seen = false;
            for (const auto &p : out)
                seen = seen || p.first == id;
            if (!seen)
                out.append({id, jsonDouble(it.value(), 0.0)});
        }
    }
    return out;
}

bool BillRow::hasRefunded() const
{
    return !refunds().isEmpty();
}

qint64 BillRow::refundSourceId() const
{
    const auto e = extra();
    auto it = e.find("refundsid");
    return it == e.end() ? -1 : jsonInt(*it, -1);
}

// Returns true only when extra was changed, which tells the caller whether the row needs storing.
bool BillRow::removeRefund(qint64 refundBillId)
{
    auto e = extra();
    auto map = e.find("rfds");
    const bool mapEmpty = map == e.end() || !map->is_object() || map->empty();
    if (mapEmpty) {
        auto oldId = e.find("refundid");
        if (oldId == e.end())
            return false;
        // The older form holds a single refund in two keys, so the id and its amount go together.
        e.erase("refundid");
        e.erase("refundv");
        setExtra(e);
        return true;
    }
    const std::string key = std::to_string(refundBillId);
    if (map->erase(key) == 0)
        return false;
    // Taking out the last entry drops the key as well, leaving no empty map in the row.
    if (map->empty())
        e.erase("rfds");
    setExtra(e);
    return true;
}

// The debt or loan account of a debt bill. Interest bills keep the money account in assetId, so
// their debt is found in fromId; types outside the debt group give -1.
qint64 BillRow::getDebtCurrentAssetId() const
{
    switch (type()) {
    case bill_type::kDebtCollected:
    case bill_type::kDebtBorrowed:
    case bill_type::kLoanLent:
    case bill_type::kDebtRepaid:
        return assetId();
    case bill_type::kInterestPaid:
    case bill_type::kInterestReceived:
        return fromId();
    default:
        return -1;
    }
}

// The money account on the other side of a debt bill: the target when money comes in, the source
// when it goes out. A repayment with assetId 5 and fromId 9 has debt 5 and money account 9.
qint64 BillRow::getDebtAboutAssetId() const
{
    switch (type()) {
    case bill_type::kDebtCollected:
    case bill_type::kDebtBorrowed:
        return targetId();
    case bill_type::kLoanLent:
    case bill_type::kDebtRepaid:
        return fromId();
    case bill_type::kInterestPaid:
    case bill_type::kInterestReceived:
        return assetId();
    default:
        return -1;
    }
}

AssetRow::AssetRow(DbRow row) : m_row(std::move(row))
{
    if (!m_row.is_object())
        m_row = DbRow::object();
}

// Returns a copy, with JSON null for a missing key, so an absent column and a null one look alike
// to callers.
nlohmann::ordered_json AssetRow::value(const char *key) const
{
    auto it = m_row.find(key);
    return it == m_row.end() ? nlohmann::ordered_json() : *it;
}

QString AssetRow::userId() const
{
    return textOf(value("userid"));
}

QString AssetRow::name() const
{
    return textOf(value("name"));
}

std::optional<QString> AssetRow::currency() const
{
    const auto v = value("currency");
    if (!v.is_string() || v.get<std::string>().empty())
        return std::nullopt;
    return QString::fromStdString(v.get<std::string>());
}

void AssetRow::setMoney(double v)
{
    m_row["money"] = money_math::round2(v);
}

// An empty map is reported as null, the same as no loan data, so hasLoanInfo is true only when the
// column holds at least one key.
nlohmann::ordered_json AssetRow::loan() const
{
    const auto v = value("loan");
    if (v.is_null())
        return nlohmann::ordered_json();
    const auto parsed = parseObjectColumn(v, "loan");
    return parsed.empty() ? nlohmann::ordered_json() : parsed;
}

bool AssetRow::hasLoanInfo() const
{
    return loan().is_object();
}

double AssetRow::loanMoney() const
{
    const auto l = loan();
    if (!l.is_object() || !l.contains("money"))
        return 0.0;
    return jsonDouble(l["money"], 0.0);
}

double AssetRow::loanTotalPay() const
{
    const auto l = loan();
    if (!l.is_object() || !l.contains("totalpay"))
        return 0.0;
    return jsonDouble(l["totalpay"], 0.0);
}

// Only these two figures are replaced; other keys of the loan map survive because the whole parsed
// map is written back.
void AssetRow::setLoan(double money, double totalPay)
{
    auto l = loan();
    if (!l.is_object())
        return;  // an account without loan data keeps none
    l["money"] = money_math::round2(money);
    l["totalpay"] = money_math::round2(totalPay);
    m_row["loan"] = l.dump();
}

// Nested objects and arrays travel as their JSON text. A null column keeps its key with an invalid
// QVariant, so receivers can still tell it from an absent one.
QVariant eventPayload(const DbRow &row)
{
    QVariantMap map;
    for (auto it = row.begin(); it != row.end(); ++it) {
        const auto &v = it.value();
        QVariant out;
        if (v.is_number_integer())
            out = QVariant(v.get<qint64>());
        else if (v.is_number_float())
            out = QVariant(v.get<double>());
        else if (v.is_string())
            out = QVariant(QString::fromStdString(v.get<std::string>()));
        else if (v.is_boolean())
            out = QVariant(v.get<bool>());
        else if (!v.is_null())
            out = QVariant(QString::fromStdString(v.dump()));
        map.insert(QString::fromStdString(it.key()), out);
    }
    return map;
}

} // namespace balance
