/*
 * Pins the zone file before QApplication exists, then runs startup.
 */
#include "ui/startup/Startup.h"
#include "utils/LocalZone.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    local_zone::pinZoneFile();
    QApplication app(argc, argv);
    return startup::runApplication(app);
}
