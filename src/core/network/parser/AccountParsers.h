#pragma once
#include "bean/User.h"
#include "core/network/parser/BaseParsers.h"

// The reply of every login.
struct LoginData {
    std::optional<User> user;
    std::optional<QString> token;
};

class LoginDataParser : public AbsParser<LoginData> {
public:
    std::optional<LoginData> parseFromJson(const nlohmann::ordered_json &data) const override
    {
        LoginData d;
        const auto &u = parser_util::objectOrNull(data, "user");
        if (!u.is_null())
            d.user = User::fromJson(u);
        if (const auto *t = parser_util::member(data, "token")) {
            if (!t->is_string())
                throw TypeError("\"token\" is not a text");
            d.token = QString::fromStdString(t->get<std::string>());
        }
        return d;
    }
};

// data["user"] (key "user") read as a User: the logged-in user uid as a change of the account
// left it. A user of another id is a reply of the wrong shape: taken, it would replace the session's.
class UserParser : public AbsParser<User> {
public:
    explicit UserParser(QString uid) : m_uid(std::move(uid)) { key = QStringLiteral("user"); }
    std::optional<User> parseFromJson(const nlohmann::ordered_json &data) const override
    {
        if (data.is_null())
            return std::nullopt;
        std::optional<User> user = User::fromJson(data);
        if (user && !user->isUser(m_uid))
            throw TypeError("the reply names another user");
        return user;
    }

private:
    QString m_uid;
};

// A device entry that is no object gives no record; the other devices are still listed.
class LoginRecordListParser : public AbsListParser<LoginRecord> {
public:
    std::optional<LoginRecord> parseItem(const nlohmann::ordered_json &item) const override
    {
        if (!item.is_object())
            return std::nullopt;
        return LoginRecord::fromJson(item);
    }
};
