/*
 * Answers host methods by name; an installed host takes over every call, including the names
 * handled here.
 */
#include "platform/HostChannel.h"

#include "core/kv/KV.h"

#include <QUuid>

namespace host_channel {
namespace {
Host g_host;
const QString kInstallIdKey = QStringLiteral("host_install_id");
} // namespace

QCoro::Task<QVariant> invokeMethod(const QString &method, const QVariantMap &args)
{
    if (g_host)
        co_return co_await g_host(method, args);
    if (method == QLatin1String("appcenterInstallId")) {
        QString id = KV::getSysString(kInstallIdKey).value_or(QString());
        // An empty stored id counts as missing. The new one is saved before it is returned, so
        // later calls give the same id.
        if (id.isEmpty()) {
            id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            KV::saveSysString(kInstallIdKey, id);
        }
        co_return id;
    }
    if (method == QLatin1String("openUrlSchema"))
        throw PlatformError("QQ is not available on this system");
    if (method == QLatin1String("refreshWidgetKit"))
        co_return QVariant();
    // Inside a coroutine, this exception reaches the caller when it awaits the task.
    throw MissingHandler(("no handler for " + method).toStdString());
}

void setHostForTest(Host host) { g_host = std::move(host); }

} // namespace host_channel
