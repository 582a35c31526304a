/*
 * Points TZ at the system's zone file on Linux; a TZ already set, even to nothing, is kept.
 */
#include "utils/LocalZone.h"

#include <QFile>
#include <QtGlobal>

namespace local_zone {

void pinZoneFile()
{
#ifdef Q_OS_LINUX
    if (!qEnvironmentVariableIsSet("TZ") && QFile::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
#endif
}

} // namespace local_zone
