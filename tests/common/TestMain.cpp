#include "common/TestMain.h"

#include "TestPaths.h"
#include "utils/SessionHooks.h"
#include "utils/WorkerPool.h"

#include <QCoreApplication>
#include <QDir>
#include <ctime>

namespace {
// The expected times of the tests are written in this zone, whatever the machine's is.
void useTestZone()
{
    qputenv("TZ", "Asia/Shanghai");
    tzset();
}

// Set before any other static object is made: a test's file-level constants may already read
// local times (a fixed "now" as seconds), before its main runs.
struct TestZoneFirst {
    TestZoneFirst() { useTestZone(); }
};
[[maybe_unused]] __attribute__((init_priority(101))) TestZoneFirst testZoneFirst;
} // namespace

namespace testenv {

QTemporaryDir *prepareEnvironment()
{
    useTestZone();
    // Drawn offscreen, a widget test makes the same pictures on every machine and opens no window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No keyring of the user's session is reached; a test that wants a bus names its own.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelora-test-bus");
    if (qEnvironmentVariableIsEmpty("KELORA_TEST_DATA"))
        qputenv("KELORA_TEST_DATA", QByteArray(kelora_test_paths::kData));
    if (qEnvironmentVariableIsEmpty("KELORA_SCREENSHOT_DIR"))
        qputenv("KELORA_SCREENSHOT_DIR", QByteArray(kelora_test_paths::kScreenshots));

    auto *dir = new QTemporaryDir;
    const QString root = dir->path();
    for (const char *sub : {"data", "config", "cache"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toUtf8());
    qputenv("HOME", root.toUtf8());
    return dir;
}

QString screenshotDir()
{
    const QString dir = qEnvironmentVariable("KELORA_SCREENSHOT_DIR");
    return !dir.isEmpty() && QDir().mkpath(dir) ? dir : QString();
}

void setUserId(std::function<QString()> source)
{
    if (!source) {
        session_hooks::setUserIdSource({});
        return;
    }
    session_hooks::setUserIdSource([source = std::move(source)]() -> std::optional<QString> {
        const QString uid = source();
        return uid.isEmpty() ? std::nullopt : std::optional<QString>(uid);
    });
}

void drainWorkers()
{
    async::backgroundPool()->waitForDone();
}

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("kelora"));
    QCoreApplication::setOrganizationName(QString());
}

} // namespace testenv
