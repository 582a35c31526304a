#pragma once
#include "bean/IBean.h"

// Credit-card details of an account.
class CreditInfo : public IBean {
public:
    std::optional<qint64> statedate = -1;
    std::optional<qint64> paydate = -1;
    std::optional<double> limit = -1.0;
    // 1: bills of the statement day belong to the statement closing that day.
    std::optional<qint64> statein = 0;

    static std::optional<CreditInfo> fromJson(const Json &m);
    Json toJson() const override;
};
