#include "utils/ImageHost.h"

#include "utils/PrefHooks.h"
#include "deploy_config.h"

#include <QByteArray>
#include <QStringList>

namespace {
QString &overrideHost()
{
    static QString h;
    return h;
}
} // namespace

namespace image_host {

QString host()
{
    // The "record_image_host" preference serves trials against a local fake storage; read once,
    // as every row's thumbnail asks for the host.
    static const QString configured = pref_hooks::imageHostSetting().value_or(QString());
    QString h = !overrideHost().isEmpty() ? overrideHost()
                : !configured.isEmpty()   ? configured
                                          : QString::fromUtf8(deploy::kImageHost);
    if (!h.endsWith(QLatin1Char('/')))
        h += QLatin1Char('/');
    return h;
}

void setHost(const QString &h) { overrideHost() = h; }

QString resolve(const QString &key, const QString &suffix)
{
    const QString h = host();
    if (key.startsWith(h))
        return key;
    if (key.contains(QLatin1String("://")) || key.startsWith(QLatin1String("//")))
        return {};
    if (key.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return {};
    return h + QString::fromLatin1(key.toUtf8().toPercentEncoding("/_-.~")) + suffix;
}

} // namespace image_host
