#include "database/ReadConnection.h"

#include "database/DBProvider.h"
#include "utils/logger.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlError>

namespace {
QAtomicInteger<quint32> g_serial;
thread_local QString t_connection;
} // namespace

QString read_connection::ofThisThread() { return t_connection; }

ReadConnectionScope::ReadConnectionScope()
    : m_name(QStringLiteral("kelora_read_%1").arg(g_serial.fetchAndAddRelaxed(1)))
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(DBProvider::databasePath());
        // Read-only: a worker can never change the file; a write on the GUI thread waits for a
        // running read for at most this long.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        m_open = db.open();
        if (!m_open)
            logger::d(QStringLiteral("read connection failed: ") + db.lastError().text());
    }
    if (m_open)
        t_connection = m_name;
}

ReadConnectionScope::~ReadConnectionScope()
{
    t_connection.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}
