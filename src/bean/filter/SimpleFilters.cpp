/*
 * Implements the small filters of a list request: bill types, money range, sort order and account.
 * Each keeps its own state and turns it into comma-separated text in getValue; only the sort order
 * can also be read back, through parse.
 */
#include "bean/filter/SimpleFilters.h"

#include "bean/json_utils.h"

#include <QStringList>

TypesFilter::TypesFilter(bool single) : single(single) { add(-1); }

void TypesFilter::add(qint64 type)
{
    // -1 and real types never stand together after an add: from {-1}, adding 2 gives {2}, adding 5
    // gives {2,5}, and adding -1 gives {-1} again.
    if (single || type == -1)
        types.clear();
    else
        types.erase(-1);
    types.insert(type);
}

void TypesFilter::copy(const TypesFilter *other)
{
    // `single` is const, so the object can't be assigned as a whole; only the types are taken
    // over.
    types = other ? other->types : std::set<qint64>();
}

std::optional<QString> TypesFilter::getValue() const
{
    QStringList parts;
    for (qint64 t : types)
        parts << QString::number(t);
    return parts.join(QLatin1Char(','));
}

std::optional<QString> MoneyFilter::getValue() const
{
    // Shortest round-trip text, always with a fraction ("-1.0").
    return QString::fromStdString(Json(min).dump()) + QLatin1Char(',') + QString::fromStdString(Json(max).dump());
}

SortFilter SortFilter::parse(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    bool ok = false;
    const qint64 column = parts.value(0).trimmed().toLongLong(&ok);
    const bool asc = parts.size() > 1 && parts.at(1).trimmed().toLongLong() == 1;
    // "3,1" gives column 3 ascending and "3" column 3 descending; an unreadable column also drops
    // the direction, so "x,1" gives column 0 descending.
    return SortFilter(ok ? column : 0, ok && asc);
}

std::optional<QString> SortFilter::getValue() const
{
    return QString::number(column) + QLatin1Char(',') + (ascSort ? QLatin1Char('1') : QLatin1Char('0'));
}

bool AssetsFilter::add(const std::optional<Asset> &asset)
{
    if (!asset)
        return false;
    for (const Asset &a : assets)
        if (a.assetId == asset->assetId)
            return false;
    assets = {*asset};
    return true;
}

std::optional<QString> AssetsFilter::getValue() const
{
    QStringList ids;
    for (const Asset &a : assets)
        ids << (a.assetId ? QString::number(*a.assetId) : QStringLiteral("null"));
    return ids.join(QLatin1Char(','));
}
