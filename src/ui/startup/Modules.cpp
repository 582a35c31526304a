#include "ui/startup/Modules.h"

#include "core/async/Detach.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/BalanceRows.h"
#include "account/LoginTokenRefresher.h"
#include "core/sync/DataSyncer.h"
#include "ui/account/LoginModule.h"
#include "ui/asset/AssetModule.h"
#include "ui/asset/debtloan/DebtLoanModule.h"
#include "ui/baoxiao/BxPages.h"
#include "ui/refund/RefundSubmitPage.h"
#include "ui/bill/EditorData.h"
#include "ui/budget/BudgetModule.h"
#include "ui/currency/CurrencyModule.h"
#include "ui/cycle/CycleModule.h"
#include "ui/bill/SubmitBillPage.h"
#include "ui/book/BookModule.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomePage.h"
#include "ui/settings/SettingsModule.h"
#include "ui/startup/HomeChores.h"
#include "ui/startup/RootHooks.h"
#include "ui/stat/StatModule.h"
#include "utils/logger.h"

namespace startup {

void installModules()
{
    login_module::install();
    asset_module::install();
    debtloan_module::install();
    stat_module::install();
    settings_module::install();
    baoxiao_module::install();
    refund_module::install();
    currency_module::install();
    book_module::install();
    budget_module::install();
    cycle_module::install();

    const auto startSync = [] { async::startDetached(DataSyncer::instance().startSync(), "sync"); };
    editor_data::setSyncStarter(startSync);
    home_hooks::setSyncStarter(startSync);
    home_hooks::setTokenMissingSource(&LoginTokenRefresher::needRefresh);

    // The root screen's home runs the start-up chores once it is shown.
    root_hooks::setHomePageFactory([] {
        auto *home = new HomePage;
        HomeChores::attach(home);
        return home;
    });
    root_hooks::setBillEditorOpener([](QWidget *context) { SubmitBillPage::open(context); });
    home_hooks::setBillEditorOpener([](QWidget *context, const home_hooks::EditorArgs &a) {
        SubmitBillArgs args;
        args.initType = a.initType;
        args.editBill = a.editBill;
        args.billTime = a.billTime;
        SubmitBillPage::open(context, std::move(args));
    });
    home_hooks::setBillDeleter([](const Bill &bill) {
        try {
            balance::AssetDataHelper::deleteBill(balance::BillRow(bill.toDbJson()));
            return true;
        } catch (const std::exception &e) {
            logger::d(QStringLiteral("delete bill failed: ") + QString::fromUtf8(e.what()));
            return false;
        }
    });
}

} // namespace startup
