/*
 * Adds a member's id and name to the amounts inherited from BaseStat.
 */
#pragma once
#include "bean/BaseStat.h"

#include <memory>

class MemberStat : public BaseStat {
public:
    std::optional<QString> userid;
    std::optional<QString> name;
    static std::shared_ptr<MemberStat> fromJson(const Json &m);
};
