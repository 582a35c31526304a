/*
 * Reads login records and decides whether one belongs to this device.
 */
#include "bean/LoginRecord.h"

#include "utils/SessionHooks.h"

using namespace json_utils;

std::optional<LoginRecord> LoginRecord::fromJson(const Json &m)
{
    if (m.is_null())
        return std::nullopt;
    LoginRecord r;
    r.time = optInt(m, "time");
    r.id = optInt(m, "id");
    r.deviceid = optStr(m, "deviceid");
    r.name = optStr(m, "name");
    // An absent flag or a number other than 1 gives false.
    r.isCurrent = optInt(m, "iscurrent") == 1;
    return r;
}

bool LoginRecord::isCurrentLogin() const
{
    if (isCurrent)
        return true;
    // Without the flag, both device ids must be known and equal; two unknown ids don't match.
    const auto device = session_hooks::deviceId();
    return device && deviceid && *device == *deviceid;
}
