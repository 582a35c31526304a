/*
 * Writes one text report when the process is about to die. install fills fixed buffers with the
 * path, launch time and pid, then hooks the fatal signals, std::terminate and Qt's message
 * handler. onSignal builds its message in a local array and calls writeFile, while onTerminate and
 * onQtMessage go through writeReport, which first makes the text a single line. g_written lets the
 * first report through and turns later ones away, so the SIGABRT that follows a terminate or a
 * fatal Qt message does not replace the fuller text.
 */
#include "core/crash/CrashWriter.h"

#include "utils/PrivateFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtGlobal>

#include <csignal>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace crash_writer {
namespace {
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};

// Filled by install before any handler is set, so the signal path needs no allocation to find its
// file. While it is empty, writeFile does nothing.
char g_path[4096];
char g_launch[32];
char g_pid[24];
volatile sig_atomic_t g_written = 0;
bool g_installed = false;
std::terminate_handler g_prevTerminate = nullptr;
QtMessageHandler g_prevMessageHandler = nullptr;
alignas(16) char g_altStack[64 * 1024];

size_t textLength(const char *s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped. An error or 0
// ends it and leaves the report short.
void writeAll(int fd, const char *s, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, s, n);
        if (w <= 0)
            return;
        s += w;
        n -= size_t(w);
    }
}

void writeText(int fd, const char *s) { writeAll(fd, s, textLength(s)); }

// Decimal text of a non-negative number into buf (at least 24 bytes).
void formatNumber(long long v, char *buf)
{
    char tmp[24];
    int n = 0;
    if (v < 0)
        v = 0;
    // Digits come out lowest first, 120 as 0, 2, 1, and are reversed below. The body runs once
    // even for 0, which gives "0".
    do {
        tmp[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0 && n < 23);
    for (int i = 0; i < n; ++i)
        buf[i] = tmp[n - 1 - i];
    buf[n] = '\0';
}

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGBUS:
        return "SIGBUS";
    default:
        return "signal";
    }
}

// The report; message must not hold a line feed. Safe in a signal handler.
void writeFile(const char *message, bool withStack)
{
    if (g_written || !g_path[0])
        return;
    // Set before the file is opened, so a crash during the writing cannot start again and truncate
    // what is already there. A failed open also uses up the run's one report.
    g_written = 1;
    const int fd = ::open(g_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    char now[24];
    // Milliseconds: 5 s and 250000000 ns give 5 * 1000 + 250 = 5250.
    formatNumber((long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000, now);
    writeText(fd, "kelora-crash 1\nlaunch ");
    writeText(fd, g_launch);
    writeText(fd, "\ntime ");
    writeText(fd, now);
    writeText(fd, "\npid ");
    writeText(fd, g_pid);
    writeText(fd, "\nmessage ");
    writeText(fd, message);
    writeText(fd, "\nstack\n");
    if (withStack) {
        void *frames[64];
        const int n = backtrace(frames, 64);
        // Skip this function and the handler.
        if (n > 2)
            backtrace_symbols_fd(frames + 2, n - 2, fd);
    }
    ::close(fd);
}

void onSignal(int sig)
{
    char message[64] = "Fatal signal ";
    char num[24];
    formatNumber(sig, num);
    size_t at = textLength(message);
    for (const char *p = num; *p && at < sizeof message - 1; ++p)
        message[at++] = *p;
    const char *name = signalName(sig);
    const char *mid = " (";
    for (const char *p = mid; *p && at < sizeof message - 1; ++p)
        message[at++] = *p;
    // Stops one place earlier than the loops above, leaving room for the closing bracket and the
    // terminator. Signal 11 gives "Fatal signal 11 (SIGSEGV)" on Linux.
    for (const char *p = name; *p && at < sizeof message - 2; ++p)
        message[at++] = *p;
    message[at++] = ')';
    message[at] = '\0';
    writeFile(message, true);
    // Let the default action end the process (and make the core file, if any).
    signal(sig, SIG_DFL);
    // The signal is blocked while its own handler runs, so this one stays pending and takes the
    // default action when onSignal returns.
    raise(sig);
}

void onTerminate()
{
    QString message = QStringLiteral("Uncaught exception");
    // terminate can also be called with no exception in flight; then, as for types not derived
    // from std::exception, the plain text stays.
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &ex) {
            message = QStringLiteral("Uncaught exception: ") + QString::fromUtf8(ex.what());
        } catch (...) {
        }
    }
    writeReport(message);
    if (g_prevTerminate)
        g_prevTerminate();
    std::abort();
}

void onQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Written before the message is passed on, because Qt ends the process after a fatal message.
    if (type == QtFatalMsg)
        writeReport(QStringLiteral("Qt fatal: ") + text);
    if (g_prevMessageHandler)
        g_prevMessageHandler(type, context, text);
}
} // namespace

void writeReport(const QString &message)
{
    QString oneLine = message;
    // readReport works line by line, so a line feed here could pass for a field or the stack
    // marker: "a\nstack\nb" becomes "a stack b".
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    writeFile(oneLine.left(2000).toUtf8().constData(), true);
}

QString reportFileName(qint64 pid, qint64 launchMs)
{
    return QStringLiteral("crash-%1-%2.txt").arg(pid).arg(launchMs);
}

bool isInstalled() { return g_installed; }

void install(const QString &reportDir, qint64 launchMs)
{
    if (g_installed)
        return;
    private_files::makeFolder(reportDir, QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    const QByteArray path = QFile::encodeName(QDir(reportDir).filePath(reportFileName(::getpid(), launchMs)));
    // The size leaves out the terminator, so the longest path that fits is 4095 bytes. A longer
    // one returns with no handler set and isInstalled still false.
    if (path.size() >= qsizetype(sizeof g_path))
        return;
    std::memcpy(g_path, path.constData(), size_t(path.size()) + 1);
    formatNumber(launchMs, g_launch);
    formatNumber(::getpid(), g_pid);
    g_installed = true;

    // backtrace loads its unwinder on first use; do that now, not inside a signal handler.
    void *warm[4];
    (void)backtrace(warm, 4);

    // After a stack overflow the normal stack has no room for onSignal, so SA_ONSTACK below moves
    // it here. The registration covers the thread that calls install.
    stack_t ss{};
    ss.ss_sp = g_altStack;
    ss.ss_size = sizeof g_altStack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_ONSTACK;
    for (int sig : kSignals)
        sigaction(sig, &sa, nullptr);
    g_prevTerminate = std::set_terminate(onTerminate);
    g_prevMessageHandler = qInstallMessageHandler(onQtMessage);
}

} // namespace crash_writer
