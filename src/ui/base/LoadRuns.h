#pragma once
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtGlobal>
#include <memory>
#include <utility>

// The loads of one page that may overlap: a refresh pressed while another is on its way, an
// event that reloads, the page left and opened again. A load that a later one overtook stays off
// the screen, but what it got from the server is stored all the same (its caller stores before
// asking whether it is still wanted); the load that ends last puts what is stored on screen.
class LoadRuns {
    struct State {
        quint64 started = 0;
        quint64 epoch = 0; // grows as a load begins or ends
        int running = 0;
    };

public:
    // One load; it ends when destroyed, also when its page is gone.
    class Run {
    public:
        Run(Run &&other) noexcept
            : m_state(std::move(other.m_state))
            , m_no(other.m_no)
        {
        }
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;
        Run &operator=(Run &&) = delete;
        ~Run()
        {
            if (m_state) {
                --m_state->running;
                ++m_state->epoch;
            }
        }

        // No load began after this one: what it read may go on screen at once.
        bool newest() const { return m_state->started == m_no; }
        // No other load runs: as it ends, this one shows what is stored.
        bool last() const { return m_state->running == 1; }
        // What was read at one epoch is what the loads left stored while the epoch holds: another
        // load may have stored its answer before it ended.
        quint64 epoch() const { return m_state->epoch; }

    private:
        friend class LoadRuns;
        explicit Run(std::shared_ptr<State> state)
            : m_state(std::move(state))
            , m_no(++m_state->started)
        {
            ++m_state->running;
            ++m_state->epoch;
        }
        std::shared_ptr<State> m_state;
        quint64 m_no;
    };

    Run begin() { return Run(m_state); }
    // The number of the newest load begun: an answer asked for under another is stale.
    quint64 newest() const { return m_state->started; }
    bool running() const { return m_state->running > 0; }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

namespace load_runs {

// Ends a load of `page`: when it is the last one running, what is stored goes on screen. `read`
// (a callable giving a QCoro::Task of the stored list, with whatever the page needs beside it)
// reads it, `show` puts it on screen. `shownAt` is the epoch at which this load read what it
// shows now (0: none, or it stored an answer since): a list read then still holds when no load
// began or ended since, and is not read again. A load that begins or ends while it is read makes
// it read again, or leaves the showing to the one still running. True when the screen shows what
// is stored; false when another load will show it or the page is gone.
template<typename Read, typename Show>
QCoro::Task<bool> showStoredAtEnd(const LoadRuns::Run &run, QPointer<QObject> page, quint64 shownAt, Read read,
                                  Show show)
{
    while (page && run.last()) {
        const quint64 at = run.epoch();
        if (at == shownAt)
            co_return true;
        auto stored = co_await read();
        if (!page)
            break;
        if (run.epoch() == at) {
            show(std::move(stored));
            co_return true;
        }
    }
    co_return false;
}

} // namespace load_runs
