#pragma once
#include <QtGlobal>
#include <nlohmann/json.hpp>
#include <optional>

// The value of a request whose reply carries nothing the caller reads.
struct NoData {
    bool operator==(const NoData &) const = default;
};

// The result of one request.
//  ec: 200 success, the server's code after a server error, -1 after a client-side failure.
//  data: the parser's value on success (absent without a value); absent otherwise.
//  json: the reply's "data" object on success.
//  hasmore: present only when json has "hasmore"; true when it equals 1.
template<typename T>
struct APIResult {
    qint64 ec = -1;
    std::optional<T> data;
    std::optional<nlohmann::ordered_json> json;
    std::optional<bool> hasmore;
    // True after a server error: the data of such a reply is an empty map, not a value.
    bool serverError = false;

    APIResult() = default;
    APIResult(std::optional<T> d, qint64 code, std::optional<nlohmann::ordered_json> j = std::nullopt)
        : ec(code), data(std::move(d)), json(std::move(j))
    {
        if (json && json->is_object()) {
            auto it = json->find("hasmore");
            if (it != json->end())
                hasmore = (it->is_number() && it->template get<double>() == 1.0);
        }
    }

    bool isSuccess() const { return ec == 200; }
};
