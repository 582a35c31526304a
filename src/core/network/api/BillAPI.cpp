/*
 * Builds the bill requests: syncing, monthly lists, searches, filtered lists, reimbursement and
 * refunds. Filters are gathered by Flts into one JSON object and sent as the "flts" text, and
 * requests tied to a date filter also carry the time zone offset for that date in a header. Filter
 * pointers are read while the request is being built and are not kept, so they need to live only
 * for the call. The helpers in request_util serve other request classes too.
 */
#include "core/network/api/BillAPI.h"

#include "bean/filter/BookFilter.h"
#include "bean/filter/DateFilter.h"
#include "bean/filter/MoneyFilter.h"
#include "bean/filter/SortFilter.h"
#include "bean/filter/TypesFilter.h"
#include "core/network/ClientInfo.h"
#include "core/network/CommonRequest.h"

using Json = nlohmann::ordered_json;

namespace request_util {
// A null filter adds no key at all, so callers can chain optional filters without testing them
// first.
Flts &Flts::put(const BaseFilter *filter)
{
    if (filter)
        put(filter->getKey(), filter->getValue());
    return *this;
}

// An absent value is written as an explicit JSON null, unlike a null filter, which leaves no
// trace. Putting the same key again replaces the earlier value.
Flts &Flts::put(const QString &key, const std::optional<QString> &value)
{
    _obj[key.toStdString()] = value ? Json(value->toStdString()) : Json(nullptr);
    return *this;
}

// Asks for the offset of the filter's year and month, not of today, because daylight saving can
// make the two differ.
qint64 timeZoneOffset(const DateFilter &filter)
{
    return client_info::timeZoneOffsetInSec(int(filter.year), int(filter.month));
}

// Starts from an explicit array so that an empty list still gives an empty JSON array instead of
// null.
QString idsText(const QList<qint64> &ids)
{
    Json a = Json::array();
    for (qint64 id : ids)
        a.push_back(id);
    return json_utils::dump(a);
}

QString sortFlts(const SortFilter &sort) { return Flts().put(QStringLiteral("sort"), sort.getValue()).text(); }
} // namespace request_util

using request_util::Flts;

namespace {
const QString kBill = QStringLiteral("bill");

// Gives nothing in two cases: no filter, or a filter without a book configuration. Callers pass
// the result straight on as the optional "range" field.
std::optional<QString> rangeOf(const BookFilter *filter)
{
    if (!filter)
        return std::nullopt;
    const auto config = filter->getBookConfig();
    if (!config)
        return std::nullopt;
    return config->range;
}

void timeZone(CommonRequest &r, const DateFilter &filter)
{
    r.header(CommonRequest::HEADER_TIME_ZONE_OFFSET, request_util::timeZoneOffset(filter));
}
} // namespace

// Sends changed and deleted bills together in one value. A side with nothing to send has its key
// left out, so two empty lists still make a request, with an empty "bills" object.
QCoro::Task<APIResult<SyncDataAll>> BillAPI::syncAll(const QString &uid, const QList<Bill> &changeList,
                                                     const QList<Bill> &delList)
{
    Json bills = Json::object();
    if (!changeList.isEmpty()) {
        Json arr = Json::array();
        for (const Bill &b : changeList)
            arr.push_back(b.toJson());
        // The changed bills are stored as JSON text inside the outer JSON, so they are encoded
        // twice; "dellist" below is a plain array. Making the two alike would change the format on
        // the wire.
        bills["changelist"] = arr.dump();
    }
    if (!delList.isEmpty()) {
        Json ids = Json::array();
        // A bill without an id keeps its place as null: ids 5, none, 7 give [5,null,7].
        // listWritten skips such bills and would give 5, 7.
        for (const Bill &b : delList)
            ids.push_back(b.id ? Json(*b.id) : Json(nullptr));
        bills["dellist"] = ids;
    }
    Json v = Json::object();
    v["bills"] = bills;
    CommonRequest r = CommonRequest::toUser(kBill, QStringLiteral("syncall"), uid);
    r.value(QString::fromStdString(v.dump()));
    return postRequest(r, SyncResultParser());
}

