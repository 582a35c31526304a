#pragma once
#include <QCoroTask>
#include <QString>

// The package information record: app name, package id, version name and build number.
struct PackageInfo {
    QString appName;
    QString packageName;
    QString version;
    QString buildNumber;
};

// Package and system information for the request headers and web addresses.
class PackageUtils {
public:
    // On desktop systems the information is the program's own deployment values.
    static QCoro::Task<PackageInfo> getPackageInfoCompat();
    static PackageInfo packageInfo();
    // "1" Android, "2" iOS, "6" macOS, "7" Windows, "-1" any other system.
    static QString getAppOS();
    // The market name, asked once per run; "none" when nobody answers (always so on desktops).
    static QCoro::Task<QString> getAndroidMarket();
    // url + "?&os=" + getAppOS(), whatever the address holds already.
    static QString beautyWebUrl(const QString &url);
};
