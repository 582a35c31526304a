#pragma once
#include "utils/WorkerPool.h"

#include <QFuture>
#include <QPromise>
#include <QString>
#include <functional>
#include <memory>
#include <type_traits>

// One thread that keeps its read-only connection to the local database open from one read to
// the next, so a read started from the interface thread pays neither a thread start nor the
// opening of the file, and finds the file's pages it read last time still cached. Reads run one
// at a time in the order started. The connection is opened again when the file is another one
// (another data folder, or the file closed and opened again since).
namespace read_worker {

// Runs fn on the reading thread, with its connection in place for the access classes. Call it on
// the interface thread: the file is opened there first when it is not yet (that connection
// creates and upgrades the schema the reading ones need). The future carries fn's result, or what
// it threw; the opening's error, or a DbError when the reading connection did not open (fn does
// not run then).
template<typename Fn>
QFuture<std::invoke_result_t<Fn>> run(Fn fn);

// Runs fn on a thread of the background pool with a read-only connection of its own for the
// length of the call: for long reads (every bill of a long account) that must not hold up the
// short ones queued on the reading thread. The same conditions as run(). The file is not mapped
// on that connection: mapping it and taking the map down again for one read holds up every
// thread of the program while the map changes, the interface thread included.
template<typename Fn>
QFuture<std::invoke_result_t<Fn>> runAside(Fn fn);

// Runs fn as runAside does, with a connection that may write: for storing a server's long answer
// (a month or a year of bills), which takes longer than a frame. Its writes wait for the
// interface thread's and the interface thread's for them, each for a few seconds at most.
template<typename Fn>
QFuture<std::invoke_result_t<Fn>> writeAside(Fn fn);

// Closes the connection and ends the thread (at the end of the run; the next read starts them
// again). Waits for the read under way.
void stop();

namespace detail {
// Each runs job on its thread, then done; for the work aside, done runs once the job's
// connection is closed.
void post(std::function<void()> job, std::function<void()> done);
void postAside(std::function<void()> job, std::function<void()> done);
void postWriteAside(std::function<void()> job, std::function<void()> done);
// Opens the file on the calling thread when it is not yet; throws what the opening threw.
void openOnCaller();
// Throws DbError when the calling thread has no read connection open.
void requireConnection();

template<typename Fn>
QFuture<std::invoke_result_t<Fn>> runWith(Fn fn,
                                          void (*postJob)(std::function<void()>, std::function<void()>))
{
    using T = std::invoke_result_t<Fn>;
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    try {
        openOnCaller();
    } catch (...) {
        promise->setException(std::current_exception());
        promise->finish();
        return future;
    }
    postJob(
        [promise, fn = std::move(fn)]() mutable {
            // A read that throws after all (out of memory) still ends its future.
            async::settle(*promise, [&fn] {
                requireConnection();
                return fn();
            });
        },
        // Finished only once the work's connection is closed: whoever awaits it may replace
        // the file or count the connections next.
        [promise] { promise->finish(); });
    return future;
}
} // namespace detail

template<typename Fn>
QFuture<std::invoke_result_t<Fn>> run(Fn fn)
{
    return detail::runWith(std::move(fn), &detail::post);
}

template<typename Fn>
QFuture<std::invoke_result_t<Fn>> runAside(Fn fn)
{
    return detail::runWith(std::move(fn), &detail::postAside);
}

template<typename Fn>
QFuture<std::invoke_result_t<Fn>> writeAside(Fn fn)
{
    return detail::runWith(std::move(fn), &detail::postWriteAside);
}

} // namespace read_worker
