#pragma once
#include "core/network/parser/RecordParsers.h"

#include <QCoroTask>

class BaseFilter;
class BookFilter;
class DateFilter;
class MoneyFilter;
class SortFilter;
class TypesFilter;

// Module "bill" (and "export/fetchlist"). Builds requests only; callers store the replies.
class BillAPI {
public:
    QCoro::Task<APIResult<SyncDataAll>> syncAll(const QString &uid, const QList<Bill> &changeList,
                                                const QList<Bill> &delList);
    QCoro::Task<APIResult<MonthBillList>> list(const QString &uid, qint64 bookId, std::optional<qint64> year,
                                               std::optional<qint64> month, const std::optional<QString> &range,
                                               const QList<Bill> &changed, const QList<Bill> &deleted,
                                               bool withBudget);
    // list() with the changed bills already written out by changeListText (empty: none).
    QCoro::Task<APIResult<MonthBillList>> listWritten(const QString &uid, qint64 bookId,
                                                      std::optional<qint64> year, std::optional<qint64> month,
                                                      const std::optional<QString> &range,
                                                      const QString &changeList, const QList<Bill> &deleted,
                                                      bool withBudget);
    // The "changelist" form value of the bills: reads nothing else, so any thread may write it.
    static QString changeListText(const QList<Bill> &changed);
    QCoro::Task<APIResult<QList<Bill>>> fetchList(const QString &uid, qint64 bookId,
                                                  const QList<const BaseFilter *> &filters, qint64 page);
    // mt: the time cursor as the caller gives it.
    QCoro::Task<APIResult<QList<Bill>>> search(const QString &uid, qint64 mt, const QString &keyword,
                                               const DateFilter *dateFilter, const MoneyFilter *moneyFilter,
                                               const TypesFilter *typesFilter, const BookFilter *bookFilter);
    QCoro::Task<APIResult<QList<Bill>>> listByCategory(const QString &uid, qint64 cateId, const DateFilter &dateFilter,
                                                       const std::optional<QString> &range);
    QCoro::Task<APIResult<QList<Bill>>> listByParentCategory(const QString &uid, qint64 cateId,
                                                             const DateFilter &dateFilter,
                                                             const std::optional<QString> &range);
    QCoro::Task<APIResult<QList<Bill>>> listByMember(const QString &uid, const QString &memberId,
                                                     const BookFilter &bookFilter, const DateFilter &dateFilter);
    QCoro::Task<APIResult<QList<Bill>>> listByDay(const QString &uid, const DateFilter &dateFilter,
                                                  const BookFilter *bookFilter);
    QCoro::Task<APIResult<QList<Bill>>> listbyType(const QString &uid, const DateFilter *dateFilter,
                                                   const BookFilter &bookFilter, qint64 billType);
    QCoro::Task<APIResult<QList<Bill>>> listbyFee(const QString &uid, const DateFilter *dateFilter,
                                                  const BookFilter *bookFilter, bool fee);
    QCoro::Task<APIResult<QList<Bill>>> listByAsset(const QString &uid, qint64 assetId, qint64 page);
    // kind: "installment" or "repeattask".
    QCoro::Task<APIResult<QList<Bill>>> listByPack(const QString &uid, qint64 packId, qint64 page,
                                                   const QString &kind);
    QCoro::Task<APIResult<QList<Bill>>> listBaoXiao(const QString &uid, qint64 bookId, bool reimbursed, qint64 mt);
    // amounts: bill id -> amount reimbursed for it, in order.
    QCoro::Task<APIResult<QList<qint64>>> baoxiaoV3(const QString &uid, qint64 assetId,
                                                    const QList<QPair<qint64, double>> &amounts,
                                                    std::optional<qint64> time);
    QCoro::Task<APIResult<QList<qint64>>> unBaoXiao(const QString &uid, const QString &idsJson);
    QCoro::Task<APIResult<QList<Bill>>> refund(const QString &uid, qint64 sourceBillId,
                                               const nlohmann::ordered_json &refundObject);
};

namespace request_util {
// The "flts" text: keys in the order given, a later key replacing an earlier one's value,
// absent values as null.
class Flts {
public:
    Flts &put(const BaseFilter *filter);
    Flts &put(const QString &key, const std::optional<QString> &value);
    QString text() const { return QString::fromStdString(_obj.dump()); }

private:
    nlohmann::ordered_json _obj = nlohmann::ordered_json::object();
};
// The time-zone header value for a date filter.
qint64 timeZoneOffset(const DateFilter &filter);
// A JSON array of ids, as the reorder requests send it.
QString idsText(const QList<qint64> &ids);
// The "flts" text of a list request that only sorts.
QString sortFlts(const SortFilter &sort);
} // namespace request_util
