/*
 * Turns SIGTERM and SIGINT into an ordinary exit from the event loop. The handler writes the
 * signal number into one end of a socket pair, a notifier on the other end reads it and calls
 * quit(), and aboutToQuit then runs shutDown().
 */
#include "ui/startup/QuitSignals.h"

#include "database/DBProvider.h"
#include "core/kv/KV.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace quit_signals {
namespace {
// The handler writes to end 0 and the notifier reads end 1; -1 means not installed.
int g_pipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe the event loop watches.
void onSignal(int sig)
{
    const char byte = char(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
}
} // namespace

void shutDown()
{
    KV::flush();
    DBProvider::db().close();
}

void install(QCoreApplication &app)
{
    if (g_pipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        logger::d(QStringLiteral("quit signals: no socket pair; SIGTERM ends the program at once"));
        return;
    }
    auto *notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        if (::read(g_pipe[1], &byte, 1) == 1)
            logger::d(QStringLiteral("signal %1: quitting").arg(int(byte)));
        QCoreApplication::quit();
    });
    // Tied to aboutToQuit, not to the signal, so a quit from closing the window also runs it.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [] { shutDown(); });
    // The handlers come last: a signal caught earlier would find no pair to write to.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}
} // namespace quit_signals
