/*
 * Shows the name of one book and deletes that book once the user has passed the code dialog. The
 * button leads to confirm, and an accepted code starts _startDelete, which asks the server first
 * and changes local data only after a success. The loading flag spans the request and blocks both
 * steps while it is set.
 */
#include "ui/book/DeleteBookPage.h"

#include "book/BookManager.h"
#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/network/api/BookAPI.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/book/BookListPresenter.h"
#include "ui/book/ClearBookPage.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLDialogReact.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

DeleteBookPage::DeleteBookPage(const Book &book, QWidget *parent) : BasePage(parent), m_book(book)
{
    setObjectName(QStringLiteral("deleteBookPage"));
    QPointer<DeleteBookPage> self(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new KLAppBar(S::title_book_delete(), this));
    auto *body = new QWidget;
    auto *c = new QVBoxLayout(body);
    c->setContentsMargins(12, 12, 12, 12);
    c->setSpacing(0);
    OptionItem::Options o;
    o.title = S::book_delete_name();
    o.trailingText = book.name.value_or(QString());
    o.lastInGroup = true;
    auto *row = new OptionItem(o);
    row->setObjectName(QStringLiteral("deleteBookRow"));
    c->addWidget(row);
    m_button = book_pages::addDangerFooter(c, S::book_delete_alert(), S::book_delete_confirm(),
                                           QStringLiteral("deleteBookButton"), [self] {
                                               if (self)
                                                   self->confirm();
                                           });
    col->addWidget(body, 1);
}

void DeleteBookPage::confirm()
{
    // Spares the user a dialog during a running delete; _startDelete repeats the test for the time
    // the dialog was open.
    if (m_loading)
        return;
    QPointer<DeleteBookPage> self(this);
    base::showConfirmCodeDialog(this, [self] {
        if (self)
            async::startDetached(self->_startDelete(), "delete book");
    });
}

QCoro::Task<> DeleteBookPage::_startDelete()
{
    if (m_loading)
        co_return;
    QPointer<DeleteBookPage> self(this);
    m_loading = true;
    m_button->setLoading(true);
    // Copied before the await, since the local steps below also run when the page and its members
    // are gone.
    const qint64 bookId = m_book.bookid.value_or(-1);
    const APIResult<NoData> r =
        co_await async::awaitLogged(BookAPI().deleteBook(session_hooks::userIdOrEmpty(), bookId), {},
                                    QStringLiteral("delete book failed: "));
    // Every answer ends the busy state, so a failed delete can be tried again.
    if (self) {
        m_loading = false;
        m_button->setLoading(false);
    }
    // A failure ends here with the local book untouched and the page still open.
    if (!r.isSuccess())
        co_return;
    // The server has deleted the book: this device follows whether or not the page is still open.
    BookListPresenterImpl::forgetBook(bookId);
    if (self) {
        // Emitted before the pop, while the page still exists to send it.
        emit self->deleted();
        base::popPage(self);
    }
    // Works from the local id alone, because the page may already be gone here, closed by the user
    // or by the pop above.
    BookManager::instance().deleteBook(bookId);
}
