/*
 * Shows the parts of a group's inflow and outflow as a menu of disabled lines. detailLines() turns
 * the statistics into strings and the constructor turns each string into an entry; the two agree
 * that the first line is the title, shown bold, and that an empty one is a separator.
 */
#include "ui/asset/InOutDetailsWidget.h"

#include "currency/CurrencyHelper.h"
#include "texts/S.h"
#include "ui/common/ThemedMenu.h"
#include "utils/date_utils.h"

InOutDetailsWidget::InOutDetailsWidget(const StatSet &set, QWidget *parent) : QMenu(parent)
{
    themeMenu(this);
    setObjectName(QStringLiteral("inOutDetailsMenu"));
    const QStringList lines = detailLines(set);
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) {
            addSeparator();
            continue;
        }
        QAction *a = addAction(lines[i]);
        a->setEnabled(false);
        if (i == 0) {
            QFont f = a->font();
            f.setBold(true);
            a->setFont(f);
        }
    }
}

QStringList InOutDetailsWidget::detailLines(const StatSet &s)
{
    const QString sign = CurrencyHelper::getCommonCurrencySign();
    auto line = [&](const QString &label, double v) { return label + QStringLiteral(": ") + date_utils::formatMoney(v, -1, sign); };
    QStringList out{S::asset_group_detail_title(), QString()};
    const auto add = [&](const QList<QPair<QString, double>> &parts) {
        // Parts of zero or less are left out, so the menu lists just what moved.
        for (const auto &p : parts)
            if (p.second > 0)
                out << line(p.first, p.second);
    };
    const double in = s.inflow(), outV = s.outflow();
    if (in > 0)
        add({{S::income(), s.incomeIn},
             {S::baoxiao(), s.baoxiaoIn},
             {S::refund_inflow(), s.refundIn},
             {S::transfer_in(), s.transferIn},
             {S::credit_huankuan_in(), s.creditHuanKuanIn}});
    // Divides the two blocks only when both exist. Income of 100 and spending of 30 give title,
    // "", income, "", spend; without the spending the list ends after income.
    if (in > 0 && outV > 0)
        out << QString();
    if (outV > 0)
        add({{S::spend(), s.spendOut},
             {S::baoxiao(), s.baoxiaoOut},
             {S::transfer_out(), s.transferOut},
             {S::credit_huankuan_out(), s.creditHuanKuanOut},
             {S::fee(), s.transferFeeOut}});
    return out;
}
