#include "core/PackageUtils.h"

#include "deploy_config.h"
#include "texts/S.h"

#include <optional>

namespace {
std::optional<QString> &androidMarket()
{
    static std::optional<QString> market;
    return market;
}
} // namespace

PackageInfo PackageUtils::packageInfo()
{
    return PackageInfo{S::app_name(), QString::fromUtf8(deploy::kPackageId), QString::fromUtf8(deploy::kVersionName),
                       QString::fromUtf8(deploy::kBuildNumber)};
}

QCoro::Task<PackageInfo> PackageUtils::getPackageInfoCompat()
{
    co_return packageInfo();
}

QString PackageUtils::getAppOS()
{
#if defined(Q_OS_ANDROID)
    return QStringLiteral("1");
#elif defined(Q_OS_IOS)
    return QStringLiteral("2");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("6");
#elif defined(Q_OS_WIN)
    return QStringLiteral("7");
#else
    return QStringLiteral("-1");
#endif
}

QCoro::Task<QString> PackageUtils::getAndroidMarket()
{
    // There is no host side that could name a market on desktop systems.
    if (!androidMarket())
        androidMarket() = QStringLiteral("none");
    // A copy: the task takes its result by move.
    QString market = *androidMarket();
    co_return market;
}

QString PackageUtils::beautyWebUrl(const QString &url)
{
    return url + QStringLiteral("?&os=") + getAppOS();
}
