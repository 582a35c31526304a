/*
 * Tests how DBProvider creates, reopens, upgrades and refuses a database file. Each case starts
 * without a file, lets database() create one or prepares one from a fixture or raw statements,
 * then opens it and inspects tables, indexes, rows and the stored version. The expected schema at
 * the top is the common yardstick for new and upgraded files, which must both end at version 315.
 * Files are altered with runOnFile only while the provider is closed, so that the next database()
 * call does the opening under test.
 */
#include "common/TestMain.h"
#include "common/database/DbFixtures.h"
#include "database/DBProvider.h"
#include "database/DbError.h"
#include "database/SqliteAdapter.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace dbfixtures;

namespace {

// The schema of a new file, written out independently of the program's own definitions.
const QList<QPair<QString, QStringList>> &expectedSchema()
{
    // Each column reads as name, type, then NOT NULL, "=default" and PK where they apply, which
    // has to match the text columnsOf produces. The order of tables and of columns counts too. A
    // schema change needs an edit here as well as a new version number in the checks.
    static const QList<QPair<QString, QStringList>> s = {
        {"user_bill",
         {"id INTEGER PK", "userid TEXT", "type INTEGER =0", "remark TEXT", "money NUMBER NOT NULL", "status INTEGER",
          "cateid INTEGER", "time INTEGER", "createtime INTEGER", "updatetime INTEGER", "assetid INTEGER",
          "fromid INTEGER", "targetid INTEGER", "descinfo TEXT", "extra TEXT", "fromact TEXT", "targetact TEXT",
          "packid INTEGER =-1", "bookid INTEGER =-1", "images TEXT", "platform INTEGER =0", "username TEXT",
          "bookname TEXT"}},
        {"category",
         {"id INTEGER PK", "name TEXT", "type INTEGER =0", "sort INTEGER =0", "icon TEXT", "userid TEXT",
          "parentid INTEGER =-1", "level INTEGER =1", "editable INTEGER =1", "bookid INTEGER =-1"}},
        {"category_icon", {"id INTEGER NOT NULL PK", "groupname TEXT", "name TEXT", "icon TEXT"}},
        {"asset_type", {"name TEXT", "type TEXT"}},
        {"user_asset",
         {"id INTEGER NOT NULL PK", "userid TEXT NOT NULL", "name TEXT NOT NULL", "icon TEXT NOT NULL", "color TEXT",
          "money NUMBER NOT NULL", "incount INTEGER =1", "type INTEGER NOT NULL", "stype INTEGER NOT NULL",
          "credit TEXT", "createtime INTEGER", "status INTEGER =0", "extra TEXT", "loan TEXT", "sort INTEGER =0",
          "lastpaytime INTEGER =-1", "currency TEXT"}},
        {"bank", {"name TEXT", "icon TEXT", "c TEXT", "name2 TEXT", "name3 TEXT"}},
        {"user_card",
         {"id INTEGER PK", "userid TEXT", "type INTEGER =0", "cardno TEXT", "bank TEXT", "owner TEXT", "remark TEXT",
          "createtime INTEGER", "sort INTEGER =0"}},
        {"user_book2",
         {"bookid INTEGER PK", "userid TEXT", "name TEXT", "cover TEXT", "createtime INTEGER =0", "status INTEGER =0",
          "sort INTEGER =0", "type INTEGER =0", "visible INTEGER =1", "membercount INTEGER =1", "typename TEXT",
          "memberid TEXT", "config TEXT"}},
        {"book_type", {"type INTEGER PK", "name TEXT", "desc TEXT"}},
        {"key_value", {"key TEXT", "value TEXT"}},
        {"user_budget",
         {"budgetid INTEGER PK", "userid TEXT NOT NULL", "bookid INTEGER NOT NULL", "type INTEGER NOT NULL",
          "typeinfo TEXT NOT NULL", "flag INTEGER NOT NULL", "cateid INTEGER", "money NUMBER NOT NULL",
          "createtime INTEGER =0", "sort INTEGER =0"}},
        {"user_installment",
         {"id INTEGER PK", "name TEXT", "userid TEXT", "assetid INTEGER", "type INTEGER", "starttime INTEGER",
          "updatetime INTEGER", "createtime INTEGER", "totalcount INTEGER", "count INTEGER",
          "totalmoney NUMBER NOT NULL", "totalfee NUMBER NOT NULL", "money NUMBER NOT NULL", "fee NUMBER NOT NULL",
          "status INTEGER", "packid INTEGER", "incount INTEGER", "data TEXT NOT NULL"}},
        {"user_repeattask",
         {"id INTEGER PK", "userid TEXT", "updatetime INTEGER", "createtime INTEGER", "type INTEGER", "count INTEGER",
          "status INTEGER", "packid INTEGER", "data TEXT NOT NULL"}},
        {"book_member", {"pkey TEXT PK", "id TEXT", "name TEXT", "avatar TEXT", "bookid INTEGER"}},
        {"currency3",
         {"symbol TEXT NOT NULL PK", "name TEXT", "sign TEXT", "iscommon INTEGER NOT NULL =0", "type NTEGER NOT NULL",
          "baseprice REAL NOT NULL", "pricetime INTEGER NOT NULL", "logo TEXT"}},
    };
    return s;
}

QStringList expectedTableOrder()
{
    QStringList names;
    for (const auto &t : expectedSchema())
        names << t.first;
    return names;
}

// A new file has the tables in creation order; an upgraded one in the order the ladder made them.
void verifyCurrentSchema(bool inCreationOrder = true)
{
    QStringList names = tableNames();
    QStringList expected = expectedTableOrder();
    // Sorting both sides drops the order but still catches a missing or an extra table.
    if (!inCreationOrder) {
        names.sort();
        expected.sort();
    }
    QCOMPARE(names, expected);
    // Columns are compared as ordered lists, so an upgrade has to append its columns where a new
    // file has them.
    for (const auto &t : expectedSchema())
        QCOMPARE(columnsOf(t.first), t.second);
    QCOMPARE(userVersion(), 315);
    QSqlQuery q(DBProvider::db().database());
    // Only the first index row is read, so the (bookid, time) index has to be the one
    // sqlite_master returns first.
    q.exec("SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name='user_bill'");
    QVERIFY(q.next());
    QVERIFY(q.value(0).toString().contains("user_bill (bookid, time)"));
}

// The names of the bill table's indexes, after opening the file.
QStringList billIndexNames()
{
    // Asking for the connection is what opens the file and gives the provider its chance to add or
    // drop indexes; the names are read only after that. A failed query gives an empty list.
    QSqlQuery q(DBProvider::db().database());
    QStringList names;
    if (q.exec("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='user_bill' ORDER BY name"))
        while (q.next())
            names << q.value(0).toString();
    return names;
}

// Flattens a result to one string: cells joined by "|", rows by line breaks. SQL NULL is spelled
// "null" to keep it apart from an empty text, and a failed query gives "<error>" so that it can't
// pass for an empty table.
QString rowText(const QString &sql)
{
    QSqlQuery q(DBProvider::db().database());
    if (!q.exec(sql))
        return QStringLiteral("<error>");
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("null") : q.value(i).toString());
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

} // namespace

