#pragma once
#include "bean/IBean.h"

// One entry of the server's icon list; entries that head a group carry its name.
class CategoryIcon : public IBean {
public:
    std::optional<QString> groupname;
    std::optional<QString> name;
    std::optional<QString> icon;

    static std::optional<CategoryIcon> fromJson(const Json &m);
    Json toJson() const override;
    bool isGroup() const { return groupname && !groupname->isEmpty(); }
};
