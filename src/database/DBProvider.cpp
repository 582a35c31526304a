/*
 * Opens the database file on first use and brings its schema to the current version. Callers enter
 * through database(), which hands a thread with its own read connection that one and others the
 * main connection, running initDB() only while the provider is closed. A file of version 0 gets
 * the whole schema, an older one climbs the upgrade ladder, and a newer one is refused. Schema
 * changes and the new version number share one transaction, so they take effect together or not at
 * all. close() lets the workers finish before the connection is removed, and the generation
 * counter tells holders of cached data that the connection has changed.
 */
#include "database/DBProvider.h"

#include "database/DbError.h"
#include "database/DbSchema.h"
#include "database/ReadConnection.h"
#include "database/ReadWorker.h"
#include "utils/logger.h"
#include "utils/WorkerPool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

namespace {

// The connection is kept in Qt's registry under this name rather than as a member; database() and
// closeForTest() look it up there.
const QString kConnection = QStringLiteral("kelora_main");
const QString kFileName = QStringLiteral("keloraapp.db");

// The name must match an entry of db_schema::tables() exactly: table() returns null for any other,
// and the result is used unchecked.
QString createOf(const char *table) { return db_schema::table(QString::fromLatin1(table))->createSql(); }

// Errors of the upgrade ladder that only mean "this is there already": a file whose table
// was created whole by an earlier step gets the later ALTERs of that table a second time.
bool isHarmlessSchemaError(const QString &error)
{
    return error.contains(QLatin1String("duplicate column"), Qt::CaseInsensitive)
        || error.contains(QLatin1String("already exists"), Qt::CaseInsensitive);
}

qint64 readUserVersion(QSqlDatabase &database)
{
    // SQLite reports 0 for a file whose user_version was never set, which is how initDB()
    // recognises a new, empty file.
    QSqlQuery q(database);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        throw DbError(QStringLiteral("读取数据库版本失败: ") + q.lastError().text());
    return q.value(0).toLongLong();
}

// The money records are for their owner alone: the folder is 0700 and the file 0600 (SQLite
// gives its journal the file's mode). A file that does not exist yet is created empty with that
// mode before SQLite opens it, so it is never readable by others, not even for a moment.
void makePrivate(const QString &folder, const QString &path)
{
    // The execute bit is what lets the owner enter the folder; without it the file inside could
    // not be reached.
    const auto ownerDir = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!QFile::setPermissions(folder, ownerDir))
        logger::w(QStringLiteral("数据目录权限无法设置: ") + folder);
    if (QFileInfo::exists(path))
        return;
    // NewOnly refuses a file that appeared since the check above, so existing content is never
    // truncated here. If the creation fails, database.open() in initDB() decides whether the path
    // is usable.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A file of an earlier run, once it proved usable, loses what others could do with it. A file
// that cannot be used is left exactly as it is.
void tightenFile(const QString &path)
{
    // Rights are only taken away, never added: 0644 becomes 0600 and 0444 becomes 0400. The User
    // bits stay in the mask because Qt reports the current user's rights beside the owner's;
    // without them, own would differ from now even for a 0600 file.
    const QFileDevice::Permissions now = QFile::permissions(path);
    const QFileDevice::Permissions own = now
        & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
           | QFileDevice::WriteUser | QFileDevice::ExeUser);
    if (own != now && !QFile::setPermissions(path, own))
        logger::w(QStringLiteral("数据库文件权限无法设置: ") + path);
}

} // namespace

DBProvider &DBProvider::db()
{
    static DBProvider provider;
    return provider;
}

bool DBProvider::isOpen() const { return m_open; }

QString DBProvider::databasePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(kFileName);
}

QSqlDatabase DBProvider::database()
{
    // A worker thread with a read connection of its own reads through it.
    if (const QString own = read_connection::ofThisThread(); !own.isEmpty())
        return QSqlDatabase::database(own, false);
    if (m_open)
        return QSqlDatabase::database(kConnection, false);
    // initDB() throws on failure, so the file's rights are tightened and m_open is set only after
    // the file has opened with a usable schema.
    QSqlDatabase opened = initDB();
    tightenFile(databasePath());
    m_open = true;
    return opened;
}

