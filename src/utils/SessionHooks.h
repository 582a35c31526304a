#pragma once
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

// What the records need to know of the session, the current book and the device. The session
// (AccountManager), the current book (BookManager) and Configs install the sources; without a
// source nobody is logged in, there is no current book and the device id is unknown.
namespace session_hooks {

// The logged-in user's id; absent while nobody is logged in.
void setUserIdSource(std::function<std::optional<QString>()> source);
std::optional<QString> loggedInUserId();
// The logged-in user's id, or the empty text while nobody is logged in.
QString userIdOrEmpty();

// The id of the current book; absent when there is none.
void setCurrentBookIdSource(std::function<std::optional<qint64>()> source);
std::optional<qint64> currentBookId();

// This device's id (Configs.deviceID); absent while unknown.
void setDeviceIdSource(std::function<std::optional<QString>()> source);
std::optional<QString> deviceId();

} // namespace session_hooks
