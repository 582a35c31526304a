#pragma once
#include "bean/Bill.h"
#include "bean/Book.h"

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

// What the home page needs from screens and services built elsewhere. Each call goes straight to
// its owner; the setters are seams for tests, which put scripted replacements in their place.
class LoginTokenRefresher;

namespace home_hooks {

// The session as the home reads it: the logged-in user (the empty text when nobody is) and the
// current book (read from the local book table by the current book id; -1 is the local default
// book and needs no row).
QString userId();
bool isLoggedIn();
qint64 currentBookId();
std::optional<Book> currentBook();
std::optional<BookConfig> currentConfig();
// Tests and the session install a replacement for the book lookup.
void setCurrentBookSource(std::function<std::optional<Book>()> source);

// The bill editor: a new bill of a type at a time, or the edit of an existing bill.
struct EditorArgs {
    int initType = 0;
    std::optional<QDateTime> billTime;
    std::optional<Bill> editBill;
};
void setBillEditorOpener(std::function<void(QWidget *context, const EditorArgs &args)> opener);
void openBillEditor(QWidget *context, const EditorArgs &args);

// The debt page (bills of types 6 and 7) and the refund editor.
void setDebtEditorOpener(std::function<void(QWidget *context, const Bill &bill)> opener);
void openDebtEditor(QWidget *context, const Bill &bill);
void setRefundEditorOpener(std::function<void(QWidget *context, const Bill &bill, const std::optional<Bill> &source,
                                              bool isNew)> opener);
void openRefundEditor(QWidget *context, const Bill &bill, const std::optional<Bill> &source, bool isNew);

// Stores the bill as deleted (status 0) and undoes its effect on the local account balances, in
// one transaction: false when it failed, and then nothing changed.
void setBillDeleter(std::function<bool(const Bill &bill)> deleter);
bool deleteBill(const Bill &bill);

// Starts the bill synchroniser without waiting; a test may put its own starter in its place.
void setSyncStarter(std::function<void()> start);
void startSync();

// The login page (built by the login screens).
void setLoginPageOpener(std::function<void(QWidget *context)> opener);
void openLoginPage(QWidget *context);

// Pages of later screens by name ("assets", "budgets", "baoxiao", "search", "cards", "settings",
// "install_repeat", "statistics", "books", "account", "feedback", "category_stat"). A missing
// factory gives a page with only a title bar.
using PageFactory = std::function<QWidget *(const QVariantMap &args)>;
void setPageFactory(const QString &name, PageFactory factory);
QWidget *makePage(const QString &name, const QString &title, const QVariantMap &args = {});

// A logged-in user without a login token sees only the token-refresh view
// (LoginTokenRefresher::needRefresh; a test may put its own source in its place).
void setTokenMissingSource(std::function<bool()> source);
bool tokenMissing();
// Starts one attempt of the token refresher (not awaited); tests put in a scripted refresher.
// The default runs LoginTokenRefresher::startRefreshToken and keeps the refresher alive meanwhile.
using TokenRefreshRunner = std::function<void(const std::shared_ptr<LoginTokenRefresher> &)>;
void setTokenRefreshRunner(TokenRefreshRunner runner);
void startTokenRefresh(const std::shared_ptr<LoginTokenRefresher> &refresher);

// Tests: back to the real calls.
void resetForTest();

} // namespace home_hooks
