#include "utils/PrivateFiles.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <optional>

#include <sys/stat.h>

namespace private_files {

bool makeFolder(const QString &folder, const QString &from)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    QString level = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString top = from.isEmpty() ? level : QDir::cleanPath(QFileInfo(from).absoluteFilePath());
    // From the folder up to `from`; a `from` that does not hold the folder stops at the folder.
    while (true) {
        QFile::setPermissions(level, kFolderMode);
        if (level == top || !level.startsWith(top + QLatin1Char('/')))
            break;
        level = QFileInfo(level).path();
    }
    return true;
}

namespace {
constexpr mode_t kPrivateMask = S_IRWXG | S_IRWXO;
std::optional<mode_t> g_startingMask;
} // namespace

void keepNewFilesPrivate()
{
    const mode_t before = ::umask(kPrivateMask);
    if (before != kPrivateMask || !g_startingMask)
        g_startingMask = before;
}

bool startForUser(const QString &program, const QStringList &arguments)
{
    if (!g_startingMask)
        return QProcess::startDetached(program, arguments);
    // The toolkit calls no hook of its own in a detached child, so the child's first program
    // sets the mask: "$0" is the program, "$@" its arguments, passed as they are.
    const QString setMask = QStringLiteral("umask %1 && exec \"$0\" \"$@\"").arg(uint(*g_startingMask), 4, 8, QLatin1Char('0'));
    return QProcess::startDetached(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), setMask, program} + arguments);
}

bool openUrlForUser(const QUrl &url)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    return startForUser(opener, {QString::fromUtf8(url.toEncoded())});
}

} // namespace private_files
