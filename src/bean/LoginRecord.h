#pragma once
#include "bean/json_utils.h"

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
