/*
 * Keeps two process-wide callbacks, one that supplies the token and one that ends the session, and
 * forwards calls to them; until they are installed, token gives nothing and requestLogout does
 * nothing.
 */
#include "core/network/RequestHooks.h"

#include "utils/SessionHooks.h"

namespace request_hooks {
namespace {
std::function<std::optional<QString>()> &tokSource()
{
    static std::function<std::optional<QString>()> s;
    return s;
}
std::function<void()> &logoutHandler()
{
    static std::function<void()> s;
    return s;
}
} // namespace

void setTokenSource(std::function<std::optional<QString>()> source) { tokSource() = std::move(source); }
void setLogoutHandler(std::function<void()> handler) { logoutHandler() = std::move(handler); }
QString userId() { return session_hooks::userIdOrEmpty(); }
// The source is asked anew on each call, so nothing here can go stale.
std::optional<QString> token() { return tokSource() ? tokSource()() : std::nullopt; }
void requestLogout()
{
    if (logoutHandler())
        logoutHandler()();
}
} // namespace request_hooks
