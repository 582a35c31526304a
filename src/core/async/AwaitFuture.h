#pragma once
#include "utils/WorkerPool.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>
#include <coroutine>
#include <memory>
#include <type_traits>

// Waits for a future of the thread pool without blocking the GUI thread. The waiting coroutine
// resumes on the GUI thread from a fresh turn of the event loop, never inside the watcher's
// signal: the chain that resumes may finish and free frames that such a signal still uses. The
// result is moved out of the future (a month of bills is not copied): each future is awaited once
// and read through the await alone.
template<typename T>
struct FutureAwaiter {
    // The future hands its result over with move_if_noexcept: a result whose move may throw
    // would be copied, all of it, on the interface thread.
    static_assert(std::is_void_v<T> || std::is_nothrow_move_constructible_v<T> || !std::is_copy_constructible_v<T>,
                  "a result moved out of a future must not throw, or it is copied");
    QFuture<T> future;
    bool await_ready() const { return future.isFinished(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto *watcher = new QFutureWatcher<T>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, handle] {
            watcher->deleteLater();
            QTimer::singleShot(0, [handle] { handle.resume(); });
        });
        watcher->setFuture(future);
    }
    T await_resume() { return future.takeResult(); }
};

template<typename T>
FutureAwaiter<T> awaitFuture(QFuture<T> future)
{
    return FutureAwaiter<T>{std::move(future)};
}

// Runs fn on a thread of the background pool; the future carries its result, or what it threw.
// For core code, which has no QtConcurrent.
template<typename Fn>
QFuture<std::invoke_result_t<Fn>> runOnPool(Fn fn)
{
    using T = std::invoke_result_t<Fn>;
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    async::backgroundPool()->start([promise, fn = std::move(fn)]() mutable {
        async::settle(*promise, fn);
        promise->finish();
    });
    return future;
}
