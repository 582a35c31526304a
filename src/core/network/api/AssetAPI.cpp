#include "core/network/api/AssetAPI.h"

#include "bean/filter/DateFilter.h"
#include "bean/filter/MoneyFilter.h"
#include "bean/filter/SortFilter.h"
#include "bean/filter/TypesFilter.h"
#include "core/network/ClientInfo.h"
#include "core/network/CommonRequest.h"
#include "core/network/api/BillAPI.h"

using Json = nlohmann::ordered_json;

namespace {
const QString kAsset = QStringLiteral("asset");
const QString kCard = QStringLiteral("usercard");
const QString kInstallment = QStringLiteral("installment");
const QString kRepeatTask = QStringLiteral("repeat_task");
const QString kImport = QStringLiteral("import");
using json_utils::dump;
QString idsText(const QList<qint64> &ids)
{
    Json a = Json::array();
    for (qint64 id : ids)
        a.push_back(id);
    return dump(a);
}
QString sortFlts(const SortFilter &sort)
{
    return request_util::Flts().put(QStringLiteral("sort"), sort.getValue()).text();
}
} // namespace

QCoro::Task<APIResult<QList<Asset>>> AssetAPI::list(const QString &uid, qint64 status)
{
    return postRequest(
        CommonRequest::toUser(kAsset, QStringLiteral("list"), uid).param(QStringLiteral("status"), status),
        AssetListParser());
}

QCoro::Task<APIResult<QList<Asset>>> AssetAPI::listLoan(const QString &uid, qint64 kind, qint64 status)
{
    return postRequest(CommonRequest::toUser(kAsset, QStringLiteral("listloan"), uid)
                           .type(kind)
                           .param(QStringLiteral("status"), status),
                       AssetListParser());
}

QCoro::Task<APIResult<SubmitAssetWrapper>> AssetAPI::submit(const QString &uid, const Asset &asset,
                                                            const std::optional<Json> &extra, bool withDiff,
                                                            qint64 bookId)
{
    CommonRequest r = CommonRequest::toUser(kAsset, QStringLiteral("submit"), uid);
    r.bookId(bookId);
    r.value(dump(asset.toJson()));
    r.param(QStringLiteral("withdiff"), qint64(withDiff ? 1 : 0));
    if (extra && !extra->is_null() && !extra->empty())
        r.param(QStringLiteral("extra"), dump(*extra));
    return postRequest(r, SubmitAssetParser());
}

QCoro::Task<APIResult<NoData>> AssetAPI::deleteAsset(const QString &uid, qint64 assetId)
{
    return postRequest(CommonRequest::toUser(kAsset, QStringLiteral("delete"), uid).dataId(assetId),
                       EmptyParser());
}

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