void DBProvider::close()
{
    // Workers of the background pool and the kept reading thread read and write through
    // connections of their own. Long reads see the flag and end early instead of holding the close.
    m_closing.store(true, std::memory_order_relaxed);
    // Both waits must end before closeForTest() closes the main connection, and the flag stays up
    // throughout so that a long read still running can notice it.
    async::backgroundPool()->waitForDone();
    read_worker::stop();
    closeForTest();
    // Lowered again because database() may reopen the file later, and reads of that connection
    // must not end early.
    m_closing.store(false, std::memory_order_relaxed);
}

void DBProvider::closeForTest()
{
    m_open = false;
    // initDB() comes through here too, so opening also moves the number: from 0, the first opening
    // gives 1, a close 2 and the next opening 3. Compare it for difference only.
    ++m_generation;
    if (QSqlDatabase::contains(kConnection)) {
        {
            // The handle lives in its own block because Qt wants no QSqlDatabase copy left when
            // removeDatabase() runs; otherwise it warns that the connection is still in use.
            QSqlDatabase d = QSqlDatabase::database(kConnection, false);
            d.close();
        }
        QSqlDatabase::removeDatabase(kConnection);
    }
}

QSqlDatabase DBProvider::initDB()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw DbError(QStringLiteral("找不到应用数据目录，无法打开数据库"));
    const QString path = databasePath();
    makePrivate(folder, path);
    logger::d(QStringLiteral("打开数据库 version=%1  path=%2").arg(CURRENT_DB_VERSION).arg(path));

    // Clears whatever is still registered under the name before addDatabase() registers it anew.
    closeForTest();
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
    database.setDatabaseName(path);
    // Always throws, so nothing after a call of it runs. The local handle is emptied first, since
    // closeForTest() removes the connection and no copy may still refer to it.
    auto fail = [&](const QString &message) {
        database = QSqlDatabase();
        closeForTest();
        throw DbError(message);
    };
    if (!database.open())
        fail(QStringLiteral("打开数据库失败: ") + database.lastError().text());
    {
        // Up to 16 MB of pages kept by the connection (the default is 2 MB): a ledger of 100,000
        // bills is about 15 MB, and reads spread over a year (statistics, search, pending bills)
        // would otherwise fetch their pages from the file again on every call.
        QSqlQuery pragma(database);
        // A negative cache_size counts KiB, so -16384 is 16 MB; a positive number would count
        // pages. A refusal costs speed only, hence just a warning.
        if (!pragma.exec(QStringLiteral("PRAGMA cache_size = -16384")))
            logger::w(QStringLiteral("database page cache not enlarged: ") + pragma.lastError().text());
    }

    qint64 version = 0;
    try {
        version = readUserVersion(database);
    } catch (const DbError &e) {
        fail(e.message());
    }
    // A current file needs no transaction: only missing indexes are added, and a failure there
    // does not stop the opening.
    if (version == CURRENT_DB_VERSION) {
        ensureIndexes(database);
        return database;
    }
    if (version > CURRENT_DB_VERSION) {
        // Written by a newer program: relabelling or altering it could break that program's data.
        fail(QStringLiteral("数据库文件版本 %1 高于本程序支持的版本 %2，未做任何改动。请升级程序后再打开。")
                 .arg(version)
                 .arg(CURRENT_DB_VERSION));
    }

    // Errors are collected here and raised after the block, because fail() removes the connection
    // and the query tx must be destroyed before that.
    QString failure;
    {
        QSqlQuery tx(database);
        // IMMEDIATE takes the write lock at once, so a file locked by another writer is reported
        // before any schema statement has run.
        if (!tx.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            failure = QStringLiteral("打开数据库失败: ") + tx.lastError().text();
        } else {
            try {
                if (version == 0)
                    createTables(database, CURRENT_DB_VERSION);
                else
                    upgradeTables(database, version, CURRENT_DB_VERSION);
                if (!tx.exec(QStringLiteral("PRAGMA user_version = %1").arg(CURRENT_DB_VERSION)))
                    throw DbError(tx.lastError().text());
                if (!tx.exec(QStringLiteral("COMMIT")))
                    throw DbError(tx.lastError().text());
            } catch (const DbError &e) {
                // The result is not looked at: fail() closes the connection next, and SQLite drops
                // an unfinished transaction on closing.
                tx.exec(QStringLiteral("ROLLBACK"));
                const QString what =
                    version == 0 ? QStringLiteral("创建数据库失败") : QStringLiteral("升级数据库失败");
                failure = QStringLiteral("%1 (版本 %2 -> %3)，文件保持原样: %4")
                              .arg(what)
                              .arg(version)
                              .arg(CURRENT_DB_VERSION)
                              .arg(e.message());
                logger::d(failure);
            }
        }
    }
    if (!failure.isEmpty())
        fail(failure);
    return database;
}

