/*
 * Holds a bank as five optional strings, read by a static factory and written through toJson.
 */
#pragma once
#include "bean/IBean.h"

// One bank of the bank list.
class Bank : public IBean {
public:
    std::optional<QString> icon;
    std::optional<QString> name;
    std::optional<QString> c;
    std::optional<QString> name2;
    std::optional<QString> name3;

    static std::optional<Bank> fromJson(const Json &m);
    Json toJson() const override;
};
