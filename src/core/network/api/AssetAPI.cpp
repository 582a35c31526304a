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
using json_utils::dump;
QString idsText(const QList<qint64> &ids)
{
    Json a = Json::array();
    for (qint64 id : ids)
        a.push_back(id);
    return dump(a);
}
QString sortFlts(const SortFilter &sort) { return request_util::Flts().put(QStringLiteral("sort"), sort.getValue()).text(); }
} // namespace

QCoro::Task<APIResult<QList<Asset>>> AssetAPI::list(const QString &uid, qint64 status)
{
    CommonRequest r;
    r.path(kAsset, QStringLiteral("list"));
    r.userId(uid);
    r.param(QStringLiteral("status"), status);
    co_return co_await r.post(AssetListParser());
}

QCoro::Task<APIResult<QList<Asset>>> AssetAPI::listLoan(const QString &uid, qint64 kind, qint64 status)
{
    CommonRequest r;
    r.path(kAsset, QStringLiteral("listloan"));
    r.userId(uid);
    r.type(kind);
    r.param(QStringLiteral("status"), status);
    co_return co_await r.post(AssetListParser());
}

QCoro::Task<APIResult<SubmitAssetWrapper>> AssetAPI::submit(const QString &uid, const Asset &asset,
                                                            const std::optional<Json> &extra, bool withDiff,
                                                            qint64 bookId)
{
    CommonRequest r;
    r.path(kAsset, QStringLiteral("submit"));
    r.userId(uid);
    r.bookId(bookId);
    r.value(dump(asset.toJson()));
    r.param(QStringLiteral("withdiff"), qint64(withDiff ? 1 : 0));
    if (extra && !extra->is_null() && !extra->empty())
        r.param(QStringLiteral("extra"), dump(*extra));
    co_return co_await r.post(SubmitAssetParser());
}

