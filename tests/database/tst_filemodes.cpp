// The money records are readable by their owner alone.
#include "common/TestMain.h"
#include "database/DBProvider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {
// Gives the permission bits, or -1 if stat fails. No real mode equals -1, so a missing file fails
// the comparison.
int modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}
} // namespace

class TestFileModes : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The usual umask, which alone would give 0755 folders and 0644 files.
        ::umask(022);
        // The connection is closed before its folder goes, so the next database() call has to
        // create both folder and file again.
        DBProvider::db().closeForTest();
        QDir(QFileInfo(DBProvider::databasePath()).path()).removeRecursively();
    }

    void newFolderAndFileArePrivate()
    {
        DBProvider::db().database();
        const QString path = DBProvider::databasePath();
        QCOMPARE(modeOf(QFileInfo(path).path()), 0700);
        QCOMPARE(modeOf(path), 0600);
    }

    void journalIsPrivate()
    {
        QSqlDatabase db = DBProvider::db().database();
        QSqlQuery q(db);
        // SQLite keeps a rollback journal only while a write is in progress, so its mode must be
        // read between the INSERT and the COMMIT.
        QVERIFY(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO key_value(key, value) VALUES('a', 'b')")));
        const QString journal = DBProvider::databasePath() + QStringLiteral("-journal");
        QVERIFY(QFileInfo::exists(journal));
        QCOMPARE(modeOf(journal), 0600);
        QVERIFY(q.exec(QStringLiteral("COMMIT")));
    }

    void earlierOpenFileIsTightened()
    {
        DBProvider::db().database();
        DBProvider::db().closeForTest();
        const QString path = DBProvider::databasePath();
        // chmod ignores the umask, so file and folder really are 0644 and 0755 before the
        // reopening that must narrow them.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        QVERIFY(::chmod(QFile::encodeName(QFileInfo(path).path()).constData(), 0755) == 0);
        DBProvider::db().database();
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(QFileInfo(path).path()), 0700);
    }
};

KELORA_TEST_MAIN(TestFileModes)
#include "tst_filemodes.moc"
