#include "database/ReadWorker.h"

#include "database/DBProvider.h"
#include "database/DbError.h"
#include "database/ReadConnection.h"
#include "utils/WorkerPool.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

namespace {

// Which file the connection reads: another folder or a reopened file asks for a new one.
struct FileStamp {
    QString path;
    quint64 generation = 0;
    bool operator==(const FileStamp &) const = default;
};

// The file mapped on the calling thread's connection: pages the system holds in memory are read
// without a copy per page, so a long read neither costs a system call per page nor pushes out
// of the connection's cache the pages the next read needs.
void mapFile()
{
    QSqlQuery q(QSqlDatabase::database(read_connection::ofThisThread(), false));
    q.exec(QStringLiteral("PRAGMA mmap_size=1073741824"));
}

class Reader {
public:
    Reader() : m_thread(new QThread), m_runner(new QObject)
    {
        m_thread->setObjectName(QStringLiteral("local-reads"));
        m_runner->moveToThread(m_thread);
        QObject::connect(m_thread, &QThread::finished, m_runner, &QObject::deleteLater);
        m_thread->start();
    }
    ~Reader()
    {
        // The connection closes on its own thread, before that thread ends.
        QMetaObject::invokeMethod(m_runner, [this] { m_connection.reset(); }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
    }

    void post(std::function<void()> job, std::function<void()> done)
    {
        FileStamp stamp{DBProvider::databasePath(), DBProvider::db().generation()};
        QMetaObject::invokeMethod(
            m_runner,
            [this, job = std::move(job), done = std::move(done), stamp = std::move(stamp)]() mutable {
                openFor(stamp);
                job();
                job = nullptr;
                done();
            },
            Qt::QueuedConnection);
    }

private:
    // Reading thread.
    void openFor(const FileStamp &stamp)
    {
        if (m_connection && m_connection->isOpen() && m_stamp == stamp)
            return;
        m_connection.reset();
        m_connection = std::make_unique<ReadConnectionScope>();
        m_stamp = stamp;
        if (m_connection->isOpen())
            mapFile();
    }

    QThread *m_thread;
    QObject *m_runner;
    std::unique_ptr<ReadConnectionScope> m_connection; // reading thread only
    FileStamp m_stamp;                                 // reading thread only
};

QMutex g_mutex;
Reader *g_reader = nullptr;

void stopAtExit() { read_worker::stop(); }

Reader &reader()
{
    QMutexLocker lock(&g_mutex);
    if (!g_reader) {
        g_reader = new Reader;
        // Ended with the application, while the thread's event loop can still be reached.
        qAddPostRoutine(stopAtExit);
    }
    return *g_reader;
}

} // namespace

namespace read_worker {

void stop()
{
    Reader *r = nullptr;
    {
        QMutexLocker lock(&g_mutex);
        r = std::exchange(g_reader, nullptr);
    }
    if (r)
        qRemovePostRoutine(stopAtExit);
    delete r;
}

namespace detail {
void post(std::function<void()> job, std::function<void()> done)
{
    reader().post(std::move(job), std::move(done));
}

void openOnCaller()
{
    DBProvider::db().database();
}

void requireConnection()
{
    if (read_connection::ofThisThread().isEmpty())
        throw DbError(QStringLiteral("the database cannot be read"));
}

namespace {
void postWithConnection(std::function<void()> job, std::function<void()> done, bool writable)
{
    async::backgroundPool()->start([job = std::move(job), done = std::move(done), writable]() mutable {
        if (writable) {
            const WriteConnectionScope connection;
            job();
        } else {
            const ReadConnectionScope connection;
            job();
        }
        job = nullptr;
        done();
    });
}
} // namespace

void postAside(std::function<void()> job, std::function<void()> done)
{
    postWithConnection(std::move(job), std::move(done), false);
}

void postWriteAside(std::function<void()> job, std::function<void()> done)
{
    postWithConnection(std::move(job), std::move(done), true);
}
} // namespace detail

} // namespace read_worker
