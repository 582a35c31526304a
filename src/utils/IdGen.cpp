#include "utils/IdGen.h"

#include "utils/Clock.h"

#include <QMutex>
#include <QRandomGenerator>
#include <bitset>

namespace id_gen {

namespace {
constexpr int kTails = 10000;     // tails in one millisecond
constexpr int kFirstTail = 10000; // the first of them: a tail always has five digits

struct Issued {
    QMutex mutex;
    qint64 clock = -1;         // the clock's reading at the last id
    qint64 ms = -1;            // the millisecond of the last id: ahead of the clock once the
                               // tails of a millisecond ran out
    std::bitset<kTails> tails; // the tails given out in it
};
} // namespace

qint64 next()
{
    // A random tail alone repeats within a millisecond (two bills saved, imported or planned in
    // one go) one time in ten thousand, and a repeated id replaces the bill stored under it: a
    // tail is not given out twice in one millisecond.
    static Issued issued;
    const QMutexLocker lock(&issued.mutex);
    const qint64 now = kclock::nowMs();
    // Past every id given out, or a clock set back: the ids follow the clock.
    if (now > issued.ms || now < issued.clock) {
        issued.ms = now;
        issued.tails.reset();
    }
    issued.clock = now;
    if (issued.tails.all()) {
        ++issued.ms;
        issued.tails.reset();
    }
    int tail = int(QRandomGenerator::global()->bounded(kTails));
    while (issued.tails.test(size_t(tail)))
        tail = (tail + 1) % kTails;
    issued.tails.set(size_t(tail));
    return issued.ms * 100000 + kFirstTail + tail;
}

} // namespace id_gen
