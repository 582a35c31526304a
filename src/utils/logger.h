#pragma once
#include <QString>

// The one debug output of the program: lines on stderr, never a log file.
// Routine traces (`d`) are off unless the logging rules turn on "kelora.trace.debug=true"
// (for example QT_LOGGING_RULES="kelora.trace.debug=true"); warnings and failures (`w`) always show.
// Callers must not pass tokens, password digests, PINs or signing secrets.
namespace logger {
void d(const QString &line);
void w(const QString &line);
// Silences both kinds (benchmarks that must not print).
void setEnabled(bool on);
bool isEnabled();
// Whether routine traces print now: callers that build a costly line ask first.
bool traceOn();
} // namespace logger
