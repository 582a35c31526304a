#pragma once
#include "bean/CurrencyExtra.h"
#include "bean/RefundExtra.h"
#include "bean/json_utils.h"

#include <utility>
#include <vector>

// The data only some bills need: reimbursement, fee or coupon, flags, refunds and currency.
class BillExtra {
public:
    std::optional<qint64> baoxiaoed;
    std::optional<qint64> baoxiaotime = 0;
    std::optional<double> baoxiaov = -1.0;
    std::optional<double> transfee;
    std::optional<qint64> refundBillIdOld = -1;
    std::optional<double> refundMoneyOld = 0.0;
    // Refund bill id -> refunded money, in the order received.
    std::optional<std::vector<std::pair<qint64, double>>> refundExtras;
    std::optional<qint64> refundSrcBillId;
    std::optional<qint64> flag = 0;
    std::optional<CurrencyExtra> currencyExtra;

    static std::optional<BillExtra> fromJson(const Json &m);
    Json toJson() const;

    bool isHasFlag(qint64 bit) const { return (flag.value_or(0) & bit) != 0; }
    // The old single-refund form is in use (it then wins over the refund map).
    bool isOldRefund() const { return refundBillIdOld.value_or(-1) > 0 && refundMoneyOld.value_or(0) > 0; }
    QList<qint64> getRefundBillIds() const;
    int getRefundCount() const;
    bool hasRefunded() const;
    double getTotalRefundMoney() const;

    // A text is parsed as a decimal integer; otherwise an integer or absent.
    static std::optional<qint64> parseJsonAsInt(const Json *v);
    // Absent gives 0.0; a text is parsed; otherwise a number.
    static double parseJsonAsDouble(const Json *v);
    // The "images" key of a bill map: missing gives absent, a list or its JSON text gives the
    // texts, null or another kind gives an empty list.
    static std::optional<QList<QString>> parseJsonImages(const Json &m);
};
