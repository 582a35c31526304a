/*
 * Builds and runs the SQL of one table and turns results into JSON rows, or walks them without
 * building any. Statements take two paths: QSqlQuery, where helpers build the text, prepare, bind,
 * report to the observer, execute and read; and the SQLite C API in eachRow, for long results
 * handed to a callback row by row. Both use the calling thread's connection from DBProvider, and
 * failures surface as DbError. Where and order texts are appended straight after their keyword, so
 * they must begin with a blank. saveRows wraps its inserts and updates in a Savepoint, so a list
 * is stored whole or not at all.
 */
#include "database/TableAccess.h"

#include "database/DBProvider.h"
#include "database/DbError.h"
#include "database/DbSchema.h"
#include "utils/logger.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringEncoder>
#include <atomic>
#include <memory>
#include <sqlite3.h>

namespace {

// Double quotes let a column carry a name that is also an SQL keyword.
QString quoted(const QString &column) { return QLatin1Char('"') + column + QLatin1Char('"'); }

// The message holds the SQL with its placeholders and the driver's error; the bound values are
// left out.
[[noreturn]] void throwFailure(const QSqlQuery &q, const QString &sql)
{
    throw DbError(QStringLiteral("SQL failed: ") + sql + QStringLiteral(" -> ") + q.lastError().text());
}

void prepareOrThrow(QSqlQuery &q, const QString &sql)
{
    if (!q.prepare(sql))
        throwFailure(q, sql);
}

// Qt counts placeholders from 0, in the order the question marks stand in the SQL.
void bindAll(QSqlQuery &q, const QVariantList &args)
{
    for (int i = 0; i < args.size(); ++i)
        q.bindValue(i, args.at(i));
}

// Statements also run on worker threads (search, the weekly card): the observer is called
// under a lock, so a test that removes it never races with a call in flight.
struct Observer {
    // Recursive, so an observer that runs a statement of its own on the same thread does not block
    // on itself.
    QRecursiveMutex mutex;
    TableAccess::StatementObserver call;
    // Lets observe() pass without taking the lock while no observer is set, the usual case for
    // each statement.
    std::atomic_bool set{false};
};

Observer &observer()
{
    // Built on first use, which C++ guarantees to happen once even when several threads get here
    // together.
    static Observer o;
    return o;
}

void observe(const QString &sql, const QVariantList &args)
{
    if (Observer &o = observer(); o.set.load(std::memory_order_acquire)) {
        // The flag was read without the lock, so the observer may have been removed since; call is
        // tested again under it.
        QMutexLocker lock(&o.mutex);
        if (o.call)
            o.call(sql, args);
    }
}

// The observer is told before the statement runs, so it sees failing statements too.
void execOrThrow(QSqlQuery &q)
{
    observe(q.lastQuery(), q.boundValues());
    if (!q.exec())
        throwFailure(q, q.lastQuery());
}

// UTF-8 of a text straight into the string the row keeps (one allocation instead of two).
std::string utf8(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    std::string out;
    // requiredSpace is an upper bound, so the string is made large enough first and cut to the
    // bytes really written afterwards.
    out.resize(size_t(encoder.requiredSpace(text.size())));
    char *end = encoder.appendToBuffer(out.data(), text);
    out.resize(size_t(end - out.data()));
    return out;
}

// Picks the JSON type from what the driver returned, with asDouble overriding it for whole
// numbers. SQLite may store an amount of 12.0 as the integer 12; with asDouble it comes back as
// 12.0, so a money column has one JSON type in every row.
nlohmann::ordered_json fromVariant(const QVariant &v, bool asDouble)
{
    if (v.isNull())
        return nullptr;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        if (asDouble)
            return v.toDouble();
        return v.toLongLong();
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::QByteArray:
        return v.toByteArray().toStdString();
    case QMetaType::QString:
        return utf8(*static_cast<const QString *>(v.constData()));
    default:
        return utf8(v.toString());
    }
}

