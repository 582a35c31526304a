/*
 * Requests an upload token for one kind of file and returns it as text; the kind is sent
 * unchecked.
 */
#include "core/network/api/CommonAPI.h"

#include "core/network/CommonRequest.h"

QCoro::Task<APIResult<QString>> CommonAPI::getUploadToken(const QString &uid, qint64 kind)
{
    return postRequest(CommonRequest::toUser(QStringLiteral("common"), QStringLiteral("uploadtoken"), uid)
                           .param(QStringLiteral("dt"), kind),
                       StringValueParser());
}
