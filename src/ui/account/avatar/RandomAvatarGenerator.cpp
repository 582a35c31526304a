#include "ui/account/avatar/RandomAvatarGenerator.h"

#include "utils/ImageHost.h"
#include "deploy_config.h"

#include <QRandomGenerator>

namespace {
QString resourceHost() { return QString::fromUtf8(deploy::kAvatarHost); }
// The configured image host as an address prefix (host, port and folder), ending in "/".
QUrl imageHostUrl() { return QUrl(image_host::host()); }
QString randomPrefix() { return QStringLiteral("http://") + resourceHost() + QStringLiteral("/avatar/randv1_"); }
} // namespace

QString RandomAvatarGenerator::getRandomImageKey()
{
    const int n = QRandomGenerator::global()->bounded(1, kCount + 1);
    return randomPrefix() + QString::number(n) + QStringLiteral(".png");
}

QString RandomAvatarGenerator::assembleUploadUserAvatar(const QString &key)
{
    // Stored in its plain-http form, as every client reads it; loadUrl picks the scheme to fetch.
    QUrl host = imageHostUrl();
    host.setScheme(QStringLiteral("http"));
    QString prefix = host.toString();
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    return prefix + key + QStringLiteral("!kelorawebp");
}

bool RandomAvatarGenerator::isRandomAvatar(const QString &url) { return !url.isEmpty() && url.startsWith(randomPrefix()); }

QUrl RandomAvatarGenerator::loadUrl(const QString &avatar)
{
    QUrl url(avatar);
    if (url.scheme() != QLatin1String("http"))
        return url;
    // Our own hosts are fetched with the scheme they are configured with (https when deployed).
    const QUrl images = imageHostUrl();
    if (url.host() == resourceHost())
        url.setScheme(QStringLiteral("https"));
    else if (url.host() == images.host() && url.port() == images.port())
        url.setScheme(images.scheme());
    return url;
}
