#pragma once
#include "bean/Bill.h"

#include <QColor>
#include <QStringList>
#include <optional>

// The money texts of one bill, worked out once for its row and its preview.
struct BillMoneyItems {
    double money = 0;
    qint64 moneyType = 0;
    QString moneyText;
    QString totalText;
    std::optional<double> baoxiaoMoney;
    std::optional<QString> baoxiaoText;
    std::optional<QString> convertedText;
    QStringList extraLines;
};

namespace BillDataHelper {
// Net amount (less fee or coupon and refunds) with its sign type, the typed total, the reimbursed
// amount, the converted amount and the detail lines (refund, fee or coupon, and with withReal the
// real amount).
BillMoneyItems getDisplayMoney(const Bill &bill, bool withReal = false);
} // namespace BillDataHelper

// One styled run of text.
struct TextRun {
    QString text;
    QColor color;
    int size = 16;
    int weight = 0;
    bool caption = false; // drawn in the caption style of the theme
};

namespace BillViewHelper {
// The money run of a row and, when there is one, its detail run (caption style).
QPair<QList<TextRun>, std::optional<TextRun>> getBillMoney(const Bill &bill);
// The detail text of a row: the account description followed by the detail lines in brackets.
QString detailText(const Bill &bill, const BillMoneyItems &items);
} // namespace BillViewHelper