QCoro::Task<APIResult<MonthBillList>> BillAPI::list(const QString &uid, qint64 bookId,
                                                    std::optional<qint64> year, std::optional<qint64> month,
                                                    const std::optional<QString> &range,
                                                    const QList<Bill> &changed, const QList<Bill> &deleted,
                                                    bool withBudget)
{
    // No changes must become an empty text and not "[]", because listWritten sends any text that
    // is not empty.
    return listWritten(uid, bookId, year, month, range,
                       changed.isEmpty() ? QString() : changeListText(changed), deleted, withBudget);
}

// Writes the bills in the form listWritten expects, so a caller can prepare the text apart from
// the request.
QString BillAPI::changeListText(const QList<Bill> &changed)
{
    Json arr = Json::array();
    for (const Bill &b : changed)
        arr.push_back(b.toJson());
    return QString::fromStdString(arr.dump());
}

QCoro::Task<APIResult<MonthBillList>>
BillAPI::listWritten(const QString &uid, qint64 bookId, std::optional<qint64> year,
                     std::optional<qint64> month, const std::optional<QString> &range,
                     const QString &changeList, const QList<Bill> &deleted, bool withBudget)
{
    CommonRequest r = CommonRequest::toUser(kBill, QStringLiteral("list"), uid);
    r.bookId(bookId);
    r.param(QStringLiteral("year"), year);
    r.param(QStringLiteral("month"), month);
    if (!changeList.isEmpty())
        r.param(QStringLiteral("changelist"), changeList);
    if (!deleted.isEmpty()) {
        QList<qint64> ids;
        for (const Bill &b : deleted)
            if (b.id)
                ids << *b.id;
        // The test above looks at the bills, not at the ids, so the field is set even when none of
        // the bills had an id.
        r.param(QStringLiteral("dellist"), ids);
    }
    // A missing year or month counts as 0 for the offset only; the fields above receive the
    // optional itself.
    r.header(CommonRequest::HEADER_TIME_ZONE_OFFSET,
             client_info::timeZoneOffsetInSec(int(year.value_or(0)), int(month.value_or(0))));
    // The field is present only for true; there is no "false" form, unlike the 1 or 0 used in
    // other requests.
    if (withBudget)
        r.param(QStringLiteral("withbudget"), QStringLiteral("true"));
    if (range && !range->isEmpty())
        r.param(QStringLiteral("range"), *range);
    return postRequest(r, MonthBillListParser());
}

// The one method here that addresses the "export" module instead of "bill". Without filters "flts"
// is left out, while a list holding only null pointers still sends an object without keys.
QCoro::Task<APIResult<QList<Bill>>> BillAPI::fetchList(const QString &uid, qint64 bookId,
                                                       const QList<const BaseFilter *> &filters, qint64 page)
{
    CommonRequest r = CommonRequest::toUser(QStringLiteral("export"), QStringLiteral("fetchlist"), uid);
    r.pageIndex(page);
    r.bookId(bookId);
    if (!filters.isEmpty()) {
        Flts f;
        for (const BaseFilter *filter : filters)
            f.put(filter);
        r.param(QStringLiteral("flts"), f.text());
    }
    return postRequest(r, BillListParser());
}

QCoro::Task<APIResult<QList<Bill>>>
BillAPI::search(const QString &uid, qint64 mt, const QString &keyword, const DateFilter *dateFilter,
                const MoneyFilter *moneyFilter, const TypesFilter *typesFilter, const BookFilter *bookFilter)
{
    CommonRequest r = CommonRequest::toUser(kBill, QStringLiteral("listbysearchv2"), uid);
    r.param(QStringLiteral("keyword"), keyword);
    Flts f;
    f.put(dateFilter);
    // Sends the amount range only when it is usable: 10 to 50 passes, 10 to 5 is dropped because
    // the maximum lies below the minimum, and a maximum of -1 is dropped as negative.
    if (moneyFilter && moneyFilter->max >= 0 && moneyFilter->max >= moneyFilter->min)
        f.put(moneyFilter);
    // A type filter goes out only when it names a single type; one that covers all types would
    // narrow nothing.
    if (typesFilter && !typesFilter->isAll() && typesFilter->single)
        f.put(typesFilter);
    f.put(bookFilter);
    // Sent even when no filter was put in, in contrast to fetchList.
    r.param(QStringLiteral("flts"), f.text());
    r.param(QStringLiteral("mt"), mt);
    if (dateFilter)
        timeZone(r, *dateFilter);
    return postRequest(r, BillListParser());
}

