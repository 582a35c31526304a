#pragma once
#include "database/OrderByCol.h"

#include <QByteArrayView>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

struct sqlite3_stmt;

// The current row of a select, read from SQLite's own statement: each cell typed as stored,
// without a QVariant made for every cell of every row as QSqlQuery does.
class StatementRow {
public:
    enum Kind { Null, Integer, Real, Text, Blob };

    explicit StatementRow(sqlite3_stmt *stmt) : m_stmt(stmt) {}
    int columnCount() const;
    QString columnName(int i) const;
    Kind kind(int i) const;
    qint64 integer(int i) const;
    double real(int i) const;
    QString text(int i) const;
    // The cell's text as stored (UTF-8), without a copy: valid until the walk moves on. A null
    // cell gives a view without data.
    QByteArrayView utf8(int i) const;
    // The cell as the Qt driver gives it: qlonglong, double, QString, QByteArray or null.
    QVariant value(int i) const;

private:
    sqlite3_stmt *m_stmt;
};

// A table row as the records read and write it: column name to value, in column order.
using DbRow = nlohmann::ordered_json;
using DbRows = std::vector<DbRow>;

// Row-level access to one table over the shared connection. Every value is a bound
// parameter; failures throw DbError. The typed BaseDao is built on it.
class TableAccess {
public:
    TableAccess(QString table, QString pkName);

    const QString &table() const { return m_table; }
    const QString &pkName() const { return m_pk; }

    // Condition text of a list of entries (absent list: no condition). With whereEquals each
    // entry is a column and gets "=?"; otherwise each entry is a whole condition.
    static std::optional<QString> generateWhereAndSQL(const std::optional<QStringList> &wheres, bool whereEquals);
    static std::optional<QString> _buildOrderSQL(const std::optional<QList<OrderByCol>> &orderCols);
    // Escapes LIKE wildcards and quotes for a pattern used with ESCAPE '/'.
    static QString escapeKeyword(const QString &keyword);

    // SELECT * with an optional condition, order and limit.
    DbRows query(const std::optional<QString> &where, const QVariantList &args,
                 const std::optional<QString> &orderBy = std::nullopt, int limit = -1,
                 const QString &columns = QStringLiteral("*")) const;
    // The same select, handing each row to the visitor as the statement's current row: for
    // readers that take the columns they need without building a map of every row. It runs on
    // the connection's SQLite handle, with the same binding, observer and errors as the rest.
    void queryEach(const std::optional<QString> &where, const QVariantList &args,
                   const std::optional<QString> &orderBy, int limit,
                   const std::function<void(const StatementRow &row)> &visit) const;
    // Any select handed over row by row in the same way (a statement over several tables, or a
    // compound one).
    static void eachRow(const QString &sql, const QVariantList &args,
                        const std::function<void(const StatementRow &row)> &visit);
    std::optional<DbRow> findRow(const QVariant &key) const;
    int deleteWhere(const std::optional<QString> &where, const QVariantList &args) const;
    // Plain INSERT (no conflict clause). Returns the row id the database reports.
    qint64 insertRow(const DbRow &row) const;
    int updateWhere(const DbRow &values, const std::optional<QString> &where, const QVariantList &args) const;

    // Stores rows in one transaction: rows without key are inserted; keyed rows update the
    // stored row (after beforeUpdate may change them) or are inserted when new. skipUpdate,
    // when it returns true for (stored, incoming), leaves the stored row as it is.
    struct KeyedRow {
        QVariant key;  // null: no key, always inserted
        DbRow row;
    };
    using BeforeUpdate = std::function<void(const DbRow &stored, DbRow &row)>;
    using SkipUpdate = std::function<bool(const DbRow &stored, const DbRow &row)>;
    // A row of a server list about to be stored: a NOT NULL column the record left empty (null)
    // takes the empty text or 0, so that one record without an icon or an amount never fails the
    // rest of the list. The key and "userid" are left as given.
    void fillEmptyColumns(DbRow &row) const;
    // storedColumns: the columns of the stored row that the two hooks look at.
    void saveRows(const std::vector<KeyedRow> &rows, const BeforeUpdate &beforeUpdate,
                  const SkipUpdate &skipUpdate = {}, const QString &storedColumns = QStringLiteral("*")) const;

    // Any statement, for the few queries that are not of the simple forms above.
    static DbRows rawQuery(const QString &table, const QString &sql, const QVariantList &args);
    static int rawExec(const QString &sql, const QVariantList &args);

    static QVariant toVariant(const nlohmann::ordered_json &value);
    // A stored value as a row map holds it (numbers of NUMBER/REAL columns as doubles).
    static nlohmann::ordered_json cellToJson(const QVariant &value, bool asDouble);

    // Tests: sees every statement with its bound values just before it runs (the query-plan
    // check replays them). Empty: nothing is called.
    using StatementObserver = std::function<void(const QString &sql, const QVariantList &args)>;
    static void setStatementObserver(StatementObserver observer);

private:
    QString m_table;
    QString m_pk;
};

// All or nothing over the shared connection: an SQLite savepoint, so scopes nest inside each
// other and inside an open transaction. Rolled back on destruction unless released; failures
// throw DbError. A list that is replaced (delete, then save) goes in one scope, so a failed save
// never leaves the list deleted.
class Savepoint {
public:
    Savepoint();
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;
    void release();

private:
    QString m_name;
    bool m_done = false;
};
