#pragma once
#include "utils/logger.h"

#include <QString>
#include <exception>

// Runs fn; when it throws, logs "<area>: <what> failed: <reason>" and gives the fallback. For
// reads whose failure the caller shows as "nothing there" rather than as an error.
template<typename Fn>
auto guarded(const char *area, const char *what, Fn fn, decltype(fn()) fallback) -> decltype(fn())
{
    try {
        return fn();
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("%1: %2 failed: %3")
                      .arg(QLatin1String(area), QLatin1String(what), QString::fromUtf8(e.what())));
        return fallback;
    }
}