bool DBProvider::_execute_sql(QSqlDatabase &database, const QString &sql, QString *error)
{
    logger::d(QStringLiteral("=======SQL========== ") + sql);
    QSqlQuery q(database);
    if (q.exec(sql))
        return true;
    // Prefers the engine's own wording and falls back to Qt's text when the driver gave none.
    // isHarmlessSchemaError() searches this text, so it must keep SQLite's English phrases.
    const QString text = q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText();
    logger::w(QStringLiteral("SQL error: ") + text);
    if (error)
        *error = text;
    return false;
}

void DBProvider::runSchemaStatement(QSqlDatabase &database, const QString &sql)
{
    QString error;
    // A tolerated error still leaves a warning in the log. SQLite undoes only the failed statement
    // for such errors, so the surrounding transaction goes on with the next one.
    if (_execute_sql(database, sql, &error) || isHarmlessSchemaError(error))
        return;
    throw DbError(sql + QStringLiteral(" -> ") + error);
}

void DBProvider::createTables(QSqlDatabase &database, qint64 version)
{
    // The version serves the log line only; initDB() writes it to the file once this has returned.
    logger::d(QStringLiteral("创建数据库 version=%1").arg(version));
    for (const db_schema::Table &t : db_schema::tables())
        runSchemaStatement(database, t.createSql());
    // Indexes come last because each names a table that must exist by then.
    for (const QString &sql : db_schema::indexStatements())
        runSchemaStatement(database, sql);
}

void DBProvider::ensureIndexes(QSqlDatabase &database)
{
    // Indexes only speed reads up: a file that cannot take one still opens.
    for (const QString &sql : db_schema::indexStatements()) {
        // Bypasses runSchemaStatement(), which would throw and so keep a readable file from
        // opening.
        QSqlQuery q(database);
        if (!q.exec(sql))
            logger::w(QStringLiteral("index not created: ") + q.lastError().text());
    }
}

