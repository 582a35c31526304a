/*
 * Feeds a picker sheet with books from the local store and from the server, passing both results
 * through one filter that never hands on an empty list. The base list class calls the overrides,
 * while a local-refresh event makes the sheet read the store again and replace its rows. The
 * visibility given at construction selects the books for both sources and the time stamp that
 * decides whether the server is asked.
 */
#include "ui/book/ChooseBookSheet.h"

#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/book/BookItems.h"
#include "ui/book/BookListPage.h"

#include <QPointer>

ChooseBookSheet::ChooseBookSheet(const QString &title, std::function<void(const Book &)> onChoose, qint64 visible,
                                 std::optional<qint64> markedId, QWidget *parent)
    : AbsListSheet<Book>(Fields{title, std::nullopt, false}, std::nullopt, parent)
    , m_onChoose(std::move(onChoose))
    , m_visible(visible)
    , m_marked(markedId)
{
    setObjectName(QStringLiteral("chooseBookSheet"));
    // Books added, edited or hidden under "管理" show when the sheet comes back.
    EventBus::instance().addListener(
        events::kBookRefreshLocal,
        [this](const QVariant &) { async::startDetached(reloadLocal(), "book sheet"); }, this);
}

QCoro::Task<> ChooseBookSheet::reloadLocal()
{
    // The sheet may be destroyed while the read is pending, so the guard is tested before its rows
    // are touched.
    QPointer<ChooseBookSheet> self(this);
    const QList<Book> local = co_await loadFromDB();
    if (self)
        onGetData(local);
}

QList<Book> ChooseBookSheet::_filterBookList(const std::optional<QList<Book>> &list)
{
    // No value and an empty list are treated alike: either gives one default book, so there is a
    // row to pick.
    if (list && !list->isEmpty())
        return *list;
    return QList<Book>{Book::newDefaultBook(nullptr)};
}

QCoro::Task<QList<Book>> ChooseBookSheet::loadFromDB()
{
    QList<Book> local;
    try {
        // A read that throws leaves the list empty, which the filter then turns into the default
        // book.
        local = co_await m_presenter.loadFromDB(m_visible);
    } catch (const std::exception &) {
    }
    co_return _filterBookList(local);
}

QCoro::Task<bool> ChooseBookSheet::needRefresh(const QList<Book> &)
{
    if (session_hooks::userIdOrEmpty().isEmpty())
        co_return false;
    // Only the stamps of the lists of one visibility are written, so a picker over all books
    // asks the server on every opening.
    co_return functions::isExpired(BookListPresenterImpl::refreshKey(m_visible), kSheetRefreshMs);
}

QCoro::Task<std::optional<QList<Book>>> ChooseBookSheet::loadFromAPI()
{
    // Failure has to be told apart before filtering, which would otherwise replace the rows with
    // the lone default book.
    const std::optional<QList<Book>> remote = co_await m_presenter.loadFromAPI(m_visible);
    if (!remote)
        co_return std::nullopt; // keep what is on screen
    co_return _filterBookList(remote);
}

QWidget *ChooseBookSheet::buildItem(const Book &book, int)
{
    // Both ids must exist: comparing the optionals directly would mark a book without an id
    // whenever no mark was given.
    const bool checked = m_marked && book.bookid && *m_marked == *book.bookid;
    return new BookItemForChooseWidget(book, checked, m_onChoose);
}

QList<ActionItem> ChooseBookSheet::buildActions()
{
    QPointer<ChooseBookSheet> self(this);
    return {ActionItem{S::common_manage(), KIcon::None, [self] {
                           if (!self)
                               return;
                           base::gotoPage(self, new BookListPage(1));
                       }}};
}
