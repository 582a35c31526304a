#pragma once
#include "bean/IBean.h"
#include "bean/KeyValue.h"
#include "bean/LoginRecord.h"

// The logged-in user's account data.
class User {
public:
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> avatar;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> headerimg;
    std::optional<qint64> time;
    std::optional<qint64> platform;
    std::optional<QString> weixinid;

    // Absent for an absent map or one without "id".
    static std::optional<User> fromJson(const Json &m);
    // Whether this is the user uid: a reply about a session must name the session's user.
    bool isUser(const QString &uid) const { return !uid.isEmpty() && id == uid; }
    // Whether the record names a user at all: an id that is a text, not empty.
    bool hasId() const { return id && !id->isEmpty(); }
    Json toJson() const;

    // Whole days since registration, at least 1. Without a registration time the time is
    // set to now first.
    qint64 dayCount();
    QString getAccount() const;
};

