/*
 * Delivers book lists in up to two steps: refresh hands the view the stored rows, then asks the
 * server only when a user is logged in, no local change is pending and the rows are empty or
 * stale. A server answer must pass the session check, then replaces the stored rows through
 * _saveList, is sorted and goes to the view. The stamps that _saveList records are the ones
 * isStale reads at the next refresh.
 */
#include "ui/book/BookListPresenter.h"

#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/functions.h"
#include "core/network/api/BookAPI.h"
#include "database/BillDao.h"
#include "database/BookDao.h"
#include "database/BookMemberDao.h"
#include "database/TableAccess.h"
#include "utils/logger.h"

#include <QSet>
#include <algorithm>

namespace {
// Shared by all presenters, so a hold taken anywhere keeps unforced reloads off the server. It is
// a count because holds can overlap.
int g_localChanges = 0;
}

BookListPresenterImpl::LocalChangeHold::LocalChangeHold()
{
    ++g_localChanges;
}

BookListPresenterImpl::LocalChangeHold::LocalChangeHold(LocalChangeHold &&other) noexcept
{
    // The count passes over with the object: nothing is added here and the source gives up its
    // decrement, so one hold still adds 1 and takes away 1.
    other.m_held = false;
}

BookListPresenterImpl::LocalChangeHold::~LocalChangeHold()
{
    if (m_held)
        --g_localChanges;
}

bool BookListPresenterImpl::localChangePending()
{
    return g_localChanges > 0;
}

QString BookListPresenterImpl::refreshKey(qint64 visible)
{
    return QStringLiteral("book_refresh_") + QString::number(visible);
}

bool BookListPresenterImpl::isStale(qint64 visible, qint64 intervalMs)
{
    // The full list has no stamp of its own: it is stale as soon as either half is.
    if (visible == -1)
        return functions::isExpired(refreshKey(1), intervalMs) || functions::isExpired(refreshKey(0), intervalMs);
    return functions::isExpired(refreshKey(visible), intervalMs);
}

QStringList BookListPresenterImpl::_getQueryWheres(qint64 visible)
{
    // Each ? takes its value by position from _getQueryArgs, so both must change together.
    // Visibility 0 gives three marks and the values uid, uid, 0.
    QStringList wheres{QStringLiteral("(userid=? OR memberid=?)")};
    if (visible != -1)
        wheres << QStringLiteral("visible=?");
    return wheres;
}

QVariantList BookListPresenterImpl::_getQueryArgs(qint64 visible)
{
    const QString uid = session_hooks::userIdOrEmpty();
    QVariantList args{uid, uid};
    if (visible != -1)
        args << visible;
    return args;
}

QCoro::Task<QList<Book>> BookListPresenterImpl::loadFromDB(qint64 visible)
{
    const QList<OrderByCol> order{{QStringLiteral("visible"), false},
                                  {QStringLiteral("sort"), true},
                                  {QStringLiteral("createtime"), true}};
    co_return BookDao().listAll(_getQueryWheres(visible), _getQueryArgs(visible), order, false);
}