class TestProvider : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SqliteAdapter::initDB(); QVERIFY(SqliteAdapter::isReady()); }
    // Every case begins with no file on disk, so one case can't pass or fail on what another left
    // behind.
    void init() { removeDatabaseFile(); }

    void statementBuilders()
    {
        // A number is written as it stands after DEFAULT, while an invalid QVariant becomes
        // DEFAULT NULL.
        QCOMPARE(DBProvider::_buildAppendColumn("user_card", "sort", "INTEGER", 0),
                 QStringLiteral("ALTER TABLE user_card ADD COLUMN sort INTEGER DEFAULT 0;"));
        QCOMPARE(DBProvider::_buildAppendColumn("user_asset", "currency", "TEXT", QVariant()),
                 QStringLiteral("ALTER TABLE user_asset ADD COLUMN currency TEXT DEFAULT NULL;"));
        QVERIFY(DBProvider::_createBillSql().startsWith("CREATE TABLE IF NOT EXISTS user_bill (id INTEGER PRIMARY KEY,"));
        // The match is on exact text, so the two spaces before DEFAULT count.
        QVERIFY(DBProvider::_createBillSql().contains(",packid INTEGER  DEFAULT -1,bookid INTEGER  DEFAULT -1,"));
        QVERIFY(DBProvider::_createBillSql().endsWith(",bookname TEXT);"));
        QVERIFY(DBProvider::_createAssetSQL().endsWith("currency TEXT DEFAULT NULL)"));
        QVERIFY(DBProvider::_createCurrencySql().contains("iscommon INTEGER NOT NULL DEFAULT 0,type NTEGER NOT NULL,"));
        QCOMPARE(DBProvider::createBankSql(),
                 QStringLiteral("CREATE TABLE IF NOT EXISTS bank (name TEXT, icon TEXT, c TEXT, name2 TEXT DEFAULT "
                                "NULL, name3 TEXT DEFAULT NULL);"));
    }

    void newFileHasTheWholeSchema()
    {
        // Proves that the open below is the one that creates the file, rather than finding an
        // existing one.
        QVERIFY(!QFile::exists(DBProvider::databasePath()));
        DBProvider::db().database();
        QVERIFY(QFile::exists(DBProvider::databasePath()));
        QVERIFY(DBProvider::databasePath().endsWith("/kelora/keloraapp.db"));
        verifyCurrentSchema();
    }

    void secondCallReusesTheConnection()
    {
        QSqlDatabase first = DBProvider::db().database();
        // SQLite keeps a temporary table private to the connection that made it, so reading it
        // through the second handle proves that both share one connection.
        QSqlQuery(first).exec("CREATE TEMP TABLE marker (x)");
        QSqlDatabase second = DBProvider::db().database();
        QVERIFY(QSqlQuery(second).exec("SELECT * FROM marker"));
    }

    void currentFileIsLeftAlone()
    {
        DBProvider::db().database();
        DBProvider::db().closeForTest();
        // The missing table serves as a trace: if opening ran the CREATE TABLE IF NOT EXISTS
        // statements again, key_value would be back.
        runOnFile({"DROP TABLE key_value"});
        DBProvider::db().database();
        QVERIFY(!tableNames().contains("key_value"));  // no statement ran on a file already at 315
    }

    // A file of the current version that lacks lookup indexes gets them when it is opened; its
    // version and its rows stay as they are.
    void currentFileGetsMissingIndexes()
    {
        DBProvider::db().database();
        DBProvider::db().closeForTest();
        // The version stays at 315, so no upgrade step is due; the indexes must be restored by a
        // check that does not depend on the version.
        runOnFile({"DROP INDEX idx_user_bill_pending", "DROP INDEX idx_user_bill_cate_time"});
        const QStringList names = billIndexNames();
        QVERIFY2(names.contains("idx_user_bill_pending") && names.contains("idx_user_bill_cate_time"),
                 qPrintable(names.join(',')));
        QCOMPARE(userVersion(), 315);
    }

    // A file of an earlier run has the account indexes without the time: it gets those in time
    // order and loses the old ones, at the same version.
    void currentFileGetsAccountIndexesInTimeOrder()
    {
        DBProvider::db().database();
        DBProvider::db().closeForTest();
        // Rebuilds the older layout: the three indexes with time are removed and their plain
        // counterparts are created. Opening has to reverse both halves, since adding the new ones
        // alone would leave six account indexes to maintain.
        runOnFile({"DROP INDEX idx_user_bill_asset_time", "DROP INDEX idx_user_bill_from_time",
                   "DROP INDEX idx_user_bill_target_time", "CREATE INDEX idx_user_bill_asset ON user_bill (assetid)",
                   "CREATE INDEX idx_user_bill_from ON user_bill (fromid) WHERE fromid IS NOT NULL",
                   "CREATE INDEX idx_user_bill_target ON user_bill (targetid) WHERE targetid IS NOT NULL"});
        const QStringList names = billIndexNames();
        for (const char *kept : {"idx_user_bill_asset_time", "idx_user_bill_from_time", "idx_user_bill_target_time"})
            QVERIFY2(names.contains(QLatin1String(kept)), qPrintable(names.join(',')));
        for (const char *gone : {"idx_user_bill_asset", "idx_user_bill_from", "idx_user_bill_target"})
            QVERIFY2(!names.contains(QLatin1String(gone)), qPrintable(names.join(',')));
        QCOMPARE(userVersion(), 315);
    }

    // Each row names a fixture, the version stamped on it and the row counts to expect. A count of
    // 0 still proves that the table exists after the upgrade.
    void upgradeKeepsRowsAndMatchesNewSchema_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<qint64>("version");
        QTest::addColumn<QStringList>("counts");  // table=rows expected after the upgrade
        QTest::newRow("v12") << "v12.sql" << qint64(12)
                             << QStringList{"user_bill=3", "category=2", "category_icon=1", "user_asset=0"};
        QTest::newRow("v55") << "v55.sql" << qint64(55)
                             << QStringList{"user_bill=2", "category=1", "user_asset=1", "bank=1", "user_card=1",
                                            "user_book2=1", "book_type=1", "key_value=1", "user_budget=1",
                                            "user_installment=1", "user_repeattask=1", "book_member=0",
                                            "currency3=0"};
        QTest::newRow("v314") << "v314.sql" << qint64(314)
                              << QStringList{"user_bill=3", "category=1", "user_book2=1", "book_member=1",
                                             "currency3=1", "user_budget=1"};
    }
    void upgradeKeepsRowsAndMatchesNewSchema()
    {
        QFETCH(QString, fixture);
        QFETCH(qint64, version);
        QFETCH(QStringList, counts);
        buildFileFromFixture(fixture, version);
        DBProvider::db().database();
        // Upgraded files get their tables in another order, so only the set of names is compared;
        // the columns are still checked in order.
        verifyCurrentSchema(false);
        for (const QString &c : counts) {
            // Splits an entry such as "user_bill=3" into the table name and its expected row
            // count.
            const QStringList kv = c.split('=');
            QCOMPARE(countRows(kv[0]), kv[1].toLongLong());
        }
    }

    void upgradeKeepsValuesExactly()
    {
        buildFileFromFixture("v12.sql", 12);
        DBProvider::db().database();
        // 18-digit ids survive, whole money stays numeric, appended columns take their defaults
        QCOMPARE(rowText("SELECT id,money,status,packid,bookid,platform,bookname FROM user_bill ORDER BY id"),
                 QStringLiteral("170000000000012345|12.5|1|-1|-1|0|null\n"
                                "170000000000012346|8000|2|-1|-1|0|null\n"
                                "170000000000012347|3|0|-1|-1|0|null"));
        QCOMPARE(rowText("SELECT id,parentid,level,editable,bookid FROM category ORDER BY id"),
                 QStringLiteral("3|-1|1|1|-1\n4|-1|1|1|-1"));
    }

    void v314GetsOnlyTheBookName()
    {
        // One version below the current one, so a single step is due. Stored values such as
        // platform 120 and the images text must come through unchanged, with bookname appended as
        // null.
        buildFileFromFixture("v314.sql", 314);
        DBProvider::db().database();
        QCOMPARE(rowText("SELECT id,userid,status,bookid,images,platform,bookname FROM user_bill ORDER BY id"),
                 QStringLiteral("170000000000314001|u1|1|-1|[\"k1\"]|0|null\n"
                                "170000000000314002|u2|0|7|null|120|null\n"
                                "170000000000314003|u1|2|7|null|0|null"));
        // Selecting every column also shows that the step added nothing to this table.
        QCOMPARE(rowText("SELECT * FROM currency3"), QStringLiteral("USD|美元|$|1|1|7.1|1700000000|null"));
    }

    // Checks that an upgrade is all or nothing: steps that succeeded before the failing one must
    // not remain in the file.
    void failingStepLeavesTheOldFileUntouched()
    {
        // A version-304 file that lost its budget table: step 21 cannot alter it.
        buildFileFromFixture("v314.sql", 304);
        // The fixture has the 314 layout, so it is taken back to match its 304 stamp. Dropping
        // book_member and rebuilding user_book2 without config removes what steps 19 and 20 add;
        // otherwise their rollback could not be seen. The rows of user_book2 pass through a copy
        // table and are kept.
        runOnFile({"DROP TABLE user_budget", "DROP TABLE book_member",
                   "CREATE TABLE user_book2_copy AS SELECT * FROM user_book2", "DROP TABLE user_book2",
                   "CREATE TABLE user_book2 (bookid INTEGER PRIMARY KEY,userid TEXT,name TEXT,cover TEXT,"
                   "createtime INTEGER DEFAULT 0,status INTEGER DEFAULT 0,sort INTEGER DEFAULT 0,type INTEGER "
                   "DEFAULT 0,visible INTEGER DEFAULT 1,membercount INTEGER DEFAULT 1,typename TEXT,memberid TEXT)",
                   "INSERT INTO user_book2 SELECT bookid,userid,name,cover,createtime,status,sort,type,visible,"
                   "membercount,typename,memberid FROM user_book2_copy",
                   "DROP TABLE user_book2_copy"},
                  304);
        // Stays empty if nothing is thrown, so the check after the catch fails in that case too.
        QString message;
        try {
            DBProvider::db().database();
        } catch (const DbError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains("升级数据库失败") && message.contains("user_budget"), qPrintable(message));
        // A failed upgrade must not leave a half-prepared connection open for later callers.
        QVERIFY(!DBProvider::db().isOpen());

        // Steps 19 and 20 ran before the failure; the rollback took them back.
        QSqlDatabase side = QSqlDatabase::addDatabase("QSQLITE", "inspect");
        side.setDatabaseName(DBProvider::databasePath());
        QVERIFY(side.open());
        {
            // The inner block ends the query's life before the connection is closed and removed;
            // Qt warns when a removed connection still has queries in use.
            QSqlQuery q(side);
            q.exec("PRAGMA user_version");
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toLongLong(), 304);
            q.exec("SELECT name FROM sqlite_master WHERE name='book_member'");
            QVERIFY(!q.next());
            q.exec("SELECT COUNT(*) FROM pragma_table_info('user_book2') WHERE name='config'");
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
            // The fixture's three bills must have survived the failed attempt.
            q.exec("SELECT COUNT(*) FROM user_bill");
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 3);
        }
        side.close();
        // Lets go of the last handle to "inspect"; removeDatabase expects that none remains.
        side = QSqlDatabase();
        QSqlDatabase::removeDatabase("inspect");
    }

    void newerFileIsRefusedAndNotTouched()
    {
        // A small file stamped 316, one above the version the program knows, stands for data
        // written by a later release.
        runOnFile({"CREATE TABLE user_bill (id INTEGER PRIMARY KEY, money NUMBER)",
                   "INSERT INTO user_bill VALUES (1, 2)"},
                  316);
        QFile f(DBProvider::databasePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Keeps the whole file as bytes, so that any write would show up below, including one to
        // the version in the header.
        const QByteArray before = f.readAll();
        f.close();
        QString message;
        try {
            DBProvider::db().database();
        } catch (const DbError &e) {
            message = e.message();
        }
        // The message has to give both numbers, the file's 316 and the supported 315, so the user
        // can see why it was refused.
        QVERIFY2(message.contains("316") && message.contains("315"), qPrintable(message));
        QVERIFY(!DBProvider::db().isOpen());
        // Opened again to read from the start what is on disk after the refusal.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
};

KELORA_TEST_MAIN(TestProvider)
#include "tst_provider.moc"
