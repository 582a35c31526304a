#pragma once
#include "bean/billlist/AbsBillGroup.h"

// A month: "MM月" in the current year, else "yyyy-MM月"; computed once.
class BillGroupMonth : public AbsBillGroup {
public:
    explicit BillGroupMonth(qint64 time) : time(time) {}
    const qint64 time;
    std::optional<QString> title;
    QString getTitle() override;
};
