/*
 * Tells the time through one replaceable function, and through the system clock in milliseconds
 * while none is set.
 */
#include "utils/Clock.h"

#include <QDateTime>

namespace kclock {
namespace {
std::function<qint64()> &source()
{
    static std::function<qint64()> s;
    return s;
}
} // namespace

qint64 nowMs() { return source() ? source()() : QDateTime::currentMSecsSinceEpoch(); }

void setSource(std::function<qint64()> msSource) { source() = std::move(msSource); }
} // namespace kclock
