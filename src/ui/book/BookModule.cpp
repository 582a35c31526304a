#include "ui/book/BookModule.h"

#include "book/BookManager.h"
#include "ui/base/HomeWindow.h"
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
        const std::optional<Book> &current = BookManager::instance().currentBook;
        base::gotoPage(context, new BookSubmitPage(std::make_shared<Book>(current.value_or(Book::newDefaultBook()))));
    });
}

} // namespace book_module
