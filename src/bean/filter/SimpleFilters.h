#pragma once
#include "bean/Asset.h"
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

// A money range; -1 marks an unset bound.
class MoneyFilter : public BaseFilter {
public:
    double min = -1;
    double max = -1;
    void clear() { min = -1; max = -1; }

    QString getKey() const override { return QStringLiteral("moneyrange"); }
    std::optional<QString> getValue() const override;
};

// A sort column and direction, written "column,1" (ascending) or "column,0".
class SortFilter : public BaseFilter {
public:
    SortFilter(qint64 column = 0, bool ascSort = false) : column(column), ascSort(ascSort) {}
    qint64 column;
    bool ascSort;

    // Reads what getValue wrote; anything else gives column 0, descending.
    static SortFilter parse(const QString &text);
    QString getKey() const override { return QStringLiteral("sort"); }
    std::optional<QString> getValue() const override;
};

// At most one chosen account.
class AssetsFilter : public BaseFilter {
public:
    QList<Asset> assets;

    bool isAll() const { return assets.isEmpty(); }
    bool add(const std::optional<Asset> &asset);

    QString getKey() const override { return QStringLiteral("assets"); }
    std::optional<QString> getValue() const override;
};
