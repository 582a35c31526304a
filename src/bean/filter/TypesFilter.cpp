/*
 * Keeps the set of chosen bill types and writes them in ascending order.
 */
#include "bean/filter/TypesFilter.h"

#include <QStringList>

TypesFilter::TypesFilter(bool single) : single(single) { add(-1); }

void TypesFilter::add(qint64 type)
{
    // Keeps -1 apart from real types: adding 2 to {-1} gives {2}.
    if (single || type == -1)
        types.clear();
    else
        types.erase(-1);
    types.insert(type);
}

void TypesFilter::copy(const TypesFilter *other)
{
    types = other ? other->types : std::set<qint64>();
}

std::optional<QString> TypesFilter::getValue() const
{
    QStringList parts;
    for (qint64 t : types)
        parts << QString::number(t);
    return parts.join(QLatin1Char(','));
}
