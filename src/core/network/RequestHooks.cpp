#include "core/network/RequestHooks.h"

namespace request_hooks {
namespace {
std::function<QString()> &uidSource()
{
    static std::function<QString()> s;
    return s;
}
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

void setUserIdSource(std::function<QString()> source) { uidSource() = std::move(source); }
void setTokenSource(std::function<std::optional<QString>()> source) { tokSource() = std::move(source); }
void setLogoutHandler(std::function<void()> handler) { logoutHandler() = std::move(handler); }
QString userId() { return uidSource() ? uidSource()() : QString(); }
std::optional<QString> token() { return tokSource() ? tokSource()() : std::nullopt; }
void requestLogout()
{
    if (logoutHandler())
        logoutHandler()();
}
} // namespace request_hooks
