#include "utils/WorkerPool.h"

#include <QSemaphore>
#include <QThread>
#include <memory>
#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {
// Two threads at the least: a long read aside must not hold up the release of a list or a code
// check.
struct BackgroundPool : QThreadPool {
    BackgroundPool() { setMaxThreadCount(qMax(2, QThread::idealThreadCount())); }
};
Q_GLOBAL_STATIC(BackgroundPool, g_background)

// Below the interface thread, as phones run their background work: the scheduler then lets the
// interface thread take the processor at once when it wakes. At the same priority a pool thread
// freeing a long list kept it for its whole turn, about 3 ms, several times in one pass.
constexpr int kBackgroundNice = 10;

void lowerThisThread()
{
#ifdef Q_OS_LINUX
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBackgroundNice);
#endif
}

// Every thread of the pool lowers itself once: one task per thread, each held until all of them
// have started, so no thread takes two. The caller does not wait.
void lowerPoolThreads(QThreadPool *pool)
{
    const int threads = pool->maxThreadCount();
    const auto started = std::make_shared<QSemaphore>();
    for (int i = 0; i < threads; ++i) {
        pool->start([started, threads] {
            lowerThisThread();
            started->release();
            if (started->tryAcquire(threads, 2000))
                started->release(threads);
        });
    }
}
} // namespace

namespace async {

QThreadPool *backgroundPool()
{
    return g_background();
}

void keepWorkersAlive()
{
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    backgroundPool()->setExpiryTimeout(-1);
    lowerPoolThreads(backgroundPool());
}

} // namespace async
