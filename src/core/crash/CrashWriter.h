#pragma once
#include <QString>

// Writes a crash report from the crash path itself: fatal signals, std::terminate (uncaught
// exceptions) and fatal Qt messages. Everything the signal path needs is prepared at install();
// the signal handler itself only calls async-signal-safe functions (open, write, close,
// clock_gettime, and backtrace_symbols_fd after a warm-up call of backtrace at install time).
//
// A report is one text file "crash-<pid>-<launch ms>.txt" in the per-user cache folder:
//   kelora-crash 1 / launch <ms> / time <ms> / pid <n> / message <text> / stack / <frames...>
namespace crash_writer {

// The report's name for a run. The pid alone repeats (a Flatpak's pid namespace starts each run
// at the same few numbers), and a run that crashes before the last report was posted must not
// overwrite it.
QString reportFileName(qint64 pid, qint64 launchMs);

// Prepares the folder (created 0700) and installs the handlers once; later calls do nothing.
void install(const QString &reportDir, qint64 launchMs);
bool isInstalled();
// Writes a report with the message now (normal context; the first report of a run wins).
void writeReport(const QString &message);

} // namespace crash_writer
