#pragma once
#include "bean/IBean.h"

// One key with a text value: the row of a key-value table.
class KeyValue : public IBean {
public:
    KeyValue() = default;
    KeyValue(std::optional<QString> k, std::optional<QString> v) : key(std::move(k)), value(std::move(v)) {}
    std::optional<QString> key;
    std::optional<QString> value;

    static std::optional<KeyValue> fromJson(const Json &m);
    Json toJson() const override;
    QVariant dbID() const override { return key ? QVariant(*key) : QVariant(); }
};
