#pragma once
#include "bean/Category.h"
#include "bean/IBean.h"
#include "bean/InstallmentData.h"

// An installment plan on a credit account, kept by the server.
class Installment : public IBean {
public:
    std::optional<qint64> dataId;
    std::optional<QString> name;
    std::optional<QString> userid;
    std::optional<qint64> assetid;
    std::optional<qint64> type = 1;
    std::optional<qint64> startInSec = 0;
    std::optional<qint64> createInSec = 0;
    std::optional<qint64> updateInSec = 0;
    std::optional<qint64> totalCount = 0;
    std::optional<qint64> count = 0;
    double totalMoney = 0.0;
    double totalFee = 0.0;
    double money = 0.0;
    double fee = 0.0;
    std::optional<qint64> status = 1;
    std::optional<qint64> packId;
    std::optional<qint64> inCount = 1;
    std::optional<InstallmentData> data;

    // A new plan for the editor: the defaults and a template spreading the interest evenly.
    static Installment newInstance();
    static std::optional<Installment> fromJson(const Json &m);
    Json toJson() const override;
    Json toDbJson() const override;
    QVariant dbID() const override { return dataId ? QVariant(*dataId) : QVariant(); }

private:
    Json toMap(bool dataAsText) const;
};
