/*
 * Turns the amounts stored on a bill into the texts and coloured runs that its row shows. The
 * amounts are settled first, with fee or coupon and refunds applied, and formatted into one set of
 * items; the row's money run and its bracketed detail are then built from that set. Nothing is
 * kept between calls.
 */
#include "ui/common/billrow/BillMoney.h"

#include "currency/CurrencyHelper.h"
#include "texts/S.h"
#include "ui/common/Decorations.h"
#include "ui/theme/AppTheme.h"
#include "utils/date_utils.h"

#include <cmath>

namespace BillDataHelper {

BillMoneyItems getDisplayMoney(const Bill &bill, bool withReal)
{
    BillMoneyItems items;
    const qint64 type = bill.type.value_or(-1);
    const double t = (bill.extra && bill.extra->transfee) ? *bill.extra->transfee : 0.0;
    // True once a fee, coupon or refund has come into play; without one the real amount is not
    // listed even when asked for.
    bool adjusted = t != 0;
    const std::optional<CurrencyExtra> cur = bill.extra ? bill.extra->currencyExtra : std::nullopt;

    QString sign;
    double total = 0;
    double net = 0;
    if (!cur) {
        sign = CurrencyHelper::getCommonCurrencySign();
        // Without a currency extra the stored amount is already net, and the fee or coupon is
        // added to get the total: 100 with a coupon of -10 gives 110 and 100. The other branch
        // starts from the total and subtracts, so 110 gives 110 and 100 too.
        total = bill.money.value_or(0) + std::fabs(t);
        net = bill.money.value_or(0);
    } else {
        sign = CurrencyHelper::getCurrencySign(cur->ss);
        total = cur->sv.value_or(0);
        net = cur->sv.value_or(0) - std::fabs(t);
        // A missing or non-positive amount leaves the converted text unset.
        if (cur->bs && cur->bv.value_or(0) > 0) {
            if (cur->bs == cur->ss) {
                if (cur->ts && cur->tv.value_or(0) > 0)
                    items.convertedText = QStringLiteral("≈")
                        + date_utils::formatMoney(cur->tv, type, CurrencyHelper::getCurrencySign(cur->ts));
            } else {
                items.convertedText = QStringLiteral("≈")
                    + date_utils::formatMoney(cur->bv, type, CurrencyHelper::getCurrencySign(cur->bs));
            }
        }
    }

    const QString space = S::common_money_space();
    std::optional<QString> feeLine;
    if (t > 0)
        feeLine = S::fee() + space + date_utils::formatMoney(t, -1, sign);
    else if (t < 0)
        feeLine = S::coupon_short() + space + date_utils::formatMoney(std::fabs(t), -1, sign);

    items.moneyType = type;
    std::optional<QString> refundLine;
    if (bill.hasRefunded()) {
        const double r = bill.getTotalRefundMoney();
        const double d = date_utils::formatDouble(net - r);
        if (d == 0)
            refundLine = S::refund_money_all();
        else
            refundLine = S::refund_money_prefix() + space + date_utils::formatMoney(r, -1, sign);
        // Refunds above the net amount turn the bill into income: 100 with 130 refunded gives -30,
        // kept as 30 with type 1. With 30 refunded, net becomes 70 and the type stays.
        if (d < 0) {
            net = -d;
            items.moneyType = 1;
        } else {
            net = d;
        }
        adjusted = true;
    }
    if (bill.hasCustomeBaoxiaoMoney()) {
        items.baoxiaoMoney = bill.getBaoXiaoedMoney();
        items.baoxiaoText = date_utils::formatMoney(*items.baoxiaoMoney, -1, sign);
    }
    items.money = net;
    items.moneyText = date_utils::formatMoney(net, items.moneyType, sign);
    // The total keeps the bill's own type, even where refunds switched the type of the net amount.
    items.totalText = date_utils::formatMoney(total, type, sign);
    if (refundLine)
        items.extraLines << *refundLine;
    if (feeLine)
        items.extraLines << *feeLine;
    if (withReal && adjusted) {
        QString label;
        switch (type) {
        case 0:
        case 5:
            label = items.moneyType == 1 ? S::income_real() : S::spend_real();
            break;
        case 1:
            label = S::income_real();
            break;
        case 2:
        case 3:
            label = S::transfer_out_real();
            break;
        // Other types have no label, so their line starts with the space.
        default:
            break;
        }
        items.extraLines << label + space + date_utils::formatMoney(net, -1, sign);
    }
    return items;
}

} // namespace BillDataHelper

namespace BillViewHelper {

QString detailText(const Bill &bill, const BillMoneyItems &items)
{
    // With a description "Cash" and lines "A" and "B" the result is "Cash(A, B)"; with neither it
    // is empty, and getBillMoney then returns no detail run.
    QString detail = items.extraLines.join(QStringLiteral(", "));
    if (!detail.isEmpty())
        detail = QLatin1Char('(') + detail + QLatin1Char(')');
    if (bill.descinfo && !bill.descinfo->isEmpty())
        detail = *bill.descinfo + detail;
    return detail;
}

QPair<QList<TextRun>, std::optional<TextRun>> getBillMoney(const Bill &bill)
{
    const BillMoneyItems items = BillDataHelper::getDisplayMoney(bill, false);
    const int weight = FontConfigs::getFontWeightForSpan();
    QList<TextRun> money;
    if (!items.baoxiaoText) {
        money << TextRun{items.moneyText, base::getBillColor(int(items.moneyType)), 16, weight};
    } else {
        // The reimbursed part takes the colour of type 1 when it exceeds the net amount, as 120
        // against 100 does, and of type 0 when equal or less.
        const int bxType = items.baoxiaoMoney.value_or(0) > items.money ? 1 : 0;
        money << TextRun{*items.baoxiaoText, base::getBillColor(bxType), 16, weight};
        money << TextRun{QStringLiteral("/") + items.moneyText, base::getBillColor(int(bill.type.value_or(-1))), 16,
                         weight};
    }
    std::optional<TextRun> detail;
    const QString d = detailText(bill, items);
    if (!d.isEmpty()) {
        const TextStyle cap = FontConfigs::getTextStyleCaptionForSpan(AppTheme::current());
        detail = TextRun{d, cap.color, cap.size, cap.weight, true};
    }
    return {money, detail};
}

} // namespace BillViewHelper
