#pragma once
#include "database/TableAccess.h"
#include "utils/logger.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <type_traits>

namespace dao_detail {

// Turns a record's key (dbID) into a bound value; absent keys become a null QVariant.
inline QVariant keyVariant(const QVariant &v) { return v; }
inline QVariant keyVariant(qint64 v) { return QVariant(v); }
inline QVariant keyVariant(int v) { return QVariant(qint64(v)); }
inline QVariant keyVariant(const QString &v) { return QVariant(v); }
inline QVariant keyVariant(const std::string &v) { return QVariant(QString::fromStdString(v)); }
inline QVariant keyVariant(std::nullopt_t) { return QVariant(); }
inline QVariant keyVariant(const nlohmann::ordered_json &v) { return TableAccess::toVariant(v); }
template<typename K>
QVariant keyVariant(const std::optional<K> &v)
{
    return v ? keyVariant(*v) : QVariant();
}

// Items of a list handed to saveAll may be records, optional records or pointers.
template<typename T>
const T *present(const T &v) { return &v; }
template<typename T>
const T *present(const std::optional<T> &v) { return v ? &*v : nullptr; }
template<typename T>
const T *present(const T *v) { return v; }
template<typename T>
const T *present(const std::shared_ptr<T> &v) { return v.get(); }

// A record read from a row with its JSON reader; a row the reader rejects (wrong kind of
// value) gives absent, so that one bad row does not hide the rest of a list.
template<typename T>
std::optional<T> asOptional(std::optional<T> &&v) { return std::move(v); }
template<typename T>
std::optional<T> asOptional(std::shared_ptr<T> &&v) { return v ? std::optional<T>(*v) : std::nullopt; }
template<typename T>
std::optional<T> asOptional(T &&v) { return std::optional<T>(std::move(v)); }

template<typename T>
std::optional<T> readRow(const DbRow &row, const char *what)
{
    try {
        using Read = decltype(T::fromJson(row));
        if constexpr (std::is_same_v<Read, std::optional<T>>)
            return T::fromJson(row);  // no extra copy: several records have no move constructor
        else
            return asOptional<T>(T::fromJson(row));
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("%1 row rejected: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

QString describe(const std::optional<QStringList> &list);
QString describe(const QVariantList &list);

} // namespace dao_detail

// Generic access to one table of records T. A subclass names its table and key column and
// reads a row into a record; records give toDbJson() (the row) and dbID() (the key).
// Calls are synchronous on the one connection; a failed statement throws DbError.
template<typename T>
class BaseDao {
public:
    virtual ~BaseDao() = default;

    virtual QString getTableName() const = 0;
    virtual QString getPKName() const { return QStringLiteral("id"); }
    virtual std::optional<T> parseFromDB(const DbRow &row) const = 0;
    // Called by saveAll just before it overwrites a stored row; may change the new row.
    virtual void beforeUpdate(const DbRow &stored, DbRow &row) const
    {
        Q_UNUSED(stored);
        Q_UNUSED(row);
    }

    // The stored columns that beforeUpdate (and a subclass's own save rule) read; the lookup
    // of saveAll reads only these.
    virtual QString storedColumnsForUpdate() const { return QStringLiteral("*"); }

    TableAccess access() const { return TableAccess(getTableName(), getPKName()); }

    std::optional<DbRow> findItemById(const QVariant &id) const { return access().findRow(id); }

    std::optional<T> findById(const QVariant &id) const
    {
        std::optional<DbRow> row = findItemById(id);
        if (!row)
            return std::nullopt;
        return parseFromDB(*row);
    }

    bool exist(const QVariant &id) const { return findItemById(id).has_value(); }

    QList<T> listAll(const std::optional<QStringList> &wheres = std::nullopt, const QVariantList &whereArgs = {},
                     const std::optional<QList<OrderByCol>> &orderCols = std::nullopt, bool whereEquals = true) const
    {
        const std::optional<QString> order = TableAccess::_buildOrderSQL(orderCols);
        logger::d(QStringLiteral("====listAll  ") + getTableName() + QStringLiteral(" where=")
                  + dao_detail::describe(wheres) + QStringLiteral("  args=") + dao_detail::describe(whereArgs)
                  + QStringLiteral(" orderSQL=") + order.value_or(QStringLiteral("null")));
        return parseDB(access().query(TableAccess::generateWhereAndSQL(wheres, whereEquals), whereArgs, order));
    }

    QList<T> parseDB(const DbRows &rows) const
    {
        QList<T> out;
        out.reserve(qsizetype(rows.size()));
        for (const DbRow &row : rows) {
            std::optional<T> item = parseFromDB(row);
            if (item)
                out.append(std::move(*item));
        }
        return out;
    }

    int deleteAll(const std::optional<QStringList> &wheres = std::nullopt, const QVariantList &whereArgs = {},
                  bool whereEquals = true) const
    {
        return access().deleteWhere(TableAccess::generateWhereAndSQL(wheres, whereEquals), whereArgs);
    }

    // "delete" of the row with this key; true when a row went.
    bool deleteById(const QVariant &id) const
    {
        return access().deleteWhere(QStringLiteral(" ") + getPKName() + QStringLiteral("= ? "), {id}) > 0;
    }

    // True once the row is stored (a failing insert throws), also for negative keys such as
    // the local default book -1.
    bool insert(const T &record) const
    {
        access().insertRow(rowOf(record));
        return true;
    }

    bool updateFields(const QVariant &id, const DbRow &values) const
    {
        return access().updateWhere(values, QStringLiteral(" ") + getPKName() + QStringLiteral(" = ?"), {id}) > 0;
    }

    bool update(const T &record) const { return updateFields(keyOf(record), rowOf(record)); }

    int updateFieldsBy(const QStringList &wheres, const QVariantList &whereArgs, const DbRow &values) const
    {
        return access().updateWhere(values, TableAccess::generateWhereAndSQL(wheres, true), whereArgs);
    }

    bool insertOrReplace(const T *record) const
    {
        if (!record)
            return false;
        return exist(keyOf(*record)) ? update(*record) : insert(*record);
    }
    bool insertOrReplace(const T &record) const { return insertOrReplace(&record); }
    bool insertOrReplace(const std::optional<T> &record) const { return insertOrReplace(record ? &*record : nullptr); }

    template<typename List>
    void saveAll(const List &records) const
    {
        saveAllWith(records, {});
    }
    // saveAll of rows kept for one user: a row that names no user ("userid" null or empty) is
    // stored as that user's, so that the user's next list, which replaces the user's rows,
    // replaces it too.
    template<typename List>
    void saveAllOfUser(const QString &userId, const List &records) const
    {
        saveAllWith(records, {}, userId);
    }

    static std::optional<QString> generateWhereAndSQL(const std::optional<QStringList> &wheres, bool whereEquals)
    {
        return TableAccess::generateWhereAndSQL(wheres, whereEquals);
    }
    static std::optional<QString> _buildOrderSQL(const std::optional<QList<OrderByCol>> &orderCols)
    {
        return TableAccess::_buildOrderSQL(orderCols);
    }
    static QString escapeKeyword(const QString &keyword) { return TableAccess::escapeKeyword(keyword); }

protected:
    static QVariant keyOf(const T &record) { return dao_detail::keyVariant(record.dbID()); }
    static DbRow rowOf(const T &record) { return record.toDbJson(); }

    // Every list is stored through here: a column the record leaves empty takes its default
    // (TableAccess::fillEmptyColumns), and with an owner a row without a user becomes the owner's.
    template<typename List>
    void saveAllWith(const List &records, const TableAccess::SkipUpdate &skip, const QString &owner = {}) const
    {
        logger::d(QStringLiteral("saveAll 数量 %1 %2").arg(qsizetype(std::size(records))).arg(getTableName()));
        const TableAccess table = access();
        std::vector<TableAccess::KeyedRow> rows;
        rows.reserve(std::size(records));
        for (const auto &item : records) {
            const T *record = dao_detail::present<T>(item);
            if (!record)
                continue;
            DbRow row = rowOf(*record);
            if (!owner.isEmpty()) {
                auto user = row.find("userid");
                if (user != row.end() && (user->is_null() || (user->is_string() && user->get_ref<const std::string &>().empty())))
                    *user = owner.toStdString();
            }
            table.fillEmptyColumns(row);
            rows.push_back({keyOf(*record), std::move(row)});
        }
        if (rows.empty())
            return;
        table.saveRows(
            rows, [this](const DbRow &stored, DbRow &row) { beforeUpdate(stored, row); }, skip,
            storedColumnsForUpdate());
    }
};
