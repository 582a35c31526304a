#pragma once
#include "utils/Errors.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

// Every record reads and writes nlohmann::ordered_json: key order is kept and 64-bit ids never
// pass through a double.
using Json = nlohmann::ordered_json;

// A text that should hold a number but does not (for example a card id "abc").
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string &what) : std::runtime_error(what) {}
};

namespace json_utils {

// Readers of one key of a map. A missing key and a null value are both absent; a value of
// another kind throws TypeError. An absent (null) map reads every key as absent.
bool hasKey(const Json &m, const char *key);
// The value under the key, or nullptr when the key is missing or null.
const Json *value(const Json &m, const char *key);

std::optional<qint64> optInt(const Json &m, const char *key);
// Any JSON number, kept as a double.
std::optional<double> optNum(const Json &m, const char *key);
std::optional<QString> optStr(const Json &m, const char *key);
std::optional<bool> optBool(const Json &m, const char *key);

// An integer, or a decimal text parsed to one (FormatError when it is no integer).
std::optional<qint64> optIntOrText(const Json &m, const char *key);
qint64 parseIntText(const QString &text);
// A decimal number text; FormatError when it is none or not finite.
double parseDoubleText(const QString &text);

// Single values. An integer is one of the signed 64-bit range: beyond it asInt throws TypeError.
bool isInt64(const Json &v);
std::optional<qint64> asInt(const Json &v, const char *what);
std::optional<double> asNum(const Json &v, const char *what);
std::optional<QString> asStr(const Json &v, const char *what);

// A map or the JSON text of a map; null, absent and the text "null" give absent; anything
// else throws TypeError (a text that is no JSON throws as well).
std::optional<Json> string_to_map(const Json *v);
inline std::optional<Json> string_to_map(const Json &v) { return string_to_map(&v); }

// A record nested under key, as a map or as the JSON text of one (the rule above); absent without one.
template<typename T>
std::optional<T> nested(const Json &m, const char *key)
{
    if (auto v = string_to_map(value(m, key)))
        return T::fromJson(*v);
    return std::nullopt;
}

// A list of texts from a list or the JSON text of a list (the "images" rule). Every element must
// be a text.
QList<QString> stringList(const Json &list, const char *what);

// Writers: an absent value becomes null.
inline Json j(const std::optional<qint64> &v) { return v ? Json(*v) : Json(nullptr); }
inline Json j(const std::optional<double> &v) { return v ? Json(*v) : Json(nullptr); }
inline Json j(const std::optional<QString> &v) { return v ? Json(v->toStdString()) : Json(nullptr); }
inline Json j(const std::optional<bool> &v) { return v ? Json(*v) : Json(nullptr); }
inline Json j(const QString &v) { return Json(v.toStdString()); }
Json j(const QList<QString> &list);

inline QString qs(const std::string &s) { return QString::fromStdString(s); }
inline QString dump(const Json &v) { return QString::fromStdString(v.dump()); }

// The map of a record, or its JSON text (an absent record gives the text "null").
template<typename T>
Json convert_to_json(const std::optional<T> &record, bool asText)
{
    if (!asText)
        return record ? record->toJson() : Json(nullptr);
    return Json(record ? record->toJson().dump() : std::string("null"));
}

} // namespace json_utils
