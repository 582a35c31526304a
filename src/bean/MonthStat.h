/*
 * One month's row of statistics: BaseStat's figures plus a title, a month number and an average
 * flag.
 */
#pragma once
#include "bean/BaseStat.h"

#include <memory>

class MonthStat : public BaseStat {
public:
    std::optional<QString> title;
    std::optional<qint64> monthint;
    bool isaverage = false;
    static std::shared_ptr<MonthStat> fromJson(const Json &m);
    Json toJson() const { return Json::object(); }
    QString toString() const;
};
