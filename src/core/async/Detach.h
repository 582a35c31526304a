#pragma once
#include "utils/logger.h"

#include <QCoroTask>
#include <exception>
#include <type_traits>

namespace async {

// Starts a task without waiting for it. Nothing it throws escapes: it is logged.
template<typename T>
void startDetached(QCoro::Task<T> &&task, const char *what = "task")
{
    // Parameters (not captures) live in the coroutine frame, so the lambda may die first.
    [](QCoro::Task<T> t, const char *name) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const std::exception &e) {
            logger::w(QStringLiteral("%1 failed: %2").arg(QLatin1String(name), QString::fromUtf8(e.what())));
        } catch (...) {
            logger::w(QStringLiteral("%1 failed").arg(QLatin1String(name)));
        }
    }(std::move(task), what);
}

// Awaits a task whose throw only needs logging: the log line is `context` followed by the
// reason, and the answer is then `fallback` (what the caller had before).
template<typename T>
QCoro::Task<T> awaitLogged(QCoro::Task<T> task, std::type_identity_t<T> fallback, QString context)
{
    try {
        co_return co_await std::move(task);
    } catch (const std::exception &e) {
        logger::w(context + QString::fromUtf8(e.what()));
    }
    co_return fallback;
}

// The same for a task whose answer is not needed.
template<typename T>
QCoro::Task<> awaitLogged(QCoro::Task<T> task, QString context)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        logger::w(context + QString::fromUtf8(e.what()));
    }
}

} // namespace async
