#pragma once
// The longest hold of the interface thread: a 1 ms timer on it notes the longest gap between
// two of its turns. A gap is the time the thread could not have painted a frame. Beside it, the
// longest processor time the thread spent between two turns: on a loaded machine a gap also holds
// the time others ran, its busy time only the thread's own work.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class StallWatch : public QObject {
public:
    StallWatch();
    // Starts a new measure now: what the caller does next counts.
    void restart();
    // The longest gap since restart(), the one still open included.
    double longestMs();
    // The most processor time the thread used between two turns since restart(), the turn still
    // open included. Asked on the interface thread.
    double longestBusyMs();

private:
    void tick();
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_lastBusy = 0;
    qint64 m_longestBusy = 0;
};

namespace bench_support {
// Runs the interface thread's events until `done` holds or `timeoutMs` passed; false on the
// time out.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 60000);
// Runs the interface thread's events for `ms` milliseconds: what a step left to later turns
// runs meanwhile.
void runEventsFor(int ms);
} // namespace bench_support
