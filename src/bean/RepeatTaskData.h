#pragma once
#include "bean/Category.h"
#include "bean/RepeatConfig.h"
#include "bean/RepeatEnd.h"

// Template and schedule of a repeating bill.
class RepeatTaskData {
public:
    std::optional<QString> start;
    std::optional<RepeatEnd> end;
    std::optional<RepeatConfig> repeat;
    std::optional<qint64> cateid;
    std::optional<qint64> fromid;
    std::optional<qint64> targetid;
    std::optional<QString> remark;
    std::optional<QList<QString>> images;
    std::optional<qint64> bookid;
    double money = 0.0;
    double fee = 0.0;
    std::optional<QString> time;
    std::optional<Category> category;
    std::optional<qint64> billflag;

    // Absent for an absent map; a map without "repeat" fails.
    static std::optional<RepeatTaskData> fromJson(const Json &m);
    // "category" is written as a map.
    Json toJson() const;
};
