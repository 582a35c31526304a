#pragma once
#include <QCoroTask>
#include <QString>
#include <optional>

namespace app_lock {
// Stores the app-lock type of the logged-in user (-1 none, 1 biometric, 2 PIN, 3 both).
// With -1 the user's PIN and biometric switch are removed as well.
QCoro::Task<> saveSecurityType(qint64 type, std::optional<QString> code = std::nullopt);
} // namespace app_lock
