/*
 * Converts the account record to and from JSON and derives two display values from it: the days
 * since registration and a text for the account, picked by platform.
 */
#include "bean/User.h"

#include "utils/Clock.h"
#include "utils/SessionHooks.h"

using namespace json_utils;

std::optional<User> User::fromJson(const Json &m)
{
    // The key's presence is enough here; whether the id is usable is for hasId to tell.
    if (!m.is_object() || !m.contains("id"))
        return std::nullopt;
    User u;
    u.id = optStr(m, "id");
    u.name = optStr(m, "name");
    u.avatar = optStr(m, "avatar");
    u.phone = optStr(m, "phone");
    u.email = optStr(m, "email");
    u.headerimg = optStr(m, "headerimg");
    u.time = optInt(m, "time");
    u.platform = optInt(m, "platform");
    u.weixinid = optStr(m, "weixinid");
    return u;
}

Json User::toJson() const
{
    Json m = Json::object();
    m["id"] = j(id);
    m["name"] = j(name);
    m["avatar"] = j(avatar);
    m["phone"] = j(phone);
    m["email"] = j(email);
    m["headerimg"] = j(headerimg);
    m["time"] = j(time);
    m["platform"] = j(platform);
    m["weixinid"] = j(weixinid);
    return m;
}

qint64 User::dayCount()
{
    const qint64 now = kclock::nowSec();
    // The time set here stays in the object, so later calls count from it and toJson writes it.
    if (!time)
        time = now;
    // Division drops part days: 90000 seconds give 1. The first day gives 0, and a time ahead of
    // the clock gives 0 or less; both become 1.
    const qint64 days = (now - *time) / 86400;
    return days <= 0 ? 1 : days;
}

QString User::getAccount() const
{
    // An absent platform becomes -1, which no case uses, so it falls to the default "--".
    switch (platform.value_or(-1)) {
    case 2:
        return phone.value_or(QString());
    case 3:
        return QStringLiteral("微博");
    case 5:
        return QStringLiteral("QQ");
    case 6:
        return email && !email->isEmpty() ? *email : QStringLiteral("--");
    case 7:
        return QStringLiteral("微信");
    case 10:
        return QStringLiteral("AppleID");
    default:
        return QStringLiteral("--");
    }
}

