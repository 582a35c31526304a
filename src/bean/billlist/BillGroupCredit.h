#pragma once
#include "bean/billlist/AbsBillGroup.h"

#include <QDate>
#include <optional>
#include <utility>

// One statement period of a credit card, named by the month whose statement closes it.
class BillGroupCredit : public AbsBillGroup {
public:
    BillGroupCredit(qint64 time, qint64 stateDay, std::optional<bool> stateIn)
        : time(time), stateDay(stateDay), stateIn(stateIn) {}
    const qint64 time;
    // The card's statement day as stored (1 without credit data) and whether that day belongs
    // to the period it closes.
    const qint64 stateDay;
    const std::optional<bool> stateIn;
    std::optional<QString> title;
    std::optional<QString> subTitle;

    // "MM月" of the statement month, a day below 1 read as 1 as the grouping does.
    QString getTitle() override;
    // The cached date range.
    QString getSubTitle();
    // "MM/dd - MM/dd" of the period's first and last day, each inside its month; empty for a
    // statement day below 2.
    QString getDateRange() const;
    // "流入:" inflow " 流出:" outflow, without currency sign.
    QString getInOutTotal() const;
};
