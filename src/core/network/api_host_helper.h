#pragma once
#include <QCoroTask>
#include <QString>

namespace api_host_helper {
// At most every 12 hours, reads the host file and takes the API host it names. Never fails.
QCoro::Task<> refresh_api_host();
// Tests point the host file elsewhere; an empty text restores the built-in address.
void setHostFileUrlForTest(const QString &url);
} // namespace api_host_helper

// Expiry stamps in milliseconds under per-user keys.
namespace expiry_stamp {
bool isExpired(const QString &key, qint64 intervalMs);
void record(const QString &key);
} // namespace expiry_stamp
