// The reading thread keeps its connection from one read to the next and opens the file again
// once it was replaced; a read beside it has a connection of its own for the length of the read,
// on a thread that is not one the painter waits for.
#include "bean/billlist/MonthBillList.h"
#include "common/TestMain.h"
#include "common/database/DbFixtures.h"
#include "core/async/AwaitFuture.h"
#include "core/async/ReleaseOffThread.h"
#include "database/DBProvider.h"
#include "database/DbError.h"
#include "database/ReadConnection.h"
#include "database/ReadWorker.h"
#include "database/TableAccess.h"

#include <QCoroTask>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

    // Work aside is reported done only once its connection is closed: whoever waits for it may
    // replace the file or count the connections next.
    void workAsideEndsAfterItsConnection_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("read") << false;
        QTest::newRow("write") << true;
    }
    void workAsideEndsAfterItsConnection()
    {
        QFETCH(bool, writable);
        addKeys(2);
        for (int i = 0; i < 50; ++i) {
            const Seen seen = wait(writable ? read_worker::writeAside(countKeys) : read_worker::runAside(countKeys));
            QVERIFY(!seen.connection.isEmpty());
            QVERIFY2(!QSqlDatabase::connectionNames().contains(seen.connection), qPrintable(seen.connection));
        }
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

    // Work on the pool hands its result back moved, not copied (a month of bills is not copied
    // on the interface thread: a result that cannot be copied comes back at all), and what the
    // work threw reaches the awaiting coroutine.
    void poolWorkHandsBackItsResultOrWhatItThrew()
    {
        const auto moved = []() -> QCoro::Task<int> {
            QFuture<std::unique_ptr<int>> work = runOnPool([] { return std::make_unique<int>(7); });
            const std::unique_ptr<int> value = co_await awaitFuture(work);
            co_return *value;
        };
        QCOMPARE(QCoro::waitFor(moved()), 7);

        // A month with the reply it was read from comes back moved: the reply's text is the one
        // the worker made, not a copy made on this thread.
        const auto month = []() -> QCoro::Task<bool> {
            using Read = std::pair<MonthBillList, std::vector<char>>;
            auto made = std::make_shared<std::atomic<const char *>>(nullptr);
            QFuture<Read> work = runOnPool([made] {
                Read read{MonthBillList(2025, 3), std::vector<char>(1 << 20, 'x')};
                made->store(read.second.data());
                return read;
            });
            const Read read = co_await awaitFuture(work);
            co_return read.second.data() == made->load();
        };
        QVERIFY(QCoro::waitFor(month()));

        const auto thrown = []() -> QCoro::Task<QString> {
            QFuture<int> work = runOnPool([]() -> int { throw DbError(QStringLiteral("no file")); });
            try {
                co_await awaitFuture(work);
            } catch (const DbError &e) {
                co_return QString::fromUtf8(e.what());
            }
            co_return QString();
        };
        QCOMPARE(QCoro::waitFor(thrown()), QStringLiteral("no file"));
    }

    // The painter splits large and antialiased fills over the global pool's threads and waits
    // for them. Reads aside, lists freed off the interface thread and other background work,
    // held up here beyond the global pool's size, leave every one of its threads free: painting
    // goes on meanwhile (before, it waited for the longest of them, seconds for a long account).
    void backgroundWorkLeavesThePaintersThreadsFree()
    {
        const int threads = QThreadPool::globalInstance()->maxThreadCount();
        auto gate = std::make_shared<QSemaphore>();
        const auto open = [gate, threads] { gate->release(3 * threads); };
        // Opened however the test ends, so a failure does not leave the threads held.
        auto openOnFailure = qScopeGuard(open);
        QList<QFuture<int>> reads;
        for (int i = 0; i < threads; ++i) {
            reads << read_worker::runAside([gate] {
                gate->acquire();
                return 1;
            });
            reads << runOnPool([gate] {
                gate->acquire();
                return 2;
            });
            // A value whose freeing waits at the gate.
            async::releaseOffThread(std::shared_ptr<int>(new int(3), [gate](int *v) {
                gate->acquire();
                delete v;
            }));
        }
        QTRY_VERIFY(async::backgroundPool()->activeThreadCount() > 0);
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);

        QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 20));
            p.drawRoundedRect(QRectF(2.5, 2.5, 795, 595), 6, 6);
        }
        QVERIFY(image.pixel(400, 300) != qRgb(255, 255, 255));

        openOnFailure.dismiss();
        open();
        for (QFuture<int> &f : reads)
            f.waitForFinished();
        QVERIFY(async::backgroundPool()->waitForDone(30000));
    }

    // Once the workers are kept, every thread of the background pool runs below the interface
    // thread's priority; the interface thread and the painter's threads keep theirs.
    void backgroundWorkRunsBelowTheInterfaceThread()
    {
        const auto niceOfThisThread = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); };
        const int before = niceOfThisThread();
        async::keepWorkersAlive();
        QThreadPool *pool = async::backgroundPool();
        const int threads = pool->maxThreadCount();
        // Each task holds its thread until all have started, so every thread is asked.
        auto started = std::make_shared<QSemaphore>();
        auto seen = std::make_shared<QList<int>>();
        auto mutex = std::make_shared<QMutex>();
        for (int i = 0; i < threads; ++i) {
            pool->start([=] {
                {
                    QMutexLocker lock(mutex.get());
                    seen->append(niceOfThisThread());
                }
                started->release();
                if (started->tryAcquire(threads, 10000))
                    started->release(threads);
            });
        }
        QVERIFY(pool->waitForDone(30000));
        QCOMPARE(seen->size(), threads);
        for (int nice : std::as_const(*seen))
            QVERIFY2(nice > before, qPrintable(QStringLiteral("%1 is not below %2").arg(nice).arg(before)));
        QCOMPARE(niceOfThisThread(), before);
        int painterNice = -100;
        QThreadPool::globalInstance()->start([&] { painterNice = niceOfThisThread(); });
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        QCOMPARE(painterNice, before);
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
