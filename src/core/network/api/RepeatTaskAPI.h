/*
 * Declares the stateless coroutine calls for repeating tasks; submit and toggle return the task
 * with its bills, while a delete returns no data.
 */
#pragma once
#include "core/network/parser/RecordParsers.h"

#include <QCoroTask>

class SortFilter;

class RepeatTaskAPI {
public:
    QCoro::Task<APIResult<QList<RepeatTask>>> list(const QString &uid, const SortFilter &sort);
    QCoro::Task<APIResult<RepeatTaskSubmitBean>> submit(const QString &uid, const nlohmann::ordered_json &task);
    QCoro::Task<APIResult<RepeatTaskSubmitBean>> toggle(const QString &uid, qint64 taskId);
    QCoro::Task<APIResult<NoData>> deleteTask(const QString &uid, qint64 taskId);
};
