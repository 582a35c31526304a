#pragma once
#include "bean/json_utils.h"

// The repeat rule: "day", "week", "month", "year" or "bystep" with its values.
class RepeatConfig {
public:
    std::optional<QString> type;
    std::optional<Json> value;

    // The map must be present.
    static RepeatConfig fromJson(const Json &m);
    Json toJson() const;
};
