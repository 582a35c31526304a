#pragma once
#include "bean/filter/BaseFilter.h"

// A money range; -1 marks an unset bound.
class MoneyFilter : public BaseFilter {
public:
    double min = -1;
    double max = -1;
    void clear() { min = -1; max = -1; }

    QString getKey() const override { return QStringLiteral("moneyrange"); }
    std::optional<QString> getValue() const override;
};
