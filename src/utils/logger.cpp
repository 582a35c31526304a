#include "utils/logger.h"

#include <cstdio>

namespace logger {
namespace {
bool g_enabled = true;
}

void d(const QString &line)
{
    if (!g_enabled)
        return;
    // One write per line: the error stream is unbuffered.
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

void setEnabled(bool on) { g_enabled = on; }
bool isEnabled() { return g_enabled; }
} // namespace logger
