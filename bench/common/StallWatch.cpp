/*
 * Tracks the longest time between two ticks of a 1 ms timer, once by the wall clock and once by
 * the thread's processor clock. Each tick folds the span just ended into a maximum and moves both
 * marks forward; the getters also weigh the span still open, so a hold counts before the next tick
 * arrives. The timer needs a running event loop, which the two helper functions provide by
 * processing events themselves.
 */
#include "StallWatch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <ctime>

namespace {
// Processor time of the calling thread in nanoseconds.
qint64 threadNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}
} // namespace

StallWatch::StallWatch()
{
    m_clock.start();
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_timer.start();
    restart();
}

void StallWatch::restart()
{
    m_last = m_clock.nsecsElapsed();
    m_longest = 0;
    m_lastBusy = threadNs();
    m_longestBusy = 0;
}

void StallWatch::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    m_longest = std::max(m_longest, now - m_last);
    m_last = now;
    const qint64 busy = threadNs();
    m_longestBusy = std::max(m_longestBusy, busy - m_lastBusy);
    m_lastBusy = busy;
}

double StallWatch::longestBusyMs()
{
    return std::max(m_longestBusy, threadNs() - m_lastBusy) / 1e6;
}

double StallWatch::longestMs()
{
    return std::max(m_longest, m_clock.nsecsElapsed() - m_last) / 1e6;
}

namespace bench_support {
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // Checked after done(), so a condition that already holds succeeds even with a timeout of
        // 0.
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void runEventsFor(int ms)
{
    QElapsedTimer t;
    t.start();
    // An ms well above 60000 ends at waitUntil's default timeout instead, and its false is
    // dropped.
    waitUntil([&] { return t.elapsed() > ms; });
}
} // namespace bench_support
