#pragma once
#include "bean/IBean.h"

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
    Json toJson() const;

    // Whole days since registration, at least 1. Without a registration time the time is
    // set to now first.
    qint64 dayCount();
    QString getAccount() const;
};

// One device on which the account is logged in.
class LoginRecord {
public:
    std::optional<qint64> id;
    std::optional<qint64> time;
    std::optional<QString> deviceid;
    bool isCurrent = false;
    std::optional<QString> name;

    static std::optional<LoginRecord> fromJson(const Json &m);
    bool isCurrentLogin() const;
};

// One key with a text value: the row of a key-value table.
class KeyValue : public IBean {
public:
    KeyValue() = default;
    KeyValue(std::optional<QString> k, std::optional<QString> v) : key(std::move(k)), value(std::move(v)) {}
    std::optional<QString> key;
    std::optional<QString> value;

    static std::optional<KeyValue> fromJson(const Json &m);
    Json toJson() const override;
    QVariant dbID() const override { return key ? QVariant(*key) : QVariant(); }
};
