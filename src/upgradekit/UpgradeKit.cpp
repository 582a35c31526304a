/*
 * Decides whether the running build should be offered a newer version. checkUpgrade works out the
 * system's file address and passes it to a coroutine that downloads the file, parses it, checks
 * the download address and compares build numbers. Each step that fails ends the check with an
 * empty result. Only an offer records the time, and that record holds back later checks.
 */
#include "upgradekit/UpgradeKit.h"

#include "bean/json_bounded.h"
#include "core/functions.h"
#include "core/network/TextFile.h"
#include "deploy_config.h"
#include "core/PackageUtils.h"
#include "utils/logger.h"

#include <QUrl>

const QString UpgradeKit::kStampKey = QStringLiteral("check_upgrade_time_v1");

namespace {
// The check itself; takes its inputs by value so that it outlives the kit that started it.
QCoro::Task<std::optional<UpgradeVersionInfo>> runCheck(bool enabled, std::optional<QString> address)
{
    // The checks that need no network come first, so a disabled system, a running pause or a
    // missing address costs no request.
    if (!enabled)
        co_return std::nullopt;
    if (!functions::isExpired(UpgradeKit::kStampKey, UpgradeKit::kCheckIntervalMs))
        co_return std::nullopt;
    if (!address || address->isEmpty())
        co_return std::nullopt;
    // Covers the awaited calls and the parsing alike: a std::exception from either is logged and
    // becomes "no offer" instead of reaching the caller.
    try {
        const text_file::Result file = co_await text_file::get(QUrl(*address));
        if (!file.text) {
            logger::w(QStringLiteral("checkUpgrade: version file not read (%1)").arg(file.error));
            co_return std::nullopt;
        }
        const QString text = *file.text;
        const Json json = json_utils::parseBounded(text.toStdString());
        if (!json.is_object()) {
            logger::w(QStringLiteral("checkUpgrade: version file is not a JSON object"));
            co_return std::nullopt;
        }
        const std::optional<UpgradeVersionInfo> info = UpgradeVersionInfo::fromJson(json);
        if (!info) {
            logger::w(QStringLiteral("checkUpgrade: version file lacks a required key"));
            co_return std::nullopt;
        }
        // A file that points the download button anywhere but an https page offers nothing.
        if (!UpgradeKit::isSafeDownloadUrl(info->downloadUrl)) {
            logger::w(QStringLiteral("checkUpgrade: download address is not https"));
            co_return std::nullopt;
        }
        const PackageInfo package = co_await PackageUtils::getPackageInfoCompat();
        bool ok = false;
        // The whole string must be a decimal number: "120" passes, while "120a" or an empty string
        // clears ok and ends the check.
        const qint64 current = package.buildNumber.toLongLong(&ok, 10);
        if (!ok) {
            logger::w(QStringLiteral("checkUpgrade: build number is not a number"));
            co_return std::nullopt;
        }
        // Returning here leaves the stamp untouched, so a build that is up to date does not start
        // the pause and the next check reads the file again.
        if (!UpgradeKit::shouldOffer(*info, current))
            co_return std::nullopt;
        UpgradeKit::recordTime();
        co_return UpgradeVersionInfo(*info);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("checkUpgrade failed: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}
} // namespace

UpgradeKit::UpgradeKit()
    : UpgradeKit(runningSystem(), QString::fromUtf8(deploy::kUpdateUrlBase))
{
}

// Takes the system as a value, so the address and the enabled state of any system can be worked
// out on any machine.
UpgradeKit::UpgradeKit(System system, QString urlBase)
    : m_system(system)
    , m_urlBase(std::move(urlBase))
{
}

UpgradeKit::System UpgradeKit::runningSystem()
{
#if defined(Q_OS_ANDROID)
    return System::Android;
#elif defined(Q_OS_IOS)
    return System::IOS;
#elif defined(Q_OS_MACOS)
    return System::MacOS;
#elif defined(Q_OS_WIN)
    return System::Windows;
#else
    return System::Other;
#endif
}

QCoro::Task<std::optional<UpgradeVersionInfo>> UpgradeKit::checkUpgrade() const
{
    // Both arguments are computed before the coroutine starts and then live in its frame, so it
    // does not reach back into this object after a suspension.
    return runCheck(_isEnable(), _getCheckUrl());
}

bool UpgradeKit::_isEnable() const { return m_system != System::Other; }

std::optional<QString> UpgradeKit::_getCheckUrl() const
{
    QString file;
    switch (m_system) {
    case System::Android: file = QStringLiteral("android.txt"); break;
    case System::IOS: file = QStringLiteral("ios.txt"); break;
    case System::MacOS: file = QStringLiteral("macos.txt"); break;
    case System::Windows: file = QStringLiteral("windows.txt"); break;
    case System::Other: return std::nullopt;
    }
    // Plain joining with no separator added, so the base has to bring its own closing slash:
    // "base/" gives "base/upgrade-ios.txt".
    return m_urlBase + QStringLiteral("upgrade-") + file;
}

void UpgradeKit::recordTime() { functions::recordExpire(kStampKey); }

// The range only adds offers; outside it the plain comparison still decides. With versionCode 120
// and a range of 100 to 110, build 105 is offered by the range, build 90 because 90 < 120, and
// build 125 not at all. With a range of 100 to 130, build 125 is offered too, although it is newer
// than 120.
bool UpgradeKit::shouldOffer(const UpgradeVersionInfo &info, qint64 currentBuild)
{
    if (info.minVersionCode >= 0 && info.maxVersionCode > 0 && info.minVersionCode <= currentBuild
        && currentBuild <= info.maxVersionCode)
        return true;
    return currentBuild < info.versionCode;
}

// Surrounding blanks are ignored and the scheme may be in any letter case. The host test turns
// away addresses that parse as https but name no server.
bool UpgradeKit::isSafeDownloadUrl(const QString &url)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    return u.isValid() && u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && !u.host().isEmpty();
}
