#pragma once
#include "core/network/parser/RecordParsers.h"

#include <QCoroTask>

class CommonAPI {
public:
    // kind: 1 bill pictures, 2 avatars and book covers, 3 import files.
    QCoro::Task<APIResult<QString>> getUploadToken(const QString &uid, qint64 kind);
};
