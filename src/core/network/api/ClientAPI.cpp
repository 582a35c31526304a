/*
 * Sends the client's configuration version to the server, with a marker for new installations.
 */
#include "core/network/api/ClientAPI.h"

#include "core/network/CommonRequest.h"

QCoro::Task<APIResult<NoData>> ClientAPI::init(const QString &uid, qint64 configVersion, bool newInstall)
{
    CommonRequest r = CommonRequest::toUser(QStringLiteral("client"), QStringLiteral("init"), uid);
    r.value(QString::number(configVersion));
    // The field is present only for a new install; otherwise it is missing, not "false".
    if (newInstall)
        r.param(QStringLiteral("newinstall"), QStringLiteral("true"));
    co_return co_await r.post();
}
