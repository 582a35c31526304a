#pragma once
#include <QtGlobal>
#include <functional>

// Wall clock of the program. Tests replace it to make expiry stamps and ids repeatable.
namespace kclock {
qint64 nowMs();
inline qint64 nowSec() { return nowMs() / 1000; }
// An empty function restores the real clock.
void setSource(std::function<qint64()> msSource);
} // namespace kclock
