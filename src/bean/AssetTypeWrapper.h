#pragma once
#include "bean/AssetType.h"

// One entry of the asset-type list.
class AssetTypeWrapper : public IBean {
public:
    std::optional<QString> name;
    std::optional<AssetType> type;

    static std::optional<AssetTypeWrapper> fromJson(const Json &m);
    // "type" is written as JSON text: the form of the asset-type table.
    Json toJson() const override;
};
