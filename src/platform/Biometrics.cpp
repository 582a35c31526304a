/*
 * Forwards each biometric call to the installed platform's function, and answers "not offered",
 * "none enrolled" or "not passed" where that function is empty, as all are by default.
 */
#include "platform/Biometrics.h"

namespace biometrics {
namespace {
Platform g_platform;
} // namespace

bool isOffered() { return g_platform.offered ? g_platform.offered() : false; }

QCoro::Task<QStringList> enrolledKinds()
{
    if (g_platform.enrolledKinds)
        co_return co_await g_platform.enrolledKinds();
    co_return QStringList();
}

QCoro::Task<bool> authenticate(const QString &reason)
{
    if (g_platform.authenticate)
        co_return co_await g_platform.authenticate(reason);
    // Without a prompt to show, authentication fails rather than passes.
    co_return false;
}

void setPlatformForTest(Platform platform) { g_platform = std::move(platform); }
void resetForTest() { g_platform = Platform{}; }

} // namespace biometrics
