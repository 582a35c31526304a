#include "utils/WorkerPool.h"

#include <QThread>

namespace {
// Two threads at the least: a long read aside must not hold up the release of a list or a code
// check.
struct BackgroundPool : QThreadPool {
    BackgroundPool() { setMaxThreadCount(qMax(2, QThread::idealThreadCount())); }
};
Q_GLOBAL_STATIC(BackgroundPool, g_background)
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
}

} // namespace async
