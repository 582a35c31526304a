#pragma once
#include "utils/logger.h"

#include <QCoroTask>
#include <exception>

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
            logger::d(QStringLiteral("%1 failed: %2").arg(QLatin1String(name), QString::fromUtf8(e.what())));
        } catch (...) {
            logger::d(QStringLiteral("%1 failed").arg(QLatin1String(name)));
        }
    }(std::move(task), what);
}

} // namespace async
