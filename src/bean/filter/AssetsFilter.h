/*
 * Declares the account part of a list request; a new choice replaces the old one, although it is
 * kept as a list.
 */
#pragma once
#include "bean/Asset.h"
#include "bean/filter/BaseFilter.h"

// At most one chosen account.
class AssetsFilter : public BaseFilter {
public:
    QList<Asset> assets;

    bool isAll() const { return assets.isEmpty(); }
    bool add(const std::optional<Asset> &asset);

    QString getKey() const override { return QStringLiteral("assets"); }
    std::optional<QString> getValue() const override;
};
