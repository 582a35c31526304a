/*
 * Binds BaseDao to the asset_type table with the default key column id; a row that cannot be read
 * is dropped from lists.
 */
#pragma once
#include "bean/AssetTypeWrapper.h"
#include "database/BaseDao.h"

// The cached account types of the server.
class AssetTypeDao : public BaseDao<AssetTypeWrapper> {
public:
    QString getTableName() const override { return QStringLiteral("asset_type"); }
    std::optional<AssetTypeWrapper> parseFromDB(const DbRow &row) const override { return dao_detail::readRow<AssetTypeWrapper>(row, "asset_type"); }
};
