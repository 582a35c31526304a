#pragma once
#include <QString>
#include <QtGlobal>
#include <optional>

// Small helpers every subsystem uses: toasts, expiry stamps, digests, upload keys, web
// addresses, the clipboard, bill ids and a few text functions.
namespace functions {

// Shows the message for 2 seconds on a dark background.
void toast(const QString &message);
// Shows the message for 2 seconds on a red background.
void toastError(const QString &message);

// Stores now (ms) under the per-user key; returns the store's success flag.
bool recordExpire(const QString &key);
// True when the per-user key holds nothing or is more than intervalMs old.
bool isExpired(const QString &key, qint64 intervalMs);

// MD5 of the UTF-8 bytes, 32 lower-case hex digits.
QString md5_encode(const QString &text);
// The form in which passwords are sent to the server.
QString encodePwd(const QString &password);

// Kinds 1 and 2: a key without prefix; kind 3: "importfile/" + key; other kinds: absent.
std::optional<QString> getUploadFileKey(int kind);
// prefix + (logged-in user id, or local yyyyMMddHHmmss) + "_" + 32 hex digits of a UUID v4.
QString _generateUploadFileKey(const std::optional<QString> &prefix);

// Opens an http or https address in the system browser, with the system code appended.
// Other schemes are refused with a toast.
void openUrl(const QString &url);
// Copies a non-empty text to the clipboard and toasts the message.
void copyToClipboard(const QString &text, const QString &message);

// The part of the path after the last "/".
QString getFileName(const QString &path);
// The first character (code point) of the name, "-" when there is none.
QString getCategoryFirstChar(const std::optional<QString> &name);

// Reads a typed amount with the locale's separators; bad text gives 0.0.
double string2Double(const QString &text);

// A new bill or plan id: milliseconds since the epoch followed by five digits 10000..19999.
qint64 generateId();

} // namespace functions
