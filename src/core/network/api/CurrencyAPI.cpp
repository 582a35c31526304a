/*
 * Fetches the currency list for a user in one request and returns it parsed.
 */
#include "core/network/api/CurrencyAPI.h"

#include "core/network/CommonRequest.h"

QCoro::Task<APIResult<QList<Currency>>> CurrencyAPI::list(const QString &uid)
{
    return postRequest(CommonRequest::toUser(QStringLiteral("currency"), QStringLiteral("listv2"), uid),
                       CurrencyListParser());
}
