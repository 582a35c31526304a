#pragma once

// Developer aids of the shell.
namespace debug_info {
// The developer's user id (14 characters), fixed in the build.
extern const char *const kDeveloperUserId;
// True while the developer is logged in; asked anew at each call (the settings page shows the
// money formatter's debug text then).
bool showDebugInfo();
} // namespace debug_info