// Expects an executed query that still stands before its first row. Names and double flags are
// worked out once per result, not per cell. The flags go by result name, so a computed column
// under a name the table does not declare as NUMBER or REAL keeps the type SQLite gave it.
DbRows readRows(QSqlQuery &q, const QString &table)
{
    const QSet<QString> &doubles = db_schema::doubleColumns(table);
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    std::vector<std::string> names;
    std::vector<bool> isDouble;
    names.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        names.push_back(rec.fieldName(i).toStdString());
        isDouble.push_back(doubles.contains(rec.fieldName(i)));
    }
    DbRows rows;
    while (q.next()) {
        // Column names of one result are distinct: append the pairs directly instead of
        // letting the ordered map search for each key again.
        DbRow::object_t object;
        auto &pairs = static_cast<std::vector<DbRow::object_t::value_type> &>(object);
        pairs.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            pairs.emplace_back(names[size_t(i)], fromVariant(q.value(i), isDouble[size_t(i)]));
        rows.emplace_back(std::move(object));
    }
    return rows;
}

// Asked for anew by each operation rather than kept in a member, because a Qt connection may only
// be used on the thread that opened it.
QSqlDatabase connection() { return DBProvider::db().database(); }

// With table key_value, columns *, where " key = ?" and limit 1 this gives "SELECT * FROM
// key_value WHERE key = ? LIMIT 1". A blank where or order text counts as none. A negative limit
// means no limit, while 0 is passed on and yields no rows.
QString selectSql(const QString &table, const QString &columns, const std::optional<QString> &where,
                  const std::optional<QString> &orderBy, int limit)
{
    QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table;
    if (where && !where->trimmed().isEmpty())
        sql += QStringLiteral(" WHERE") + *where;
    if (orderBy && !orderBy->trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY") + *orderBy;
    if (limit >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);
    return sql;
}

// A row with the keys id and name gives INSERT INTO t ("id","name") VALUES (?,?). The marks follow
// the row's own key order, the order in which bindRow fills them.
QString insertSql(const QString &table, const DbRow &row)
{
    QStringList cols;
    QStringList marks;
    for (auto it = row.begin(); it != row.end(); ++it) {
        cols << quoted(QString::fromStdString(it.key()));
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + cols.join(QLatin1Char(','))
        + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
}

// The marks of the SET part come first, so the arguments of the where text start at the index
// equal to the number of columns in the row. Without a where text the statement changes every row
// of the table.
QString updateSql(const QString &table, const DbRow &row, const std::optional<QString> &where)
{
    QStringList sets;
    for (auto it = row.begin(); it != row.end(); ++it)
        sets << quoted(QString::fromStdString(it.key())) + QStringLiteral(" = ?");
    QString sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
    if (where && !where->trimmed().isEmpty())
        sql += QStringLiteral(" WHERE") + *where;
    return sql;
}

// Must walk the same row, in the same order, that the SQL text was built from, since values are
// matched by position alone.
void bindRow(QSqlQuery &q, const DbRow &row, int first = 0)
{
    int i = first;
    for (auto it = row.begin(); it != row.end(); ++it)
        q.bindValue(i++, TableAccess::toVariant(it.value()));
}

// The set of keys of a row, to reuse one prepared statement for rows of the same shape.
QString shapeOf(const DbRow &row)
{
    // Key order is part of the shape: a,b, and b,a, are different statements, because values are
    // bound by position. The comma after each name keeps the keys ab and c apart from a and bc.
    QString s;
    for (auto it = row.begin(); it != row.end(); ++it) {
        s += QString::fromStdString(it.key());
        s += QLatin1Char(',');
    }
    return s;
}

} // namespace

TableAccess::TableAccess(QString table, QString pkName) : m_table(std::move(table)), m_pk(std::move(pkName)) {}

// Only columns present with a null are filled. A column missing from the row stays missing, so an
// update leaves its stored value alone and an insert takes the default the table declares.
void TableAccess::fillEmptyColumns(DbRow &row) const
{
    for (const db_schema::Fillable &col : db_schema::fillableColumns(m_table)) {
        auto it = row.find(col.name);
        if (it != row.end() && it->is_null())
            *it = col.empty;
    }
}

QVariant TableAccess::toVariant(const nlohmann::ordered_json &value)
{
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::null:
        return QVariant();
    case nlohmann::ordered_json::value_t::boolean:
        // SQLite has no boolean storage type, so true and false are stored as 1 and 0.
        return QVariant(qint64(value.get<bool>() ? 1 : 0));
    case nlohmann::ordered_json::value_t::number_integer:
        return QVariant(qint64(value.get<std::int64_t>()));
    case nlohmann::ordered_json::value_t::number_unsigned:
        return QVariant(qint64(value.get<std::uint64_t>()));
    case nlohmann::ordered_json::value_t::number_float:
        return QVariant(value.get<double>());
    case nlohmann::ordered_json::value_t::string:
        return QVariant(QString::fromStdString(value.get<std::string>()));
    default:
        // Nested parts are stored as their JSON text.
        return QVariant(QString::fromStdString(value.dump()));
    }
}

