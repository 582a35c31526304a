#include "database/SqliteAdapter.h"

#include "utils/logger.h"

#include <QSqlDatabase>

namespace {
bool g_ready = false;
}

void SqliteAdapter::initDB()
{
    // On desktop systems the program links SQLite through Qt's QSQLITE driver; there is no
    // platform service to fall back to, so all that is left is to make sure it is there.
    g_ready = QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"));
    if (!g_ready)
        logger::w(QStringLiteral("SQLite driver QSQLITE is missing"));
}

bool SqliteAdapter::isReady() { return g_ready; }
