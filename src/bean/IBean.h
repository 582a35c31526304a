#pragma once
#include "bean/json_utils.h"

#include <QVariant>

// A record that is stored in a table: its JSON map, its row map and its key column value.
class IBean {
public:
    virtual ~IBean() = default;
    virtual Json toJson() const = 0;
    // The row form; records with nested parts write them as JSON text.
    virtual Json toDbJson() const { return toJson(); }
    // The key column value; invalid for records without a key column.
    virtual QVariant dbID() const { return {}; }
};

// Text of an optional value for toString-style output ("null" when absent).
template<typename T>
QString optText(const std::optional<T> &v)
{
    if (!v)
        return QStringLiteral("null");
    if constexpr (std::is_same_v<T, QString>)
        return *v;
    else
        return QString::number(*v);
}
