#pragma once
#include "core/network/parser/AccountParsers.h"

#include <QCoroTask>

// Module "client": the configuration the server pushes.
class ClientAPI {
public:
    QCoro::Task<APIResult<NoData>> init(const QString &uid, qint64 configVersion, bool newInstall);
};
