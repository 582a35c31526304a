#include "core/network/ClientInfo.h"

#include "deploy_config.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>

namespace client_info {
namespace {
std::function<QSize()> &sizeSource()
{
    static std::function<QSize()> s;
    return s;
}
} // namespace

QString packageId() { return QString::fromUtf8(deploy::kPackageId); }
QString versionName() { return QString::fromUtf8(deploy::kVersionName); }
QString buildNumber() { return QString::fromUtf8(deploy::kBuildNumber); }
QString appOs()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("7");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("6");
#else
    return QStringLiteral("-1");
#endif
}
QString osVersion() { return QSysInfo::productVersion(); }
QString market() { return QString::fromUtf8(deploy::kMarket); }

void setMainViewSizeSource(std::function<QSize()> source) { sizeSource() = std::move(source); }

QSize mainViewPhysicalSize()
{
    if (sizeSource())
        return sizeSource()();
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (QScreen *s = QGuiApplication::primaryScreen())
            return s->size() * s->devicePixelRatio();
    }
    return QSize(0, 0);
}

qint64 timeZoneOffsetInSec(int year, int month)
{
    if (year <= 0)
        return 28800;
    const QDate d(year, month > 0 ? month : 1, 1);
    return QDateTime(d, QTime(0, 0), Qt::LocalTime).offsetFromUtc();
}

} // namespace client_info
