#include "utils/logger.h"

#include <QLoggingCategory>

#include <cstdio>

namespace logger {
namespace {
bool g_enabled = true;

// Debug messages of this category are off by default; QT_LOGGING_RULES or a rules file turns
// them on. Warnings stay on.
Q_LOGGING_CATEGORY(lcTrace, "kelora.trace", QtInfoMsg)

void write(const QString &line)
{
    // One write per line: the error stream is unbuffered.
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}
} // namespace

void d(const QString &line)
{
    if (traceOn())
        write(line);
}

void w(const QString &line)
{
    if (g_enabled && lcTrace().isWarningEnabled())
        write(line);
}

void setEnabled(bool on) { g_enabled = on; }
bool isEnabled() { return g_enabled; }
bool traceOn() { return g_enabled && lcTrace().isDebugEnabled(); }
} // namespace logger
