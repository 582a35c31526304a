/*
 * A repeating bill as a record: ids, times and counters sit here, while the bill's template and
 * schedule sit in RepeatTaskData.
 */
#pragma once
#include "bean/Category.h"
#include "bean/IBean.h"
#include "bean/RepeatConfig.h"
#include "bean/RepeatEnd.h"
#include "bean/RepeatTaskData.h"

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
    // An invalid QVariant stands for a task that has no id yet.
    QVariant dbID() const override { return taskId ? QVariant(*taskId) : QVariant(); }

private:
    // Shared body of toJson (false) and toDbJson (true), so a new field needs adding once.
    Json toMap(bool dataAsText) const;
};
