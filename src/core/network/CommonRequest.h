#pragma once
#include "core/network/AbsRequest.h"

// The request every API class builds; shortcuts for the common form keys.
class CommonRequest : public AbsRequest {
public:
    static inline const QString HEADER_TIME_ZONE_OFFSET = QStringLiteral("timezoneoffset");

    CommonRequest &userId(const QString &uid) { param(QStringLiteral("uid"), uid); return *this; }
    CommonRequest &bookId(qint64 id) { param(QStringLiteral("bookid"), id); return *this; }
    CommonRequest &value(const QString &v) { param(QStringLiteral("v"), v); return *this; }
    CommonRequest &type(qint64 t) { param(QStringLiteral("t"), t); return *this; }
    CommonRequest &dataId(qint64 id) { param(QStringLiteral("did"), id); return *this; }
    CommonRequest &pageIndex(qint64 page) { param(QStringLiteral("page"), page); return *this; }
};
