// A database file the program cannot use stops the start with a message that says what is
// wrong and where the file is; the file is left exactly as it was and the exit code is 2.
#include "common/TestMain.h"
#include "database/DBProvider.h"
#include "ui/startup/Startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <unistd.h>

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The database made here is a valid one whose only unusual feature is its user_version, a number
// SQLite keeps in the file header and leaves to the application. The 999 written here is what the
// failure message must later contain.
void writeNewerFile(const QString &path)
{
    {
        // The named connection leaves the default one alone. The block ends the lives of db and q
        // before removeDatabase(), which warns and leaves them broken if either still uses the
        // connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE user_bill(id INTEGER PRIMARY KEY, money NUMBER)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO user_bill VALUES(1, 12.5)")));
        QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = 999")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
}
} // namespace

class TestStartupDatabase : public QObject {
    Q_OBJECT
private slots:
    void unusableDatabase_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("damaged") << "damaged";
        QTest::newRow("newer") << "newer";
        QTest::newRow("unreadable") << "unreadable";
    }
    void unusableDatabase()
    {
        QFETCH(QString, kind);
        // Permission bits do not stop root, so this row would prove nothing there.
        if (kind == "unreadable" && ::geteuid() == 0)
            QSKIP("the superuser reads every file");
        DBProvider::db().closeForTest();
        const QString path = DBProvider::databasePath();
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // The rows share one path. A file left by the row before would make CREATE TABLE fail on
        // damaged content or on a table that already exists.
        QFile::remove(path);
        if (kind == "newer") {
            writeNewerFile(path);
        } else {
            // 45 characters repeated 200 times give 9000 bytes, and they do not begin with the
            // "SQLite format 3" header.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("this is not a database, it is a damaged file ").repeated(200));
            f.close();
        }
        if (kind == "unreadable")
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        const QByteArray bytes = readAll(path);
        const QFileDevice::Permissions mode = QFile::permissions(path);

        QString shown;
        startup::setFailureReporter([&](const QString &m) { shown = m; });
        const int rc = startup::runApplication(*qApp);
        // The reporter holds a reference to the local shown, so it must be taken out before this
        // function returns.
        startup::setFailureReporter({});

        QCOMPARE(rc, 2);
        QVERIFY(!startup::mainWindow());
        QVERIFY2(shown.contains(path), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("数据库")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("没有改动")), qPrintable(shown));
        if (kind == "newer")
            QVERIFY2(shown.contains(QStringLiteral("999")), qPrintable(shown));
        QCOMPARE(QFile::permissions(path), mode);
        // Comes after the mode check because it changes the mode. Without it an unreadable file
        // could not be opened below.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(readAll(path), bytes);
        // SQLite keeps a rollback journal beside the file during a write, so one left here would
        // mean that a write had begun.
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
    }
};

KELORA_WIDGET_TEST_MAIN(TestStartupDatabase)
#include "tst_startupdatabase.moc"