// The columns userid and assetid with whereEquals give " userid=? AND assetid=? ", leading blank
// included. Without whereEquals each entry must be a complete condition. An empty list gives an
// empty text, which the statement builders treat as no condition at all.
std::optional<QString> TableAccess::generateWhereAndSQL(const std::optional<QStringList> &wheres, bool whereEquals)
{
    if (!wheres)
        return std::nullopt;
    QString sql;
    for (int i = 0; i < wheres->size(); ++i) {
        sql += i == 0 ? QStringLiteral(" ") : QStringLiteral("AND ");
        sql += wheres->at(i);
        sql += whereEquals ? QStringLiteral("=? ") : QStringLiteral(" ");
    }
    return sql;
}

// Sorting by date descending and then id ascending gives " date DESC, id ASC"; the leading blank
// separates it from ORDER BY.
std::optional<QString> TableAccess::_buildOrderSQL(const std::optional<QList<OrderByCol>> &orderCols)
{
    if (!orderCols || orderCols->isEmpty())
        return std::nullopt;
    QString sql;
    for (int i = 0; i < orderCols->size(); ++i) {
        sql += QLatin1Char(' ') + orderCols->at(i).toString();
        if (i + 1 < orderCols->size())
            sql += QLatin1Char(',');
    }
    return sql;
}

QString TableAccess::escapeKeyword(const QString &keyword)
{
    // The slash must stay first: it is the escape character itself, and replacing it later would
    // double the slashes put in front of the others. For example 5%/ becomes 5%// and then 5/%//.
    // The result matches literally only in a LIKE that names the slash as its ESCAPE character.
    static const QString specials = QStringLiteral("/'%&_()[]");
    QString out = keyword;
    for (const QChar ch : specials) {
        if (out.contains(ch))
            out.replace(ch, QStringLiteral("/") + ch);
    }
    return out;
}

// Waits for a call under way on another thread, so once this returns the previous observer is no
// longer running there. An empty function switches observing off.
void TableAccess::setStatementObserver(StatementObserver o)
{
    Observer &ob = observer();
    QMutexLocker lock(&ob.mutex);
    ob.set.store(bool(o), std::memory_order_release);
    ob.call = std::move(o);
}

DbRows TableAccess::query(const std::optional<QString> &where, const QVariantList &args,
                          const std::optional<QString> &orderBy, int limit, const QString &columns) const
{
    QSqlDatabase db = connection();
    QSqlQuery q(db);
    // Has to be set before the query runs; it spares Qt from caching rows that are read once,
    // front to back.
    q.setForwardOnly(true);
    prepareOrThrow(q, selectSql(m_table, columns, where, orderBy, limit));
    bindAll(q, args);
    execOrThrow(q);
    return readRows(q, m_table);
}

namespace {
// The SQLite handle under the calling thread's connection. Qt's driver links the system SQLite,
// the same library this code calls.
sqlite3 *nativeHandle(const QSqlDatabase &db)
{
    // Qt hands out the handle as a variant, so its type name is checked before the cast. The
    // handle stays owned by Qt's driver and must not be closed here.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("the connection is not an SQLite database"));
    sqlite3 *native = *static_cast<sqlite3 *const *>(handle.constData());
    if (!native)
        throw DbError(QStringLiteral("the database is not open"));
    return native;
}

// sqlite3_errmsg describes the latest call on the connection, so throw before making any other
// call on it.
[[noreturn]] void throwNative(sqlite3 *db, const QString &sql)
{
    throw DbError(QStringLiteral("SQL failed: ") + sql + QStringLiteral(" -> ") +
                  QString::fromUtf8(sqlite3_errmsg(db)));
}

// What Qt's driver binds as NULL: besides an empty variant, a null text, byte array or time.
bool isNullValue(const QVariant &value)
{
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime *>(value.constData())->isValid();
    case QMetaType::QDate:
        return !static_cast<const QDate *>(value.constData())->isValid();
    case QMetaType::QTime:
        return !static_cast<const QTime *>(value.constData())->isValid();
    default:
        return false;
    }
}

