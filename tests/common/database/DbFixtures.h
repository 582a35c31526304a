#pragma once
#include <QString>
#include <QStringList>

// Helpers of the database tests: build old database files from SQL fixtures and read back
// what a file holds.
namespace dbfixtures {

// Writes a database file at the program's database path from tests/data/database/<name>
// (statements separated by ";" at line ends) and labels it with the given schema version.
void buildFileFromFixture(const QString &fixture, qint64 version);
// Runs statements on a file at the program's database path (outside the provider).
void runOnFile(const QStringList &statements, qint64 version = -1);
// Removes the program's database file (and closes the provider).
void removeDatabaseFile();
// A new, empty database file opened by the provider.
void freshDatabase();
// The same, with the given user logged in and the given book current.
void freshDatabaseAs(const QString &userId, qint64 bookId);

// "name TYPE [NOT NULL] [PK] [=default]" per column, as SQLite reports them, over the file the
// provider has open. TEXT columns whose default is NULL are reported without default.
QStringList columnsOf(const QString &table);
QStringList tableNames();
qint64 userVersion();
qint64 countRows(const QString &table);

} // namespace dbfixtures
