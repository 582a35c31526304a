#pragma once
#include "bean/Book.h"
#include "mvp/mvp.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>

// Receives the book lists; isFinal is true when no server request follows this delivery.
class BookListView : public IView {
public:
    virtual void onGetList(const QList<Book> &list, bool isFinal) = 0;
};

class BookListPresenter : public IPresenter<BookListView> {
public:
    // visible: 1 the shown books, 0 the hidden ones, -1 all.
    virtual QCoro::Task<QList<Book>> loadFromDB(qint64 visible) = 0;
    virtual QCoro::Task<std::optional<QList<Book>>> loadFromAPI(qint64 visible) = 0;
    virtual QCoro::Task<> refresh(qint64 visible, bool force) = 0;
};

// The one source of book lists: the local table first, the server when the local copy is missing
// or older than 12 hours. A server answer replaces the user's rows of that visibility, and the
// members of every listed book, in one transaction; a failed request leaves everything as it was.
class BookListPresenterImpl : public BookListPresenter {
public:
    static constexpr qint64 kRefreshIntervalMs = 43200000;

    BookListPresenterImpl() = default;
    BookListPresenterImpl(const BookListPresenterImpl &) = delete;
    BookListPresenterImpl &operator=(const BookListPresenterImpl &) = delete;
    // A request still under way when its owner goes finishes without touching the presenter.
    ~BookListPresenterImpl() override { *m_alive = false; }

    QCoro::Task<QList<Book>> loadFromDB(qint64 visible) override;
    QCoro::Task<std::optional<QList<Book>>> loadFromAPI(qint64 visible) override;
    QCoro::Task<> refresh(qint64 visible, bool force) override;

    static QString refreshKey(qint64 visible);
    // True when the stamps of that visibility are missing or older than intervalMs (-1 checks both).
    static bool isStale(qint64 visible, qint64 intervalMs = kRefreshIntervalMs);

    // Bills of a book that is gone (deleted, left, or no longer listed by the server) can never be
    // synchronised: they leave the upload queue, with a log line. Returns how many went.
    static int dropPendingBills(qint64 bookId);
    // The server has deleted the book or let me leave it: its row and its unsynchronised bills
    // leave this device. A failing store is logged; the next list from the server drops the row.
    static void forgetBook(qint64 bookId);

    // While the server has not yet taken a visibility change made on this device, a list it sends
    // may still carry the old value and would undo the change here, so a reload keeps to the local
    // rows until then. Held for as long as that request runs.
    class LocalChangeHold {
    public:
        LocalChangeHold();
        LocalChangeHold(LocalChangeHold &&other) noexcept;
        LocalChangeHold(const LocalChangeHold &) = delete;
        LocalChangeHold &operator=(const LocalChangeHold &) = delete;
        LocalChangeHold &operator=(LocalChangeHold &&) = delete;
        ~LocalChangeHold();

    private:
        bool m_held = true;
    };
    static bool localChangePending();

    static void _saveList(const QList<Book> &list, qint64 visible);
    static void _sortBookList(QList<Book> &list);
    static QStringList _getQueryWheres(qint64 visible);
    static QVariantList _getQueryArgs(qint64 visible);

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
