/*
 * Reads a currency from the server's JSON and writes it back under the same keys. The price gets
 * special care because it may arrive as text or as a number.
 */
#include "bean/Currency.h"

using namespace json_utils;

std::optional<Currency> Currency::fromJson(const Json &m)
{
    // Anything but a map with entries means no currency.
    if (!m.is_object() || m.empty())
        return std::nullopt;
    Currency c;
    const Json *price = value(m, "baseprice");
    if (price && price->is_string()) {
        bool ok = false;
        const double d = qs(price->get<std::string>()).trimmed().toDouble(&ok);
        // Text such as "abc" fails to parse and "inf" parses but is not finite; both become 0.0,
        // the mark for an unknown price.
        c.baseprice = ok && std::isfinite(d) ? d : 0.0;
    } else if (price && price->is_number()) {
        // JSON does not tell 7 from 7.0; a whole-number price is a price like any other.
        const double d = price->get<double>();
        c.baseprice = std::isfinite(d) ? d : 0.0;
    }
    c.symbol = optStr(m, "symbol");
    c.name = optStr(m, "name");
    c.sign = optStr(m, "sign");
    c.logo = optStr(m, "logo");
    c.iscommon = optInt(m, "iscommon");
    c.type = optInt(m, "type");
    c.pricetime = optInt(m, "pricetime");
    return c;
}

Json Currency::toJson() const
{
    Json m = Json::object();
    m["symbol"] = j(symbol);
    m["name"] = j(name);
    m["sign"] = j(sign);
    m["iscommon"] = j(iscommon);
    m["type"] = j(type);
    m["baseprice"] = baseprice;
    m["pricetime"] = j(pricetime);
    m["logo"] = j(logo);
    return m;
}
