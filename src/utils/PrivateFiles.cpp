#include "utils/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

bool underStartingUmask(const std::function<bool()> &launch)
{
    if (!g_startingMask)
        return launch();
    // A started program inherits the mask when it is forked, inside launch.
    const mode_t own = ::umask(*g_startingMask);
    const bool done = launch();
    ::umask(own);
    return done;
}

} // namespace private_files
