/*
 * Carries an import through its requests: submit names an uploaded file and yields an ImportPack,
 * and confirmResult then accepts or rejects a pack by its id. The remaining methods list packs and
 * platforms or delete a pack. Submitting and confirming use a 60-second limit, while the others
 * keep postRequest's default.
 */
#include "core/network/api/ImportAPI.h"

#include "core/network/CommonRequest.h"

namespace {
const QString kImport = QStringLiteral("import");
} // namespace

QCoro::Task<APIResult<ImportPack>> ImportAPI::submit(const QString &uid, qint64 bookId,
                                                     const QString &fileKey, const QString &filePath,
                                                     qint64 platformId, qint64 assetId, ErrorHandler onError)
{
    CommonRequest r = CommonRequest::toUser(kImport, QStringLiteral("submitfile"), uid);
    r.bookId(bookId);
    r.value(fileKey);
    r.param(QStringLiteral("pt"), platformId);
    // Keeps only the part after the last slash: "/tmp/a.csv" gives "a.csv". Without a slash
    // lastIndexOf returns -1, so mid(0) keeps the whole name.
    r.param(QStringLiteral("filename"), filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1));
    // Any assetId of 0 or less counts as no account and leaves the field out.
    if (assetId > 0)
        r.param(QStringLiteral("assetid"), assetId);
    // An empty std::function tests false, so no handler is registered then. After the move onError
    // must not be used again.
    if (onError)
        r.onRequestError(std::move(onError));
    return postRequest(r, ImportPackParser(), 60);
}

QCoro::Task<APIResult<ImportResult>> ImportAPI::confirmResult(const QString &uid, qint64 packId, bool confirm)
{
    // The decision is sent as the text "1" or "0", and dataId says which pack it concerns.
    return postRequest(CommonRequest::toUser(kImport, QStringLiteral("confirmresult"), uid)
                           .value(QString::number(confirm ? 1 : 0))
                           .dataId(packId),
                       ImportResultParser(), 60);
}

QCoro::Task<APIResult<QList<ImportPack>>> ImportAPI::packs(const QString &uid)
{
    return postRequest(CommonRequest::toUser(kImport, QStringLiteral("packs"), uid), ImportPackListParser());
}

QCoro::Task<APIResult<NoData>> ImportAPI::deletePack(const QString &uid, qint64 packId)
{
    return postRequest(CommonRequest::toUser(kImport, QStringLiteral("deletepack"), uid).dataId(packId),
                       EmptyParser());
}

QCoro::Task<APIResult<QList<ImportPlatform>>> ImportAPI::platforms(const QString &uid)
{
    return postRequest(CommonRequest::toUser(kImport, QStringLiteral("platforms"), uid),
                       ImportPlatformListParser());
}