void DBProvider::upgradeTables(QSqlDatabase &database, qint64 oldVersion, qint64 newVersion)
{
    logger::d(QStringLiteral("升级数据库 old=%1 new=%2").arg(oldVersion).arg(newVersion));
    struct Step {
        // The step runs for files older than this version. A file of version 306 skips everything
        // up to and including the 306 step, then runs 307, 312, 313 and 315.
        qint64 below;
        QStringList statements;
    };
    // The CREATE steps use today's full table definitions, not those of their time. A file of
    // version 23 gets user_card with its sort column at step 24, so the ALTER at step 304 reports
    // a duplicate column, which runSchemaStatement() lets pass.
    const QList<Step> ladder = {
        {13, {createAssetTypeSql(), _createAssetSQL(), createBankSql()}},
        {18,
         {QStringLiteral("ALTER TABLE user_bill ADD COLUMN fromact TEXT DEFAULT NULL;"),
          QStringLiteral("ALTER TABLE user_bill ADD COLUMN targetact TEXT DEFAULT NULL;")}},
        {23, {QStringLiteral("ALTER TABLE user_asset ADD COLUMN loan TEXT DEFAULT NULL;")}},
        {24, {_createCardSql()}},
        {26,
         {_buildAppendColumn(QStringLiteral("category"), QStringLiteral("parentid"), QStringLiteral("INTEGER"), -1),
          QStringLiteral("ALTER TABLE category ADD COLUMN level INTEGER DEFAULT 1;")}},
        {38,
         {QStringLiteral("ALTER TABLE category ADD COLUMN editable INTEGER DEFAULT 1;"),
          _buildAppendColumn(QStringLiteral("user_bill"), QStringLiteral("packid"), QStringLiteral("INTEGER"), -1),
          QStringLiteral("ALTER TABLE user_asset ADD COLUMN sort INTEGER DEFAULT 0;")}},
        {39,
         {_buildAppendColumn(QStringLiteral("user_asset"), QStringLiteral("lastpaytime"), QStringLiteral("INTEGER"),
                             -1)}},
        {44, {_createBookTypeSql()}},
        {45, {createKeyValueSql()}},
        {46,
         {_createBookSql(), QStringLiteral("ALTER TABLE user_bill ADD COLUMN bookid INTEGER DEFAULT -1;"),
          QStringLiteral("ALTER TABLE category ADD COLUMN bookid INTEGER DEFAULT -1;")}},
        {47, {_createBudgetSql()}},
        {48, {QStringLiteral("ALTER TABLE user_book2 ADD COLUMN memberid TEXT DEFAULT NULL;")}},
        {49, {QStringLiteral("ALTER TABLE user_bill ADD COLUMN images TEXT DEFAULT NULL;")}},
        {50, {_createInstallmentSql()}},
        {51, {QStringLiteral("ALTER TABLE user_bill ADD COLUMN platform INTEGER DEFAULT 0;")}},
        {54, {_createRepeatTaskSql()}},
        {55, {QStringLiteral("ALTER TABLE user_bill ADD COLUMN username TEXT DEFAULT NULL;")}},
        {304, {QStringLiteral("ALTER TABLE user_card ADD COLUMN sort INTEGER DEFAULT 0;")}},
        {305, {QStringLiteral("ALTER TABLE user_book2 ADD COLUMN config TEXT DEFAULT NULL;")}},
        {306, {_createBookMemberSql()}},
        {307, {QStringLiteral("ALTER TABLE user_budget ADD COLUMN sort INTEGER DEFAULT 0;")}},
        {312, {QStringLiteral("ALTER TABLE user_asset ADD COLUMN currency TEXT DEFAULT NULL;"), _createCurrencySql()}},
        {313,
         {QStringLiteral("ALTER TABLE bank ADD COLUMN name2 TEXT DEFAULT NULL;"),
          QStringLiteral("ALTER TABLE bank ADD COLUMN name3 TEXT DEFAULT NULL;")}},
        {315, {QStringLiteral("ALTER TABLE user_bill ADD COLUMN bookname TEXT DEFAULT NULL;")}},
    };
    // The steps must stay in rising order: 48 alters user_book2, which 46 creates, and a missing
    // table is not among the tolerated errors.
    for (const Step &step : ladder) {
        if (oldVersion >= step.below)
            continue;
        for (const QString &sql : step.statements)
            runSchemaStatement(database, sql);
    }
    // Runs after the ladder because the indexes name columns that it adds, such as bookid (step
    // 46) and username (step 55).
    for (const QString &sql : db_schema::indexStatements())
        runSchemaStatement(database, sql);
}

QString DBProvider::_buildAppendColumn(const QString &table, const QString &column, const QString &type,
                                       const QVariant &defaultValue)
{
    // The default goes into the statement unquoted, so a number fits as it is but a text would
    // need its own quotes. Table category, column parentid, type INTEGER and -1 give "ALTER TABLE
    // category ADD COLUMN parentid INTEGER DEFAULT -1;". A null variant gives DEFAULT NULL.
    const QString def = defaultValue.isNull() ? QStringLiteral("NULL") : defaultValue.toString();
    return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column + QLatin1Char(' ') + type
        + QStringLiteral(" DEFAULT ") + def + QLatin1Char(';');
}

QString DBProvider::_createBillSql() { return createOf("user_bill"); }
QString DBProvider::_createCategorySql() { return createOf("category"); }
QString DBProvider::_createCategoryIconSql() { return createOf("category_icon"); }
QString DBProvider::_createAssetSQL() { return createOf("user_asset"); }
QString DBProvider::_createCardSql() { return createOf("user_card"); }
QString DBProvider::_createBookSql() { return createOf("user_book2"); }
QString DBProvider::_createBookTypeSql() { return createOf("book_type"); }
QString DBProvider::_createBudgetSql() { return createOf("user_budget"); }
QString DBProvider::_createInstallmentSql() { return createOf("user_installment"); }
QString DBProvider::_createRepeatTaskSql() { return createOf("user_repeattask"); }
QString DBProvider::_createBookMemberSql() { return createOf("book_member"); }
QString DBProvider::_createCurrencySql() { return createOf("currency3"); }
QString DBProvider::createAssetTypeSql() { return createOf("asset_type"); }
QString DBProvider::createBankSql() { return createOf("bank"); }
QString DBProvider::createKeyValueSql() { return createOf("key_value"); }
