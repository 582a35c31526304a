/*
 * Carries loan details as optional fields, with conversion from and to JSON.
 */
#pragma once
#include "bean/IBean.h"

// Debt or loan details of an account.
class LoanInfo : public IBean {
public:
    std::optional<qint64> accountId;
    // Dates are kept as the text received, without parsing.
    std::optional<QString> startdate;
    std::optional<QString> enddate;
    std::optional<QString> remark;
    std::optional<double> money;
    std::optional<double> totalpay;

    static std::optional<LoanInfo> fromJson(const Json &m);
    Json toJson() const override;
};
