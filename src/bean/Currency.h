#pragma once
#include "bean/IBean.h"

// One currency as the server lists it; the local table keys it by its code.
class Currency : public IBean {
public:
    std::optional<QString> symbol;
    std::optional<QString> name;
    std::optional<QString> sign;
    // 1 chosen as common by the user, -1 not chosen.
    std::optional<qint64> iscommon;
    std::optional<qint64> type;
    // Price against the server's reference; 0 or less: no price known yet.
    double baseprice = 0.0;
    std::optional<qint64> pricetime;
    std::optional<QString> logo;

    static std::optional<Currency> fromJson(const Json &m);
    Json toJson() const override;
    QVariant dbID() const override { return symbol ? QVariant(*symbol) : QVariant(); }
    QString toString() const { return QString::fromStdString(toJson().dump()); }
    void setSelected(bool selected) { iscommon = selected ? 1 : -1; }
};
