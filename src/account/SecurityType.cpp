/*
 * Keeps the app-lock settings in per-user preferences; saving another type than -1 without a code
 * leaves the stored PIN in place.
 */
#include "account/SecurityType.h"

#include "core/kv/KV.h"

namespace app_lock {
QCoro::Task<> saveSecurityType(qint64 type, std::optional<QString> code)
{
    KV::saveUserInt(QStringLiteral("securityProtect"), type);
    if (type == -1) {
        KV::removeUser(QStringLiteral("securityPinCode"));
        KV::removeUser(QStringLiteral("isBioAuthOpen"));
    } else if (code) {
        KV::saveUserString(QStringLiteral("securityPinCode"), code);
    }
    co_return;
}
} // namespace app_lock
