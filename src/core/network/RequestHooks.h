#pragma once
#include <QString>
#include <functional>
#include <optional>

// How requests learn about the session without depending on it: the session installs these.
namespace request_hooks {
void setTokenSource(std::function<std::optional<QString>()> source);
void setLogoutHandler(std::function<void()> handler);  // the server said the session is over
// The logged-in user's id ("" when nobody is logged in), from the session hooks.
QString userId();
std::optional<QString> token();
void requestLogout();
} // namespace request_hooks
