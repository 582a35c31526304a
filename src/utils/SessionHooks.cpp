/*
 * Lets records ask for the user, book and device ids through three installed functions. Each
 * getter runs its function at every call and keeps no copy, so callers get whatever the source
 * answers at that moment.
 */
#include "utils/SessionHooks.h"

namespace session_hooks {
namespace {
// Built at first use, so a setter that runs during another file's static initialisation still
// finds the slot ready.
std::function<std::optional<QString>()> &userSource()
{
    static std::function<std::optional<QString>()> s;
    return s;
}
std::function<std::optional<qint64>()> &bookSource()
{
    static std::function<std::optional<qint64>()> s;
    return s;
}
std::function<std::optional<QString>()> &deviceSource()
{
    static std::function<std::optional<QString>()> s;
    return s;
}
} // namespace

void setUserIdSource(std::function<std::optional<QString>()> source) { userSource() = std::move(source); }
std::optional<QString> loggedInUserId() { return userSource() ? userSource()() : std::nullopt; }
// An empty, not a null, text: bound in SQL a null text is NULL and matches no stored "".
QString userIdOrEmpty() { return loggedInUserId().value_or(QStringLiteral("")); }

void setCurrentBookIdSource(std::function<std::optional<qint64>()> source) { bookSource() = std::move(source); }
// No source and a source that answers nothing look the same to the caller.
std::optional<qint64> currentBookId() { return bookSource() ? bookSource()() : std::nullopt; }

void setDeviceIdSource(std::function<std::optional<QString>()> source) { deviceSource() = std::move(source); }
std::optional<QString> deviceId() { return deviceSource() ? deviceSource()() : std::nullopt; }

} // namespace session_hooks
