#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <nlohmann/json_fwd.hpp>

// One announced version, as the version file describes it.
struct UpgradeVersionInfo {
    QString title;       // "" when the file gives none
    QString versionName;
    qint64 versionCode = 0;
    qint64 minVersionCode = -1; // range of builds always offered the version; -1: no end
    qint64 maxVersionCode = -1;
    std::optional<QStringList> changeLogs; // nothing when "changeLogs" is not a list
    QString downloadUrl;

    // Nothing when one of "versionName", "versionCode", "changeLogs" and "downloadUrl" is missing
    // (null counts as present). Throws TypeError when a value has the wrong kind.
    static std::optional<UpgradeVersionInfo> fromJson(const nlohmann::ordered_json &json);
};
