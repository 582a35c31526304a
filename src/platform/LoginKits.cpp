#include "platform/LoginKits.h"

#include <QtGlobal>

namespace login_kits {

bool isPCDevice()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS) || defined(Q_OS_LINUX)
    return true;
#else
    return false;
#endif
}

bool hasAppleSignIn()
{
#if defined(Q_OS_IOS) || defined(Q_OS_MACOS)
    return true;
#else
    return false;
#endif
}

bool isWeChatAvailable() { return true; }
bool isQQAvailable() { return true; }

void registerApp(Kit) {}

int subscribe(Kit, ResponseHandler) { return 0; }

void cancel(int) {}

} // namespace login_kits
