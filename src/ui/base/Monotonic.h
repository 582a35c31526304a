#pragma once
#include <QtGlobal>
#include <functional>

// Monotonic milliseconds for "how long since" rules (app lock, tap throttles): immune to changes
// of the wall clock, but it may stand still while the computer sleeps. Tests replace the source.
namespace monotonic {
qint64 nowMs();
// An empty function restores the real clock.
void setSourceForTest(std::function<qint64()> source);
} // namespace monotonic
