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

    // How nearly every call starts: the path, then the user's id as the first field.
    static CommonRequest to(const QString &ctrl, const QString &act)
    {
        CommonRequest r;
        r.path(ctrl, act);
        return r;
    }
    static CommonRequest toUser(const QString &ctrl, const QString &act, const QString &uid)
    {
        CommonRequest r = to(ctrl, act);
        r.userId(uid);
        return r;
    }
};

// Posts a built request and reads the reply with the parser. The request is taken by copy, so an API
// call builds it in a plain function and returns this task: nothing the caller passed need outlive it.
template<typename P>
QCoro::Task<APIResult<typename P::Value>> postRequest(AbsRequest r, P parser, qint64 timeOutInSec = 0)
{
    co_return co_await r.post(std::move(parser), timeOutInSec);
}
