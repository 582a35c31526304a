/*
 * Gives the home pages one place to ask for the session, the current book and the editors, each
 * with a replacement that can be set from outside. The setters store functions in one shared Hooks
 * object; the matching call uses the stored function when there is one and otherwise goes to the
 * real page, helper or service. Pages are looked up by name, with a placeholder for names that
 * yield nothing.
 */
#include "ui/home_page/HomeHooks.h"

#include "account/LoginTokenRefresher.h"
#include "book/BookManager.h"
#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/BalanceRows.h"
#include "core/sync/DataSyncer.h"
#include "database/BillDao.h"
#include "ui/account/LoginPage.h"
#include "ui/asset/debtloan/append/AppendDebtPage.h"
#include "ui/base/HomeWindow.h"
#include "ui/bill/SubmitBillPage.h"
#include "ui/refund/RefundSubmitPage.h"
#include "ui/widget/SmallViews.h"
#include "utils/logger.h"

#include <QHash>

namespace home_hooks {
namespace {
// An empty member means the built-in behaviour, so passing an empty function to a setter undoes a
// replacement.
struct Hooks {
    std::function<std::optional<Book>()> book;
    std::function<void(QWidget *, const EditorArgs &)> editor;
    std::function<void(QWidget *, const Bill &)> debt;
    std::function<void(QWidget *, const Bill &, const std::optional<Bill> &, bool)> refund;
    std::function<bool(const Bill &)> deleter;
    std::function<void()> sync;
    std::function<void(QWidget *)> login;
    std::function<bool()> tokenMissing;
    TokenRefreshRunner tokenRunner;
    QHash<QString, PageFactory> pages;
};
Hooks &hooks()
{
    // Created on first use, so a setter works however early it is called.
    static Hooks h;
    return h;
}
} // namespace

QString userId()
{
    // Never a null text: bound into SQL a null text is NULL and matches no stored "".
    const QString id = session_hooks::userIdOrEmpty();
    return id.isNull() ? QStringLiteral("") : id;
}
bool isLoggedIn() { return session_hooks::loggedInUserId().has_value(); }

qint64 currentBookId()
{
    // A set source has the last word: when it gives no book the answer is -1, without a look at
    // the session. The local default book has the id -1 too, so this number alone does not tell
    // the two apart; currentBook() does.
    if (hooks().book) {
        const auto b = hooks().book();
        return b ? b->bookid.value_or(-1) : -1;
    }
    return session_hooks::currentBookId().value_or(-1);
}

std::optional<Book> currentBook()
{
    if (hooks().book)
        return hooks().book();
    const auto id = session_hooks::currentBookId();
    if (!id)
        return std::nullopt;
    // A failed read is logged and then treated like a book that was not found, so the default book
    // below still works without its table.
    try {
        if (auto b = BookManager::instance().heldOrStored(*id))
            return b;
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("read current book failed: %1").arg(QString::fromUtf8(e.what())));
    }
    // The local default book has no row of its own.
    if (*id == -1)
        return Book(-1);
    return std::nullopt;
}

std::optional<BookConfig> currentConfig()
{
    const auto b = currentBook();
    return b ? b->config : std::nullopt;
}

void setCurrentBookSource(std::function<std::optional<Book>()> source) { hooks().book = std::move(source); }

void setBillEditorOpener(std::function<void(QWidget *, const EditorArgs &)> opener)
{
    hooks().editor = std::move(opener);
}
void openBillEditor(QWidget *context, const EditorArgs &args)
{
    if (hooks().editor) {
        hooks().editor(context, args);
        return;
    }
    // The built-in editor gets these three values, while a replacement receives the whole args.
    SubmitBillArgs editorArgs;
    editorArgs.initType = args.initType;
    editorArgs.editBill = args.editBill;
    editorArgs.billTime = args.billTime;
    SubmitBillPage::open(context, std::move(editorArgs));
}