QCoro::Task<APIResult<NoData>> AssetAPI::reorder(const QString &uid, const QList<qint64> &assetIds)
{
    return postRequest(CommonRequest::toUser(kAsset, QStringLiteral("reorder"), uid).value(idsText(assetIds)),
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

QCoro::Task<APIResult<QList<Card>>> CardAPI::list(const QString &uid)
{
    return postRequest(CommonRequest::toUser(kCard, QStringLiteral("mycards"), uid), CardListParser());
}

QCoro::Task<APIResult<Card>> CardAPI::submit(const QString &uid, const Json &card)
{
    return postRequest(CommonRequest::toUser(kCard, QStringLiteral("submit"), uid).value(dump(card)),
                       CardParser());
}

QCoro::Task<APIResult<Card>> CardAPI::deleteCard(const QString &uid, qint64 cardId)
{
    return postRequest(CommonRequest::toUser(kCard, QStringLiteral("delete"), uid).dataId(cardId),
                       CardParser());
}

QCoro::Task<APIResult<NoData>> CardAPI::reorder(const QString &uid, const QList<qint64> &cardIds)
{
    return postRequest(CommonRequest::toUser(kCard, QStringLiteral("reorder"), uid).value(idsText(cardIds)),
                       EmptyParser());
}

QCoro::Task<APIResult<QList<Currency>>> CurrencyAPI::list(const QString &uid)
{
    return postRequest(CommonRequest::toUser(QStringLiteral("currency"), QStringLiteral("listv2"), uid),
                       CurrencyListParser());
}

QCoro::Task<APIResult<TimeRangeStatistics>> StatAPI::full(const QString &uid,
                                                          const QList<const BaseFilter *> &filters,
                                                          const std::optional<QString> &range,
                                                          const QString &baseCurrency)
{
    CommonRequest r = CommonRequest::toUser(QStringLiteral("stat"), QStringLiteral("full2"), uid);
    r.param(QStringLiteral("flts"), BaseFilter::buildFilterParams(filters));
    r.param(QStringLiteral("range"), range);
    if (!baseCurrency.isEmpty())
        r.param(QStringLiteral("basecurr"), baseCurrency);
    const DateFilter *date = nullptr;
    for (const BaseFilter *f : filters)
        if (auto *d = dynamic_cast<const DateFilter *>(f))
            date = d;
    if (date)
        r.header(CommonRequest::HEADER_TIME_ZONE_OFFSET, request_util::timeZoneOffset(*date));
    return postRequest(r, TimeRangeStatParser());
}

QCoro::Task<APIResult<QString>> CommonAPI::getUploadToken(const QString &uid, qint64 kind)
{
    return postRequest(CommonRequest::toUser(QStringLiteral("common"), QStringLiteral("uploadtoken"), uid)
                           .param(QStringLiteral("dt"), kind),
                       StringValueParser());
}

QCoro::Task<APIResult<QList<Installment>>> InstallmentAPI::list(const QString &uid, const SortFilter &sort)
{
    return postRequest(CommonRequest::toUser(kInstallment, QStringLiteral("list"), uid)
                           .param(QStringLiteral("flts"), sortFlts(sort)),
                       InstallmentListParser());
}

QCoro::Task<APIResult<InstallmentSubmitBean>> InstallmentAPI::submit(const QString &uid, const Json &plan)
{
    return postRequest(CommonRequest::toUser(kInstallment, QStringLiteral("submit"), uid).value(dump(plan)),
                       InstallmentSubmitParser());
}

QCoro::Task<APIResult<NoData>> InstallmentAPI::deleteInstallment(const QString &uid, qint64 id)
{
    return postRequest(CommonRequest::toUser(kInstallment, QStringLiteral("delete"), uid).dataId(id),
                       EmptyParser());
}

QCoro::Task<APIResult<QList<RepeatTask>>> RepeatTaskAPI::list(const QString &uid, const SortFilter &sort)
{
    return postRequest(CommonRequest::toUser(kRepeatTask, QStringLiteral("list"), uid)
                           .pageIndex(0)
                           .param(QStringLiteral("flts"), sortFlts(sort)),
                       RepeatTaskListParser());
}

QCoro::Task<APIResult<RepeatTaskSubmitBean>> RepeatTaskAPI::submit(const QString &uid, const Json &task)
{
    return postRequest(CommonRequest::toUser(kRepeatTask, QStringLiteral("submit"), uid).value(dump(task)),
                       RepeatTaskSubmitParser());
}

QCoro::Task<APIResult<RepeatTaskSubmitBean>> RepeatTaskAPI::toggle(const QString &uid, qint64 taskId)
{
    return postRequest(CommonRequest::toUser(kRepeatTask, QStringLiteral("toggle"), uid).dataId(taskId),
                       RepeatTaskSubmitParser());
}

QCoro::Task<APIResult<NoData>> RepeatTaskAPI::deleteTask(const QString &uid, qint64 taskId)
{
    return postRequest(CommonRequest::toUser(kRepeatTask, QStringLiteral("delete"), uid).dataId(taskId),
                       EmptyParser());
}

QCoro::Task<APIResult<ImportPack>> ImportAPI::submit(const QString &uid, qint64 bookId,
                                                     const QString &fileKey, const QString &filePath,
                                                     qint64 platformId, qint64 assetId, ErrorHandler onError)
{
    CommonRequest r = CommonRequest::toUser(kImport, QStringLiteral("submitfile"), uid);
    r.bookId(bookId);
    r.value(fileKey);
    r.param(QStringLiteral("pt"), platformId);
    r.param(QStringLiteral("filename"), filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1));
    if (assetId > 0)
        r.param(QStringLiteral("assetid"), assetId);
    if (onError)
        r.onRequestError(std::move(onError));
    return postRequest(r, ImportPackParser(), 60);
}

QCoro::Task<APIResult<ImportResult>> ImportAPI::confirmResult(const QString &uid, qint64 packId, bool confirm)
{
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
