/*
 * Keeps the user's selected book in currentBook and its id in a per-user key, so init can find the
 * same book again. Changes of selection go through switchBook, which updates memory, then the
 * store, then sends the event. Hiding or deleting the current book first falls back to the default
 * one. A missing id counts as -1 in the id checks and in the store.
 */
#include "book/BookManager.h"

#include "account/AccountManager.h"
#include "utils/SessionHooks.h"
#include "core/UiSeams.h"
#include "core/eventbus/EventBus.h"
#include "core/kv/KV.h"
#include "database/BookDao.h"
#include "utils/logger.h"

BookManager &BookManager::instance()
{
    static BookManager m;
    return m;
}

BookManager::BookManager()
{
    // The lambda reads currentBook at each call, so later switches need no new registration.
    // Capturing this is fine because the instance is a function-local static.
    session_hooks::setCurrentBookIdSource([this]() -> std::optional<qint64> {
        return currentBook ? currentBook->bookid : std::nullopt;
    });
}

QCoro::Task<std::optional<Book>> BookManager::init()
{
    AccountManager &am = AccountManager::instance();
    if (!am.isLoggedIn()) {
        currentBook = Book(-1);
        co_return std::nullopt;
    }
    try {
        const qint64 id = KV::getUserInt(kCurrentBookKey).value_or(-1);
        const QString uid = am.userId();
        std::optional<Book> found = BookDao().findByUserAndId(id, uid);
        // canUser is asked as well because a row that is found may still be closed to this user.
        if (!found || !found->canUser(uid))
            found = Book::newDefaultBook();
        currentBook = found;
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("账本加载错误 Account init error:") + QString::fromUtf8(e.what()));
        // A throw above leaves currentBook unassigned, so a book held earlier survives a failed
        // reload.
        if (!currentBook)
            currentBook = Book::newDefaultBook();
    }
    co_return std::optional<Book>(currentBook); // a copy: co_return of an lvalue moves from it
}

bool BookManager::switchBook(const std::optional<Book> &book, bool showToast)
{
    if (!AccountManager::instance().isLoggedIn() || !book)
        return false;
    // Optional ids are compared, so two books without an id also count as the same and nothing is
    // sent.
    if (currentBook && currentBook->bookid == book->bookid)
        return false;
    currentBook = book;
    KV::saveUserInt(kCurrentBookKey, book->bookid.value_or(-1));
    // Sent last, so listeners that read currentBook or the stored key already see the new book.
    EventBus::instance().sendEvent(events::kBookSwitch);
    if (showToast)
        seams::showToast(QStringLiteral("账本切换完毕"), false);
    return true;
}

void BookManager::_switch2Default() { switchBook(Book::newDefaultBook(), false); }

bool BookManager::hideBook(qint64 bookId)
{
    if (!AccountManager::instance().isLoggedIn())
        return false;
    if (isCurrentBook(bookId))
        _switch2Default();
    return true;
}

bool BookManager::deleteBook(qint64 bookId)
{
    if (!AccountManager::instance().isLoggedIn())
        return false;
    // The switch comes before the delete event, so its listeners no longer find the deleted book
    // selected.
    if (isCurrentBook(bookId))
        _switch2Default();
    EventBus::instance().sendEvent(events::kBookDelete, QVariantList{QVariant(bookId)});
    EventBus::instance().sendEvent(events::kBookRefreshLocal);
    return true;
}

bool BookManager::updateCurrentBook(const Book &book)
{
    if (!AccountManager::instance().isLoggedIn())
        return false;
    if (!isCurrentBook(book.bookid.value_or(-1)))
        return false;
    currentBook = book;
    return true;
}

bool BookManager::isCurrentBook(qint64 bookId) const
{
    // Without a current book this gives -1, so isCurrentBook(-1) is then true.
    const qint64 current = currentBook ? currentBook->bookid.value_or(-1) : -1;
    return bookId == current;
}

std::optional<Book> BookManager::heldOrStored(qint64 bookId) const
{
    // Unlike isCurrentBook, this needs a held book: asking for -1 with none held goes to the
    // database.
    if (currentBook && currentBook->bookid.value_or(-1) == bookId)
        return currentBook;
    return BookDao().findById(QVariant(bookId));
}
