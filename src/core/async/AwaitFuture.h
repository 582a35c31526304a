#pragma once
#include <QFuture>
#include <QFutureWatcher>
#include <QTimer>
#include <coroutine>

// Waits for a future of the thread pool without blocking the GUI thread. The waiting coroutine
// resumes on the GUI thread from a fresh turn of the event loop, never inside the watcher's
// signal: the chain that resumes may finish and free frames that such a signal still uses.
template<typename T>
struct FutureAwaiter {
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
    T await_resume() { return future.result(); }
};

template<typename T>
FutureAwaiter<T> awaitFuture(QFuture<T> future)
{
    return FutureAwaiter<T>{std::move(future)};
}
