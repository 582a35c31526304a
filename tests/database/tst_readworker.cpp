// The reading thread keeps its connection from one read to the next and opens the file again
// once it was replaced; a read beside it has a connection of its own for the length of the read.
#include "common/TestMain.h"
#include "common/database/DbFixtures.h"
#include "database/DBProvider.h"
#include "database/DbError.h"
#include "database/ReadConnection.h"
#include "database/ReadWorker.h"
#include "database/TableAccess.h"

#include <QFile>
#include <QThread>
#include <atomic>

namespace {

struct Seen {
    QString connection;
    qint64 rows = -1;
};

Seen countKeys()
{
    Seen out;
    out.connection = read_connection::ofThisThread();
    const DbRows rows = TableAccess::rawQuery(QStringLiteral("key_value"),
                                              QStringLiteral("SELECT count(*) AS n FROM key_value"), {});
    if (!rows.empty() && rows.front()["n"].is_number_integer())
        out.rows = rows.front()["n"].get<qint64>();
    return out;
}

Seen wait(QFuture<Seen> f)
{
    f.waitForFinished();
    return f.result();
}

void addKeys(int n)
{
    for (int i = 0; i < n; ++i)
        TableAccess::rawExec(QStringLiteral("INSERT INTO key_value (key, value) VALUES (?, ?)"),
                             {QStringLiteral("key%1").arg(i), QStringLiteral("v")});
}

} // namespace

class TestReadWorker : public QObject {
    Q_OBJECT
private slots:
    void init() { dbfixtures::freshDatabase(); }

    void keepsItsConnectionUntilTheFileIsReplaced()
    {
        addKeys(1);
        const Seen first = wait(read_worker::run(countKeys));
        QVERIFY(!first.connection.isEmpty());
        QCOMPARE(first.rows, dbfixtures::countRows(QStringLiteral("key_value")));
        // A write of the interface thread is seen by the next read, on the same connection.
        addKeys(2);
        const Seen again = wait(read_worker::run(countKeys));
        QCOMPARE(again.connection, first.connection);
        QCOMPARE(again.rows, first.rows + 2);
        // A new file at the same place: read through a new connection, not the old file's.
        dbfixtures::freshDatabase();
        addKeys(5);
        const Seen replaced = wait(read_worker::run(countKeys));
        QVERIFY(replaced.connection != first.connection);
        QCOMPARE(replaced.rows, dbfixtures::countRows(QStringLiteral("key_value")));
        QVERIFY(replaced.rows != again.rows);
    }

    void readsBesideOnAConnectionOfItsOwn()
    {
        addKeys(4);
        const Seen reader = wait(read_worker::run(countKeys));
        const Seen aside = wait(read_worker::runAside(countKeys));
        QVERIFY(!aside.connection.isEmpty());
        QVERIFY(aside.connection != reader.connection);
        QCOMPARE(aside.rows, reader.rows);
        // The connection lasted for that read only.
        QVERIFY(wait(read_worker::runAside(countKeys)).connection != aside.connection);
    }

    // A long walk on a worker ends once the file is being closed, instead of holding up the
    // close until its last row.
    void aLongWalkEndsWhenTheFileCloses()
    {
        TableAccess::rawExec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                                            "INSERT INTO key_value (key, value) SELECT 'walk' || i, 'v' FROM n"),
                             {});
        std::atomic<int> visited = 0;
        QFuture<int> walk = read_worker::runAside([&visited] {
            TableAccess::eachRow(QStringLiteral("SELECT key FROM key_value"), {}, [&](const StatementRow &) {
                // Held at its first row until the close has begun.
                if (visited++ == 0)
                    while (!DBProvider::db().isClosing())
                        QThread::yieldCurrentThread();
            });
            return visited.load();
        });
        QTRY_VERIFY(visited.load() > 0);
        DBProvider::db().close();
        QVERIFY_THROWS_EXCEPTION(DbError, walk.waitForFinished());
        QVERIFY(visited.load() < 10000);
    }

    // No connection opens (the file is gone): the read does not run on whatever connection the
    // thread would find, and its future ends with the error.
    void aReadWithoutAConnectionEndsWithTheError()
    {
        QVERIFY(QFile::remove(DBProvider::databasePath()));
        bool ran = false;
        QFuture<Seen> f = read_worker::runAside([&ran] {
            ran = true;
            return countKeys();
        });
        QVERIFY_THROWS_EXCEPTION(DbError, f.waitForFinished());
        QVERIFY(!ran);
    }
};

KELORA_TEST_MAIN(TestReadWorker)
#include "tst_readworker.moc"
