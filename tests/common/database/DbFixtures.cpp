/*
 * Builds SQLite files at the provider's database path and reads back their schema, version and row
 * counts. The writing helpers close the provider first and work through a connection of their own,
 * so two connections never hold the file at once; the reading helpers go through the provider. A
 * statement or fixture file that fails while building ends the process through qFatal.
 */
#include "common/database/DbFixtures.h"

#include "utils/SessionHooks.h"

#include "database/DBProvider.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <functional>

namespace dbfixtures {

namespace {
const QString kSide = QStringLiteral("fixture_builder");

void withFile(const std::function<void(QSqlDatabase &)> &fn)
{
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kSide);
        d.setDatabaseName(DBProvider::databasePath());
        if (!d.open())
            qFatal("cannot open fixture file");
        fn(d);
        d.close();
    }
    // The inner block has ended, so d is gone. Qt warns that the connection is still in use when a
    // handle outlives this call.
    QSqlDatabase::removeDatabase(kSide);
}

void run(QSqlDatabase &d, const QString &sql)
{
    // The SQLite driver executes one statement per call, so each list entry must hold exactly one.
    QSqlQuery q(d);
    if (!q.exec(sql))
        qFatal("fixture statement failed: %s -> %s", qPrintable(sql), qPrintable(q.lastError().text()));
}
} // namespace

void freshDatabase()
{
    removeDatabaseFile();
    DBProvider::db().database();
}

void freshDatabaseAs(const QString &userId, qint64 bookId)
{
    freshDatabase();
    // The id is captured by value because the source is called long after this function has
    // returned.
    session_hooks::setUserIdSource([userId] { return std::optional<QString>(userId); });
    session_hooks::setCurrentBookIdSource([bookId] { return std::optional<qint64>(bookId); });
}

void removeDatabaseFile()
{
    // Closing comes first: Windows refuses to delete an open file, and elsewhere the connection
    // would go on using the deleted one.
    DBProvider::db().close();
    QDir().mkpath(QFileInfo(DBProvider::databasePath()).absolutePath());
    QFile::remove(DBProvider::databasePath());
}

void runOnFile(const QStringList &statements, qint64 version)
{
    DBProvider::db().close();
    QDir().mkpath(QFileInfo(DBProvider::databasePath()).absolutePath());
    withFile([&](QSqlDatabase &d) {
        for (const QString &s : statements)
            run(d, s);
        if (version >= 0)
            run(d, QStringLiteral("PRAGMA user_version = %1").arg(version));
    });
}

void buildFileFromFixture(const QString &fixture, qint64 version)
{
    removeDatabaseFile();
    QFile f(QString::fromUtf8(qgetenv("KELORA_TEST_DATA")) + QStringLiteral("/database/") + fixture);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(f.fileName()));
    QStringList statements;
    // Each line is run as a statement of its own, so one that spans two lines would fail.
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1String("--")))
            continue;
        statements << t;
    }
    runOnFile(statements, version);
}

QStringList columnsOf(const QString &table)
{
    QSqlQuery q(DBProvider::db().database());
    q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    QStringList out;
    while (q.next()) {
        QString c = q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
        if (q.value(3).toInt())
            c += QStringLiteral(" NOT NULL");
        // Value 5 is the column's position in the primary key, counted from 1, so every column of
        // a composite key gets PK.
        if (q.value(5).toInt())
            c += QStringLiteral(" PK");
        const QVariant def = q.value(4);
        // SQLite reports a default as its SQL text: DEFAULT 'x' gives ='x' with the quotes, and an
        // explicit DEFAULT NULL gives the word NULL.
        if (!def.isNull() && def.toString() != QLatin1String("NULL"))
            c += QStringLiteral(" =") + def.toString();
        out << c;
    }
    return out;
}

QStringList tableNames()
{
    QSqlQuery q(DBProvider::db().database());
    // Tables of SQLite itself, such as sqlite_sequence, are left out.
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

qint64 userVersion()
{
    QSqlQuery q(DBProvider::db().database());
    q.exec(QStringLiteral("PRAGMA user_version"));
    q.next();
    return q.value(0).toLongLong();
}

qint64 countRows(const QString &table)
{
    QSqlQuery q(DBProvider::db().database());
    // A missing table gives -1, which a test can tell from the 0 of an empty one.
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

} // namespace dbfixtures
