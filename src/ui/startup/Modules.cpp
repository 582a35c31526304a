/*
 * Runs each screen module's install step, then registers the factory for the home page.
 * buildMainWindow() calls it before it pushes MainAppWidget, so the hooks are set by then; no home
 * page is made until root_hooks::makeHomePage() calls the factory.
 */
#include "ui/startup/Modules.h"

#include "ui/asset/AssetModule.h"
#include "ui/asset/debtloan/DebtLoanModule.h"
#include "ui/baoxiao/BxPages.h"
#include "ui/budget/BudgetModule.h"
#include "ui/currency/CurrencyModule.h"
#include "ui/cycle/CycleModule.h"
#include "ui/book/BookModule.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomePage.h"
#include "ui/settings/SettingsModule.h"
#include "ui/startup/HomeChores.h"
#include "ui/startup/RootHooks.h"
#include "ui/stat/StatModule.h"

namespace startup {

void installModules()
{
    asset_module::install();
    debtloan_module::install();
    stat_module::install();
    settings_module::install();
    baoxiao_module::install();
    currency_module::install();
    book_module::install();
    budget_module::install();
    cycle_module::install();

    // The root screen's home runs the start-up chores once it is shown.
    root_hooks::setHomePageFactory([] {
        // Made without a parent, so the caller of the factory has to give it one.
        auto *home = new HomePage;
        HomeChores::attach(home);
        return home;
    });
}

} // namespace startup
