#include "utils/WorkerPool.h"

#include <QSemaphore>
#include <QThread>
#include <functional>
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

} // namespace

namespace async {

QThreadPool *backgroundPool()
{
    return g_background();
}

void onEveryThread(QThreadPool *pool, const std::function<void()> &work)
{
    const int threads = pool->maxThreadCount();
    const auto started = std::make_shared<QSemaphore>();
    for (int i = 0; i < threads; ++i) {
        pool->start([started, threads, work] {
            work();
            started->release();
            // Held until every task has started, so no thread takes two; a thread busy with
            // other work is not waited for long.
            if (started->tryAcquire(threads, 2000))
                started->release(threads);
        });
    }
}

void keepWorkersAlive()
{
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    backgroundPool()->setExpiryTimeout(-1);
    onEveryThread(backgroundPool(), lowerThisThread);
}

} // namespace async
