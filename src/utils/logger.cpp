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
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
}

void setEnabled(bool on) { g_enabled = on; }
bool isEnabled() { return g_enabled; }
} // namespace logger
