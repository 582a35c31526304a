#pragma once
#include "bean/json_utils.h"
#include "core/network/APIResult.h"
#include "core/network/AbsParser.h"

#include <QString>
#include <QStringList>
#include <cmath>

// Parsers that need no record type. Each receives the reply's "data" object (or null).

// For requests whose callers read only the code.
class EmptyParser : public AbsParser<NoData> {
public:
    std::optional<NoData> parseFromJson(const nlohmann::ordered_json &) const override { return std::nullopt; }
};

namespace parser_util {
inline const nlohmann::ordered_json *member(const nlohmann::ordered_json &data, const char *key)
{
    if (!data.is_object())
        return nullptr;
    auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return nullptr;
    return &*it;
}
} // namespace parser_util

// The text under "v"; absent when missing.
class StringValueParser : public AbsParser<QString> {
public:
    std::optional<QString> parseFromJson(const nlohmann::ordered_json &data) const override
    {
        const auto *v = parser_util::member(data, "v");
        if (!v)
            return std::nullopt;
        if (!v->is_string())
            throw TypeError("\"v\" is not a text");
        return QString::fromStdString(v->get<std::string>());
    }
};

// The object under "v"; absent when missing.
class JsonValueParser : public AbsParser<nlohmann::ordered_json> {
public:
    std::optional<nlohmann::ordered_json> parseFromJson(const nlohmann::ordered_json &data) const override
    {
        const auto *v = parser_util::member(data, "v");
        if (!v)
            return std::nullopt;
        if (!v->is_object())
            throw TypeError("\"v\" is not an object");
        return *v;
    }
};

// The integer under "v"; 0 when missing.
class IntValueParser : public AbsParser<qint64> {
public:
    std::optional<qint64> parseFromJson(const nlohmann::ordered_json &data) const override
    {
        const auto *v = parser_util::member(data, "v");
        if (!v)
            return 0;
        return json_utils::asInt(*v, "v");
    }
};

// Numbers of "list" as 64-bit integers (fractions cut toward zero).
class IntListParser : public AbsListParser<qint64> {
public:
    std::optional<qint64> parseItem(const nlohmann::ordered_json &item) const override
    {
        if (item.is_number_integer())
            return json_utils::asInt(item, "list element");
        if (item.is_number_float()) {
            // Cut toward zero, and like an integer only within the 64-bit range.
            const double cut = std::trunc(item.get<double>());
            if (!(cut >= -0x1p63 && cut < 0x1p63))
                throw TypeError("list element beyond the 64-bit range");
            return qint64(cut);
        }
        throw TypeError("list element is not a number");
    }
};

// Texts of "list"; null elements are dropped.
class StringListParser : public AbsListParser<QString> {
public:
    std::optional<QString> parseItem(const nlohmann::ordered_json &item) const override
    {
        if (item.is_null())
            return std::nullopt;
        if (!item.is_string())
            throw TypeError("list element is not a text");
        return QString::fromStdString(item.get<std::string>());
    }
};

// Objects of "list", each read by T::fromJson; elements that give nothing are dropped.
template<typename T>
class RecordListParser : public AbsListParser<T> {
public:
    std::optional<T> parseItem(const nlohmann::ordered_json &item) const override
    {
        parser_util::requireObject(item, "list element");
        return T::fromJson(item);
    }
};

// "data" itself read by T::fromJson.
template<typename T>
class RecordParser : public AbsParser<T> {
public:
    std::optional<T> parseFromJson(const nlohmann::ordered_json &data) const override
    {
        if (data.is_null())
            return std::nullopt;
        return T::fromJson(data);
    }
};

// The object under "v" read by T::fromJson; absent when missing.
template<typename T>
class ValueRecordParser : public AbsParser<T> {
public:
    std::optional<T> parseFromJson(const nlohmann::ordered_json &data) const override
    {
        const auto &v = parser_util::objectOrNull(data, "v");
        if (v.is_null())
            return std::nullopt;
        return T::fromJson(v);
    }
};
