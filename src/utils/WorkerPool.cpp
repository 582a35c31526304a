#include "utils/WorkerPool.h"

#include <QThread>

namespace {
Q_GLOBAL_STATIC(QThreadPool, g_background)
} // namespace

namespace async {

QThreadPool *backgroundPool()
{
    QThreadPool *pool = g_background();
    // Two at the least: a long read aside must not hold up the release of a list or a code check.
    static const bool sized = [pool] {
        pool->setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

void keepWorkersAlive()
{
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    backgroundPool()->setExpiryTimeout(-1);
}

} // namespace async
