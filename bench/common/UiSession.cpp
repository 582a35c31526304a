/*
 * Puts the interface into a fixed state for benchmarks: a local session, one current book, a set
 * clock and a month list answered without a server. startShownMonth() builds on the session and
 * the warm-up, in that order, and shows the window last, so its first paint meets the finished
 * state. The other functions add or remove pages on a window.
 */
#include "UiSession.h"

#include "BenchSupport.h"
#include "Ledger.h"
#include "account/AccountManager.h"
#include "bean/Book.h"
#include "book/BookManager.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomeState.h"
#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"
#include "ui/stat/StatModule.h"
#include "ui/theme/FrameWarmup.h"
#include "utils/Clock.h"

#include <QCoreApplication>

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
    // The book is captured by value, since the source outlives this function.
    home_hooks::setCurrentBookSource([own] { return std::optional<Book>(own); });
    BookManager::instance().currentBook = own;
    stat_module::install();
    month_list_api::setFetcherForTest([](MonthListRequest) -> QCoro::Task<APIResult<MonthBillList>> {
        co_return APIResult<MonthBillList>(std::nullopt, -1);
    });
}

void warmUpAsAtStartUp()
{
    {
        // The block ends the object's life before run() starts.
        const frame_warmup::Background warmup;
    }
    frame_warmup::run();
}

void startShownMonth(HomeWindow &window)
{
    startUiSession();
    kclock::setSource([] { return bench_ledger::nowMs(); });
    home_page::homeTimeProvider()->setMonthFilter(bench_ledger::kYear, bench_ledger::kMonth, false);
    warmUpAsAtStartUp();
    // Qt does not resize a window below its minimum size, so the minimum is lifted first.
    window.setMinimumSize(0, 0);
    window.resize(1280, 800);
    window.show();
}

void closeTopPage(HomeWindow &window)
{
    window.popPage();
    // The null receiver delivers the pending deletions of all objects of this thread, not just the
    // page's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

BillListView *listInWindow(HomeWindow &window, int width, int height)
{
    auto *view = new BillListView;
    window.setMinimumSize(0, 0);
    window.resize(width, height);
    window.pushPage(view);
    window.show();
    QCoreApplication::processEvents();
    return view;
}
} // namespace bench_support
