#pragma once
#include "core/network/parser/RecordParsers.h"

#include <QCoroTask>

// Module "asset".
class AssetAPI {
public:
    // status: 0 assets in use, 2 hidden ones.
    QCoro::Task<APIResult<QList<Asset>>> list(const QString &uid, qint64 status);
    // kind: 51 borrowed, 52 lent.
    QCoro::Task<APIResult<QList<Asset>>> listLoan(const QString &uid, qint64 kind, qint64 status);
    // bookId: the current book's id, -1 without one. extra: sent only when present and not empty.
    QCoro::Task<APIResult<SubmitAssetWrapper>> submit(const QString &uid, const Asset &asset,
                                                      const std::optional<nlohmann::ordered_json> &extra,
                                                      bool withDiff, qint64 bookId);
    QCoro::Task<APIResult<NoData>> deleteAsset(const QString &uid, qint64 assetId);
    QCoro::Task<APIResult<NoData>> visible(const QString &uid, qint64 assetId);
    QCoro::Task<APIResult<NoData>> finish(const QString &uid, qint64 assetId);
    QCoro::Task<APIResult<NoData>> reorder(const QString &uid, const QList<qint64> &assetIds);
    QCoro::Task<APIResult<QList<Bank>>> bankList();
    QCoro::Task<APIResult<QList<AssetTypeWrapper>>> typeList();
};
