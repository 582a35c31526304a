/*
 * Registers the pages "debtloan" and "cards" with home_hooks, each as a factory that builds a new
 * page from a map of arguments.
 */
#include "ui/asset/debtloan/DebtLoanModule.h"

#include "ui/asset/AssetHelper.h"
#include "ui/asset/debtloan/append/AppendDebtPage.h"
#include "ui/asset/debtloan/detail/DebtAssetDetailPage.h"
#include "ui/asset/debtloan/home/DebtLoanHomePage.h"
#include "ui/asset/debtloan/submit/SubmitLoanPage.h"
#include "ui/base/HomeWindow.h"
#include "ui/card/list/CardManage.h"
#include "ui/home_page/HomeHooks.h"

namespace debtloan_module {

void install()
{
    home_hooks::setPageFactory(QStringLiteral("debtloan"), [](const QVariantMap &args) {
        // Any stype but 52 falls back to 51 and any status but 1 to 0, so missing or odd arguments
        // still open one of the four lists.
        const qint64 stype = args.value(QStringLiteral("stype"), 51).toLongLong() == 52 ? 52 : 51;
        return new DebtLoanHomePage(stype, args.value(QStringLiteral("status"), 0).toLongLong() == 1 ? 1 : 0);
    });
    home_hooks::setPageFactory(QStringLiteral("cards"), [](const QVariantMap &) { return new CardManage; });
}

} // namespace debtloan_module
