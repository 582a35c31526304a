/*
 * Describes an account kind by optional fields and tells from stype whether it needs a bank.
 */
#pragma once
#include "bean/IBean.h"

// One kind of account the server offers.
class AssetType : public IBean {
public:
    std::optional<QString> icon;
    std::optional<QString> name;
    std::optional<qint64> type;
    std::optional<qint64> stype;
    std::optional<QString> c;

    static std::optional<AssetType> fromJson(const Json &m);
    Json toJson() const override;
    // An absent stype equals neither number and gives false.
    bool needBank() const { return stype == 12 || stype == 21; }
};
