#pragma once
#include <QString>

// The one debug output of the program: lines on stderr, never a log file.
// Callers must not pass tokens, password digests, PINs or signing secrets.
namespace logger {
void d(const QString &line);
void setEnabled(bool on);
bool isEnabled();
} // namespace logger
