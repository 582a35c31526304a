/*
 * Registers a factory for each page key with home_hooks. A factory ignores the parameter map and
 * returns a new page without a parent, leaving its ownership to the caller.
 */
#include "ui/currency/CurrencyModule.h"

#include "ui/currency/CurrencyManagePage.h"
#include "ui/export/ExportPage.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/import/ImportPage.h"

namespace currency_module {

void install()
{
    home_hooks::setPageFactory(QStringLiteral("currency_manage"), [](const QVariantMap &) { return new CurrencyManagePage; });
    home_hooks::setPageFactory(QStringLiteral("import"), [](const QVariantMap &) { return new ImportPage; });
    home_hooks::setPageFactory(QStringLiteral("export"), [](const QVariantMap &) { return new ExportPage; });
}

} // namespace currency_module
