#pragma once
#include <QCoroTask>
#include <QString>

namespace api_host_helper {
// At most every 12 hours, reads the host file and takes the API host it names. Never fails.
QCoro::Task<> refresh_api_host();
// The host file of this run (the local server's, or a test's); an empty text restores the
// built-in address.
void setHostFileUrl(const QString &url);
} // namespace api_host_helper
