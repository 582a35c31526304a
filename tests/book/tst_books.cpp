// The book screens against the fake server: the list presenter's rules (local first, stamps,
// failures keep the rows, one transaction), the picker, the editor (covers, start day, year
// books), switching books, sharing (invite, join, remove, quit), hiding, clearing and deleting.
#include "account/AccountManager.h"
#include "book/BookManager.h"
#include "common/LeavePage.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "utils/Clock.h"
#include "core/UiSeams.h"
#include "core/balance/BalanceStore.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "core/network/ObjectUpload.h"
#include "database/BillDao.h"
#include "database/BookDao.h"
#include "database/BookMemberDao.h"
#include "database/TableAccess.h"
#include "fakeserver/BookHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "fakeserver/PictureHandlers.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/book/BookDetailPage.h"
#include "ui/book/BookItems.h"
#include "ui/book/BookListPage.h"
#include "ui/book/BookListPresenter.h"
#include "ui/book/BookModule.h"
#include "ui/book/BookPickers.h"
#include "ui/book/BookSubmitPage.h"
#include "ui/book/ChooseBookSheet.h"
#include "ui/book/ClearBookPage.h"
#include "ui/book/DeleteBookPage.h"
#include "ui/book/JoinBookPage.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomeWidgets.h"
#include "ui/image/FilePickers.h"
#include "ui/image/ImageCropPage.h"
#include "ui/image/UploadImageTipsSheet.h"
#include "ui/theme/ThemeHelper.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/dialog/KLTextArea.h"
#include "ui/widget/picker/ChooseMonthWidget.h"
#include "utils/date_utils.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QWheelEvent>

using json = nlohmann::ordered_json;

