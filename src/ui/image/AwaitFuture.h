#pragma once
#include <QCoroSignal>
#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>

// Waits for a future of the thread pool without blocking the GUI thread; the result is taken on
// the GUI thread once the watcher reports it. The coroutine resumes inside the watcher's signal,
// so the watcher lives on the heap and goes only after that signal has returned.
template<typename T>
QCoro::Task<T> awaitFuture(QFuture<T> future)
{
    auto *watcher = new QFutureWatcher<T>();
    watcher->setFuture(future);
    if (!future.isFinished())
        co_await qCoro(watcher, &QFutureWatcherBase::finished);
    watcher->deleteLater();
    co_return future.result();
}
