#pragma once
#include "bean/billlist/AbsBillGroup.h"

// A day: "MM.dd" and " 今天", " 昨天", " 前天" or the weekday.
class BillGroupDay : public AbsBillGroup {
public:
    explicit BillGroupDay(qint64 time) : time(time) {}
    static const char *const WEEKDAYS[8];
    const qint64 time;
    QString getTitle() override;
};
