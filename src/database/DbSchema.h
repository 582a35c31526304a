#pragma once
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// The tables of the local database, exactly as the program has always created them. Every
// CREATE statement (for a new file and for the upgrade ladder) comes from here.
namespace db_schema {

struct Column {
    QString name;
    QString type;  // declared type, as written (NUMBER, REAL, even NTEGER)
    QString rest;  // constraints and default, as written after the type (may start with a blank)
    QString definition() const;
};

struct Table {
    QString name;
    QList<Column> columns;
    bool withSemicolon = true;
    QString literal = {};  // the three short tables are fixed texts
    QString createSql() const;
};

// The fifteen tables in creation order.
const QList<Table> &tables();
const Table *table(const QString &name);
// Lookup indexes (no table or column of their own): bills of a book in a period are what
// nearly every screen reads. They carry no schema version: a file of the current version gets
// the missing ones when it is opened, and loses those they replace.
QStringList indexStatements();
// Columns declared NUMBER or REAL: money is read back as a double whatever SQLite stored.
const QSet<QString> &doubleColumns(const QString &tableName);
// Columns declared NOT NULL that a record may leave empty: all but the key and "userid" (whose
// owner the stores give), each with the value that stands in for an empty one (an empty text,
// 0.0 for money, 0). Made once: every row of every server list is filled from it.
struct Fillable {
    std::string name;
    nlohmann::ordered_json empty;
};
const std::vector<Fillable> &fillableColumns(const QString &tableName);

} // namespace db_schema
