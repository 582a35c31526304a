#pragma once
#include "utils/Errors.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// Reads the "data" object of a successful reply into a value of type T.
// The input is an object, or null when the reply has no such member. A wrong shape throws;
// the request turns any throw into a format failure.
template<typename T>
class AbsParser {
public:
    using Value = T;
    // A parser that reads nothing but its input may read a long reply on a worker. Whatever else
    // it takes (the base currency for a list's totals) its caller has cached beforehand.
    static constexpr bool kReadsAside = false;
    virtual ~AbsParser() = default;
    // When non-empty the parser receives data[key] instead of the whole data object.
    QString key;
    virtual std::optional<T> parseFromJson(const nlohmann::ordered_json &data) const = 0;
};

// Reads the array under "list"; each element goes through parseItem, absent results dropped.
template<typename E>
class AbsListParser : public AbsParser<QList<E>> {
public:
    std::optional<QList<E>> parseFromJson(const nlohmann::ordered_json &data) const override
    {
        QList<E> out;
        if (!data.is_object())
            return out;
        auto it = data.find("list");
        if (it == data.end() || it->is_null())
            return out;
        if (!it->is_array())
            throw TypeError("\"list\" is not an array");
        for (const auto &item : *it) {
            std::optional<E> e = parseItem(item);
            if (e)
                out.append(std::move(*e));
        }
        return out;
    }
    virtual std::optional<E> parseItem(const nlohmann::ordered_json &item) const = 0;
};

namespace parser_util {
// The member as an object; throws when present with another kind. Null/missing give null.
inline const nlohmann::ordered_json &objectOrNull(const nlohmann::ordered_json &data, const char *key)
{
    static const nlohmann::ordered_json kNull;
    if (!data.is_object())
        return kNull;
    auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return kNull;
    if (!it->is_object())
        throw TypeError(std::string("\"") + key + "\" is not an object");
    return *it;
}
inline void requireObject(const nlohmann::ordered_json &item, const char *what)
{
    if (!item.is_object())
        throw TypeError(std::string(what) + " is not an object");
}
} // namespace parser_util