void setDebtEditorOpener(std::function<void(QWidget *, const Bill &)> opener) { hooks().debt = std::move(opener); }
void openDebtEditor(QWidget *context, const Bill &bill)
{
    if (hooks().debt)
        hooks().debt(context, bill);
    else
        base::gotoPage(context, new AppendDebtPage(bill));
}

void setRefundEditorOpener(std::function<void(QWidget *, const Bill &, const std::optional<Bill> &, bool)> opener)
{
    hooks().refund = std::move(opener);
}
void openRefundEditor(QWidget *context, const Bill &bill, const std::optional<Bill> &source, bool isNew)
{
    // A replacement gets the source and the flag as they are. The built-in page takes the source
    // only when an existing refund is edited.
    if (hooks().refund)
        hooks().refund(context, bill, source, isNew);
    else if (isNew)
        RefundSubmitPage::newRefund(context, bill);
    else
        RefundSubmitPage::editRefund(context, bill, source);
}

void setBillDeleter(std::function<bool(const Bill &)> deleter) { hooks().deleter = std::move(deleter); }
bool deleteBill(const Bill &bill)
{
    // The replacement's result is returned unchanged, so it must follow the same rule: true only
    // when the bill is gone.
    if (hooks().deleter)
        return hooks().deleter(bill);
    // Deleting undoes the bill's effect on its accounts in the same step.
    try {
        balance::AssetDataHelper::deleteBill(balance::BillRow(bill.toDbJson()));
        // Reached only when the helper did not throw; an exception becomes false, so callers must
        // check the result before they drop the bill from view.
        return true;
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("delete bill failed: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

void setSyncStarter(std::function<void()> start) { hooks().sync = std::move(start); }
void startSync()
{
    if (hooks().sync)
        hooks().sync();
    else
        async::startDetached(DataSyncer::instance().startSync(), "sync after delete");
}

void setLoginPageOpener(std::function<void(QWidget *)> opener) { hooks().login = std::move(opener); }
void openLoginPage(QWidget *context)
{
    if (hooks().login)
        hooks().login(context);
    else
        LoginPage::open(context);
}

// A second factory under the same name replaces the first.
void setPageFactory(const QString &name, PageFactory factory) { hooks().pages.insert(name, std::move(factory)); }

QWidget *makePage(const QString &name, const QString &title, const QVariantMap &args)
{
    const auto it = hooks().pages.constFind(name);
    // An unknown name, an empty factory and a factory that returns nullptr all end at the
    // placeholder, so callers always get a widget. The title is used only there; a factory sees
    // just the args.
    if (it != hooks().pages.constEnd() && *it) {
        if (QWidget *w = (*it)(args))
            return w;
    }
    auto *page = new LazyLoadEmptyPage(title, true);
    page->setObjectName(QStringLiteral("page_") + name);
    return page;
}

void setTokenMissingSource(std::function<bool()> source) { hooks().tokenMissing = std::move(source); }
bool tokenMissing() { return hooks().tokenMissing ? hooks().tokenMissing() : LoginTokenRefresher::needRefresh(); }

void setTokenRefreshRunner(TokenRefreshRunner runner) { hooks().tokenRunner = std::move(runner); }

// The refresher is handed to the coroutine as a parameter, not as a capture: parameters are copied
// into the coroutine's frame, while captures would vanish with the temporary lambda at the end of
// the statement.
void startTokenRefresh(const std::shared_ptr<LoginTokenRefresher> &refresher)
{
    if (!refresher)
        return;
    if (hooks().tokenRunner) {
        hooks().tokenRunner(refresher);
        return;
    }
    // The copy keeps the refresher alive until the attempt ends, even when the home goes first.
    async::startDetached(
        [](std::shared_ptr<LoginTokenRefresher> r) -> QCoro::Task<> { co_await r->startRefreshToken(); }(refresher),
        "token refresh");
}

// Drops the page factories along with the replacements, so pages needed afterwards must be
// registered again.
void resetForTest() { hooks() = Hooks{}; }

} // namespace home_hooks
