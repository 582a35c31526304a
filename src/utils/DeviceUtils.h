#pragma once
#include <QObject>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

// Questions about the device the program runs on.
class DeviceUtils {
public:
    // Offset of the local time zone from UTC (s) at local midnight of the first day of the
    // month (month <= 0: of the year); 28800 when the year is 0 or below.
    static qint64 getTimeZoneOffsetInSec(qint64 year, qint64 month);

    // True when the window of the context is wider than high. The interface installs how a
    // context's window size is found; without it the primary screen is asked.
    static bool isLandscapeScreen(QObject *context);
    static bool isLandscapeSize(const QSizeF &size) { return size.width() > size.height(); }
    static void setWindowSizeSource(std::function<QSizeF(QObject *context)> source);

    static bool isPCDevice();
    static bool supportVibrate() { return !isPCDevice(); }
    static bool supportSlidableAction() { return supportVibrate(); }
    static bool isSupportRawKeyboard();
    static bool isRefreshIndicatorEnabled();
    static bool supportWebPage();
    // The user's downloads folder on desktop systems.
    static std::optional<QString> getFileSaveDirectory();

    static constexpr qint64 _EightTimeZoneOffsetInSec = 28800;
};