// Shared by the two category lists, which differ only in the action, so a change here affects
// both.
static QCoro::Task<APIResult<QList<Bill>>> byCategory(const QString &act, const QString &uid, qint64 cateId,
                                                      const DateFilter &dateFilter,
                                                      const std::optional<QString> &range)
{
    CommonRequest r = CommonRequest::toUser(kBill, act, uid);
    r.param(QStringLiteral("cateid"), QString::number(cateId));
    r.param(QStringLiteral("flts"), Flts().put(&dateFilter).text());
    timeZone(r, dateFilter);
    // The range is handed on as given; listWritten, by contrast, leaves out an empty one.
    r.param(QStringLiteral("range"), range);
    return postRequest(r, BillListParser());
}

QCoro::Task<APIResult<QList<Bill>>> BillAPI::listByCategory(const QString &uid, qint64 cateId,
                                                            const DateFilter &dateFilter,
                                                            const std::optional<QString> &range)
{
    return byCategory(QStringLiteral("listbycate"), uid, cateId, dateFilter, range);
}

QCoro::Task<APIResult<QList<Bill>>> BillAPI::listByParentCategory(const QString &uid, qint64 cateId,
                                                                  const DateFilter &dateFilter,
                                                                  const std::optional<QString> &range)
{
    return byCategory(QStringLiteral("listbyparentcate"), uid, cateId, dateFilter, range);
}

QCoro::Task<APIResult<QList<Bill>>> BillAPI::listByMember(const QString &uid, const QString &memberId,
                                                          const BookFilter &bookFilter,
                                                          const DateFilter &dateFilter)
{
    CommonRequest r = CommonRequest::toUser(kBill, QStringLiteral("listbymember"), uid);
    r.param(QStringLiteral("memberid"), memberId);
    r.param(QStringLiteral("flts"), Flts().put(&dateFilter).put(&bookFilter).text());
    // The book filter is used twice: as an entry in "flts" and as the source of the separate
    // "range" field.
    r.param(QStringLiteral("range"), rangeOf(&bookFilter));
    timeZone(r, dateFilter);
    return postRequest(r, BillListParser());
}

QCoro::Task<APIResult<QList<Bill>>> BillAPI::listByDay(const QString &uid, const DateFilter &dateFilter,
                                                       const BookFilter *bookFilter)
{
    CommonRequest r = CommonRequest::toUser(kBill, QStringLiteral("listbydayv2"), uid);
    // The date is required and the book is not; a null book adds no entry, and rangeOf then gives
    // no range.
    r.param(QStringLiteral("flts"), Flts().put(&dateFilter).put(bookFilter).text());
    r.param(QStringLiteral("range"), rangeOf(bookFilter));
    timeZone(r, dateFilter);
    return postRequest(r, BillListParser());
}

QCoro::Task<APIResult<QList<Bill>>> BillAPI::listbyType(const QString &uid, const DateFilter *dateFilter,
                                                        const BookFilter &bookFilter, qint64 billType)
{
    CommonRequest r = CommonRequest::toUser(kBill, QStringLiteral("listbytype"), uid);
    Flts f;
    f.put(dateFilter).put(&bookFilter);
    // The type is put in directly under the "types" key, as text, without a TypesFilter. It comes
    // last, so it would replace an entry of that name.
    f.put(QStringLiteral("types"), QString::number(billType));
    r.param(QStringLiteral("flts"), f.text());
    r.param(QStringLiteral("range"), rangeOf(&bookFilter));
    // Without a date there is no month to work out an offset for, so the header is left out.
    if (dateFilter)
        timeZone(r, *dateFilter);
    return postRequest(r, BillListParser());
}

