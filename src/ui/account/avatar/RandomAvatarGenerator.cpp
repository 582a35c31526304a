#include "ui/account/avatar/RandomAvatarGenerator.h"

#include "deploy_config.h"

#include <QRandomGenerator>

namespace {
QString resourceHost() { return QString::fromUtf8(deploy::kAvatarHost); }
QString imageHost() { return QUrl(QString::fromUtf8(deploy::kImageHost)).host(); }
QString randomPrefix() { return QStringLiteral("http://") + resourceHost() + QStringLiteral("/avatar/randv1_"); }
} // namespace

QString RandomAvatarGenerator::getRandomImageKey()
{
    const int n = QRandomGenerator::global()->bounded(1, kCount + 1);
    return randomPrefix() + QString::number(n) + QStringLiteral(".png");
}

QString RandomAvatarGenerator::assembleUploadUserAvatar(const QString &key)
{
    return QStringLiteral("http://") + imageHost() + QLatin1Char('/') + key + QStringLiteral("!kelorawebp");
}

bool RandomAvatarGenerator::isRandomAvatar(const QString &url) { return !url.isEmpty() && url.startsWith(randomPrefix()); }

QUrl RandomAvatarGenerator::loadUrl(const QString &avatar)
{
    QUrl url(avatar);
    if (url.scheme() == QLatin1String("http") && (url.host() == resourceHost() || url.host() == imageHost()))
        url.setScheme(QStringLiteral("https"));
    return url;
}
