/*
 * Reads and writes the three symbol and amount pairs of a bill. Amounts go through parseDouble,
 * which takes text or numbers, while symbols are plain optional texts.
 */
#include "bean/CurrencyExtra.h"

using namespace json_utils;

double CurrencyExtra::parseDouble(const Json &m, const char *key)
{
    const Json *v = value(m, key);
    if (!v)
        return 0.0;
    if (v->is_string())
        return parseDoubleText(qs(v->get_ref<const std::string &>()));
    if (v->is_number())
        return v->get<double>();
    return 0.0;
}

std::optional<CurrencyExtra> CurrencyExtra::fromJson(const Json &m)
{
    if (m.is_null())
        return std::nullopt;
    // Null means no data, but a list or a bare text is an error.
    if (!m.is_object())
        throw TypeError(std::string("currency data: expected a map, got ") + m.type_name());
    CurrencyExtra c;
    c.ss = optStr(m, "ss");
    c.ts = optStr(m, "ts");
    c.bs = optStr(m, "bs");
    // An absent amount becomes 0.0 rather than unset, so after reading it can't be told from a
    // real zero.
    c.sv = parseDouble(m, "sv");
    c.tv = parseDouble(m, "tv");
    c.bv = parseDouble(m, "bv");
    return c;
}

Json CurrencyExtra::toJson() const
{
    Json m = Json::object();
    m["ss"] = j(ss);
    m["sv"] = j(sv);
    m["ts"] = j(ts);
    m["tv"] = j(tv);
    m["bs"] = j(bs);
    m["bv"] = j(bv);
    return m;
}
