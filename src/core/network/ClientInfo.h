#pragma once
#include <QSize>
#include <QString>
#include <functional>

// What the request headers say about the app and the device on this system.
namespace client_info {
QString packageId();
QString versionName();
QString buildNumber();
// "1" Android, "2" iOS, "6" macOS, "7" Windows, "-1" any other system.
QString appOs();
QString osVersion();
QString market();
// Physical size of the main view; the interface installs the source. Without one: the primary
// screen's size, or 0x0 when there is no screen.
void setMainViewSizeSource(std::function<QSize()> source);
QSize mainViewPhysicalSize();
// Offset of local time from UTC in seconds at the start of a month (or a year when month < 1);
// 28800 when year < 1.
qint64 timeZoneOffsetInSec(int year, int month);
} // namespace client_info
