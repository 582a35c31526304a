#pragma once
#include "upgradekit/UpgradeVersionInfo.h"

#include <QCoroTask>
#include <QString>
#include <optional>

// The update check: reads the version file of the running system and says whether the running
// build is to be offered the version it announces. Every failure is quiet (a log line) and
// offers nothing.
class UpgradeKit {
public:
    enum class System { Android, IOS, MacOS, Windows, Other };

    // The running system and the deployment's folder of version files.
    UpgradeKit();
    // Another system or folder (tests, other builds).
    UpgradeKit(System system, QString urlBase);

    static System runningSystem();

    // At most every 2 hours after an offer: the announced version, or nothing.
    QCoro::Task<std::optional<UpgradeVersionInfo>> checkUpgrade() const;
    // Whether this system checks at all (only systems with a version file do).
    bool _isEnable() const;
    // The address of this system's version file, or nothing.
    std::optional<QString> _getCheckUrl() const;
    // Starts the 2-hour pause from now.
    static void recordTime();

    // Whether a build is offered the version: inside the always-offered range when the file
    // sets one (lower end >= 0, upper end > 0), otherwise when the build is older.
    static bool shouldOffer(const UpgradeVersionInfo &info, qint64 currentBuild);
    // Only https addresses are opened from a downloaded file.
    static bool isSafeDownloadUrl(const QString &url);

    static constexpr qint64 kCheckIntervalMs = 7200000;
    static const QString kStampKey;

private:
    System m_system;
    QString m_urlBase;
};
