#pragma once
#include "core/network/parser/RecordParsers.h"

#include <QCoroTask>

class BaseFilter;
class SortFilter;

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

// Module "usercard": the card notebook.
class CardAPI {
public:
    QCoro::Task<APIResult<QList<Card>>> list(const QString &uid);
    QCoro::Task<APIResult<Card>> submit(const QString &uid, const nlohmann::ordered_json &card);
    QCoro::Task<APIResult<Card>> deleteCard(const QString &uid, qint64 cardId);
    QCoro::Task<APIResult<NoData>> reorder(const QString &uid, const QList<qint64> &cardIds);
};

class CurrencyAPI {
public:
    QCoro::Task<APIResult<QList<Currency>>> list(const QString &uid);
};

class StatAPI {
public:
    // The time-zone header follows the last date filter of the list; none without one.
    QCoro::Task<APIResult<TimeRangeStatistics>> full(const QString &uid, const QList<const BaseFilter *> &filters,
                                                     const std::optional<QString> &range,
                                                     const QString &baseCurrency);
};

class CommonAPI {
public:
    // kind: 1 bill pictures, 2 avatars and book covers, 3 import files.
    QCoro::Task<APIResult<QString>> getUploadToken(const QString &uid, qint64 kind);
};

// Modules "installment", "repeat_task" and "import".
class InstallmentAPI {
public:
    QCoro::Task<APIResult<QList<Installment>>> list(const QString &uid, const SortFilter &sort);
    QCoro::Task<APIResult<InstallmentSubmitBean>> submit(const QString &uid, const nlohmann::ordered_json &plan);
    QCoro::Task<APIResult<NoData>> deleteInstallment(const QString &uid, qint64 id);
};

class RepeatTaskAPI {
public:
    QCoro::Task<APIResult<QList<RepeatTask>>> list(const QString &uid, const SortFilter &sort);
    QCoro::Task<APIResult<RepeatTaskSubmitBean>> submit(const QString &uid, const nlohmann::ordered_json &task);
    QCoro::Task<APIResult<RepeatTaskSubmitBean>> toggle(const QString &uid, qint64 taskId);
    QCoro::Task<APIResult<NoData>> deleteTask(const QString &uid, qint64 taskId);
};

class ImportAPI {
public:
    using ErrorHandler = std::function<bool(qint64 code, const QString &message)>;
    // Posted with 60-second time-outs. assetId -1: no account.
    QCoro::Task<APIResult<ImportPack>> submit(const QString &uid, qint64 bookId, const QString &fileKey,
                                              const QString &filePath, qint64 platformId, qint64 assetId,
                                              ErrorHandler onError);
    QCoro::Task<APIResult<ImportResult>> confirmResult(const QString &uid, qint64 packId, bool confirm);
    QCoro::Task<APIResult<QList<ImportPack>>> packs(const QString &uid);
    QCoro::Task<APIResult<NoData>> deletePack(const QString &uid, qint64 packId);
    QCoro::Task<APIResult<QList<ImportPlatform>>> platforms(const QString &uid);
};
