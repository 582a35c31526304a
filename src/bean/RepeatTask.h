#pragma once
#include "bean/Category.h"
#include "bean/IBean.h"

// The end of a repeating bill: after `count` runs (1 or more), else on `date`.
class RepeatEnd {
public:
    std::optional<QString> date;
    qint64 count = 0;

    static std::optional<RepeatEnd> fromJson(const Json &m);
    Json toJson() const;
    bool byDate() const { return date && !date->isEmpty(); }
};

// The repeat rule: "day", "week", "month", "year" or "bystep" with its values.
class RepeatConfig {
public:
    std::optional<QString> type;
    std::optional<Json> value;

    // The map must be present.
    static RepeatConfig fromJson(const Json &m);
    Json toJson() const;
};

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

// A repeating bill kept by the server.
class RepeatTask : public IBean {
public:
    std::optional<qint64> taskId;
    std::optional<QString> userId;
    std::optional<qint64> createInSec;
    std::optional<qint64> updateInSec;
    std::optional<qint64> type;
    std::optional<qint64> count;
    // 1 running, 0 paused.
    std::optional<qint64> status;
    std::optional<qint64> packId;
    std::optional<RepeatTaskData> data;

    // The map must be present.
    static RepeatTask fromJson(const Json &m);
    Json toJson() const override;
    Json toDbJson() const override;
    QVariant dbID() const override { return taskId ? QVariant(*taskId) : QVariant(); }

private:
    Json toMap(bool dataAsText) const;
};