static QCoro::Task<APIResult<NoData>> assetAction(const QString &act, const QString &uid, qint64 assetId)
{
    CommonRequest r;
    r.path(kAsset, act);
    r.userId(uid);
    r.dataId(assetId);
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<NoData>> AssetAPI::deleteAsset(const QString &uid, qint64 assetId)
{
    co_return co_await assetAction(QStringLiteral("delete"), uid, assetId);
}

QCoro::Task<APIResult<NoData>> AssetAPI::visible(const QString &uid, qint64 assetId)
{
    co_return co_await assetAction(QStringLiteral("visible"), uid, assetId);
}

QCoro::Task<APIResult<NoData>> AssetAPI::finish(const QString &uid, qint64 assetId)
{
    co_return co_await assetAction(QStringLiteral("finish"), uid, assetId);
}

QCoro::Task<APIResult<NoData>> AssetAPI::reorder(const QString &uid, const QList<qint64> &assetIds)
{
    CommonRequest r;
    r.path(kAsset, QStringLiteral("reorder"));
    r.userId(uid);
    r.value(idsText(assetIds));
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<QList<Bank>>> AssetAPI::bankList()
{
    CommonRequest r;
    r.path(kAsset, QStringLiteral("banklist"));
    co_return co_await r.post(BankListParser());
}

QCoro::Task<APIResult<QList<AssetTypeWrapper>>> AssetAPI::typeList()
{
    CommonRequest r;
    r.path(kAsset, QStringLiteral("typelist"));
    co_return co_await r.post(AssetTypeWrapperListParser());
}

QCoro::Task<APIResult<QList<Card>>> CardAPI::list(const QString &uid)
{
    CommonRequest r;
    r.path(QStringLiteral("usercard"), QStringLiteral("mycards"));
    r.userId(uid);
    co_return co_await r.post(CardListParser());
}

QCoro::Task<APIResult<Card>> CardAPI::submit(const QString &uid, const Json &card)
{
    CommonRequest r;
    r.path(QStringLiteral("usercard"), QStringLiteral("submit"));
    r.userId(uid);
    r.value(dump(card));
    co_return co_await r.post(CardParser());
}

QCoro::Task<APIResult<Card>> CardAPI::deleteCard(const QString &uid, qint64 cardId)
{
    CommonRequest r;
    r.path(QStringLiteral("usercard"), QStringLiteral("delete"));
    r.userId(uid);
    r.dataId(cardId);
    co_return co_await r.post(CardParser());
}

QCoro::Task<APIResult<NoData>> CardAPI::reorder(const QString &uid, const QList<qint64> &cardIds)
{
    CommonRequest r;
    r.path(QStringLiteral("usercard"), QStringLiteral("reorder"));
    r.userId(uid);
    r.value(idsText(cardIds));
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<QList<Currency>>> CurrencyAPI::list(const QString &uid)
{
    CommonRequest r;
    r.path(QStringLiteral("currency"), QStringLiteral("listv2"));
    r.userId(uid);
    co_return co_await r.post(CurrencyListParser());
}

QCoro::Task<APIResult<TimeRangeStatistics>> StatAPI::full(const QString &uid, const QList<const BaseFilter *> &filters,
                                                          const std::optional<QString> &range,
                                                          const QString &baseCurrency)
{
    CommonRequest r;
    r.path(QStringLiteral("stat"), QStringLiteral("full2"));
    r.userId(uid);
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
    co_return co_await r.post(TimeRangeStatParser());
}

QCoro::Task<APIResult<QString>> CommonAPI::getUploadToken(const QString &uid, qint64 kind)
{
    CommonRequest r;
    r.path(QStringLiteral("common"), QStringLiteral("uploadtoken"));
    r.userId(uid);
    r.param(QStringLiteral("dt"), kind);
    co_return co_await r.post(StringValueParser());
}

QCoro::Task<APIResult<QList<Installment>>> InstallmentAPI::list(const QString &uid, const SortFilter &sort)
{
    CommonRequest r;
    r.path(QStringLiteral("installment"), QStringLiteral("list"));
    r.userId(uid);
    r.param(QStringLiteral("flts"), sortFlts(sort));
    co_return co_await r.post(InstallmentListParser());
}

QCoro::Task<APIResult<InstallmentSubmitBean>> InstallmentAPI::submit(const QString &uid, const Json &plan)
{
    CommonRequest r;
    r.path(QStringLiteral("installment"), QStringLiteral("submit"));
    r.userId(uid);
    r.value(dump(plan));
    co_return co_await r.post(InstallmentSubmitParser());
}

QCoro::Task<APIResult<NoData>> InstallmentAPI::deleteInstallment(const QString &uid, qint64 id)
{
    CommonRequest r;
    r.path(QStringLiteral("installment"), QStringLiteral("delete"));
    r.userId(uid);
    r.dataId(id);
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<QList<RepeatTask>>> RepeatTaskAPI::list(const QString &uid, const SortFilter &sort)
{
    CommonRequest r;
    r.path(QStringLiteral("repeat_task"), QStringLiteral("list"));
    r.userId(uid);
    r.pageIndex(0);
    r.param(QStringLiteral("flts"), sortFlts(sort));
    co_return co_await r.post(RepeatTaskListParser());
}

QCoro::Task<APIResult<RepeatTaskSubmitBean>> RepeatTaskAPI::submit(const QString &uid, const Json &task)
{
    CommonRequest r;
    r.path(QStringLiteral("repeat_task"), QStringLiteral("submit"));
    r.userId(uid);
    r.value(dump(task));
    co_return co_await r.post(RepeatTaskSubmitParser());
}

QCoro::Task<APIResult<RepeatTaskSubmitBean>> RepeatTaskAPI::toggle(const QString &uid, qint64 taskId)
{
    CommonRequest r;
    r.path(QStringLiteral("repeat_task"), QStringLiteral("toggle"));
    r.userId(uid);
    r.dataId(taskId);
    co_return co_await r.post(RepeatTaskSubmitParser());
}

QCoro::Task<APIResult<NoData>> RepeatTaskAPI::deleteTask(const QString &uid, qint64 taskId)
{
    CommonRequest r;
    r.path(QStringLiteral("repeat_task"), QStringLiteral("delete"));
    r.userId(uid);
    r.dataId(taskId);
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<ImportPack>> ImportAPI::submit(const QString &uid, qint64 bookId, const QString &fileKey,
                                                     const QString &filePath, qint64 platformId, qint64 assetId,
                                                     ErrorHandler onError)
{
    CommonRequest r;
    r.path(QStringLiteral("import"), QStringLiteral("submitfile"));
    r.userId(uid);
    r.bookId(bookId);
    r.value(fileKey);
    r.param(QStringLiteral("pt"), platformId);
    r.param(QStringLiteral("filename"), filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1));
    if (assetId > 0)
        r.param(QStringLiteral("assetid"), assetId);
    if (onError)
        r.onRequestError(std::move(onError));
    co_return co_await r.post(ImportPackParser(), 60);
}

QCoro::Task<APIResult<ImportResult>> ImportAPI::confirmResult(const QString &uid, qint64 packId, bool confirm)
{
    CommonRequest r;
    r.path(QStringLiteral("import"), QStringLiteral("confirmresult"));
    r.userId(uid);
    r.value(QString::number(confirm ? 1 : 0));
    r.dataId(packId);
    co_return co_await r.post(ImportResultParser(), 60);
}

QCoro::Task<APIResult<QList<ImportPack>>> ImportAPI::packs(const QString &uid)
{
    CommonRequest r;
    r.path(QStringLiteral("import"), QStringLiteral("packs"));
    r.userId(uid);
    co_return co_await r.post(ImportPackListParser());
}

QCoro::Task<APIResult<NoData>> ImportAPI::deletePack(const QString &uid, qint64 packId)
{
    CommonRequest r;
    r.path(QStringLiteral("import"), QStringLiteral("deletepack"));
    r.userId(uid);
    r.dataId(packId);
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<QList<ImportPlatform>>> ImportAPI::platforms(const QString &uid)
{
    CommonRequest r;
    r.path(QStringLiteral("import"), QStringLiteral("platforms"));
    r.userId(uid);
    co_return co_await r.post(ImportPlatformListParser());
}
