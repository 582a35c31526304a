/*
 * Connects the book screens to the home window and the month chooser by registering callbacks, so
 * those callers need no knowledge of the page classes. install has to run before the pages or the
 * editor are asked for.
 */
#include "ui/book/BookModule.h"

#include "book/BookManager.h"
#include "core/functions.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/book/BookDetailPage.h"
#include "ui/book/BookListPage.h"
#include "ui/book/BookSubmitPage.h"
#include "ui/book/ClearBookPage.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/widget/picker/ChooseMonthWidget.h"

#include <memory>

namespace book_module {

void install()
{
    home_hooks::setPageFactory(QStringLiteral("books"), [](const QVariantMap &) { return new BookListPage(1); });
    home_hooks::setPageFactory(QStringLiteral("clear_book"), [](const QVariantMap &) { return new ClearBookPage; });
    month_hooks::setBookEditorOpener([](QWidget *context) {
        const Book book = BookManager::instance().currentBook.value_or(Book::newDefaultBook());
        // The local default book is always the user's own; a shared book only its owner edits.
        if (book.bookid.value_or(-1) != -1 && !book_rules::canEditBook(book)) {
            functions::toast(S::book_can_not_edit_other_book());
            return;
        }
        // The editor gets its own copy, so its edits reach the current book only through
        // updateCurrentBook after a successful save.
        base::gotoPage(context, new BookSubmitPage(std::make_shared<Book>(book)));
    });
}

} // namespace book_module
