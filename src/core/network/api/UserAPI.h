#pragma once
#include "core/network/parser/AccountParsers.h"

#include <QCoroTask>

// Module "user": the profile and the per-user settings.
class UserAPI {
public:
    QCoro::Task<APIResult<NoData>> updateInfo(const QString &uid, const QString &vJson);
    QCoro::Task<APIResult<NoData>> updateConfig(const QString &uid, const QString &vJson);
};
