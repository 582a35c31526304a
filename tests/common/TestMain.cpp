#include "common/TestMain.h"

#include "utils/SessionHooks.h"

#include <QCoreApplication>
#include <QDir>

namespace testenv {

QTemporaryDir *prepareFolders()
{
    auto *dir = new QTemporaryDir;
    const QString root = dir->path();
    QDir().mkpath(root + QStringLiteral("/data"));
    QDir().mkpath(root + QStringLiteral("/config"));
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("HOME", root.toUtf8());
    return dir;
}

QString screenshotDir()
{
    QString dir = QString::fromLocal8Bit(qgetenv("KELORA_SCREENSHOT_DIR"));
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/kelora-screenshots");
    return QDir().mkpath(dir) ? dir : QString();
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

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("kelora"));
    QCoreApplication::setOrganizationName(QString());
}

} // namespace testenv
