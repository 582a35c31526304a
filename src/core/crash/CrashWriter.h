#pragma once
#include <QString>

// Writes a crash report from the crash path itself: fatal signals, std::terminate (uncaught
// exceptions) and fatal Qt messages. Everything the signal path needs is prepared at install();
// the signal handler itself only calls async-signal-safe functions (open, write, close,
// clock_gettime, and backtrace_symbols_fd after a warm-up call of backtrace at install time).
//
// A report is one text file "crash-<pid>.txt" in the per-user cache folder:
//   kelora-crash 1 / launch <ms> / time <ms> / pid <n> / message <text> / stack / <frames...>
namespace crash_writer {

// Prepares the folder (created 0700) and installs the handlers once; later calls do nothing.
void install(const QString &reportDir, qint64 launchMs);
bool isInstalled();
// Writes a report with the message now (normal context; the first report of a run wins).
void writeReport(const QString &message);

} // namespace crash_writer
