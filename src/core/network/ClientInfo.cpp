/*
 * Describes the app, system and screen by forwarding to the package, device and Qt helpers; the
 * only state kept here is a replaceable callback for the view size.
 */
#include "core/network/ClientInfo.h"

#include "deploy_config.h"
#include "utils/DeviceUtils.h"
#include "core/PackageUtils.h"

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

QString packageId() { return PackageUtils::packageInfo().packageName; }
QString versionName() { return PackageUtils::packageInfo().version; }
QString buildNumber() { return PackageUtils::packageInfo().buildNumber; }
QString appOs() { return PackageUtils::getAppOS(); }
QString osVersion() { return QSysInfo::productVersion(); }
QString market() { return QString::fromUtf8(deploy::kMarket); }

void setMainViewSizeSource(std::function<QSize()> source) { sizeSource() = std::move(source); }

QSize mainViewPhysicalSize()
{
    // An installed source wins even when it returns an empty size; installing an empty function
    // brings back the screen fallback.
    if (sizeSource())
        return sizeSource()();
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // size() is in device-independent pixels: 1280x720 at a ratio of 1.5 gives 1920x1080.
        if (QScreen *s = QGuiApplication::primaryScreen())
            return s->size() * s->devicePixelRatio();
    }
    return QSize(0, 0);
}

qint64 timeZoneOffsetInSec(int year, int month) { return DeviceUtils::getTimeZoneOffsetInSec(year, month); }

} // namespace client_info
