/*
 * Sends the profile and the settings to two actions of one module, each as JSON text that the
 * caller has serialised and that goes out unchecked here.
 */
#include "core/network/api/UserAPI.h"

#include "core/network/CommonRequest.h"

QCoro::Task<APIResult<NoData>> UserAPI::updateInfo(const QString &uid, const QString &vJson)
{
    return postRequest(
        CommonRequest::toUser(QStringLiteral("user"), QStringLiteral("update"), uid).value(vJson),
        EmptyParser());
}

QCoro::Task<APIResult<NoData>> UserAPI::updateConfig(const QString &uid, const QString &vJson)
{
    return postRequest(
        CommonRequest::toUser(QStringLiteral("user"), QStringLiteral("updateconfig"), uid).value(vJson),
        EmptyParser());
}
