/*
 * Registers the factories that build the budget and search pages when home_hooks asks for their
 * keys.
 */
#include "ui/budget/BudgetModule.h"

#include "ui/budget/BudgetManagePage.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/search/SearchPage.h"

#include <QDate>
#include <QVariantMap>

namespace budget_module {

void install()
{
    home_hooks::setPageFactory(QStringLiteral("budgets"), [](const QVariantMap &args) -> QWidget * {
        const QDate today = QDate::currentDate();
        // A missing year or month falls back to today's. An explicit month of 0 is kept and
        // selects the year's budget.
        return new BudgetManagePage(args.value(QStringLiteral("year"), today.year()).toInt(),
                                    args.value(QStringLiteral("month"), today.month()).toInt());
    });
    home_hooks::setPageFactory(QStringLiteral("search"), [](const QVariantMap &) -> QWidget * { return new SearchPage; });
}

} // namespace budget_module
