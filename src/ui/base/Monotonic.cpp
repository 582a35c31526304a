#include "ui/base/Monotonic.h"

#include <QElapsedTimer>

namespace monotonic {
namespace {
std::function<qint64()> &source()
{
    static std::function<qint64()> s;
    return s;
}
} // namespace

qint64 nowMs()
{
    if (source())
        return source()();
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Offset so that the first reading is well above zero: "never" stays distinguishable.
    return timer.elapsed() + 1'000'000;
}

void setSourceForTest(std::function<qint64()> s) { source() = std::move(s); }
} // namespace monotonic
