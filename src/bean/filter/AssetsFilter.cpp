/*
 * Keeps the account choice for a list request and writes its id as text.
 */
#include "bean/filter/AssetsFilter.h"

#include <QStringList>

bool AssetsFilter::add(const std::optional<Asset> &asset)
{
    if (!asset)
        return false;
    // Choosing the same account again returns false, so a caller can tell nothing changed.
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