QCoro::Task<std::optional<QList<Book>>> BookListPresenterImpl::loadFromAPI(qint64 visible)
{
    // Copied into the coroutine, so the flag can still be read after co_await when the presenter
    // is already destroyed.
    const std::shared_ptr<bool> alive = m_alive;
    const QString uid = session_hooks::userIdOrEmpty();
    const auto r = co_await BookAPI().list(uid, visible);
    if (!r.isSuccess())
        co_return std::nullopt;
    if (session_hooks::userIdOrEmpty() != uid) {
        // Logged out (or in as someone else) while the request ran: that user's books would
        // replace the current user's rows and drop their unsynchronised bills.
        logger::d(QStringLiteral("book list dropped: the session changed"));
        co_return std::nullopt;
    }
    QList<Book> list = r.data.value_or(QList<Book>());
    try {
        // Stored before the alive check, so the answer is kept even when the page has closed;
        // _saveList is static and needs no live presenter.
        _saveList(list, visible);
    } catch (const std::exception &e) {
        // Nothing was replaced: the transaction rolled back and the local rows stay.
        logger::w(QStringLiteral("books not stored: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
    _sortBookList(list);
    if (!*alive)
        co_return list;
    if (BookListView *v = view())
        v->onGetList(list, true);
    co_return list;
}

QCoro::Task<> BookListPresenterImpl::refresh(qint64 visible, bool force)
{
    const std::shared_ptr<bool> alive = m_alive;
    const bool loggedIn = !session_hooks::userIdOrEmpty().isEmpty();
    if (force) {
        if (loggedIn)
            co_await loadFromAPI(visible);
        co_return;
    }
    QList<Book> local =
        co_await async::awaitLogged(loadFromDB(visible), {}, QStringLiteral("books unreadable: "));
    // Nobody logged in never asks the server, so the local list is all there will be.
    if (!*alive)
        co_return;
    // With stored rows that are fresh, need is false and the delivery below is final. With no rows
    // and a logged-in user it is true, and a second delivery follows only if the request succeeds.
    const bool need = loggedIn && !localChangePending() && (local.isEmpty() || isStale(visible));
    if (BookListView *v = view())
        v->onGetList(local, !need);
    // Checked again because onGetList has just run the view's code, which may have ended the
    // presenter.
    if (need && *alive)
        co_await loadFromAPI(visible);
}

int BookListPresenterImpl::dropPendingBills(qint64 bookId)
{
    const QString uid = session_hooks::userIdOrEmpty();
    // Id -1 is the local default book, which the server never lists, so its bills must not be
    // dropped as those of a gone book.
    if (uid.isEmpty() || bookId == -1)
        return 0;
    const int n = BillDao().deleteAll(QStringList{QStringLiteral("userid=?"), QStringLiteral("bookid=?"),
                                                  QStringLiteral("status != 1")},
                                      {uid, bookId}, false);
    if (n > 0)
        logger::d(QStringLiteral("book %1 is gone: %2 unsynchronised bills dropped").arg(bookId).arg(n));
    return n;
}

void BookListPresenterImpl::forgetBook(qint64 bookId)
{
    try {
        // If deleting the row throws, the bills are left alone too.
        BookDao().deleteById(bookId);
        dropPendingBills(bookId);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("gone book %1 kept locally: ").arg(bookId) + QString::fromUtf8(e.what()));
    }
}

void BookListPresenterImpl::_saveList(const QList<Book> &list, qint64 visible)
{
    {
        Savepoint sp;
        BookDao dao;
        if (visible == -1) {
            // The full list: a stored book that the server no longer lists is gone.
            QSet<qint64> listed;
            for (const Book &b : list)
                if (b.bookid)
                    listed.insert(*b.bookid);
            // Must run before deleteAll, which removes the rows these ids are read from. With
            // books 5 and 7 stored and only 5 listed, the unsynchronised bills of 7 go. A list of
            // one visibility cannot show this, since a missing book may have moved to the other.
            for (const Book &old : dao.listAll(_getQueryWheres(-1), _getQueryArgs(-1), std::nullopt, false))
                if (old.bookid && *old.bookid != -1 && !listed.contains(*old.bookid))
                    dropPendingBills(*old.bookid);
        }
        dao.deleteAll(_getQueryWheres(visible), _getQueryArgs(visible), false);
        dao.saveAll(list);
        BookMemberDao members;
        for (const Book &b : list)
            if (b.members && !b.members->empty() && b.bookid)
                members.saveAll(QList<BookMember>(b.members->begin(), b.members->end()), *b.bookid);
        sp.release();
    }
    // An empty answer records no stamp, so it does not count as a fresh copy.
    if (list.isEmpty())
        return;
    if (visible == -1) {
        functions::recordExpire(refreshKey(1));
        functions::recordExpire(refreshKey(0));
    } else {
        functions::recordExpire(refreshKey(visible));
    }
}

void BookListPresenterImpl::_sortBookList(QList<Book> &list)
{
    // Shown books come first, then lower sort, then earlier creation; a missing visibility counts
    // as 1. Sorts 2 and 1 shown plus 0 hidden end up as 1, 2, 0. Full ties keep the server's
    // order.
    std::stable_sort(list.begin(), list.end(), [](const Book &a, const Book &b) {
        const qint64 va = a.visible.value_or(1), vb = b.visible.value_or(1);
        if (va != vb)
            return va > vb;
        const qint64 sa = a.sort.value_or(0), sb = b.sort.value_or(0);
        if (sa == sb)
            return a.createtimeInSec.value_or(0) < b.createtimeInSec.value_or(0);
        return sa < sb;
    });
}