// Binds as Qt's driver does, so a statement finds the same rows either way.
int bindNative(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    if (isNullValue(value))
        return sqlite3_bind_null(stmt, index);
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the local value
        // is gone when this returns.
        return sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::QDateTime:
        return bindNative(stmt, index, value.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return bindNative(stmt, index, value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    default: {
        const QString text = value.toString();
        // The length is in bytes, not characters: a text of three UTF-16 units is passed as 6.
        return sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * sizeof(QChar)),
                                   SQLITE_TRANSIENT);
    }
    }
}
} // namespace

int StatementRow::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString StatementRow::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

// Tells how this row's value is stored, not what the column declares, so one column can be Integer
// in one row and Real in the next. Ask before reading the value in another type: SQLite leaves the
// answer undefined after a conversion.
StatementRow::Kind StatementRow::kind(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return Integer;
    case SQLITE_FLOAT:
        return Real;
    case SQLITE_TEXT:
        return Text;
    case SQLITE_BLOB:
        return Blob;
    default:
        return Null;
    }
}

// SQLite converts what it finds and gives 0 for NULL, so use kind() where the two must be told
// apart.
qint64 StatementRow::integer(int i) const
{
    return sqlite3_column_int64(m_stmt, i);
}

double StatementRow::real(int i) const
{
    return sqlite3_column_double(m_stmt, i);
}

// Copies the text, so the result outlives the row, unlike the view from utf8().
QString StatementRow::text(int i) const
{
    return QString::fromUtf8(utf8(i));
}

// The view points into SQLite's memory and ends with the next step of the statement or a
// conversion of the same column; copy what must last longer. NULL gives an empty view.
QByteArrayView StatementRow::utf8(int i) const
{
    // The text must be fetched before its length: this call may convert the value to UTF-8, and
    // the byte count has to be that of the converted text.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    return data ? QByteArrayView(data, sqlite3_column_bytes(m_stmt, i)) : QByteArrayView();
}

// Keeps the stored type, so a whole amount in a money column arrives as an integer; cellToJson
// with asDouble turns it into a double.
QVariant StatementRow::value(int i) const
{
    switch (kind(i)) {
    case Integer:
        return QVariant(integer(i));
    case Real:
        return QVariant(real(i));
    case Text:
        return QVariant(text(i));
    case Blob: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, i));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, i)));
    }
    case Null:
        break;
    }
    return QVariant();
}

void TableAccess::queryEach(const std::optional<QString> &where, const QVariantList &args,
                            const std::optional<QString> &orderBy, int limit,
                            const std::function<void(const StatementRow &row)> &visit) const
{
    eachRow(selectSql(m_table, QStringLiteral("*"), where, orderBy, limit), args, visit);
}

// Steps through the result without building JSON rows, so memory does not grow with their number.
// The same StatementRow is passed each time and shows the current row only, so visit must not keep
// it. Rows already visited stay visited when a later step throws.
void TableAccess::eachRow(const QString &sql, const QVariantList &args,
                          const std::function<void(const StatementRow &row)> &visit)
{
    sqlite3 *db = nativeHandle(connection());
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK)
        throwNative(db, sql);
    // Finalizes the statement on every way out, including an exception from visit.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> stmt(raw, sqlite3_finalize);
    // SQLite treats a parameter without a value as NULL, and a comparison with NULL matches
    // nothing; a wrong count is reported instead of passing for an empty result.
    if (const int wanted = sqlite3_bind_parameter_count(raw); wanted != args.size())
        throw DbError(QStringLiteral("SQL failed: ") + sql +
                      QStringLiteral(" -> %1 values for %2 parameters").arg(args.size()).arg(wanted));
    for (int i = 0; i < args.size(); ++i) {
        // The C API numbers parameters from 1, the list from 0.
        if (bindNative(raw, i + 1, args.at(i)) != SQLITE_OK)
            throwNative(db, sql);
    }
    // This path bypasses execOrThrow, so the observer has to be told here.
    observe(sql, args);
    const StatementRow row(raw);
    // A long walk on a worker (every bill of an account, the statistics of all dates) ends early
    // once the file is being closed, instead of holding up the close for seconds.
    constexpr int kClosingCheck = 2000;
    for (int sinceCheck = 0;; ++sinceCheck) {
        const int rc = sqlite3_step(raw);
        if (rc == SQLITE_DONE)
            return;
        if (rc != SQLITE_ROW)
            throwNative(db, sql);
        // The first check falls on row 2001, the next on row 4001 and so on; a result of 2000 rows
        // or fewer is never interrupted. The check comes before visit, so the row at hand is not
        // delivered.
        if (sinceCheck >= kClosingCheck) {
            sinceCheck = 0;
            if (DBProvider::db().isClosing())
                throw DbError(QStringLiteral("the database is closing: ") + sql);
        }
        visit(row);
    }
}

