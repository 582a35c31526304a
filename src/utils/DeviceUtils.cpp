/*
 * Answers questions about the device from the build platform, Qt's screen and folder lookups, and
 * a replaceable window-size function. The platform answers are fixed when the program is compiled,
 * and several feature switches are just the negation of isPCDevice.
 */
#include "utils/DeviceUtils.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

namespace {
std::function<QSizeF(QObject *)> &windowSizeSource()
{
    static std::function<QSizeF(QObject *)> s;
    return s;
}
} // namespace

qint64 DeviceUtils::getTimeZoneOffsetInSec(qint64 year, qint64 month)
{
    if (year <= 0)
        return _EightTimeZoneOffsetInSec;
    // Year 2024 with month 0 asks for 1 January 2024. The offset is the one in force on that day,
    // so daylight saving counts.
    const QDate first(int(year), month > 0 ? int(month) : 1, 1);
    // Where the clocks jump at midnight that midnight does not exist; the day's first moment does.
    return first.startOfDay(Qt::LocalTime).offsetFromUtc();
}

void DeviceUtils::setWindowSizeSource(std::function<QSizeF(QObject *)> source)
{
    windowSizeSource() = std::move(source);
}

bool DeviceUtils::isLandscapeScreen(QObject *context)
{
    // An installed source decides alone; the screen is not asked as well.
    if (windowSizeSource())
        return isLandscapeSize(windowSizeSource()(context));
    // The cast gives null when no GUI application exists, and the answer is then false.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (QScreen *screen = app->primaryScreen())
            return isLandscapeSize(screen->availableGeometry().size());
    return false;
}

bool DeviceUtils::isPCDevice()
{
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    return false;
#else
    return true;
#endif
}

// Not the same split as isPCDevice: iOS answers true here.
bool DeviceUtils::isSupportRawKeyboard()
{
#if defined(Q_OS_ANDROID)
    return false;
#else
    return true;
#endif
}

bool DeviceUtils::isRefreshIndicatorEnabled() { return !isPCDevice(); }

bool DeviceUtils::supportWebPage() { return !isPCDevice(); }

std::optional<QString> DeviceUtils::getFileSaveDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty())
        return std::nullopt;
    return dir;
}
