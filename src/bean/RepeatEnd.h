#pragma once
#include "bean/json_utils.h"

// The end of a repeating bill: after `count` runs (1 or more), else on `date`.
class RepeatEnd {
public:
    std::optional<QString> date;
    qint64 count = 0;

    static std::optional<RepeatEnd> fromJson(const Json &m);
    Json toJson() const;
    bool byDate() const { return date && !date->isEmpty(); }
};
