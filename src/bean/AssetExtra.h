#pragma once
#include "bean/IBean.h"

// Balance at creation (-404: none recorded) and bank name.
class AssetExtra : public IBean {
public:
    std::optional<double> initmoney;
    std::optional<QString> bank;

    static std::optional<AssetExtra> fromJson(const Json &m);
    Json toJson() const override;
};
