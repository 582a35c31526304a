#pragma once
#include "bean/IBean.h"

// One entry of the card notebook.
class Card : public IBean {
public:
    std::optional<qint64> id;
    std::optional<QString> userid;
    // 0 savings card, 1 credit card, 2 bankbook, 3 securities account.
    std::optional<qint64> type;
    std::optional<QString> cardno;
    std::optional<QString> bank;
    std::optional<QString> owner;
    std::optional<QString> remark;
    std::optional<qint64> createtime;
    std::optional<qint64> sort = 0;

    static std::optional<Card> fromJson(const Json &m);
    Json toJson() const override;
    QVariant dbID() const override { return id ? QVariant(*id) : QVariant(); }
};
