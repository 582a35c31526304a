/*
 * Reads typed values out of JSON and refuses a wrong kind instead of converting it silently. The
 * opt functions fetch a key through value, which turns a missing key and a null into the same
 * absent result, and then check the kind, naming the key in the TypeError they throw. parseBounded
 * limits the nesting of text, and string_to_map relies on it for maps stored as text. Numbers
 * written as text throw FormatError when unreadable, so callers can meet two kinds of error.
 */
#include "bean/json_utils.h"

#include "bean/json_bounded.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace json_utils {

namespace {
[[noreturn]] void wrongKind(const char *what, const Json &v, const char *expected)
{
    throw TypeError(std::string("\"") + what + "\": expected " + expected + ", got " + v.type_name());
}

// The library's own value builder, stopped at the first array or object opened deeper than the
// limit. Its reader keeps no recursion of its own; copying the value would.
class BoundedBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;

public:
    // With true the base throws parse_error itself on malformed text; excess depth instead makes
    // sax_parse return false.
    explicit BoundedBuilder(Json &root) : Base(root, true) {}
    // These functions hide the base's rather than override them, which works because sax_parse
    // calls the builder by its own type. Returning false stops the reader, and the && keeps the
    // base from opening a refused level.
    bool start_object(std::size_t len) { return enter() && Base::start_object(len); }
    bool start_array(std::size_t len) { return enter() && Base::start_array(len); }
    bool end_object()
    {
        --m_depth;
        return Base::end_object();
    }
    bool end_array()
    {
        --m_depth;
        return Base::end_array();
    }
    bool tooDeep() const { return m_tooDeep; }

private:
    bool enter()
    {
        // The outermost array or object is level 1, so 256 levels pass and the 257th is refused.
        // Siblings do not add up, because each end call steps back down.
        if (++m_depth <= kMaxJsonDepth)
            return true;
        m_tooDeep = true;
        return false;
    }
    int m_depth = 0;
    bool m_tooDeep = false;
};
} // namespace

Json parseBounded(const char *first, const char *last)
{
    Json out;
    // The builder writes into `out` by reference, so `out` must outlive it.
    BoundedBuilder builder(out);
    if (!Json::sax_parse(first, last, &builder) || builder.tooDeep()) {
        const std::string why = builder.tooDeep()
            ? "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"
            : std::string("not JSON text");
        throw Json::parse_error::create(101, 0, why, nullptr);
    }
    return out;
}

bool hasKey(const Json &m, const char *key)
{
    // A key holding null counts as present here, while value reports it as absent.
    return m.is_object() && m.contains(key);
}

const Json *value(const Json &m, const char *key)
{
    if (m.is_null())
        return nullptr;
    if (!m.is_object())
        throw TypeError(std::string("expected a map when reading \"") + key + "\", got " + m.type_name());
    auto it = m.find(key);
    if (it == m.end() || it->is_null())
        return nullptr;
    // Points into `m`: use it only while `m` lives and stays unchanged.
    return &*it;
}

bool isInt64(const Json &v)
{
    // The reader stores non-negative integers as unsigned, so being unsigned is no reason to
    // refuse: 5 passes, 9223372036854775808 does not.
    return v.is_number_integer()
        && (!v.is_number_unsigned() || v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max()));
}

std::optional<qint64> asInt(const Json &v, const char *what)
{
    if (v.is_null())
        return std::nullopt;
    // A number written 3.0 is a floating-point value and is refused, although it is whole.
    if (!v.is_number_integer())
        wrongKind(what, v, "an integer");
    // The reader keeps integers above the signed range unsigned; read as signed they would be
    // another number (18446744073709551615 as -1, the default book).
    if (!isInt64(v))
        throw TypeError(std::string("\"") + what + "\": integer beyond the 64-bit range");
    return v.get<qint64>();
}

std::optional<double> asNum(const Json &v, const char *what)
{
    if (v.is_null())
        return std::nullopt;
    // Integers are accepted too, so 3 gives 3.0.
    if (!v.is_number())
        wrongKind(what, v, "a number");
    return v.get<double>();
}

std::optional<QString> asStr(const Json &v, const char *what)
{
    if (v.is_null())
        return std::nullopt;
    if (!v.is_string())
        wrongKind(what, v, "a text");
    return qs(v.get_ref<const std::string &>());
}

std::optional<qint64> optInt(const Json &m, const char *key)
{
    const Json *v = value(m, key);
    // The key also serves as the name in the error text.
    return v ? asInt(*v, key) : std::nullopt;
}

std::optional<double> optNum(const Json &m, const char *key)
{
    const Json *v = value(m, key);
    return v ? asNum(*v, key) : std::nullopt;
}

std::optional<QString> optStr(const Json &m, const char *key)
{
    const Json *v = value(m, key);
    return v ? asStr(*v, key) : std::nullopt;
}

std::optional<bool> optBool(const Json &m, const char *key)
{
    const Json *v = value(m, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        wrongKind(key, *v, "a boolean");
    return v->get<bool>();
}

qint64 parseIntText(const QString &text)
{
    bool ok = false;
    // Base 10 is fixed, so "0x10" is refused and "010" is 10; spaces around the number are
    // allowed.
    const qint64 n = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        throw FormatError("not an integer: " + text.toStdString());
    return n;
}

double parseDoubleText(const QString &text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        throw FormatError("not a number: " + text.toStdString());
    return d;
}

std::optional<qint64> optIntOrText(const Json &m, const char *key)
{
    const Json *v = value(m, key);
    if (!v)
        return std::nullopt;
    // Both 42 and "42" give 42. Unreadable text throws FormatError, while a wrong kind throws
    // TypeError.
    if (v->is_string())
        return parseIntText(qs(v->get_ref<const std::string &>()));
    return asInt(*v, key);
}

std::optional<Json> string_to_map(const Json *v)
{
    if (!v || v->is_null())
        return std::nullopt;
    if (v->is_string()) {
        Json parsed;
        try {
            parsed = parseBounded(v->get_ref<const std::string &>());
        } catch (const Json::parse_error &e) {
            // Rethrown as TypeError, so bad text and a wrong kind reach the caller as one error
            // type.
            throw TypeError(std::string("not JSON text: ") + e.what());
        }
        // The text "null" counts as absent, just like a real null.
        if (parsed.is_null())
            return std::nullopt;
        if (!parsed.is_object())
            throw TypeError(std::string("expected a map, got ") + parsed.type_name());
        return parsed;
    }
    if (!v->is_object())
        throw TypeError(std::string("expected a map, got ") + v->type_name());
    return *v;
}

QList<QString> stringList(const Json &list, const char *what)
{
    QList<QString> out;
    // A null list throws here, unlike the single-value readers, which take null as absent.
    if (!list.is_array())
        wrongKind(what, list, "a list");
    out.reserve(qsizetype(list.size()));
    for (const Json &e : list) {
        // One bad element, null included, refuses the whole list; no partial result is returned.
        if (!e.is_string())
            wrongKind(what, e, "a text element");
        out.append(qs(e.get_ref<const std::string &>()));
    }
    return out;
}

Json j(const QList<QString> &list)
{
    // Starts as an array so that an empty list is written as [] and not as null.
    Json a = Json::array();
    for (const QString &s : list)
        a.push_back(s.toStdString());
    return a;
}

} // namespace json_utils