QCoro::Task<APIResult<QList<Bill>>> BillAPI::listbyFee(const QString &uid, const DateFilter *dateFilter,
                                                       const BookFilter *bookFilter, bool fee)
{
    CommonRequest r = CommonRequest::toUser(kBill, QStringLiteral("listbyfee"), uid);
    r.param(QStringLiteral("flts"), Flts().put(dateFilter).put(bookFilter).text());
    // The flag is inverted on the way out: fee true sends 0, fee false sends 1.
    r.param(QStringLiteral("coupon"), qint64(fee ? 0 : 1));
    r.param(QStringLiteral("range"), rangeOf(bookFilter));
    if (dateFilter)
        timeZone(r, *dateFilter);
    return postRequest(r, BillListParser());
}

QCoro::Task<APIResult<QList<Bill>>> BillAPI::listByAsset(const QString &uid, qint64 assetId, qint64 page)
{
    return postRequest(
        CommonRequest::toUser(kBill, QStringLiteral("listbyasset"), uid).dataId(assetId).pageIndex(page),
        BillListParser());
}

// The kind goes out unchanged as "t"; the pack id is the data id, and the page is chosen as in
// listByAsset.
QCoro::Task<APIResult<QList<Bill>>> BillAPI::listByPack(const QString &uid, qint64 packId, qint64 page,
                                                        const QString &kind)
{
    CommonRequest r = CommonRequest::toUser(kBill, QStringLiteral("listbypack"), uid);
    r.dataId(packId);
    r.param(QStringLiteral("t"), kind);
    r.pageIndex(page);
    return postRequest(r, BillListParser());
}

QCoro::Task<APIResult<QList<Bill>>> BillAPI::listBaoXiao(const QString &uid, qint64 bookId, bool reimbursed,
                                                         qint64 mt)
{
    return postRequest(CommonRequest::toUser(kBill, QStringLiteral("listbaox3"), uid)
                           .bookId(bookId)
                           .type(reimbursed ? 1 : 0)
                           .param(QStringLiteral("mt"), mt),
                       RequiredList<BillListParser>()); // a first page replaces the stored ones
}

QCoro::Task<APIResult<QList<qint64>>> BillAPI::baoxiaoV3(const QString &uid, qint64 assetId,
                                                         const QList<QPair<qint64, double>> &amounts,
                                                         std::optional<qint64> time)
{
    Json v = Json::object();
    // JSON object keys must be text, so the number becomes the key and the amount its value: the
    // pair 12 and 3.5 gives {"12":3.5}. If a number occurs twice, the later amount wins; amounts
    // are not added up.
    for (const auto &a : amounts)
        v[std::to_string(a.first)] = a.second;
    CommonRequest r = CommonRequest::toUser(kBill, QStringLiteral("baoxiaov3"), uid);
    r.value(QString::fromStdString(v.dump()));
    // Zero or a negative id means no asset, and the data id is then not set.
    if (assetId > 0)
        r.dataId(assetId);
    r.param(QStringLiteral("bxtime"), time);
    return postRequest(r, IntListParser());
}

// Takes the ids as finished JSON text and sends them unchecked; idsText produces such a text from
// a list.
QCoro::Task<APIResult<QList<qint64>>> BillAPI::unBaoXiao(const QString &uid, const QString &idsJson)
{
    return postRequest(CommonRequest::toUser(kBill, QStringLiteral("unbaoxiao"), uid).value(idsJson),
                       IntListParser());
}

// The source bill is named by the data id and the refund itself travels as JSON text. The reply is
// read as a list of bills, so more than one may come back.
QCoro::Task<APIResult<QList<Bill>>> BillAPI::refund(const QString &uid, qint64 sourceBillId,
                                                    const nlohmann::ordered_json &refundObject)
{
    return postRequest(CommonRequest::toUser(kBill, QStringLiteral("refund2"), uid)
                           .dataId(sourceBillId)
                           .value(QString::fromStdString(refundObject.dump())),
                       BillListParser());
}
