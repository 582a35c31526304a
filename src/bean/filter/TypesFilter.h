#pragma once
#include "bean/filter/BaseFilter.h"

#include <set>

// Bill types; -1 stands for all types. A single filter holds exactly one type.
class TypesFilter : public BaseFilter {
public:
    explicit TypesFilter(bool single = false);
    const bool single;
    std::set<qint64> types;

    void add(qint64 type);
    bool isAll() const { return types.count(-1) > 0; }
    bool contains(qint64 type) const { return types.count(type) > 0; }
    void copy(const TypesFilter *other);

    QString getKey() const override { return single ? QStringLiteral("type") : QStringLiteral("types"); }
    std::optional<QString> getValue() const override;
};
