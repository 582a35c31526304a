/*
 * Ties the page names "assets" and "hidden_assets" to factories that build a new page at each call
 * and ignore the arguments given.
 */
#include "ui/asset/AssetModule.h"

#include "ui/asset/preview/AssetListPage.h"
#include "ui/asset/preview/HideAssetListPage.h"
#include "ui/home_page/HomeHooks.h"

namespace asset_module {

void install()
{
    home_hooks::setPageFactory(QStringLiteral("assets"), [](const QVariantMap &) { return new AssetListPage; });
    home_hooks::setPageFactory(QStringLiteral("hidden_assets"), [](const QVariantMap &) { return new HideAssetListPage; });
}

} // namespace asset_module
