/*
 * Declares the import requests, from submitting a file to confirming or deleting the resulting
 * pack. The caller keeps the pack id between calls, since the class stores nothing.
 */
#pragma once
#include "core/network/parser/RecordParsers.h"

#include <QCoroTask>

class ImportAPI {
public:
    using ErrorHandler = std::function<bool(qint64 code, const QString &message)>;
    // Posted with 60-second time-outs. assetId -1: no account.
    QCoro::Task<APIResult<ImportPack>> submit(const QString &uid, qint64 bookId, const QString &fileKey,
                                              const QString &filePath, qint64 platformId, qint64 assetId,
                                              ErrorHandler onError);
    // confirm false also sends a request, so rejecting a pack is an explicit answer to the server.
    QCoro::Task<APIResult<ImportResult>> confirmResult(const QString &uid, qint64 packId, bool confirm);
    QCoro::Task<APIResult<QList<ImportPack>>> packs(const QString &uid);
    QCoro::Task<APIResult<NoData>> deletePack(const QString &uid, qint64 packId);
    QCoro::Task<APIResult<QList<ImportPlatform>>> platforms(const QString &uid);
};