// Gives callers of eachRow the same conversion that readRows applies to its cells.
nlohmann::ordered_json TableAccess::cellToJson(const QVariant &value, bool asDouble)
{
    return fromVariant(value, asDouble);
}

std::optional<DbRow> TableAccess::findRow(const QVariant &key) const
{
    // In SQL a comparison with NULL is never true, so no row could be found.
    if (key.isNull())
        return std::nullopt;
    DbRows rows = query(QStringLiteral(" ") + m_pk + QStringLiteral(" = ?"), {key}, std::nullopt, 1);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

// Without a where text, or with a blank one, every row of the table is deleted. Returns the number
// of rows removed.
int TableAccess::deleteWhere(const std::optional<QString> &where, const QVariantList &args) const
{
    QSqlDatabase db = connection();
    QSqlQuery q(db);
    QString sql = QStringLiteral("DELETE FROM ") + m_table;
    if (where && !where->trimmed().isEmpty())
        sql += QStringLiteral(" WHERE") + *where;
    prepareOrThrow(q, sql);
    bindAll(q, args);
    execOrThrow(q);
    return q.numRowsAffected();
}

qint64 TableAccess::insertRow(const DbRow &row) const
{
    QSqlDatabase db = connection();
    QSqlQuery q(db);
    prepareOrThrow(q, insertSql(m_table, row));
    bindRow(q, row);
    execOrThrow(q);
    // This is SQLite's rowid of the new row; it equals the key only where the key is an INTEGER
    // PRIMARY KEY column.
    return q.lastInsertId().toLongLong();
}

int TableAccess::updateWhere(const DbRow &values, const std::optional<QString> &where, const QVariantList &args) const
{
    // An UPDATE with nothing after SET is a syntax error, so no columns means no statement and no
    // changed rows.
    if (values.empty())
        return 0;
    QSqlDatabase db = connection();
    QSqlQuery q(db);
    prepareOrThrow(q, updateSql(m_table, values, where));
    bindRow(q, values);
    // The where arguments follow the column values: with two columns the first one is bound at
    // index 2.
    for (int i = 0; i < args.size(); ++i)
        q.bindValue(int(values.size()) + i, args.at(i));
    execOrThrow(q);
    return q.numRowsAffected();
}

// Items without a key are inserted at once. The others are looked up by key, then inserted when
// absent or updated when present, unless skipUpdate declines. A key that occurs twice in the list
// is found the second time, since the lookup sees the row just inserted, and updates it. An
// exception from a statement or a hook undoes the whole list.
void TableAccess::saveRows(const std::vector<KeyedRow> &rows, const BeforeUpdate &beforeUpdate,
                           const SkipUpdate &skipUpdate, const QString &storedColumns) const
{
    if (rows.empty())
        return;
    QSqlDatabase db = connection();
    // Declared outside the inner block so that the queries are destroyed first, both before
    // release() and before the rollback when something throws.
    Savepoint scope;
    {
        const QString where = QStringLiteral(" ") + m_pk + QStringLiteral(" = ?");
        // Key-less tables have no key column to look up: prepare the lookup on first use.
        QSqlQuery lookup(db);
        lookup.setForwardOnly(true);
        bool lookupReady = false;
        // Rows of one list usually share their columns: prepare each statement shape once.
        QHash<QString, QSqlQuery> inserts;
        // Kept apart from the inserts because the same shape stands for different SQL in each.
        QHash<QString, QSqlQuery> updates;
        // The returned reference holds only until another statement is added to the same hash,
        // which may move its entries; bind and run before asking for the next one.
        auto statementFor = [&](QHash<QString, QSqlQuery> &cache, const DbRow &row, bool insert) -> QSqlQuery & {
            const QString shape = shapeOf(row);
            auto it = cache.find(shape);
            if (it == cache.end()) {
                QSqlQuery q(db);
                prepareOrThrow(q, insert ? insertSql(m_table, row) : updateSql(m_table, row, where));
                it = cache.insert(shape, q);
            }
            return *it;
        };
        for (const KeyedRow &item : rows) {
            if (item.key.isNull()) {
                QSqlQuery &ins = statementFor(inserts, item.row, true);
                bindRow(ins, item.row);
                execOrThrow(ins);
                continue;
            }
            if (!lookupReady) {
                // Only storedColumns are read, so these are all that the two hooks can see of the
                // stored row.
                prepareOrThrow(lookup, selectSql(m_table, storedColumns, where, std::nullopt, 1));
                lookupReady = true;
            }
            lookup.bindValue(0, item.key);
            execOrThrow(lookup);
            DbRows found = readRows(lookup, m_table);
            // Ends the read before the table is written, yet keeps the statement prepared for the
            // next key.
            lookup.finish();
            if (found.empty()) {
                QSqlQuery &ins = statementFor(inserts, item.row, true);
                bindRow(ins, item.row);
                execOrThrow(ins);
                continue;
            }
            // Both hooks get the stored row first and the new one second.
            if (skipUpdate && skipUpdate(found.front(), item.row))
                continue;
            // A copy, because beforeUpdate may change it while the caller's list is const. The
            // statement is chosen after the hook, so columns it adds or removes are reflected in
            // the SQL.
            DbRow row = item.row;
            if (beforeUpdate)
                beforeUpdate(found.front(), row);
            QSqlQuery &upd = statementFor(updates, row, false);
            bindRow(upd, row);
            // The key fills the mark of the where text, after all columns: index 2 for a row of
            // two.
            upd.bindValue(int(row.size()), item.key);
            execOrThrow(upd);
        }
        inserts.clear();
        updates.clear();
        lookup.finish();
    }
    scope.release();
}

namespace {
int g_savepoints = 0;

// Runs without the observer, so savepoint statements are not reported to it.
void execPlain(const QString &sql)
{
    QSqlQuery q(connection());
    if (!q.exec(sql))
        throw DbError(sql + QStringLiteral(" failed: ") + q.lastError().text());
}
} // namespace

// Outside a transaction SAVEPOINT starts one, and its release commits; inside one, it only marks a
// point to return to.
Savepoint::Savepoint()
    : m_name(QStringLiteral("kelora_sp_%1").arg(++g_savepoints))
{
    try {
        execPlain(QStringLiteral("SAVEPOINT ") + m_name);
    } catch (...) {
        // No destructor runs for an object whose constructor threw, so the count is taken back
        // here.
        --g_savepoints;
        throw;
    }
}

void Savepoint::release()
{
    if (m_done)
        return;
    execPlain(QStringLiteral("RELEASE ") + m_name);
    // Set only after RELEASE succeeded: if that throws, the destructor still rolls back. A second
    // call does nothing.
    m_done = true;
    --g_savepoints;
}

// Leaving the scope without release() undoes everything since the constructor. It must happen on
// the thread that made the savepoint, as the connection is looked up again.
Savepoint::~Savepoint()
{
    if (m_done)
        return;
    QSqlQuery q(connection());
    // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE has to follow. A
    // failure is logged, since throwing from a destructor during another exception would end the
    // program.
    if (!q.exec(QStringLiteral("ROLLBACK TO ") + m_name) || !q.exec(QStringLiteral("RELEASE ") + m_name))
        logger::w(QStringLiteral("savepoint rollback failed: ") + q.lastError().text());
    --g_savepoints;
}

// The SQL is run as given; table only decides which result columns are read as doubles.
DbRows TableAccess::rawQuery(const QString &table, const QString &sql, const QVariantList &args)
{
    QSqlDatabase db = connection();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    prepareOrThrow(q, sql);
    bindAll(q, args);
    execOrThrow(q);
    return readRows(q, table);
}

// For statements that return no rows; gives the number of rows they changed.
int TableAccess::rawExec(const QString &sql, const QVariantList &args)
{
    QSqlDatabase db = connection();
    QSqlQuery q(db);
    prepareOrThrow(q, sql);
    bindAll(q, args);
    execOrThrow(q);
    return q.numRowsAffected();
}
