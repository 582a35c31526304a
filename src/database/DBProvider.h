#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <atomic>

// Owner of the one connection to the local database file keloraapp.db. It opens the file
// the first time anybody asks for it, creates the schema in a new file and brings an older
// file up to CURRENT_DB_VERSION. All access classes reach the file through database().
//
// Calls are synchronous and run on the GUI thread. Failures throw DbError.
class DBProvider {
public:
    static constexpr qint64 CURRENT_DB_VERSION = 315;

    static DBProvider &db();

    // The open connection; opens (and creates or upgrades) the file on the first call.
    // A failed opening leaves the provider closed, so the next call tries again.
    QSqlDatabase database();
    bool isOpen() const;
    // Where the file lies: <AppDataLocation>/keloraapp.db.
    static QString databasePath();

    // Closes the connection (at the end of the run, or before the file is replaced) once the
    // workers' reads and writes of the file have ended, so none is cut off or outlives the file.
    // The next call of database() opens it again. Called on the GUI thread only.
    void close();
    // Closes the connection so that a test can replace the file and open it again.
    void closeForTest();
    // Changes whenever the connection is closed: what is kept in memory about the open file
    // (not in the file) is dropped when this differs.
    quint64 generation() const { return m_generation.load(); }
    // True while close() waits for the workers: a long read on any thread ends early (every
    // walk of TableAccess::eachRow ends with DbError).
    bool isClosing() const { return m_closing.load(std::memory_order_relaxed); }

    static QString _buildAppendColumn(const QString &table, const QString &column, const QString &type,
                                      const QVariant &defaultValue);
    static QString _createBillSql();
    static QString _createCategorySql();
    static QString _createCategoryIconSql();
    static QString _createAssetSQL();
    static QString _createCardSql();
    static QString _createBookSql();
    static QString _createBookTypeSql();
    static QString _createBudgetSql();
    static QString _createInstallmentSql();
    static QString _createRepeatTaskSql();
    static QString _createBookMemberSql();
    static QString _createCurrencySql();
    static QString createAssetTypeSql();
    static QString createBankSql();
    static QString createKeyValueSql();

    // Runs one statement. Returns false (with the engine's message) when it failed.
    static bool _execute_sql(QSqlDatabase &database, const QString &sql, QString *error = nullptr);

private:
    DBProvider() = default;
    QSqlDatabase initDB();
    static void createTables(QSqlDatabase &database, qint64 version);
    static void upgradeTables(QSqlDatabase &database, qint64 oldVersion, qint64 newVersion);
    // Adds the lookup indexes a file of the current version lacks (no version change).
    static void ensureIndexes(QSqlDatabase &database);
    static void runSchemaStatement(QSqlDatabase &database, const QString &sql);

    bool m_open = false;
    std::atomic<quint64> m_generation{0}; // read by workers too
    std::atomic<bool> m_closing{false};
};
