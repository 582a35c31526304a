/*
 * Decides whether debug details show, by comparing the logged-in user id with a fixed one; false
 * when nobody is logged in.
 */
#include "ui/base/DebugInfo.h"

#include "utils/SessionHooks.h"

#include <QString>

namespace debug_info {
const char *const kDeveloperUserId = "10000000000001";

bool showDebugInfo()
{
    const auto uid = session_hooks::loggedInUserId();
    return uid && *uid == QLatin1String(kDeveloperUserId);
}
} // namespace debug_info
