#include "UiSession.h"

#include "BenchSupport.h"
#include "account/AccountManager.h"
#include "bean/Book.h"
#include "book/BookManager.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"
#include "ui/stat/StatModule.h"

namespace bench_support {
void startUiSession()
{
    // The account installs its own user source when first touched: made first, so the
    // session's source is the one that stays.
    (void)AccountManager::instance();
    startLocalSession();
    Book own(-1);
    own.name = QStringLiteral("日常账本");
    home_hooks::setTokenMissingSource([] { return false; });
    home_hooks::setCurrentBookSource([own] { return std::optional<Book>(own); });
    BookManager::instance().currentBook = own;
    stat_module::install();
    month_list_api::setFetcherForTest([](MonthListRequest) -> QCoro::Task<APIResult<MonthBillList>> {
        co_return APIResult<MonthBillList>(std::nullopt, -1);
    });
}
} // namespace bench_support
