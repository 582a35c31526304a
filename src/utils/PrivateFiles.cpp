#include "utils/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

void keepNewFilesPrivate() { ::umask(S_IRWXG | S_IRWXO); }

} // namespace private_files
