/*
 * Decides whether the kit's motion runs: a forced value wins, then the environment variable, then
 * the platform name, read afresh on each call.
 */
#include "ui/widget/KitAnimations.h"

#include <QGuiApplication>

namespace kit_anim {
namespace {
std::optional<bool> g_forced;
}

bool enabled()
{
    if (g_forced)
        return *g_forced;
    const QByteArray off = qgetenv("KELORA_NO_ANIMATIONS");
    if (!off.isEmpty() && off != "0")
        return false;
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}

void setEnabledForTest(std::optional<bool> on) { g_forced = on; }
} // namespace kit_anim