namespace {
// The one window of the whole run, created in initTestCase. The helpers below use it without a
// check, so none of them may run earlier.
HomeWindow *g_window = nullptr;

// Keeps each delivery together with its isFinal flag, so a case can check how often the presenter
// answered, in which order, and which answer it called the last.
struct RecordingView : BookListView {
    QList<QPair<QList<Book>, bool>> calls;
    void onGetList(const QList<Book> &list, bool isFinal) override { calls << qMakePair(list, isFinal); }
};

// A book without a name becomes an empty string instead of being skipped, so positions and length
// still match the list of books.
QStringList names(const QList<Book> &list)
{
    QStringList out;
    for (const Book &b : list)
        out << b.name.value_or(QString());
    return out;
}

// Works from the top down. The limit of ten keeps an overlay that does not go away from hanging
// the run. Deferred deletions are sent by hand, because deleteLater() would otherwise wait for the
// event loop and leave the dismissed overlay findable.
void closeOverlays()
{
    for (int i = 0; i < 10 && g_window->topOverlay(); ++i) {
        g_window->topOverlay()->dismiss();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Closes the overlays on top, then the pages down to the root one, then whatever overlays came to
// light underneath. The popped pages may be deleted by the time it returns, so a case must not use
// its page pointers afterwards.
void popToRoot()
{
    closeOverlays();
    while (g_window->pageCount() > 1)
        g_window->popPage();
    closeOverlays(); // sheets that were under the popped pages
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Waits until the top page is a T and returns it, or null after ms milliseconds. The result of the
// wait is ignored because the cast is repeated at the end, so callers have to check the pointer.
template<typename T>
T *topAs(int ms = 3000)
{
    (void)QTest::qWaitFor([] { return qobject_cast<T *>(g_window->topPage()) != nullptr; }, ms);
    return qobject_cast<T *>(g_window->topPage());
}

// Looks only into the topmost overlay and fetches it anew on each round, since the overlay wanted
// may open late or replace another one. An empty name takes the first child of the type; null
// means that the time ran out.
template<typename T>
T *overlayChild(const QString &name = QString(), int ms = 3000)
{
    T *found = nullptr;
    (void)QTest::qWaitFor([&] {
        Overlay *o = g_window->topOverlay();
        found = o ? (name.isEmpty() ? o->findChild<T *>() : o->findChild<T *>(name)) : nullptr;
        return found != nullptr;
    }, ms);
    return found;
}

// Hits the centre of the widget and then lets queued events run, so that what the click has posted
// is done before the next check. Answers from the server may still be on their way.
void click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    QCoreApplication::processEvents();
}

// A ProcessButton wraps the button that takes the click, so the inner one is hit. The QVERIFY2
// returns from this helper only: with a wrong name the case is marked failed but runs on.
void tapProcess(QWidget *host, const char *name)
{
    auto *b = host->findChild<ProcessButton *>(QLatin1String(name));
    QVERIFY2(b, name);
    QTest::mouseClick(b->button(), Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Types the pinned code back into the confirmation dialog.
void typeConfirmCode()
{
    auto *field = overlayChild<KLTextArea>(QStringLiteral("dialogField"));
    QVERIFY(field);
    // The same number that initTestCase gives to setConfirmCodeSourceForTest; the two have to
    // change together.
    field->setText(QStringLiteral("4321"));
    auto *ok = overlayChild<KitButton>(QStringLiteral("dialogConfirm"));
    QVERIFY(ok);
    click(ok);
}

// Reads the row from the database and not from the copy a page holds. A missing book or an empty
// column gives -9, which equals neither 0 nor 1, so a lost row cannot pass for a hidden or a shown
// one.
qint64 localVisible(qint64 id)
{
    const auto b = BookDao().findById(id);
    return b ? b->visible.value_or(-9) : -9;
}
} // namespace

// Each case starts from init(): u1 is logged in, the fake server holds three books, and the local
// book, member and bill tables are empty. Local rows appear only through a refresh or a save,
// which is why many cases run refresh(-1, true) before they read stored(). The cases share the
// window, the clock and the database, so whatever else they change they have to undo.
class TestBooks : public QObject {
    Q_OBJECT
    nettest::Env env;
    // Both handlers work on env.server and are deleted in cleanupTestCase, while env is still
    // alive.
    BookHandlers *books = nullptr;
    PictureHandlers *pictures = nullptr;
    // Names of the events heard, in the order they arrived. init() empties it, so each case sees
    // only its own.
    QStringList events;
    // Payload of the latest book.submit. Nothing resets it between cases, so look for the event in
    // the list before trusting this value.
    QVariant submitted;
    // What the replaced clock returns, in milliseconds. It is set once to noon of 15 March 2025
    // and then stands still, so stamps do not age during a case.
    qint64 nowMs = 0;

    // Also puts the current book back to the default one, so that a book chosen by the previous
    // user or case does not carry over.
    void login(const char *uid)
    {
        QVERIFY(env.sessionLogin(QString::fromLatin1(uid)));
        BookManager::instance().currentBook = Book::newDefaultBook();
    }
    // 501 and 502 are shown, 503 is hidden. 502 was created 100 seconds before 501, which is why
    // it comes first in the expected lists although its id is higher. Without the two stamps the
    // next unforced refresh has to ask the server.
    void seed()
    {
        env.server.books() = json::array();
        env.server.members() = json::object();
        books->addBook(BookHandlers::book(501, "u1", "家庭账本", "--", 1, 0, 1700000100));
        books->addBook(BookHandlers::book(502, "u1", "生意账本", "https://img.kelora.invalid/c1.png", 1, 0, 1700000000));
        books->addBook(BookHandlers::book(503, "u1", "旧账本", "--", 0, 0, 1700000200));
        TableAccess::rawExec(QStringLiteral("DELETE FROM user_book2"), {});
        TableAccess::rawExec(QStringLiteral("DELETE FROM book_member"), {});
        TableAccess::rawExec(QStringLiteral("DELETE FROM user_bill"), {});
        for (const char *k : {"book_refresh_1", "book_refresh_0"})
            KV::removeUser(QLatin1String(k));
    }
    // A missing row gives an empty Book and no error, so a wrong id shows only in the checks that
    // follow.
    Book stored(qint64 id) { return BookDao().findById(id).value_or(Book()); }
    // A Book as the server keeps it.
    Book serverBook(qint64 id)
    {
        // An id the server does not hold ends in an empty Book, which deleteTheCurrentBook takes
        // as the sign that the book is gone.
        for (const json &b : env.server.books())
            if (b.value("bookid", qint64(0)) == id)
                return *Book::fromJson(b);
        return Book();
    }
    // Counts requests to the book controller only. Clearing goes to the data controller, so the
    // cases about it ask requestsTo themselves.
    int requests(const char *act) { return int(env.server.requestsTo(QStringLiteral("book"), QLatin1String(act)).size()); }
    // Opens the detail page of a stored book; null unless its first member list arrived.
    BookDetailPage *openDetail(qint64 id)
    {
        auto *detail = new BookDetailPage(std::make_shared<Book>(stored(id)));
        // The spy is attached before the page opens, so a member list that arrives during gotoPage
        // is caught too. That is also why the count is looked at before waiting: wait() would want
        // one more signal and run into its timeout.
        QSignalSpy shown(detail, &BookDetailPage::membersShown);
        base::gotoPage(g_window, detail);
        if (shown.count() == 0 && !shown.wait(3000))
            return nullptr;
        // The members can be shown while the refresh indicator still turns. Waiting for it to stop
        // lets a case start a refresh of its own and see it begin.
        const bool settled =
            QTest::qWaitFor([detail] { return !detail->refreshIndicator()->isRefreshing(); }, 3000);
        return settled ? detail : nullptr;
    }

private slots:
    void initTestCase()
    {
        nowMs = date_utils::toSec(date_utils::localDateTime(2025, 3, 15, 12, 0, 0)) * 1000;
        kclock::setSource([this] { return nowMs; });
        // With animations running, overlays and pages could still be moving or half gone when a
        // case looks at them.
        kit_anim::setEnabledForTest(false);
        QVERIFY(env.setUp());
        KV::init();
        S::load(QLocale(QLocale::Chinese, QLocale::China));
        for (const char *uid : {"u1", "u2"}) {
            json user = json::object();
            user["id"] = uid;
            // The first user is 甲 and the second 乙. The cases tell them apart by id: u1 owns the
            // seeded books and u2 is the member or the stranger.
            user["name"] = QByteArray(uid) == "u1" ? "甲" : "乙";
            env.server.addUser(user, QStringLiteral("%1@example.com").arg(QLatin1String(uid)), QStringLiteral("123456"));
        }
        books = new BookHandlers(env.server);
        books->attach();
        pictures = new PictureHandlers(env.server);
        QVERIFY(pictures->start());
        pictures->attach();
        // Asked for only after start() has succeeded, and set before any case can upload a cover.
        object_upload::setUploadUrl(pictures->uploadUrl());
        base::setConfirmCodeSourceForTest([] { return 4321; });
        book_module::install();
        // The listeners stay for the whole run and append to one list, so the order between
        // different events can be checked as well.
        for (const QString &e : {events::kBookRefreshLocal, events::kBookDelete, events::kBookSwitch,
                                 QStringLiteral("book.submit"), QStringLiteral("book.rangechanged"),
                                 QStringLiteral("bill.main_refresh_local")})
            EventBus::instance().addListener(e, [this, e](const QVariant &v) {
                events << e;
                if (e == QLatin1String("book.submit"))
                    submitted = v;
            });
        g_window = new HomeWindow;
        HomeWindow::setMain(g_window);
        // An empty root page. popToRoot() stops at it, and a pageCount() of 1 therefore means that
        // the pages a case opened are gone.
        g_window->pushPage(new QWidget);
        g_window->resize(400, 800);
        g_window->show();
    }
    void cleanupTestCase()
    {
        // The pages go first, while the handlers still exist to answer a request that a page may
        // have under way.
        popToRoot();
        delete books;
        delete pictures;
    }
    void init()
    {
        login("u1");
        seed();
        // The records are emptied last, so that nothing caused by the login or the seeding counts
        // for the case. A planned failure that was not used up is dropped too, or it would hit the
        // next case.
        events.clear();
        env.toasts.clear();
        env.server.clearRequests();
        books->failNext.clear();
    }
    void cleanup()
    {
        popToRoot();
        // A closed page's member or list request ends inside the case that started it, not
        // in the next one's request counts.
        QVERIFY(env.waitForOpenRequests());
    }

    // ---- presenter

    void presenterLoadsLocalThenServerAndStamps()
    {
        BookListPresenterImpl p;
        RecordingView view;
        p.setView(&view);
        nettest::run(p.refresh(1, false));
        // Two deliveries: first the local rows, none yet and marked as not final, then the
        // server's list.
        QCOMPARE(view.calls.size(), 2);
        QVERIFY(view.calls[0].first.isEmpty());
        QCOMPARE(view.calls[0].second, false);
        // The account's default book first, then by equal sort the older book first; hidden
        // books are not of this visibility.
        QCOMPARE(names(view.calls[1].first), (QStringList{"默认账本", "生意账本", "家庭账本"}));
        QCOMPARE(view.calls[1].first.first().bookid.value_or(0), -1);
        QCOMPARE(view.calls[1].second, true);
        QVERIFY(!functions::isExpired(BookListPresenterImpl::refreshKey(1), 1000));
        // Only the list that was asked for is stamped; the one of hidden books still counts as
        // expired.
        QVERIFY(functions::isExpired(BookListPresenterImpl::refreshKey(0), 1000));
        // Fresh and not empty: delivered once, final, and the server is not asked.
        view.calls.clear();
        env.server.clearRequests();
        nettest::run(p.refresh(1, false));
        QCOMPARE(view.calls.size(), 1);
        QCOMPARE(view.calls[0].second, true);
        QCOMPARE(requests("list"), 0);
        // All books: one stamp fresh, the other missing, so the server is asked; both stamps written.
        nettest::run(p.refresh(-1, false));
        QCOMPARE(requests("list"), 1);
        QVERIFY(!functions::isExpired(BookListPresenterImpl::refreshKey(0), 1000));
        QCOMPARE(names(view.calls.last().first), (QStringList{"默认账本", "生意账本", "家庭账本", "旧账本"}));
    }

    void presenterFailureKeepsLocalRows()
    {
        BookListPresenterImpl p;
        // Forced and without a view: it only fills the tables, so the failure below has rows to
        // spare.
        nettest::run(p.refresh(-1, true));
        QCOMPARE(BookDao().totalCount(QStringLiteral("u1"), -1), 4);  // the default book stored too
        // Without its stamp the list counts as outdated, so the unforced refresh delivers the
        // local rows and then turns to the server.
        KV::removeUser(QStringLiteral("book_refresh_1"));
        RecordingView view;
        p.setView(&view);
        // A planned failure is used up by one request of that action; the next one is answered
        // normally.
        books->failNext.insert(QStringLiteral("list"), 500);
        nettest::run(p.refresh(1, false));
        QCOMPARE(view.calls.size(), 1);  // the local rows, not final; nothing after the failure
        QCOMPARE(view.calls[0].second, false);
        QCOMPARE(names(view.calls[0].first), (QStringList{"默认账本", "生意账本", "家庭账本"}));
        QCOMPARE(BookDao().totalCount(QStringLiteral("u1"), -1), 4);
        // A failure writes no stamp, so the next opening tries the server again.
        QVERIFY(functions::isExpired(BookListPresenterImpl::refreshKey(1), 1000));
    }

    // The shown books always include the default book; the hidden ones can come back empty.
    void presenterEmptyAnswerClearsRowsWithoutStamp()
    {
        BookListPresenterImpl p;
        nettest::run(p.refresh(-1, true));
        env.server.books() = json::array();
        KV::removeUser(QStringLiteral("book_refresh_0"));
        RecordingView view;
        p.setView(&view);
        nettest::run(p.refresh(0, true));
        // A forced refresh does not hand out the local rows first, so there is one delivery and it
        // is final.
        QCOMPARE(view.calls.size(), 1);
        QVERIFY(view.calls[0].first.isEmpty());
        QCOMPARE(view.calls[0].second, true);
        QCOMPARE(BookDao().totalCount(QStringLiteral("u1"), 0), 0);
        // Four rows were stored and only the hidden 503 is gone: 4 - 1 = 3.
        QCOMPARE(BookDao().totalCount(QStringLiteral("u1"), -1), 3);  // the shown ones were not asked for
        // An empty answer is stored but not stamped, so the list is asked for again next time.
        QVERIFY(functions::isExpired(BookListPresenterImpl::refreshKey(0), 1000));
        // Without books of its own the account still has its default book.
        nettest::run(p.refresh(1, true));
        QCOMPARE(names(view.calls.last().first), QStringList{"默认账本"});
        // Now the shown 501 and 502 go as well, 3 - 2 = 1, and the default book alone remains.
        QCOMPARE(BookDao().totalCount(QStringLiteral("u1"), -1), 1);
    }

    void presenterReplyWithoutListKeepsEverything()
    {
        BookListPresenterImpl p;
        nettest::run(p.refresh(-1, true));
        QCOMPARE(BookDao().totalCount(QStringLiteral("u1"), -1), 4);
        // A success that names no list is no "you have no books": nothing is replaced or dropped.
        env.server.setCannedReply(QStringLiteral("book/list"), {200, QByteArray(R"({"ec":200,"em":"","data":{}})")});
        // The stamp is removed to make sure that the canned reply is really asked for.
        KV::removeUser(QStringLiteral("book_refresh_1"));
        RecordingView view;
        p.setView(&view);
        nettest::run(p.refresh(-1, true));
        QCOMPARE(BookDao().totalCount(QStringLiteral("u1"), -1), 4);
        // How many deliveries there are is left open; what counts is that none of them shows an
        // empty list.
        for (const auto &call : view.calls)
            QVERIFY(!call.first.isEmpty());
        // The canned reply would otherwise go on answering the list requests of the cases that
        // follow.
        env.server.clearCannedReplies();
    }

    void presenterLoggedOutNeverAsks()
    {
        env.logout();
        // The account manager keeps a user of its own, which has to go too, or the presenter could
        // still find an id to ask for.
        AccountManager::instance().user.reset();
        BookListPresenterImpl p;
        RecordingView view;
        p.setView(&view);
        nettest::run(p.refresh(1, true));
        QCOMPARE(view.calls.size(), 0);  // forced while logged out: nothing at all
        nettest::run(p.refresh(1, false));
        // Unforced, the presenter delivers what is stored, calls it final and stops there without
        // a request.
        QCOMPARE(view.calls.size(), 1);
        QCOMPARE(view.calls[0].second, true);
        QCOMPARE(requests("list"), 0);
        // Nobody logged in owns nothing, not even a book whose owner is empty.
        Book anonymous(7);
        // With nobody logged in there is no user id either, so a bare comparison of the two empty
        // strings would make everyone the owner of this book.
        anonymous.userid = QString();
        QVERIFY(!book_rules::isOwner(anonymous));
        QVERIFY(!book_rules::canEditBook(anonymous));
    }

    void presenterReplacesMembersAndDropsBillsOfGoneBooks()
    {
        BookListPresenterImpl p;
        nettest::run(p.refresh(-1, true));
        // A pending bill of book 503, and one of 501 already synchronised.
        TableAccess::rawExec(QStringLiteral("INSERT INTO user_bill (id, userid, bookid, status, money, time, type) "
                                            "VALUES (?, 'u1', 503, 2, 10, 1741000000, 0)"),
                             {qint64(174100000000000001)});
        TableAccess::rawExec(QStringLiteral("INSERT INTO user_bill (id, userid, bookid, status, money, time, type) "
                                            "VALUES (?, 'u1', 501, 1, 10, 1741000000, 0)"),
                             {qint64(174100000000000002)});
        json &list = env.server.books();
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->value("bookid", qint64(0)) == 503) {
                // erase() invalidates the iterator, so the loop has to end right here.
                list.erase(it);
                break;
            }
        // Book 503 is missing from the new list, so its row goes and its pending bill with it;
        // otherwise the bill would be sent for a book the server no longer has. The bill of 501
        // shows that other books are left alone.
        nettest::run(p.refresh(-1, true));
        QVERIFY(!BookDao().findById(503));
        QCOMPARE(BillDao().listUnSync(QStringLiteral("u1")).size(), 0);
        QVERIFY(BillDao().findById(qint64(174100000000000002)));
    }

    // Another user logs in while the list of the first one is under way: the reply is dropped,
    // so the new user's books, their unsynchronised bills and their stamps stay as they were.
    void presenterDropsTheListOfASessionLeft()
    {
        // The rows of u2 are laid down under u2's own login. After that u1 logs in again, so that
        // the request below starts in the session that is about to be left.
        login("u2");
        for (const char *k : {"book_refresh_1", "book_refresh_0"})
            KV::removeUser(QLatin1String(k));
        BookDao().saveAll(QList<Book>{*Book::fromJson(BookHandlers::book(777, "u2", "乙的账本"))});
        TableAccess::rawExec(
            QStringLiteral("INSERT INTO user_bill (id, userid, bookid, status, money, time, type) "
                           "VALUES (?, 'u2', 777, 2, 10, 1741000000, 0)"),
            {qint64(174100000000000003)});
        login("u1");
        // The hook runs when the request reaches the server, so the user changes between the
        // question and its answer.
        env.server.setOnRequest([this](const FakeServer::Request &r) {
            if (r.ctrlAct() == QLatin1String("book/list"))
                QVERIFY(env.sessionLogin(QStringLiteral("u2")));
        });
        // Left in place, the hook would log u2 in during the list requests of later cases.
        auto unhook = qScopeGuard([this] { env.server.setOnRequest({}); });
        BookListPresenterImpl p;
        RecordingView view;
        p.setView(&view);
        const std::optional<QList<Book>> got = nettest::run(p.loadFromAPI(-1));
        QCOMPARE(requests("list"), 1);
        QCOMPARE(AccountManager::instance().userId(), QStringLiteral("u2"));
        QCOMPARE(BillDao().listUnSync(QStringLiteral("u2")).size(), 1);
        QCOMPARE(BookDao().totalCount(QStringLiteral("u2"), -1), 1);
        QVERIFY(BookDao().findById(777));
        QCOMPARE(BookDao().totalCount(QStringLiteral("u1"), -1), 0);
        // Stamping here would mark the lists of u2 as fresh although only the books of u1 were
        // fetched.
        QVERIFY(functions::isExpired(BookListPresenterImpl::refreshKey(1), 1000));
        QVERIFY(functions::isExpired(BookListPresenterImpl::refreshKey(0), 1000));
        // No value at all, which tells a dropped reply from an account that has no books.
        QVERIFY(!got);
        QCOMPARE(view.calls.size(), 0);
    }

    // Shown books come before hidden ones, then the smaller sort, then the older book. 4 and 3
    // share sort 1, and 4 was created at 5, before 9. 2 follows with sort 2, and 1 is last because
    // it is hidden, although its sort is 0.
    void sortOrder()
    {
        QList<Book> list;
        auto make = [](qint64 id, qint64 visible, qint64 sort, qint64 created) {
            Book b(id);
            b.name = QString::number(id);
            b.visible = visible;
            b.sort = sort;
            b.createtimeInSec = created;
            return b;
        };
        list << make(1, 0, 0, 1) << make(2, 1, 2, 1) << make(3, 1, 1, 9) << make(4, 1, 1, 5);
        BookListPresenterImpl::_sortBookList(list);
        QCOMPARE(names(list), (QStringList{"4", "3", "2", "1"}));
    }

    // ---- picker

    void pickerOffersDefaultBookAndKeepsRowsOnFailure()
    {
        // The local tables are empty and the server fails, so the picker has nothing to show but
        // what it can supply by itself.
        books->failNext.insert(QStringLiteral("list"), 500);
        Book chosen;
        // The last two arguments are the visibility to list and the id of the book to mark, here
        // the default book.
        auto *sheet = new ChooseBookSheet(S::title_choose_book(), [&](const Book &b) { chosen = b; }, 1, -1);
        base::showSheet(g_window, sheet);
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(sheet->items.size(), 1);
        QCOMPARE(sheet->items.first().bookid.value_or(0), -1);  // the default book stays offered
        auto *row = qobject_cast<BookItemForChooseWidget *>(sheet->rowAt(0));
        QVERIFY(row && row->isChecked());
        closeOverlays();
        // Opened without an id, the sheet marks no book, the default one neither.
        books->failNext.insert(QStringLiteral("list"), 500);
        auto *unmarked = new ChooseBookSheet(
            S::title_choose_book(), [&](const Book &b) { chosen = b; }, 1, std::nullopt);
        base::showSheet(g_window, unmarked);
        QTRY_VERIFY(!unmarked->isLoading());
        QCOMPARE(unmarked->items.first().bookid.value_or(0), -1);
        row = qobject_cast<BookItemForChooseWidget *>(unmarked->rowAt(0));
        QVERIFY(row && !row->isChecked());
        closeOverlays();
        // Now the server answers: its list, the account's default book first, replaces the local
        // one; a tap hands the book over.
        auto *again = new ChooseBookSheet(S::title_choose_book(), [&](const Book &b) { chosen = b; }, 1, 502);
        base::showSheet(g_window, again);
        QTRY_COMPARE(names(again->items), (QStringList{"默认账本", "生意账本", "家庭账本"}));
        QCOMPARE(again->items.first().bookid.value_or(0), -1);
        QCOMPARE(again->items.first().userid.value_or(QString()), QStringLiteral("u1"));
        // The sheet was told to mark 502, so the row of 501 has to be unmarked.
        auto *second = again->findChild<BookItemForChooseWidget *>(QStringLiteral("chooseBook_501"));
        QVERIFY(second && !second->isChecked());
        click(second);
        QCOMPARE(chosen.bookid.value_or(0), 501);
        QCOMPARE(BookItemForChooseWidget::subtitleOf(serverBook(503)), S::common_hidden());
    }

    // A picker over all books asks the server on every opening: only the shown lists keep stamps.
    void pickerOfAllBooksAlwaysAsks()
    {
        // Both stamps are fresh, which lets a list of shown books do without the server once it
        // has local rows. A picker of all books must ask in spite of them.
        functions::recordExpire(BookListPresenterImpl::refreshKey(1));
        functions::recordExpire(BookListPresenterImpl::refreshKey(0));
        auto *one = new ChooseBookSheet(
            S::title_choose_book(), [](const Book &) {}, 1, std::nullopt);
        base::showSheet(g_window, one);
        QTRY_VERIFY(!one->isLoading());
        closeOverlays();
        // Counted as a difference, because the first sheet finds fresh stamps but no local rows
        // and may have asked the server itself.
        const int before = requests("list");
        auto *all = new ChooseBookSheet(
            S::title_choose_book(), [](const Book &) {}, -1, std::nullopt);
        base::showSheet(g_window, all);
        QTRY_COMPARE(requests("list"), before + 1);
        QTRY_VERIFY(!all->isLoading());
        closeOverlays();
    }

    // "管理" opens the book list over the sheet; when it closes the sheet is back, showing the
    // books as they were left.
    void pickerManageOpensTheBookListOverTheSheet()
    {
        auto *sheet = new ChooseBookSheet(
            S::title_choose_book(), [](const Book &) {}, 1, std::nullopt);
        Overlay *o = base::showSheet(g_window, sheet);
        QTRY_COMPARE(sheet->items.size(), 3);  // the default book and two of the account's
        KitButton *manage = nullptr;
        // The button is recognised by its accessible name, which has to stay equal to the text
        // S::common_manage().
        for (auto *b : sheet->findChildren<KitButton *>())
            if (b->accessibleName() == S::common_manage())
                manage = b;
        QVERIFY(manage);
        click(manage);
        auto *page = topAs<BookListPage>();
        QVERIFY(page);
        // The sheet is hidden but not closing: it waits under the page and has to come back
        // unharmed.
        QVERIFY(!o->isVisible());
        QVERIFY(!o->isClosing());
        QTRY_VERIFY(page->isLoaded());
        // The page's own refresh has to be over first, or its answer would put the server's name
        // back over the one written below.
        QTRY_VERIFY(!page->refreshButton()->isRefreshing());
        TableAccess::rawExec(QStringLiteral("UPDATE user_book2 SET name=? WHERE bookid=?"),
                             {QStringLiteral("改名账本"), qint64(501)});
        // A change made by plain SQL tells nobody, so the event that makes the lists reload is
        // sent by hand.
        EventBus::instance().sendEvent(events::kBookRefreshLocal);
        // Esc belongs to the page on top: it closes the book list and must not dismiss the sheet
        // below along with it.
        QTest::keyClick(g_window, Qt::Key_Escape);
        QCOMPARE(g_window->pageCount(), 1);
        QVERIFY(o->isVisible());
        QCOMPARE(g_window->topOverlay(), o);
        QTRY_VERIFY(names(sheet->items).contains(QStringLiteral("改名账本")));
        closeOverlays();
    }

    // ---- list page and switching

    void listPageSwitchesBooks()
    {
        g_window->resize(400, 800);
        auto *page = new BookListPage(1);
        QSignalSpy delivered(page, &BookListPage::delivered);
        base::gotoPage(g_window, page);
        QTRY_VERIFY(page->isLoaded());
        QTRY_COMPARE(names(page->rows()), (QStringList{"默认账本", "生意账本", "家庭账本"}));
        // At 400 by 800 the three books stand in two columns, in cells twice as wide as they are
        // high.
        QCOMPARE(page->columnCount(), 2);
        QCOMPARE(page->cellRatio(), 2.0);
        g_window->resize(1280, 800);  // landscape: three columns
        QCoreApplication::processEvents();
        QCOMPARE(page->columnCount(), 3);
        QCOMPARE(page->grid()->columns(), 3);
        g_window->resize(400, 800);
        QCoreApplication::processEvents();
        QCOMPARE(page->grid()->columns(), 2);
        QTRY_VERIFY(!page->refreshButton()->isRefreshing());
        // A failed forced refresh still stops the spinner and keeps the rows.
        books->failNext.insert(QStringLiteral("list"), 500);
        // Calls the page's refresh directly and runs it to its end, so the spinner can be checked
        // without waiting.
        nettest::run(page->_refresh(true));
        QVERIFY(!page->refreshButton()->isRefreshing());
        QCOMPARE(page->rows().size(), 3);
        auto *cell = page->findChild<BookItemWidget *>(QStringLiteral("bookItem_502"));
        QVERIFY(cell);
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(20, cell->height() - 10));
        QTRY_COMPARE(BookManager::instance().currentBook->bookid.value_or(0), 502);
        QVERIFY(events.contains(events::kBookSwitch));
        // Choosing a book also closes the list page, so the user is back where the list was
        // opened.
        QTRY_VERIFY(g_window->topPage() != page);
    }

    // The title sits in the middle of the bar on tablets and desktops and at the start on phones,
    // on the placeholder before the first load as on the loaded list.
    void listTitleCentredOffPhones_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("centred");
        QTest::newRow("phone") << 400 << 800 << false;
        QTest::newRow("tablet") << 800 << 1000 << true;
        QTest::newRow("desktop") << 1280 << 800 << true;
    }
    void listTitleCentredOffPhones()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, centred);
        g_window->resize(width, height);
        // The window is shared and later cases count on 400 by 800, also when a check below
        // returns early.
        auto restore = qScopeGuard([] { g_window->resize(400, 800); });
        QCoreApplication::processEvents();
        auto *page = new BookListPage(1);
        base::gotoPage(g_window, page);
        // Finds the visible title, maps its box into the bar and works out where the text itself
        // lies, since a label may be wider than its text. With its middle at 400 and 100 pixels of
        // text, the text starts at 350 and its centre is 400 again, which is the middle of a bar
        // 800 wide.
        const auto check = [&](const char *when) {
            QLabel *title = nullptr;
            for (QLabel *l : page->findChildren<QLabel *>())
                if (l->isVisible() && l->text() == S::title_book_manage())
                    title = l;
            QVERIFY2(title, when);
            auto *bar = qobject_cast<KLAppBar *>(title->parentWidget());
            QVERIFY2(bar, when);
            const QRect shown(title->mapTo(bar, QPoint(0, 0)), title->size());
            const int textWidth = title->fontMetrics().horizontalAdvance(title->text());
            const int textLeft =
                (title->alignment() & Qt::AlignHCenter) ? shown.center().x() - textWidth / 2 : shown.left();
            const int textCentre = textLeft + textWidth / 2;
            // Centred text may miss the middle by two pixels, which leaves room for integer
            // halving. Text at the start has to begin in the first quarter, so left of 100 on a
            // bar of 400.
            if (centred)
                QVERIFY2(std::abs(textCentre - bar->width() / 2) <= 2,
                         qPrintable(QStringLiteral("%1: text centre %2 on a bar of %3")
                                        .arg(QLatin1String(when))
                                        .arg(textCentre)
                                        .arg(bar->width())));
            else
                QVERIFY2(textLeft < bar->width() / 4,
                         qPrintable(QStringLiteral("%1: text from %2 on a bar of %3")
                                        .arg(QLatin1String(when))
                                        .arg(textLeft)
                                        .arg(bar->width())));
        };
        QTRY_VERIFY(page->isVisible() && page->width() == width);
        // Proves that the first check sees the placeholder; on a loaded page both checks would
        // look at the same list.
        QVERIFY(!page->isLoaded());
        check("placeholder");
        // A failed check inside the lambda returns from the lambda only, so the failure has to be
        // picked up here.
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(page->isLoaded());
        QCoreApplication::processEvents();
        check("list");
    }

    void hiddenBookCannotBeChosen()
    {
        auto *page = new BookListPage(0);
        base::gotoPage(g_window, page);
        // Only 503 is listed: the default book belongs to the shown books and is not added here.
        QTRY_COMPARE(page->rows().size(), 1);
        QCOMPARE(page->columnCount(), 1);  // one book: one column of the header's ratio
        // The ratio is 347 / 140, the very size headerShowsTheCoverThroughTheLoader gives to the
        // header.
        QCOMPARE(page->cellRatio(), 2.4785714285714286);
        auto *cell = page->findChild<BookItemWidget *>(QStringLiteral("bookItem_503"));
        QVERIFY(cell);
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(20, cell->height() - 10));
        QCOMPARE(env.toasts.last(), QStringLiteral("已隐藏账本不支持选择"));
        // The refusal leaves the current book alone, which is still the default one set by
        // login().
        QCOMPARE(BookManager::instance().currentBook->bookid.value_or(0), -1);
    }

    void refreshEventReachesTheRightPage()
    {
        env.server.books().erase(env.server.books().begin() + 2);  // no hidden books
        auto *shown = new BookListPage(1);
        // Both pages are open at once, the hidden list above the shown one, so a page that is
        // covered has to listen too.
        base::gotoPage(g_window, shown);
        auto *hidden = new BookListPage(0);
        base::gotoPage(g_window, hidden);
        QTRY_VERIFY(shown->isLoaded() && hidden->isLoaded());
        QTRY_VERIFY(!shown->refreshButton()->isRefreshing());
        // Both first loads, server answers included, are over before the deliveries are counted.
        QVERIFY(env.waitForOpenRequests());
        QTRY_VERIFY(hidden->findChild<QWidget *>(QStringLiteral("hiddenBooksEmpty"))->isVisible());
        QSignalSpy shownSpy(shown, &BookListPage::delivered), hiddenSpy(hidden, &BookListPage::delivered);
        // The payload names the visibility that changed: 0 is meant for the hidden list alone. The
        // same event without a payload, sent further down, is meant for both.
        EventBus::instance().sendEvent(events::kBookRefreshLocal, QVariantList{QVariant(qint64(0))});
        QTRY_VERIFY(hiddenSpy.count() > 0);
        // Gives a wrong delivery the time to arrive before its absence is checked.
        QTest::qWait(50);
        QCOMPARE(shownSpy.count(), 0);
        EventBus::instance().sendEvent(events::kBookRefreshLocal);
        QTRY_VERIFY(shownSpy.count() > 0 && hiddenSpy.count() > 1);
    }

    void homeKeysOpenRealPages()
    {
        // The pages are only built and never shown, so no window owns them and they are deleted by
        // hand. The local name hides the handler member within this case.
        QWidget *books = home_hooks::makePage(QStringLiteral("books"), QString());
        QVERIFY(qobject_cast<BookListPage *>(books));
        delete books;
        QWidget *clear = home_hooks::makePage(QStringLiteral("clear_book"), QString());
        QVERIFY(qobject_cast<ClearBookPage *>(clear));
        delete clear;
    }

    void copyAppendsTheServersCopy()
    {
        auto *page = new BookListPage(1);
        base::gotoPage(g_window, page);
        QTRY_COMPARE(page->rows().size(), 3);
        // Runs the copy to its end, so the new row is there without waiting. It is appended last,
        // wherever sorting would put it.
        nettest::run(page->_startCopyBook(serverBook(501)));
        QCOMPARE(page->rows().size(), 4);
        const qint64 copyId = page->rows().last().bookid.value_or(0);
        QVERIFY(copyId != 501);
        QCOMPARE(stored(copyId).name.value_or(QString()), QStringLiteral("家庭账本"));
        QVERIFY(!g_window->topOverlay());  // the loading dialog is gone
        // The default book, listed first, is copied as any other.
        QCOMPARE(page->rows().first().bookid.value_or(0), -1);
        nettest::run(page->_startCopyBook(page->rows().first()));
        QCOMPARE(page->rows().size(), 5);
        const Book copy = page->rows().last();
        // The default book has the id -1, but its copy is an ordinary book with a positive id
        // given by the server.
        QVERIFY(copy.bookid.value_or(-1) > 0);
        QCOMPARE(copy.name.value_or(QString()), QStringLiteral("默认账本"));
        QCOMPARE(copy.userid.value_or(QString()), QStringLiteral("u1"));
        // A refused copy leaves the rows as they were.
        books->failNext.insert(QStringLiteral("copy"), 500);
        nettest::run(page->_startCopyBook(serverBook(501)));
        QCOMPARE(page->rows().size(), 5);
        // The loading dialog has to go after a failure as well, or it would block the page.
        QVERIFY(!g_window->topOverlay());
    }

    void headerShowsTheCoverThroughTheLoader()
    {
        const QString key = QStringLiteral("cover_key_1");
        QImage img(347, 140, QImage::Format_RGB32);
        img.fill(QColor(200, 40, 40));
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        // The picture is put on the fake image host before the header asks for it, so the first
        // download already succeeds.
        pictures->put(key, bytes);
        const QUrl url(pictures->imageHost() + key);
        Book b(501);
        b.userid = QStringLiteral("u1");
        b.cover = url.toString();
        QVERIFY(BookManager::instance().switchBook(b, false));
        MainHeaderWidget header(nullptr);
        header.resize(347, 140);
        (void)header.grab();
        // Painting is what makes the header ask for its cover, so the grab before this only starts
        // the download. The picture counts in the second grab, once the loader has it ready.
        QTRY_VERIFY(NetImageLoader::instance()->state(url) == NetImageLoader::State::Ready);
        const QImage shot = header.grab().toImage();
        const QColor mid = shot.pixelColor(shot.width() / 2, shot.height() / 4);
        QVERIFY2(mid.red() > mid.blue(), qPrintable(mid.name()));  // the red picture, not the blue stand-in
    }

    // ---- editor

    void createBookWithPresetCoverAndType()
    {
        // Empties the stored key-value pairs, so the sheets cannot start from something an earlier
        // case has left there.
        TableAccess::rawExec(QStringLiteral("DELETE FROM key_value"), {});
        auto *page = new BookSubmitPage(nullptr);
        base::gotoPage(g_window, page);
        // Spaces only are refused.
        page->nameField()->setText(QStringLiteral("   "));
        tapProcess(page, "bookSaveButton");
        QCOMPARE(env.toasts.last(), QStringLiteral("请输入账本名称"));
        QCOMPARE(requests("submit"), 0);
        // A preset cover from the sheet.
        click(page->findChild<OptionItem *>(QStringLiteral("coverRow")));
        auto *coverSheet = overlayChild<ChooseBookCoverSheet>();
        QVERIFY(coverSheet);
        QTRY_COMPARE(coverSheet->cells().size(), 4);  // custom, blank, two covers
        // Cells 0 and 1 are the custom and the blank cover, so index 2 is the first preset,
        // cover1.png.
        click(coverSheet->cells().at(2));
        QTRY_VERIFY(!g_window->topOverlay());
        const QString cover = env.server.pictureAddress(QStringLiteral("cover1.png"));
        QCOMPARE(page->cover(), cover);
        // A type.
        click(page->findChild<OptionItem *>(QStringLiteral("typeRow")));
        auto *typeSheet = overlayChild<ChooseBookTypeSheet>();
        QVERIFY(typeSheet);
        QWidget *travel = nullptr;
        // The types may arrive after the sheet has opened, so the search is repeated until it
        // finds the row; the assignment inside the macro keeps the pointer it found.
        QTRY_VERIFY((travel = typeSheet->findChild<OptionItem *>(QStringLiteral("bookType_2"))) != nullptr);
        click(travel);
        QCOMPARE(page->chosenType()->name.value_or(QString()), QStringLiteral("旅行账本"));
        page->nameField()->setText(QStringLiteral("旅行"));
        tapProcess(page, "bookSaveButton");
        tapProcess(page, "bookSaveButton");  // a second tap while saving sends nothing
        QTRY_VERIFY(g_window->topPage() != page);
        // Two taps but one request: the button ignores the second while the first save is under
        // way.
        QCOMPARE(requests("submit"), 1);
        const json v = json::parse(env.server.requestsTo("book", "submit").first().field("v").toStdString());
        // Compared as text, so the order of the fields counts too; ordered_json keeps them as they
        // were sent. No start day was chosen, hence the null range.
        QCOMPARE(QString::fromStdString(v.dump()),
                 QStringLiteral(R"({"name":"旅行","cover":"%1","type":2,"range":null})").arg(cover));
        const json &created = env.server.books().back();
        QVERIFY(BookDao().findById(created["bookid"].get<qint64>()));
        QVERIFY(events.contains(events::kBookRefreshLocal));
        // A new book is announced to the lists only. The event book.submit is expected in the
        // cases that save the current book.
        QVERIFY(!events.contains(QStringLiteral("book.submit")));
    }

    void createBookWithCustomCover()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("photo.png"));
        QImage img(1600, 900, QImage::Format_RGB32);
        img.fill(QColor(30, 120, 200));
        QVERIFY(img.save(picture));
        // Answers in place of the system's file dialog with the picture made above. The chooser is
        // global and is taken back at the end of the case.
        file_pickers::setImagesChooser([picture](QWidget *) { return std::optional<QStringList>(QStringList{picture}); });
        auto *page = new BookSubmitPage(nullptr);
        base::gotoPage(g_window, page);
        page->_startChooseCover();
        auto *coverSheet = overlayChild<ChooseBookCoverSheet>();
        QVERIFY(coverSheet);
        QTRY_VERIFY(!coverSheet->cells().isEmpty());
        click(coverSheet->cells().first());  // "+ 上传图片": the upload tips first
        auto *tips = overlayChild<UploadImageTipsSheet>();
        QVERIFY(tips);
        // Attached before the tips are confirmed, because from there the chain runs on its own
        // through choosing, cropping and uploading.
        QSignalSpy chain(page, &BookSubmitPage::coverChainFinished);
        tips->confirm();
        auto *crop = topAs<ImageCropPage>();
        QVERIFY(crop);
        crop->save();
        QVERIFY(chain.wait(5000));
        // The cover is now the address of the uploaded picture, recognised by its ending; the
        // local path must not get into the book.
        QVERIFY(page->cover().endsWith(QStringLiteral("!headimages")));
        QCOMPARE(pictures->uploads, 1);
        page->nameField()->setText(QStringLiteral("封面"));
        tapProcess(page, "bookSaveButton");
        QTRY_VERIFY(g_window->topPage() != page);
        QVERIFY(QString::fromStdString(env.server.books().back()["cover"].get<std::string>()).endsWith(QStringLiteral("!headimages")));
        file_pickers::setImagesChooser({});
    }

    void startDayOfCurrentBookMovesTheHomeMonth()
    {
        BookListPresenterImpl p;
        nettest::run(p.refresh(-1, true));
        // The row in the month chooser edits the current book, so 501 has to be current and stored
        // first.
        QVERIFY(BookManager::instance().switchBook(stored(501), false));
        // The month chooser's range row opens the editor of the current book.
        auto *chooser = base::buildChooseMonthSheet(2025, 3, std::nullopt, false, [](int, int) {}, true, true);
        base::showSheet(g_window, chooser);
        auto *rangeRow = chooser->findChild<KitButton *>(QStringLiteral("rangeRow"));
        QVERIFY(rangeRow);
        // Without a start day of its own the row shows only the general label; after the save it
        // shows the book's range instead.
        QCOMPARE(rangeRow->text(), QStringLiteral("自定义起始日"));
        click(rangeRow);
        auto *page = topAs<BookSubmitPage>();
        QVERIFY(page);
        QCOMPARE(page->nameField()->text(), QStringLiteral("家庭账本"));
        page->setStartDay(10);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("startDayValue"))->text(), QStringLiteral("10号"));
        tapProcess(page, "bookSaveButton");
        QTRY_VERIFY(g_window->topPage() != page);
        QVERIFY(events.contains(QStringLiteral("book.submit")));
        // Sent in addition to book.submit because the start day has really changed, which moves
        // the limits of the month on the home page.
        QVERIFY(events.contains(QStringLiteral("book.rangechanged")));
        // It carries the saved book.
        QVERIFY(submitted.canConvert<Book>());
        QCOMPARE(submitted.value<Book>().bookid, std::optional<qint64>(501));
        QCOMPARE(submitted.value<Book>().config->startDay, 10);
        const Book current = *BookManager::instance().currentBook;
        QCOMPARE(current.config->startDay, 10);
        const QList<qint64> span = BookConfig::getTimeRangeInSec(2025, 3, current.config);
        // With start day 10 the month of March 2025 begins on 10 March and not on the 1st.
        QCOMPARE(QDateTime::fromSecsSinceEpoch(span.first()).date(), QDate(2025, 3, 10));
        auto *after = base::buildChooseMonthSheet(2025, 3, std::nullopt, false, [](int, int) {}, true, true);
        QCOMPARE(after->rangeText(), BookConfig::getRangDisplay(current.config, 2025, 3).value_or(QString()));
        QVERIFY(after->rangeText() != QStringLiteral("自定义起始日"));
        // This chooser was never shown, so nothing else deletes it.
        delete after;
        // Saved again unchanged: no range change.
        events.clear();
        auto *again = new BookSubmitPage(std::make_shared<Book>(current));
        base::gotoPage(g_window, again);
        tapProcess(again, "bookSaveButton");
        QTRY_VERIFY(g_window->topPage() != again);
        QVERIFY(events.contains(QStringLiteral("book.submit")));
        QVERIFY(!events.contains(QStringLiteral("book.rangechanged")));
    }

    // A member's current book is someone else's: the month chooser's range row does not open
    // the editor for it; the user's own default book still opens.
    void monthChooserEditsOnlyOwnBooks()
    {
        // Adds u2 on the server directly, without an invitation; the forced refresh then brings
        // the shared book to this device.
        books->membersOf(501).push_back("u2");
        login("u2");
        BookListPresenterImpl p;
        nettest::run(p.refresh(-1, true));
        // Opens a fresh chooser, taps its range row and waits until the sheet is gone. Whether an
        // editor follows is left to the caller to check.
        auto tapRange = [] {
            auto *chooser = base::buildChooseMonthSheet(
                2025, 3, std::nullopt, false, [](int, int) {}, true, true);
            base::showSheet(g_window, chooser);
            auto *rangeRow = chooser->findChild<KitButton *>(QStringLiteral("rangeRow"));
            QVERIFY(rangeRow);
            click(rangeRow);
            QTRY_VERIFY(!g_window->topOverlay());
        };
        QVERIFY(BookManager::instance().switchBook(stored(501), false));
        tapRange();
        QCOMPARE(env.toasts.value(env.toasts.size() - 1), QStringLiteral("暂不支持修改他人账本"));
        // Gives an editor that opens by mistake the time to show up.
        QTest::qWait(50);
        QVERIFY(!qobject_cast<BookSubmitPage *>(g_window->topPage()));
        QVERIFY(BookManager::instance().switchBook(Book::newDefaultBook(), false));
        tapRange();
        QVERIFY(topAs<BookSubmitPage>());
    }

    void yearBookStaysYearCounted()
    {
        // The first of the seeded books is 501. Its range is set on the server before the refresh,
        // so it arrives here like any stored setting.
        json &b = env.server.books()[0];
        b["config"] = json::object({{"range", "y"}});
        BookListPresenterImpl p;
        nettest::run(p.refresh(-1, true));
        auto book = std::make_shared<Book>(stored(501));
        // A year book has no start day; its configuration reads as -1.
        QCOMPARE(book->config->startDay, -1);
        auto *page = new BookSubmitPage(book);
        base::gotoPage(g_window, page);
        tapProcess(page, "bookSaveButton");
        QTRY_VERIFY(g_window->topPage() != page);
        const json v = json::parse(env.server.requestsTo("book", "submit").last().field("v").toStdString());
        // Saved without touching the day, the book has to send y again. A null range here would
        // turn it into a month book unnoticed.
        QCOMPARE(QString::fromStdString(v["range"].get<std::string>()), QStringLiteral("y"));
        QCOMPARE(book->config->range.value_or(QString()), QStringLiteral("y"));
        // Choosing a day is what turns it into a month book.
        auto *edit = new BookSubmitPage(book);
        base::gotoPage(g_window, edit);
        edit->setStartDay(1);
        // A month that begins on the 1st is sent as a null range, just like a new book without a
        // chosen day.
        QVERIFY(edit->buildRequest(QStringLiteral("x"))["range"].is_null());
    }

    // ---- detail page: sharing, permissions, hiding

    // Invitation codes are digits: the field keeps only those, so a space typed or pasted inside
    // a code does not count towards its eight characters.
    void joinCodeFieldTakesDigitsOnly_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("typed space, seven digits") << "1234 567" << false << "1234567";
        QTest::newRow("typed space, eight digits") << "1234 5678" << false << "12345678";
        QTest::newRow("typed letters") << "12ab345678" << false << "12345678";
        QTest::newRow("pasted with spaces") << " 1234 567 " << true << "1234567";
        QTest::newRow("pasted code") << " 12345678 " << true << "12345678";
    }
    void joinCodeFieldTakesDigitsOnly()
    {
        QFETCH(QString, input);
        QFETCH(bool, pasted);
        QFETCH(QString, shown);
        auto *join = new JoinBookPage;
        base::gotoPage(g_window, join);
        QLineEdit *field = join->codeField();
        QVERIFY(field);
        // insert() delivers the whole text in one piece, as pasting does, while keyClicks sends
        // one key per character. The filter has to hold for both.
        if (pasted)
            field->insert(input);
        else
            QTest::keyClicks(field, input);
        QCOMPARE(field->text(), shown);
        tapProcess(join, "joinLookupButton");
        // 1234 567 leaves seven digits, one short of a code, so the page refuses it by itself and
        // sends nothing.
        if (shown.size() < 8) {
            QCOMPARE(env.toasts.value(env.toasts.size() - 1), QStringLiteral("请输入邀请码"));
            QCOMPARE(requests("infobycode"), 0);
            return;
        }
        QTRY_COMPARE(requests("infobycode"), 1);
        // What the field shows is what the server gets, without a trace of the dropped characters.
        QCOMPARE(env.server.requestsTo("book", "infobycode").first().field("v"), shown);
        QTRY_VERIFY(!join->isLoading());
    }

    // Plays the life of a shared book: u1 invites, u2 joins with the code, u1 removes u2, then u2
    // joins again and quits. Each change of user in here comes after popToRoot(), so that no page
    // of one user lives on under the next.
    void inviteJoinRemoveAndQuit()
    {
        BookListPresenterImpl p;
        nettest::run(p.refresh(-1, true));
        auto *detail = openDetail(501);
        QVERIFY(detail);
        QCOMPARE(detail->members().size(), 1);
        QCOMPARE(detail->getMemberName(QStringLiteral("u1")), QStringLiteral("创建者"));
        // An empty text means that the row offers no button: the owner cannot quit the own book.
        QVERIFY(detail->_getQuitButton(QStringLiteral("u1")).isEmpty());
        detail->getInvitedCode();
        auto *codeLabel = overlayChild<QLabel>(QStringLiteral("inviteCode"));
        QVERIFY(codeLabel);
        QTRY_VERIFY(!codeLabel->text().isEmpty());
        const QString code = codeLabel->text();
        QCOMPARE(code.size(), 8);
        QTest::mouseClick(codeLabel, Qt::LeftButton);
        QCOMPARE(env.toasts.last(), QStringLiteral("邀请码已复制"));
        popToRoot();

        // The second user joins with the code.
        login("u2");
        auto *join = new JoinBookPage;
        base::gotoPage(g_window, join);
        join->codeField()->setText(QStringLiteral("1234567"));
        tapProcess(join, "joinLookupButton");
        QCOMPARE(env.toasts.last(), QStringLiteral("请输入邀请码"));
        QCOMPARE(requests("infobycode"), 0);
        // The spaces around the code must neither count nor reach the server.
        join->codeField()->setText(QStringLiteral(" ") + code + QStringLiteral(" "));
        // Attached before the tap, so a quick answer is not missed.
        QSignalSpy looked(join, &JoinBookPage::lookedUp);
        tapProcess(join, "joinLookupButton");
        QVERIFY(looked.wait(3000));
        QCOMPARE(env.server.requestsTo("book", "infobycode").first().field("v"), code);
        QVERIFY(join->previewed());
        QVERIFY(!join->isLoading());
        tapProcess(join, "joinConfirmButton");
        QTRY_VERIFY(g_window->topPage() != join);
        // The stored row names u2 as its member, which marks the book as joined and not owned.
        QCOMPARE(stored(501).memberId.value_or(QString()), QStringLiteral("u2"));
        QCOMPARE(BookManager::instance().currentBook->bookid.value_or(0), -1);  // joining does not switch
        QVERIFY(events.contains(events::kBookRefreshLocal));
        // The member's own view: only its row has "退出"; it cannot edit, clear or invite.
        auto *asMember = openDetail(501);
        QVERIFY(asMember);
        QCOMPARE(asMember->members().size(), 2);
        QCOMPARE(asMember->_getQuitButton(QStringLiteral("u2")), QStringLiteral("退出"));
        QVERIFY(asMember->_getQuitButton(QStringLiteral("u1")).isEmpty());
        // A member gets no hide switch at all, while the editor and the invitation are refused
        // with a message.
        QVERIFY(!asMember->hideSwitch());
        asMember->openEditor();
        QCOMPARE(env.toasts.last(), QStringLiteral("暂不支持修改他人账本"));
        asMember->getInvitedCode();
        QCOMPARE(env.toasts.last(), QStringLiteral("只有账本创建者才能邀请成员"));
        popToRoot();

        // The owner sees the member and removes it.
        login("u1");
        auto *owner = openDetail(501);
        QVERIFY(owner);
        QCOMPARE(owner->members().size(), 2);
        QCOMPARE(owner->getMemberName(QStringLiteral("u2")), QStringLiteral("普通成员"));
        QCOMPARE(owner->_getQuitButton(QStringLiteral("u2")), QStringLiteral("移除"));
        // Called directly, past the confirmation; the member list has to follow without reopening
        // the page.
        nettest::run(owner->_doQuitBook(QStringLiteral("u2")));
        QCOMPARE(owner->members().size(), 1);
        // Only the owner is left in the server's list as well.
        QCOMPARE(env.server.members()["501"].size(), size_t(1));
        popToRoot();

        // Joined again, the member quits its current book: back to the default book.
        auto *inviteAgain = new BookDetailPage(std::make_shared<Book>(stored(501)));
        base::gotoPage(g_window, inviteAgain);
        inviteAgain->getInvitedCode();
        auto *label = overlayChild<QLabel>(QStringLiteral("inviteCode"));
        QVERIFY(label);
        QTRY_VERIFY(!label->text().isEmpty());
        const QString code2 = label->text();
        popToRoot();
        login("u2");
        auto *join2 = new JoinBookPage;
        base::gotoPage(g_window, join2);
        // The field and the buttons were tested above, so the second joining calls the two steps
        // behind them one after the other.
        nettest::run(join2->_lookup(code2));
        nettest::run(join2->_join());
        // The shared book becomes the current one, so quitting has to move this device back to the
        // default book.
        QVERIFY(BookManager::instance().switchBook(stored(501), false));
        auto *quitter = new BookDetailPage(std::make_shared<Book>(stored(501)));
        base::gotoPage(g_window, quitter);
        events.clear();
        // Quitting may close and delete the page, and only a guarded pointer can still be asked
        // about it afterwards.
        QPointer<BookDetailPage> guard(quitter);
        nettest::run(quitter->_doQuitBook(QStringLiteral("u2")));
        QVERIFY(!BookDao().findById(501));
        QCOMPARE(BookManager::instance().currentBook->bookid.value_or(0), -1);
        QVERIFY(events.contains(events::kBookDelete));
        QVERIFY(events.contains(QStringLiteral("bill.main_refresh_local")));
        QTRY_VERIFY(!guard || g_window->topPage() != guard);
    }

    // Hiding works offline: the row is stored and the current book moves at once, and the server
    // is told afterwards without waiting; a refused request keeps what this device stored.
    void hideAndShowStoreFirstAndTellTheServerAfter()
    {
        BookListPresenterImpl p;
        nettest::run(p.refresh(-1, true));
        QVERIFY(BookManager::instance().switchBook(stored(502), false));
        auto *detail = new BookDetailPage(std::make_shared<Book>(stored(502)));
        base::gotoPage(g_window, detail);
        QVERIFY(detail->hideSwitch());
        // Filled by the hook with what the local row holds when the request reaches the server; -9
        // would mean that no request came.
        auto storedWhenSent = std::make_shared<qint64>(-9);
        env.server.setOnRequest([storedWhenSent](const FakeServer::Request &r) {
            if (r.ctrlAct() == QLatin1String("book/visible"))
                *storedWhenSent = localVisible(502);
        });
        auto noHook = qScopeGuard([this] { env.server.setOnRequest({}); });
        // Hidden at the click, before any answer.
        click(detail->hideSwitch());
        QVERIFY(detail->hideSwitch()->isChecked());
        QCOMPARE(localVisible(502), 0);
        QCOMPARE(detail->book()->visible.value_or(9), 0);
        // 502 was the current book. A hidden book cannot stay current, so the default one takes
        // over.
        QCOMPARE(BookManager::instance().currentBook->bookid.value_or(0), -1);
        QVERIFY(events.contains(events::kBookRefreshLocal));
        QTRY_COMPARE(serverBook(502).visible.value_or(9), 0);
        // The row already said 0 when the request arrived, which proves that storing comes before
        // telling.
        QCOMPARE(*storedWhenSent, 0);
        QCOMPARE(env.server.requestsTo("book", "visible").first().field("bookid"), QStringLiteral("502"));
        // A later list from the server keeps it hidden.
        nettest::run(p.refresh(-1, true));
        QCOMPARE(localVisible(502), 0);
        // Shown again while the server cannot be reached: shown here all the same, and the
        // request layer says the request failed.
        events.clear();
        env.toasts.clear();
        books->failNext.insert(QStringLiteral("visible"), 500);
        click(detail->hideSwitch());
        QVERIFY(!detail->hideSwitch()->isChecked());
        QCOMPARE(localVisible(502), 1);
        QVERIFY(events.contains(events::kBookRefreshLocal));
        // The second request is the refused one; the first was the hiding.
        QTRY_COMPARE(requests("visible"), 2);
        QTRY_VERIFY(!env.toasts.isEmpty());
        QCOMPARE(*storedWhenSent, 1);
        QVERIFY(!detail->hideSwitch()->isChecked());
        // Nothing is rolled back after the refusal: the row keeps the 1 that was stored at the
        // click.
        QCOMPARE(localVisible(502), 1);
        QCOMPARE(BookManager::instance().currentBook->bookid.value_or(0), -1); // showing switches nothing
    }

    // Hiding the last shown book of the account (the default book stays) or showing the last
    // hidden one empties that list of it here; the list reloads from this device and does not
    // fetch the server's old copy before the server has the change, which would bring the book
    // back.
    void hideOrShowTheLastBookOfAListStays_data()
    {
        QTest::addColumn<qint64>("listVisible");
        QTest::addColumn<qint64>("bookId");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("show the only hidden book") << qint64(0) << qint64(503) << QStringList();
        QTest::newRow("hide the only shown book") << qint64(1) << qint64(502) << QStringList{"默认账本"};
    }
    void hideOrShowTheLastBookOfAListStays()
    {
        QFETCH(qint64, listVisible);
        QFETCH(qint64, bookId);
        QFETCH(QStringList, left);
        if (listVisible == 1)
            env.server.books()[0]["visible"] = 0; // 501 hidden: 502 is the only shown book
        BookListPresenterImpl p;
        nettest::run(p.refresh(-1, true));
        auto *list = new BookListPage(listVisible);
        base::gotoPage(g_window, list);
        // One row more than will be left, so the list does hold the book that is about to leave
        // it.
        QTRY_COMPARE(list->rows().size(), left.size() + 1);
        // Lets the list finish its first load, so that no early answer mixes with the change
        // below.
        QTest::qWait(100);
        auto *detail = new BookDetailPage(std::make_shared<Book>(stored(bookId)));
        base::gotoPage(g_window, detail);
        QVERIFY(detail->hideSwitch());
        // The server takes its time with the change; a list asked meanwhile is answered first.
        env.server.setOnRequest([](const FakeServer::Request &r) {
            if (r.ctrlAct() == QLatin1String("book/visible"))
                QTest::qWait(200);
        });
        auto noHook = qScopeGuard([this] { env.server.setOnRequest({}); });
        // The click flips the book: one from the shown list becomes hidden, 0, and one from the
        // hidden list becomes shown, 1.
        const qint64 now = listVisible == 1 ? 0 : 1;
        click(detail->hideSwitch());
        QCOMPARE(localVisible(bookId), now);
        QTRY_COMPARE(serverBook(bookId).visible.value_or(9), now);
        // An old list fetched during the 200 ms would have been stored by now and brought the book
        // back.
        QTest::qWait(100);
        QCOMPARE(localVisible(bookId), now);
        QCOMPARE(names(list->rows()), left);
        // Reopened a day later, the list asks the server, which has the change by then.
        popToRoot();
        env.server.clearRequests();
        // Removing the stamps takes the place of the day that has passed, as the clock itself
        // stands still.
        for (const char *k : {"book_refresh_1", "book_refresh_0"})
            KV::removeUser(QLatin1String(k));
        auto *again = new BookListPage(listVisible);
        base::gotoPage(g_window, again);
        QTRY_COMPARE(requests("list"), 1);
        QTest::qWait(100);
        QCOMPARE(names(again->rows()), left);
        QCOMPARE(localVisible(bookId), now);
    }

    // A book row that cannot be stored is neither hidden nor sent; the user is told.
    void hideThatCannotBeStoredChangesNothing()
    {
        BookListPresenterImpl p;
        nettest::run(p.refresh(-1, true));
        auto *detail = new BookDetailPage(std::make_shared<Book>(stored(502)));
        base::gotoPage(g_window, detail);
        // From here on any update of a book row fails, as it would on a full disk, while reading
        // still works.
        TableAccess::rawExec(QStringLiteral("CREATE TRIGGER fail_book BEFORE UPDATE ON user_book2 "
                                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
                             {});
        // The trigger lives in the shared database and would break the later cases, so it goes
        // even when a check returns early.
        auto dropTrigger =
            qScopeGuard([] { TableAccess::rawExec(QStringLiteral("DROP TRIGGER IF EXISTS fail_book"), {}); });
        QSignalSpy changed(detail, &BookDetailPage::visibleChanged);
        click(detail->hideSwitch());
        QCOMPARE(env.toasts.value(env.toasts.size() - 1), QStringLiteral("保存失败，请重试"));
        // The switch has to fall back to what is stored, or the page would show a state that
        // exists nowhere.
        QVERIFY(!detail->hideSwitch()->isChecked());
        QCOMPARE(detail->book()->visible.value_or(9), 1);
        QCOMPARE(localVisible(502), 1);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!events.contains(events::kBookRefreshLocal));
        // Leaves time for a request that should not be sent.
        QTest::qWait(50);
        QCOMPARE(requests("visible"), 0);
    }

    // Pulling the member list down asks the server again and shows who joined meanwhile.
    void pullingTheMembersDownRefreshesThem()
    {
        BookListPresenterImpl p;
        nettest::run(p.refresh(-1, true));
        auto *detail = openDetail(501);
        QVERIFY(detail);
        QCOMPARE(detail->members().size(), 1);
        QCOMPARE(requests("members"), 1);
        // Known to the server only; the open page still shows one member until it asks again.
        books->membersOf(501).push_back("u2");
        QSignalSpy shown(detail, &BookDetailPage::membersShown);
        auto *scroll = detail->findChild<QScrollArea *>();
        QVERIFY(scroll);
        // Three notches of the wheel upwards at the top of the list.
        for (int i = 0; i < 3; ++i) {
            const QPointF at(scroll->viewport()->width() / 2.0, 20);
            // An angle delta of 120 is one notch of a wheel, and a positive one scrolls up. The
            // list is already at its top, so the movement counts as pulling.
            QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(scroll->viewport(), &wheel);
        }
        // Checked without waiting, as the refresh starts while the wheel events are being handled.
        QVERIFY(detail->refreshIndicator()->isRefreshing());
        QVERIFY(shown.wait(3000));
        QCOMPARE(detail->members().size(), 2);
        QVERIFY(detail->findChild<QWidget *>(QStringLiteral("member_u2")));
        QTRY_VERIFY(!detail->refreshIndicator()->isRefreshing());
        // One request from opening the page and one from the pull: three notches start a single
        // refresh.
        QCOMPARE(requests("members"), 2);
    }

    // The default book as the server lists it: never hidden, deleted or shared.
    void defaultBookRefusals()
    {
        BookListPresenterImpl p;
        nettest::run(p.refresh(-1, true));
        QCOMPARE(stored(-1).name.value_or(QString()), QStringLiteral("默认账本"));
        auto *detail = openDetail(-1);
        QVERIFY(detail);
        QCOMPARE(detail->members().size(), 1);  // its owner alone
        QCOMPARE(detail->members().first().id.value_or(QString()), QStringLiteral("u1"));
        // Each refusal is asked for on the page directly and has a message of its own, so a mix-up
        // between them would show.
        nettest::run(detail->_toggleVisible());
        QCOMPARE(env.toasts.last(), QStringLiteral("默认账本不支持隐藏"));
        detail->openDelete();
        QCOMPARE(env.toasts.last(), QStringLiteral("暂不支持删除默认账本"));
        detail->getInvitedCode();
        QCOMPARE(env.toasts.last(), QStringLiteral("默认账本属于私人所有，暂不支持共享"));
        // Refused on this device already; the server does not hear of the attempt.
        QCOMPARE(requests("visible"), 0);
    }

    // ---- clearing and deleting

    void clearDateRangeWithTypedCode()
    {
        BookListPresenterImpl p;
        nettest::run(p.refresh(-1, true));
        // The range ends with the last second of 12 March. A bill at 23:59:59 that day belongs to
        // it, one at midnight of the 13th does not.
        const qint64 mar10 = date_utils::toSec(date_utils::localDateTime(2025, 3, 10, 0, 0, 0));
        const qint64 mar12end = date_utils::toSec(date_utils::localDateTime(2025, 3, 12, 23, 59, 59));
        const qint64 mar13 = date_utils::toSec(date_utils::localDateTime(2025, 3, 13, 0, 0, 0));
        // Spends of 10 on account 88, whose balance holds all four: 1000 - 40. The one of the last
        // second is not sent yet.
        TableAccess::rawExec(
            QStringLiteral("INSERT INTO user_asset (id, userid, name, icon, money, incount, type, "
                           "stype, status, sort) VALUES (88, 'u1', '现金', 'i', 960, 1, 1, 1, 1, 1)"),
            {});
        const QString ins =
            QStringLiteral("INSERT INTO user_bill (id, userid, bookid, status, money, time, type, "
                           "assetid) VALUES (?, 'u1', ?, ?, 10, ?, 0, 88)");
        // Bills 11 and 12 lie in the range of book 501, and 12 is still pending. Bill 13 comes one
        // second too late, and 14 has the right day but belongs to book 502.
        TableAccess::rawExec(ins, {qint64(174100000000000011), 501, 1, mar10});
        TableAccess::rawExec(ins, {qint64(174100000000000012), 501, 2, mar12end});
        TableAccess::rawExec(ins, {qint64(174100000000000013), 501, 1, mar13});
        TableAccess::rawExec(ins, {qint64(174100000000000014), 502, 1, mar10});
        // The server gets only the three bills of 501, with the time serving as the id.
        for (qint64 t : {mar10, mar12end, mar13}) {
            json bill = json::object({{"id", t}, {"bookid", 501}, {"time", t}, {"userid", "u1"}});
            env.server.bills()[std::to_string(t)] = bill;
        }
        auto *page = new ClearBookPage(stored(501));
        base::gotoPage(g_window, page);
        QCOMPARE(page->bookText(), QStringLiteral("家庭账本"));
        tapProcess(page, "startClearButton");
        QCOMPARE(env.toasts.last(), QStringLiteral("请选择日期范围"));
        // The first argument of pickDate tells the start (true) from the end (false). With the end
        // on the 12th a start on the 13th is refused, and the earlier choice stays.
        QVERIFY(page->pickDate(false, QDate(2025, 3, 12)));
        QVERIFY(!page->pickDate(true, QDate(2025, 3, 13)));
        QCOMPARE(env.toasts.last(), QStringLiteral("开始日期不能晚于截止日期"));
        QVERIFY(page->pickDate(true, QDate(2025, 3, 10)));
        // A failed request clears the busy state and deletes nothing.
        books->failNext.insert(QStringLiteral("clearbook"), 500);
        tapProcess(page, "startClearButton");
        typeConfirmCode();
        QTRY_COMPARE(env.server.requestsTo("data", "clearbook").size(), 1);
        QTRY_VERIFY(!page->isClearing());
        // Local bills are deleted only after the server has agreed, so the failure leaves them
        // untouched.
        QVERIFY(BillDao().findById(qint64(174100000000000011)));
        QSignalSpy cleared(page, &ClearBookPage::cleared);
        // The dates are still chosen after the failure, but the code has to be typed again.
        tapProcess(page, "startClearButton");
        typeConfirmCode();
        QVERIFY(cleared.wait(3000));
        QVERIFY(!BillDao().findById(qint64(174100000000000011)));
        QVERIFY(!BillDao().findById(qint64(174100000000000012)));  // 23:59:59 of the last day
        // The two cleared spends no longer weigh on the account; the others still do.
        QCOMPARE(balance::store::findAsset(88)->money(), 980.0);
        QVERIFY(BillDao().findById(qint64(174100000000000013)));
        QVERIFY(BillDao().findById(qint64(174100000000000014)));
        // Two of the three bills are gone on the server too; the one of 13 March remains.
        QCOMPARE(env.server.bills().size(), size_t(1));
        QVERIFY(events.contains(QStringLiteral("bill.main_refresh_local")));
        // From the settings page nobody's book is chosen first.
        auto *fromSettings = new ClearBookPage;
        base::gotoPage(g_window, fromSettings);
        tapProcess(fromSettings, "startClearButton");
        QCOMPARE(env.toasts.last(), QStringLiteral("请选择要清除的账本"));
    }

    // Only the owner clears a book: a member picks a shared book in vain, and a book that stopped
    // being the user's is refused before the confirmation code.
    void clearRefusesBooksOfOthers()
    {
        // Gives u2 a book of its own, so that there is one permitted choice beside the shared 501.
        books->addBook(BookHandlers::book(504, "u2", "我的账本", "--", 1, 0, 1700000300));
        books->membersOf(501).push_back("u2");
        login("u2");
        auto *page = new ClearBookPage;
        base::gotoPage(g_window, page);
        // Opens the picker from the page's book row, waits for the named row, taps it and waits
        // until the sheet is closed. Whether the page accepts the book is checked by the caller.
        auto pick = [&](const QString &name) {
            click(page->findChild<OptionItem *>(QStringLiteral("clearBookRow")));
            auto *sheet = overlayChild<ChooseBookSheet>();
            QVERIFY(sheet);
            BookItemForChooseWidget *row = nullptr;
            QTRY_VERIFY((row = sheet->findChild<BookItemForChooseWidget *>(name)) != nullptr);
            click(row);
            QTRY_VERIFY(!g_window->topOverlay());
        };
        pick(QStringLiteral("chooseBook_501"));
        QCOMPARE(env.toasts.value(env.toasts.size() - 1), QStringLiteral("只有账本拥有者才能清除账单"));
        // The sheet closes although the book is refused, and the page stays without one.
        QVERIFY(page->bookText().isEmpty());
        pick(QStringLiteral("chooseBook_504"));
        QCOMPARE(page->bookText(), QStringLiteral("我的账本"));
        pick(QStringLiteral("chooseBook_501"));
        QCOMPARE(page->bookText(), QStringLiteral("我的账本")); // the earlier choice stays
        QVERIFY(page->pickDate(false, QDate(2025, 3, 12)));
        QVERIFY(page->pickDate(true, QDate(2025, 3, 1)));
        // Another user now: the chosen book is not theirs.
        login("u1");
        env.toasts.clear();
        // Ownership is looked at again on this tap and not only when the book was picked.
        tapProcess(page, "startClearButton");
        QCOMPARE(env.toasts.value(0), QStringLiteral("只有账本拥有者才能清除账单"));
        // The refusal comes before the dialog, so the user does not type a code in vain.
        QVERIFY(!g_window->topOverlay());
        QTest::qWait(50);
        QCOMPARE(env.server.requestsTo("data", "clearbook").size(), 0);
    }

    // An account without books of its own makes one: its default book is still listed first on
    // the list page and in the pickers, a tap there goes back to it, and 清除账单 chooses it and
    // clears the account's bills of it only.
    void defaultBookStaysListedAfterANewBook()
    {
        // Takes the seeded books away from the server, so the account starts with its default book
        // alone.
        env.server.books() = json::array();
        env.server.members() = json::object();
        auto *editor = new BookSubmitPage(nullptr);
        base::gotoPage(g_window, editor);
        editor->nameField()->setText(QStringLiteral("旅行"));
        tapProcess(editor, "bookSaveButton");
        QTRY_VERIFY(g_window->topPage() != editor);
        QCOMPARE(env.server.books().size(), size_t(1));
        const qint64 trip = env.server.books().back()["bookid"].get<qint64>();
        // The new book is made current first, so the tap on the default book below is a real
        // change.
        QVERIFY(BookManager::instance().switchBook(stored(trip), false));
        auto *page = new BookListPage(1);
        base::gotoPage(g_window, page);
        QTRY_COMPARE(names(page->rows()), (QStringList{"默认账本", "旅行"}));
        // The object name is built from the id, which is -1 for the default book.
        auto *cell = page->findChild<BookItemWidget *>(QStringLiteral("bookItem_-1"));
        QVERIFY(cell);
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(20, cell->height() - 10));
        QTRY_COMPARE(BookManager::instance().currentBook->bookid.value_or(0), -1);
        popToRoot();
        // The pickers of shown books (the bill editor's) and of all books.
        for (qint64 visibility : {qint64(1), qint64(-1)}) {
            // The last argument marks the default book, which therefore has to be both listed and
            // checked.
            auto *sheet = new ChooseBookSheet(S::title_choose_book(), [](const Book &) {}, visibility, -1);
            base::showSheet(g_window, sheet);
            QTRY_VERIFY(!sheet->isLoading());
            // The server's answer could still replace the rows after the first load, and only the
            // final list counts here.
            QVERIFY(env.waitForOpenRequests());
            QTRY_COMPARE(names(sheet->items), (QStringList{"默认账本", "旅行"}));
            auto *row = sheet->findChild<BookItemForChooseWidget *>(QStringLiteral("chooseBook_-1"));
            QVERIFY(row && row->isChecked());
            closeOverlays();
        }
        // A bill of each book in the cleared range, here and on the server.
        const qint64 mar10 = date_utils::toSec(date_utils::localDateTime(2025, 3, 10, 10, 0, 0));
        // The two bills share day, amount and account holder and differ only in the book, so only
        // the book can decide which one is cleared.
        const qint64 own = 174100000000000041, other = 174100000000000042;
        for (const auto &[id, book] : {std::pair{own, qint64(-1)}, std::pair{other, trip}}) {
            TableAccess::rawExec(QStringLiteral("INSERT INTO user_bill (id, userid, bookid, status, money, time, type) "
                                                "VALUES (?, 'u1', ?, 1, 10, ?, 0)"),
                                 {id, book, mar10});
            env.server.bills()[std::to_string(id)] =
                json::object({{"id", id}, {"bookid", book}, {"time", mar10}, {"userid", "u1"}});
        }
        auto *clear = new ClearBookPage;
        base::gotoPage(g_window, clear);
        click(clear->findChild<OptionItem *>(QStringLiteral("clearBookRow")));
        auto *sheet = overlayChild<ChooseBookSheet>();
        QVERIFY(sheet);
        BookItemForChooseWidget *row = nullptr;
        QTRY_VERIFY((row = sheet->findChild<BookItemForChooseWidget *>(QStringLiteral("chooseBook_-1"))) != nullptr);
        click(row);
        QTRY_VERIFY(!g_window->topOverlay());
        QCOMPARE(clear->bookText(), QStringLiteral("默认账本"));
        QVERIFY(clear->pickDate(false, QDate(2025, 3, 12)));
        QVERIFY(clear->pickDate(true, QDate(2025, 3, 1)));
        QSignalSpy cleared(clear, &ClearBookPage::cleared);
        tapProcess(clear, "startClearButton");
        typeConfirmCode();
        QVERIFY(cleared.wait(3000));
        // The default book is named to the server by its id like any other.
        QCOMPARE(env.server.requestsTo("data", "clearbook").first().field("bookid"), QStringLiteral("-1"));
        QVERIFY(!BillDao().findById(own));
        QVERIFY(BillDao().findById(other));
        QVERIFY(!env.server.bills().contains(std::to_string(own)));
        QVERIFY(env.server.bills().contains(std::to_string(other)));
    }

    void deleteTheCurrentBook()
    {
        BookListPresenterImpl p;
        nettest::run(p.refresh(-1, true));
        QVERIFY(BookManager::instance().switchBook(stored(502), false));
        auto *detail = new BookDetailPage(std::make_shared<Book>(stored(502)));
        // Deleting the book closes this page as well, so it is watched through a guarded pointer.
        QPointer<BookDetailPage> detailGuard(detail);
        base::gotoPage(g_window, detail);
        detail->openDelete();
        auto *page = topAs<DeleteBookPage>();
        QVERIFY(page);
        // The first attempt fails: the row has to stay, and the page has to become usable for a
        // second one.
        books->failNext.insert(QStringLiteral("delete"), 500);
        tapProcess(page, "deleteBookButton");
        typeConfirmCode();
        QTRY_COMPARE(requests("delete"), 1);
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(BookDao().findById(502));
        // Only the events of the successful attempt may count in the order checked below.
        events.clear();
        tapProcess(page, "deleteBookButton");
        typeConfirmCode();
        QTRY_VERIFY(!BookDao().findById(502));
        // The current book changes before the deletion is announced, so a listener of the later
        // events does not find the deleted book as the current one.
        QCOMPARE(events.mid(0, 3), (QStringList{events::kBookSwitch, events::kBookDelete, events::kBookRefreshLocal}));
        QCOMPARE(BookManager::instance().currentBook->bookid.value_or(0), -1);
        QVERIFY(serverBook(502).name.value_or(QString()).isEmpty());
        QTRY_VERIFY(!detailGuard || g_window->pageCount() == 1);
        // Both the delete page and the detail page below it are gone; only the root page is left.
        QCOMPARE(g_window->pageCount(), 1);
    }

    // The user goes back while the server deletes the book, clears the range or lets the member
    // quit: the server has done it, so this device follows all the same. The left page's memory
    // is scribbled over, so a late touch of it crashes.
    void leavingWhileTheServerWorksStillFollowsIt_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("delete") << QStringLiteral("delete");
        QTest::newRow("clear") << QStringLiteral("clear");
        QTest::newRow("quit") << QStringLiteral("quit");
    }
    void leavingWhileTheServerWorksStillFollowsIt()
    {
        QFETCH(QString, what);
        const bool quitting = what == QLatin1String("quit");
        // Only a member can quit, so this row runs as u2, who is added to the book first. The
        // other two rows run as its owner, u1.
        if (quitting) {
            books->membersOf(502).push_back("u2");
            login("u2");
        }
        BookListPresenterImpl p;
        nettest::run(p.refresh(-1, true));
        QVERIFY(BookManager::instance().switchBook(stored(502), false));
        const qint64 mar10 = date_utils::toSec(date_utils::localDateTime(2025, 3, 10, 10, 0, 0));
        TableAccess::rawExec(
            QStringLiteral("INSERT INTO user_bill (id, userid, bookid, status, money, time, type) "
                           "VALUES (174100000000000021, 'u1', 502, 1, 10, ?, 0)"),
            {mar10});
        QWidget *page = nullptr;
        QString act;
        if (what == QLatin1String("delete")) {
            page = new leave_page::Scribbled<DeleteBookPage>(stored(502));
            act = QStringLiteral("book/delete");
        } else if (what == QLatin1String("clear")) {
            auto *clear = new leave_page::Scribbled<ClearBookPage>(stored(502));
            QVERIFY(clear->pickDate(false, QDate(2025, 3, 12)));
            QVERIFY(clear->pickDate(true, QDate(2025, 3, 1)));
            page = clear;
            act = QStringLiteral("data/clearbook");
        } else {
            // The page gets a copy of the stored book, so nothing but the page itself ties the
            // request to it.
            page = new leave_page::Scribbled<BookDetailPage>(std::make_shared<Book>(stored(502)));
            act = QStringLiteral("book/quit");
        }
        base::gotoPage(g_window, page);
        QPointer<QWidget> shown(page);
        // Runs as the matching request arrives: the page is popped and deleted while its answer is
        // still to come. The guarded pointer also keeps a second request from deleting it again.
        env.server.setOnRequest([shown, act](const FakeServer::Request &r) {
            if (r.ctrlAct() != act || !shown)
                return;
            g_window->popPage();
            delete shown.data();
        });
        // The scribbled memory is released only at the end of the case, when a late touch has had
        // its chance to show.
        auto noHook = qScopeGuard([this] {
            env.server.setOnRequest({});
            leave_page::releaseScribbled();
        });
        if (what == QLatin1String("delete"))
            tapProcess(page, "deleteBookButton");
        else if (what == QLatin1String("clear"))
            tapProcess(page, "startClearButton");
        // Quitting asks a plain question, while deleting and clearing want the typed code.
        if (quitting) {
            static_cast<BookDetailPage *>(page)->_startQuitBook(QStringLiteral("u2"));
            auto *ok = overlayChild<KitButton>(QStringLiteral("dialogConfirm"));
            QVERIFY(ok);
            click(ok);
        } else {
            typeConfirmCode();
        }
        // First the page has to be gone; what happens after that is the work the page no longer
        // takes part in.
        QTRY_VERIFY(!shown);
        if (what == QLatin1String("clear")) {
            // Clearing keeps the book and removes only its bills, so this row looks for the bill
            // and the other two for the book.
            QTRY_VERIFY(!BillDao().findById(qint64(174100000000000021)));
            QVERIFY(events.contains(QStringLiteral("bill.main_refresh_local")));
        } else {
            QTRY_VERIFY(!BookDao().findById(502));
            QCOMPARE(BookManager::instance().currentBook->bookid.value_or(0), -1);
            QVERIFY(events.contains(events::kBookDelete));
        }
        if (quitting) {
            QVERIFY(!books->isMember(502, "u2"));
            QVERIFY(events.contains(QStringLiteral("bill.main_refresh_local")));
        }
    }

    // The user goes back while the server saves the book or lets the user join one: the server
    // has it, so the book is stored here, the lists hear of it and the current book follows.
    void leavingWhileSavingOrJoiningStillStoresTheBook_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("edit current book") << QStringLiteral("edit");
        QTest::newRow("new book") << QStringLiteral("new");
        QTest::newRow("join") << QStringLiteral("join");
    }
    void leavingWhileSavingOrJoiningStillStoresTheBook()
    {
        QFETCH(QString, what);
        auto noHook = qScopeGuard([this] {
            env.server.setOnRequest({});
            leave_page::releaseScribbled();
        });
        if (what == QLatin1String("join")) {
            login("u2");
            // Puts the code into the server directly, issued at the current time of the replaced
            // clock, so that no owner has to invite first.
            books->codes.insert(QStringLiteral("12345678"), BookHandlers::Code{501, kclock::nowMs()});
            auto *join = new leave_page::Scribbled<JoinBookPage>();
            base::gotoPage(g_window, join);
            QPointer<QWidget> shown(join);
            QTest::keyClicks(join->codeField(), QStringLiteral("12345678"));
            QSignalSpy looked(join, &JoinBookPage::lookedUp);
            tapProcess(join, "joinLookupButton");
            QVERIFY(looked.wait(3000));
            QVERIFY(join->previewed());
            // Set up only after the lookup, and for this one action, so the page is left during
            // the joining and not before.
            leave_page::leaveWhileRequested(env.server, join, QStringLiteral("book/addbycode"));
            tapProcess(join, "joinConfirmButton");
            QTRY_VERIFY(!shown);
            QTRY_VERIFY(BookDao().findById(501));
            QVERIFY(books->isMember(501, "u2"));
            QVERIFY(events.contains(events::kBookRefreshLocal));
            // Joining stores the book but does not switch to it, whether or not the page is still
            // there.
            QCOMPARE(BookManager::instance().currentBook->bookid.value_or(0), -1);
            return;
        }
        BookListPresenterImpl p;
        nettest::run(p.refresh(-1, true));
        QVERIFY(BookManager::instance().switchBook(stored(501), false));
        const bool editing = what == QLatin1String("edit");
        // The opener's copy, shared with the editor.
        auto opened = editing ? std::make_shared<Book>(stored(501)) : std::shared_ptr<Book>();
        auto *page = new leave_page::Scribbled<BookSubmitPage>(opened);
        base::gotoPage(g_window, page);
        QPointer<QWidget> shown(page);
        if (editing) {
            page->setStartDay(10);
        } else {
            page->nameField()->clear();
            // Typed key by key, so the name comes in the way a user enters it.
            QTest::keyClicks(page->nameField(), QStringLiteral("Trip"));
        }
        leave_page::leaveWhileRequested(env.server, page, QStringLiteral("book/submit"));
        tapProcess(page, "bookSaveButton");
        QTRY_VERIFY(!shown);
        QTRY_VERIFY(events.contains(events::kBookRefreshLocal));
        if (editing) {
            // Three places hold the book: the stored row, the opener's object and the current
            // book. The new start day has to reach each of them without the page.
            QCOMPARE(stored(501).config->startDay, 10);
            QCOMPARE(opened->config->startDay, 10);
            QCOMPARE(BookManager::instance().currentBook->config->startDay, 10);
            QVERIFY(events.contains(QStringLiteral("book.submit")));
            QVERIFY(events.contains(QStringLiteral("book.rangechanged")));
        } else {
            const qint64 id = env.server.books().back()["bookid"].get<qint64>();
            QCOMPARE(stored(id).name.value_or(QString()), QStringLiteral("Trip"));
            // A new book does not replace the current one, which stays 501.
            QCOMPARE(BookManager::instance().currentBook->bookid.value_or(0), 501);
        }
    }

    // The server has cleared the range but the bills here cannot be deleted: the user is told,
    // nothing reports success, and the page stays for another try, which clears them.
    void localClearThatFailsSaysSoAndStays()
    {
        BookListPresenterImpl p;
        nettest::run(p.refresh(-1, true));
        const qint64 mar10 = date_utils::toSec(date_utils::localDateTime(2025, 3, 10, 10, 0, 0));
        TableAccess::rawExec(
            QStringLiteral("INSERT INTO user_bill (id, userid, bookid, status, money, time, type) "
                           "VALUES (174100000000000031, 'u1', 501, 1, 10, ?, 0)"),
            {mar10});
        auto *page = new ClearBookPage(stored(501));
        base::gotoPage(g_window, page);
        QVERIFY(page->pickDate(false, QDate(2025, 3, 12)));
        QVERIFY(page->pickDate(true, QDate(2025, 3, 1)));
        // Set only now, after the bill has been inserted and the books refreshed; it stops
        // deletions of bills and nothing else.
        TableAccess::rawExec(QStringLiteral("CREATE TRIGGER fail_clear BEFORE DELETE ON user_bill "
                                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
                             {});
        auto dropTrigger = qScopeGuard(
            [] { TableAccess::rawExec(QStringLiteral("DROP TRIGGER IF EXISTS fail_clear"), {}); });
        QSignalSpy cleared(page, &ClearBookPage::cleared);
        tapProcess(page, "startClearButton");
        typeConfirmCode();
        const QString told = QStringLiteral("服务器上的账单已清除，但本机的账单清除失败，请再清除一次");
        QTRY_VERIFY(env.toasts.contains(told));
        // The busy state has to end, or the page could not be used for the second try.
        QVERIFY(!page->isClearing());
        QCOMPARE(cleared.count(), 0);
        QCOMPARE(g_window->topPage(), page);
        // The bill is still here, so the list on the home page has nothing new to show and is not
        // told to reload.
        QVERIFY(BillDao().findById(qint64(174100000000000031)));
        QVERIFY(!events.contains(QStringLiteral("bill.main_refresh_local")));
        // Once the store works again, another try clears them here too.
        TableAccess::rawExec(QStringLiteral("DROP TRIGGER fail_clear"), {});
        tapProcess(page, "startClearButton");
        typeConfirmCode();
        QVERIFY(cleared.wait(3000));
        QVERIFY(!BillDao().findById(qint64(174100000000000031)));
        // The second try goes to the server again, although its range is already empty; asking
        // twice does no harm there.
        QCOMPARE(env.server.requestsTo("data", "clearbook").size(), 2);
    }

    // ---- screenshots of the list, the detail page and the editor

    void screenshots_data() { shots::addDeviceRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, dark);
        const QString dir = testenv::screenshotDir();
        QVERIFY(!dir.isEmpty());
        shots::setTheme(dark);
        const QString suffix = shots::deviceSuffix(width, dark);
        g_window->resize(width, height);
        QCoreApplication::processEvents();
        // A shared book of two members.
        env.server.members()["501"] = json::array({"u1", "u2"});
        BookListPresenterImpl p;
        nettest::run(p.refresh(-1, true));
        QVERIFY(BookManager::instance().switchBook(stored(501), false));
        // The QVERIFY returns from the lambda only, so one failed picture does not stop the
        // others.
        auto save = [&](const QString &name) { QVERIFY(shots::save(g_window, dir, name, 60)); };
        auto *list = new BookListPage(1);
        base::gotoPage(g_window, list);
        QTRY_VERIFY(list->isLoaded());
        QTRY_VERIFY(!list->refreshButton()->isRefreshing());
        save(QStringLiteral("book_list_") + suffix);
        // openDetail() returns only after the members are shown and the indicator has stopped, so
        // the picture does not catch a half-loaded page.
        QVERIFY(openDetail(501));
        save(QStringLiteral("book_detail_") + suffix);
        auto *editor = new BookSubmitPage(std::make_shared<Book>(stored(502)));
        base::gotoPage(g_window, editor);
        editor->setStartDay(10);
        save(QStringLiteral("book_editor_") + suffix);
        popToRoot();
        // Without a book the editor shows the empty form of a new one.
        auto *fresh = new BookSubmitPage(nullptr);
        base::gotoPage(g_window, fresh);
        save(QStringLiteral("book_editor_new_") + suffix);
        popToRoot();
        // The theme and the window size are shared, so both are put back before the next row or
        // case.
        ThemeProvider::instance()->setThemeId(ThemeHelper::WHITE);
        g_window->resize(400, 800);
    }
};

KELORA_WIDGET_TEST_MAIN(TestBooks)
#include "tst_books.moc"
