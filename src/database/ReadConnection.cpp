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

ReadConnectionScope::ReadConnectionScope(bool writable)
    : m_name(QStringLiteral("kelora_read_%1").arg(g_serial.fetchAndAddRelaxed(1)))
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(DBProvider::databasePath());
        // Read-only unless made to write: a reading worker can never change the file. A write on
        // the GUI thread waits for a running read, and a writing worker for the GUI thread's
        // writes, for at most this long.
        db.setConnectOptions(writable ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000")
                                      : QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        m_open = db.open();
        if (!m_open)
            logger::w(QStringLiteral("read connection failed: ") + db.lastError().text());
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
