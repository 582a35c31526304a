#pragma once
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <functional>

namespace async {

// Hands fn's result to the promise, or what fn threw: whoever awaits the future then gets the
// error instead of waiting for ever (or the thread ending the program).
template<typename T, typename Fn>
void settle(QPromise<T> &promise, Fn &&fn)
{
    try {
        promise.addResult(fn());
    } catch (...) {
        promise.setException(std::current_exception());
    }
}

// The threads of the program's own background work: reads aside, freeing long lists, checking
// a code, preparing pictures. Not the global pool: the painter splits large and antialiased
// fills over the global pool's threads and the interface thread waits for them, so work of
// seconds there (every bill of a long account) froze the window on a machine of few cores.
QThreadPool *backgroundPool();

// Runs work once on each thread the pool may have, starting the threads it has not yet started.
// The caller does not wait.
void onEveryThread(QThreadPool *pool, const std::function<void()> &work);

// The threads of both pools stay once started. A thread that ends after its idle time hands its
// allocator caches back as it goes, and the allocator then unmaps whole heaps while it holds the
// locks other threads allocate and free under: after reads of hundreds of thousands of bills the
// interface thread waited on them for tens of milliseconds, half a minute after the work.
// The background pool's threads also run below the interface thread's priority; the global
// pool's keep theirs, since the interface thread waits for its fills.
void keepWorkersAlive();

} // namespace async
