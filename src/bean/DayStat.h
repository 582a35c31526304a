/*
 * Adds a day's date and time to the amounts inherited from BaseStat.
 */
#pragma once
#include "bean/BaseStat.h"

#include <memory>

class DayStat : public BaseStat {
public:
    std::optional<QString> date;
    std::optional<qint64> datetime;
    static std::shared_ptr<DayStat> fromJson(const Json &m);
    Json toJson() const { return Json::object(); }
};
