/*
 * Builds the requests for assets and loans and pairs each with the parser for its reply. Calls on
 * a single asset carry its id as the data id, whereas submit and reorder send JSON text as the
 * value. The bank and type lists are asked for without a user id.
 */
#include "core/network/api/AssetAPI.h"

#include "core/network/CommonRequest.h"
#include "core/network/api/BillAPI.h"

using Json = nlohmann::ordered_json;

namespace {
using json_utils::dump;
const QString kAsset = QStringLiteral("asset");
} // namespace

QCoro::Task<APIResult<QList<Asset>>> AssetAPI::list(const QString &uid, qint64 status)
{
    return postRequest(
        CommonRequest::toUser(kAsset, QStringLiteral("list"), uid).param(QStringLiteral("status"), status),
        AssetListParser(uid));
}

// The kind goes in the request's type and the status in a field of its own, so both narrow the
// list.
QCoro::Task<APIResult<QList<Asset>>> AssetAPI::listLoan(const QString &uid, qint64 kind, qint64 status)
{
    return postRequest(CommonRequest::toUser(kAsset, QStringLiteral("listloan"), uid)
                           .type(kind)
                           .param(QStringLiteral("status"), status),
                       AssetListParser(uid));
}

QCoro::Task<APIResult<SubmitAssetWrapper>> AssetAPI::submit(const QString &uid, const Asset &asset,
                                                            const std::optional<Json> &extra, bool withDiff,
                                                            qint64 bookId)
{
    CommonRequest r = CommonRequest::toUser(kAsset, QStringLiteral("submit"), uid);
    r.bookId(bookId);
    r.value(dump(asset.toJson()));
    // The flag is sent in both cases, as 1 or 0, not left out when false.
    r.param(QStringLiteral("withdiff"), qint64(withDiff ? 1 : 0));
    // Absent, JSON null and an empty object or array are all left out, so the server never
    // receives an "extra" without content.
    if (extra && !extra->is_null() && !extra->empty())
        r.param(QStringLiteral("extra"), dump(*extra));
    return postRequest(r, SubmitAssetParser());
}

QCoro::Task<APIResult<NoData>> AssetAPI::deleteAsset(const QString &uid, qint64 assetId)
{
    return postRequest(CommonRequest::toUser(kAsset, QStringLiteral("delete"), uid).dataId(assetId),
                       EmptyParser());
}

// Carries only the asset id and no target state, so the action itself has to say what happens.
QCoro::Task<APIResult<NoData>> AssetAPI::visible(const QString &uid, qint64 assetId)
{
    return postRequest(CommonRequest::toUser(kAsset, QStringLiteral("visible"), uid).dataId(assetId),
                       EmptyParser());
}

QCoro::Task<APIResult<NoData>> AssetAPI::finish(const QString &uid, qint64 assetId)
{
    return postRequest(CommonRequest::toUser(kAsset, QStringLiteral("finish"), uid).dataId(assetId),
                       EmptyParser());
}

// The position in the list is the new order: ids 3, 1, 2 go out as a JSON array in just that
// sequence, so the caller must not sort them.
QCoro::Task<APIResult<NoData>> AssetAPI::reorder(const QString &uid, const QList<qint64> &assetIds)
{
    return postRequest(CommonRequest::toUser(kAsset, QStringLiteral("reorder"), uid).value(request_util::idsText(assetIds)),
                       EmptyParser());
}

QCoro::Task<APIResult<QList<Bank>>> AssetAPI::bankList()
{
    return postRequest(CommonRequest::to(kAsset, QStringLiteral("banklist")), BankListParser());
}

QCoro::Task<APIResult<QList<AssetTypeWrapper>>> AssetAPI::typeList()
{
    return postRequest(CommonRequest::to(kAsset, QStringLiteral("typelist")), AssetTypeWrapperListParser());
}
