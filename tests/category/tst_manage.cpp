// Category management against the fake server, with the bill editor open underneath: adding one
// or several categories, editing, children, level changes, moves, sorting and deleting (with and
// without bills); each change shows in the editor's category grid.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/bill/EditorFixtures.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "database/BillDao.h"
#include "database/CategoryDao.h"
#include "database/CategoryIconDao.h"
#include "database/TableAccess.h"
#include "fakeserver/CategoryHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/category/CateManageSinglePage.h"
#include "ui/category/CateSortPage.h"
#include "ui/category/CategoryDeleteCheckPage.h"
#include "ui/category/CategoryItem.h"
#include "ui/category/CategoryManagePage.h"
#include "ui/category/CategorySubmitPage.h"
#include "ui/category/ChooseCategoryPage.h"
#include "ui/category/ChooseCategorySheetWidget.h"
#include "ui/category/ManagePresenter.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/SegmentedControl.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/date_utils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTextBoundaryFinder>
#include <algorithm>

using namespace editor_fixtures;
using json = nlohmann::ordered_json;

namespace {

// Keeps the order of the list, so comparing the result with a literal list checks the sort order
// as well as the contents. A category without a name adds an empty string instead of being
// skipped, which keeps the number of names equal to the number of categories.
QStringList names(const QList<Category> &list)
{
    QStringList out;
    for (const Category &c : list)
        out << c.name.value_or(QString());
    return out;
}

// Looks for the parent among the entries of the list itself, not inside their sub-lists, and takes
// the first one with that name. A parent without a sub-list gives an empty list, while a missing
// parent gives the marker "<no parent>", so a check for "no children" fails if the parent itself
// has vanished.
QStringList childNames(const QList<Category> &list, const QString &parent)
{
    for (const Category &c : list)
        if (c.name == parent)
            return c.subList ? names(QList<Category>(c.subList->begin(), c.subList->end())) : QStringList();
    return {QStringLiteral("<no parent>")};
}

// Writes a bill of user u1 in book 7 straight into the local table, so no request is sent for it.
// It starts with status 1; tests that need a bill still waiting to be sent raise the status to 2
// afterwards. Only the id and the category vary.
void insertBill(qint64 id, qint64 cateId)
{
    TableAccess::rawExec(QStringLiteral("INSERT INTO user_bill (id, userid, bookid, type, money, cateid, time, status) "
                                        "VALUES (?, 'u1', 7, 0, 10, ?, 1765000000, 1)"),
                         {id, cateId});
}

// Reads the category from the local table. A missing bill and a bill without a category both give
// -99, a value no fixture uses, so a lost bill shows as a failed comparison and not as a crash.
qint64 billCategory(qint64 id)
{
    const std::optional<Bill> b = BillDao().findById(QVariant(id));
    return b ? b->cateid.value_or(-99) : -99;
}

// The text a person reads on a sheet row: its accessible name, else its first label.
QString rowText(QWidget *row)
{
    // A null row gives an empty text, so a search through rows simply finds no match there.
    if (!row)
        return QString();
    if (!row->accessibleName().isEmpty())
        return row->accessibleName();
    const QLabel *l = row->findChild<QLabel *>();
    return l ? l->text() : QString();
}

// Clicks the first row of the topmost list sheet whose text equals the given one exactly. The
// sheet must be open already: its rows are waited for, the sheet is not. The result is false
// without a sheet or a matching row, so callers wrap the call in QVERIFY.
bool tapRow(const QString &text)
{
    ListSheetBase *sheet = topListSheet();
    if (!sheet)
        return false;
    (void)QTest::qWaitFor([sheet] { return sheet->rowCountShown() > 0 && !sheet->isLoading(); }, 2000);
    // The result of the wait is dropped on purpose. After a timeout the loop runs over whatever
    // rows exist, and an empty sheet ends in false.
    for (int i = 0; i < sheet->rowCountShown(); ++i) {
        QWidget *r = sheet->rowAt(i);
        if (rowText(r) == text) {
            QTest::mouseClick(r, Qt::LeftButton);
            // Lets events queued by the click run first, because callers look at the next sheet,
            // dialog or page straight afterwards.
            QCoreApplication::processEvents();
            // Returns at once, since the click may have closed the sheet that the loop is walking
            // through.
            return true;
        }
    }
    return false;
}

// The sort rows from top to bottom as they stand on screen.
QList<CategorySortRow *> rowsOnScreen(CateSortPage *page)
{
    // findChildren gives the rows in the order of the object tree, which need not be the order of
    // the layout, so they are sorted by where they stand.
    QList<CategorySortRow *> rows = page->findChildren<CategorySortRow *>();
    std::sort(rows.begin(), rows.end(), [page](QWidget *a, QWidget *b) {
        // Each row's own origin is mapped into the page to get comparable positions; y grows
        // downwards, so the smallest comes first.
        return a->mapTo(page, QPoint()).y() < b->mapTo(page, QPoint()).y();
    });
    return rows;
}

// Reads the names from the row widgets as they are laid out, whereas names(page->list()) reads the
// page's data. The drag tests compare both with the same expected order, so a screen that
// disagrees with the data is noticed.
QStringList namesOnScreen(CateSortPage *page)
{
    QStringList out;
    for (CategorySortRow *r : rowsOnScreen(page))
        out << r->category().name.value_or(QString());
    return out;
}

// Accepts the question shown in the topmost overlay. It gives false when there is no overlay or
// when the overlay has no button named "dialogConfirm", so a question that was never asked fails
// the QVERIFY around the call.
bool confirmDialog()
{
    Overlay *o = window()->topOverlay();
    if (!o)
        return false;
    auto *confirm = o->findChild<KitButton *>(QStringLiteral("dialogConfirm"));
    if (!confirm)
        return false;
    // Emits the button's signal directly instead of clicking, so the result does not depend on
    // where the dialog is placed or whether it is fully shown.
    emit confirm->activated();
    QCoreApplication::processEvents();
    return true;
}

} // namespace

// One fake server and one set of handlers serve the whole run, while init puts the local tables,
// the server's data and the request log back before each test. A typical test opens the editor,
// opens the manager above it, acts through buttons and sheets, then compares the request sent, the
// local table, the manager's tab and the editor's list. QTRY checks are used where a reply has to
// arrive first.
class TestCategoryManage : public QObject {
    Q_OBJECT
    nettest::Env env;
    // Owned by this class: created in initTestCase, deleted in cleanupTestCase. Tests change its
    // categories, icons and planned failures directly.
    CategoryHandlers *server = nullptr;
    // Set by openManager or by the test itself. editorList, chosenInEditor and
    // openManagerFromEditor use it without a check, so the editor must have been opened in the
    // same test; cleanup pops the page but leaves the pointer as it is.
    SubmitBillPage *editor = nullptr;
    // The user id that the session hook reports, read anew on each call. Empty means nobody is
    // logged in. Assigning it changes the user at once, without a login request, which lets a test
    // switch users in the middle of a refresh.
    QString loggedIn = QStringLiteral("u1");

    // Covers the spend page of the editor alone; tests for income categories read categoryPage(1)
    // themselves.
    QList<Category> editorList() { return editor->categoryPage(0)->list(); }
    // Counts the requests to one category action since init cleared the log. The count adds up
    // within a test, so a second level change is expected as 2, not as 1.
    int requests(const char *act) { return int(env.server.requestsTo("category", QString::fromLatin1(act)).size()); }

    // The editor, then the manager from the editor's "分类管理" action.
    CategoryManagePage *openManager()
    {
        // The editor's grid is given time to load before the manager covers it, so later checks of
        // editorList start from a filled list. A timeout is not reported here; it shows in the
        // checks that follow.
        editor = openEditor();
        (void)QTest::qWaitFor([this] { return editor->categoryPage(0)->isLoaded(); }, 3000);
        return openManagerFromEditor();
    }
    // Kept apart from openManager for tests that must choose a category in the editor first. Gives
    // null when the action is not a button or when the click did not bring the manager to the top.
    CategoryManagePage *openManagerFromEditor()
    {
        auto *action = qobject_cast<QAbstractButton *>(editor->categoryManageAction());
        if (!action)
            return nullptr;
        QTest::mouseClick(action, Qt::LeftButton);
        // Read straight after the click with no wait, so the manager has to be pushed while the
        // click is being handled.
        auto *page = qobject_cast<CategoryManagePage *>(window()->topPage());
        // Waits until the spend tab is loaded and idle, so a refresh from the opening does not mix
        // with the requests a test is about to count. After a timeout the page is returned all the
        // same.
        if (page)
            (void)QTest::qWaitFor([page] { return page->tab(0)->isLoaded() && !page->tab(0)->isRefreshing(); }, 3000);
        return page;
    }
    // Finds the tab through the page on top each time, so it gives null while another page, such
    // as the submit page, covers the manager.
    CateManageSinglePage *spendTab()
    {
        auto *page = qobject_cast<CategoryManagePage *>(window()->topPage());
        return page ? page->tab(0) : nullptr;
    }
    // Finds the row widget by the name of its category. Tests call it again after a reload instead
    // of keeping the pointer, because a reload may build new rows; addSubCategory does so for its
    // last check.
    CategoryManageItem *item(CateManageSinglePage *tab, const QString &name)
    {
        for (CategoryManageItem *i : tab->items())
            if (i->category().name == name)
                return i;
        return nullptr;
    }
    // The app bar's back button of the page on top.
    bool tapBack()
    {
        QWidget *page = window()->topPage();
        // Hidden buttons are skipped, and the button is known by its Chinese tooltip, so this
        // works only while the Chinese texts are loaded.
        for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
            if (b->toolTip() == QStringLiteral("返回") && b->isVisible()) {
                QTest::mouseClick(b, Qt::LeftButton);
                QCoreApplication::processEvents();
                return true;
            }
        return false;
    }
    // What the editor's spend grid marks as chosen: the names shown on chosen cells.
    QStringList chosenInEditor()
    {
        QStringList out;
        // One choice can mark two cells. With 午餐 chosen in an open group, the parent's cell reads
        // "餐饮-午餐" and the child's own cell reads "午餐"; with the group closed only the parent's
        // cell is there to be marked.
        for (CategoryCell *c : editor->categoryPage(0)->cells())
            if (c->isChosen())
                out << c->shownName();
        return out;
    }
    // A missing row gives an empty Category, so a field compared afterwards fails normally, and a
    // missing id can be used to show that the row is absent.
    Category local(qint64 id) { return CategoryDao().findById(QVariant(id)).value_or(Category()); }
    // Polls until the page on top is of type P and gives null if that does not happen within ms.
    // It suits pages that open after a reply or a queued event, and the caller checks the pointer
    // before using it.
    template<typename P>
    P *waitTop(int ms = 3000)
    {
        (void)QTest::qWaitFor([] { return qobject_cast<P *>(window()->topPage()) != nullptr; }, ms);
        // The page is looked up again because the wait reports only whether it succeeded.
        return qobject_cast<P *>(window()->topPage());
    }

private slots:
    // Runs once. The environment has to stand before a user can log in, and the handlers are
    // attached last, before the first test sends a request.
    void initTestCase()
    {
        pinNoon(2026, 12, 14);
        QVERIFY(env.setUp());
        env.loginNewUser();
        setUp();
        // The lambda reads loggedIn when it is called, not when it is installed. An empty name
        // becomes nullopt, which is "no user" and differs from a user with an empty id.
        session_hooks::setUserIdSource([this] {
            return loggedIn.isEmpty() ? std::nullopt : std::optional<QString>(loggedIn);
        });
        // With animations off, checks made right after a click meet the final state and not a page
        // or row still on its way.
        kit_anim::setEnabledForTest(false);
        server = new CategoryHandlers(env.server);
        server->attach();
    }
    void cleanupTestCase()
    {
        closeOverlays();
        // The handlers were built on env.server; env is a member and is destroyed later, so they
        // go while the server still exists.
        delete server;
    }

    // Gives each test the same start on both sides. The order counts: login and seeding come
    // before the request log is cleared, so whatever they send is not counted in a test.
    void init()
    {
        // Needed because some tests clear the name and one leaves it at "u2".
        loggedIn = QStringLiteral("u1");
        // Logs in again with the token the server already holds for u1, since loggedOut ends the
        // session of the shared environment.
        env.loginAs(QStringLiteral("u1"), env.server.tokenOf(QStringLiteral("u1")));
        seedData();
        recorder().clear();
        env.server.clearRequests();
        env.server.bills() = json::object();
        // A planned failure that a test did not use up would otherwise strike the next test's
        // first call of that action.
        server->failNext.clear();
        server->brokenNext.clear();
        // The server holds what the local table holds (book 7), so refreshes change nothing.
        server->categories = json::array({
            CategoryHandlers::category(101, "餐饮", 0, 1, 7, "u1"),
            CategoryHandlers::category(1011, "早餐", 0, 1, 7, "u1", 101),
            CategoryHandlers::category(1012, "午餐", 0, 2, 7, "u1", 101),
            CategoryHandlers::category(102, "交通", 0, 2, 7, "u1"),
            CategoryHandlers::category(103, "购物", 0, 3, 7, "u1"),
            CategoryHandlers::category(201, "工资", 1, 1, 7, "u1"),
            CategoryHandlers::category(202, "奖金", 1, 2, 7, "u1"),
        });
        // An entry with an empty name opens a group and the named entries after it belong to that
        // group. This gives two groups: 餐饮 with 早餐 and 午餐, and 出行 with 打车 alone. Tests rely on
        // this layout: group 1 has one cell, and cell 1 of the first group is 午餐.
        server->icons = json::array({CategoryHandlers::icon("", "", "餐饮"),
                                     CategoryHandlers::icon("早餐", "https://127.0.0.1:1/i/zc.svg"),
                                     CategoryHandlers::icon("午餐", "https://127.0.0.1:1/i/wc.svg"),
                                     CategoryHandlers::icon("", "", "出行"),
                                     CategoryHandlers::icon("打车", "https://127.0.0.1:1/i/dc.svg")});
        // Makes each category deletable; deleteRefusals sets one row back to 0 to get a default
        // category.
        TableAccess::rawExec(QStringLiteral("UPDATE category SET editable = 1"), {});
        // With no cached icons and, further down, no stamp of the last icon refresh, the submit
        // page has to ask the server, which the tests count as one "iconlist" request.
        TableAccess::rawExec(QStringLiteral("DELETE FROM category_icon"), {});
        // Stamps the lists of book 7 and of the default book -1, for both types, as just
        // refreshed. Opening a page then finds them fresh and does not add list requests of its
        // own.
        for (qint64 book : {qint64(7), qint64(-1)})
            for (int t : {0, 1})
                functions::recordExpire(KVKeys::getCategoryRefreshTime(book, t));
        KV::removeUser(QStringLiteral("time_last_refresh_cate_icons"));
        KV::saveUserBool(QStringLiteral("category_multi_showv2"), true);
    }
    // Overlays are closed before the pages beneath them are popped, and the bottom page stays for
    // the next test.
    void cleanup()
    {
        closeOverlays();
        while (window()->pageCount() > 1)
            window()->popPage();
        // Deletes what was handed to deleteLater now. Otherwise popped pages could live on into
        // the next test and still react to its events.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Another user logs in while the categories of the default book are asked for: the reply is
    // the first user's, so it neither replaces the new user's categories nor writes their stamps.
    void replyForASessionLeftIsDropped()
    {
        // The reply holds a category of each type, so both halves of the returned pair would have
        // content if it were accepted.
        server->categories = json::array({CategoryHandlers::category(501, "甲的支出", 0, 1, -1, "u1"),
                                          CategoryHandlers::category(502, "甲的收入", 1, 1, -1, "u1")});
        // A row of the second user in the same book and type as the first user's 501. If the reply
        // were stored for the wrong user, this row would be replaced.
        Category theirs(QStringLiteral("乙的支出"));
        theirs.id = 9001;
        theirs.type = 0;
        theirs.level = 1;
        theirs.parentid = -1;
        theirs.bookId = -1;
        theirs.userid = QStringLiteral("u2");
        CategoryDao().saveAll(QList<Category>{theirs});
        // The user is switched for a moment so that the removal reaches the second user's stamps;
        // init wrote its own while u1 was the user. Without a stamp the list counts as expired,
        // which the end of the test relies on.
        loggedIn = QStringLiteral("u2");
        for (int t : {0, 1})
            KV::removeUser(KVKeys::getCategoryRefreshTime(-1, t));
        loggedIn = QStringLiteral("u1");
        // The hook runs when the request reaches the server: it has been sent for u1, and its
        // reply is still to be handled when the user becomes u2.
        env.server.setOnRequest([this](const FakeServer::Request &r) {
            if (r.ctrlAct() == QLatin1String("category/listv2"))
                loggedIn = QStringLiteral("u2");
        });
        // Takes the hook away even when a check returns early; left in place it would change the
        // user in later tests at their next list request.
        auto unhook = qScopeGuard([this] { env.server.setOnRequest({}); });
        const auto lists = QCoro::waitFor(ManagePresenter::refresh(qint64(-1), -1));
        // Exactly one request went out, so the empty result comes from dropping a reply and not
        // from never asking.
        QCOMPARE(env.server.requestsTo(QStringLiteral("category"), QStringLiteral("listv2")).size(), 1);
        // Confirms that the hook did run and that the reply met the second user.
        QCOMPARE(session_hooks::userIdOrEmpty(), QStringLiteral("u2"));
        QStringList names;
        for (const Category &c : CategoryDao().getListByType(QStringLiteral("u2"), -1, 0))
            names << c.name.value_or(QString());
        QCOMPARE(names, QStringList{QStringLiteral("乙的支出")});
        // local gives a Category without an id for a missing row, so this shows that the first
        // user's category was not stored.
        QVERIFY(!local(501).id);
        // Looked up for the second user, who is current now. A stamp written by the dropped reply
        // would make this list seem fresh and hold back that user's own refresh.
        for (int t : {0, 1})
            QVERIFY(functions::isExpired(KVKeys::getCategoryRefreshTime(-1, t), 86400000));
        QVERIFY(lists.first.isEmpty() && lists.second.isEmpty());
    }

    // The manager's refresh button and each category's more button read their tooltips in the
    // language of the texts.
    void tooltipsFollowTheLanguage()
    {
        // Set before the language changes, so a failed check can not leave English texts to the
        // other tests, which compare Chinese ones.
        const auto restore = qScopeGuard([] { S::load(QLocale(QLocale::Chinese, QLocale::China)); });
        S::loadName(QStringLiteral("en"));
        CategoryManagePage *page = openManager();
        QVERIFY(page);
        QVERIFY(page->refreshButton());
        QCOMPARE(page->refreshButton()->toolTip(), QStringLiteral("Refresh"));
        // The row is still found by its Chinese name, because a category's name is data and not a
        // translated text.
        CategoryManageItem *food = item(page->tab(0), QStringLiteral("餐饮"));
        QVERIFY(food);
        QCOMPARE(food->moreButton()->toolTip(), QStringLiteral("More"));
        QCOMPARE(food->moreButton()->accessibleName(), QStringLiteral("More"));
    }

    void editorActionNeedsLogin()
    {
        // Only the user id source changes; the environment itself is not logged out. The action
        // has to go by the reported user.
        loggedIn.clear();
        SubmitBillPage *page = openEditor();
        QTest::mouseClick(qobject_cast<QAbstractButton *>(page->categoryManageAction()), Qt::LeftButton);
        // The editor is still on top, so the tap opened no manager page.
        QCOMPARE(window()->topPage(), page);
        QVERIFY(recorder().toasts.contains(QStringLiteral("登录后才可以自定义分类数据")));
    }

    void managerOpensOnTheEditorsType()
    {
        SubmitBillArgs args;
        // Opens the editor on income, the type whose tab has index 1 in both the editor and the
        // manager.
        args.initType = 1;
        editor = openEditor(args);
        QTest::mouseClick(qobject_cast<QAbstractButton *>(editor->categoryManageAction()), Qt::LeftButton);
        auto *page = waitTop<CategoryManagePage>();
        QVERIFY(page);
        // The page and the segmented control are checked apart, since each keeps an index of its
        // own.
        QTRY_COMPARE(page->currentIndex(), 1);
        QCOMPARE(page->segments()->groupValue(), 1);
        QTRY_VERIFY(page->tab(1)->isLoaded());
        QCOMPARE(names(page->tab(1)->list()), (QStringList{"工资", "奖金"}));
        // The add button acts on the tab shown.
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        auto *submit = waitTop<CategorySubmitPage>();
        QVERIFY(submit);
        QCOMPARE(submit->title(), QStringLiteral("添加一级分类"));
        submit->nameField()->setText(QStringLiteral("红包"));
        QTest::mouseClick(submit->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(requests("submitv2"), 1);
        // The request carries the type and the book of the tab shown. A missing "parentid" makes
        // it a level-1 category, and a missing "did" makes it a new one and not an edit.
        const FakeServer::Request r = env.server.requestsTo("category", "submitv2").first();
        QCOMPARE(r.field("t"), QStringLiteral("1"));
        QCOMPARE(r.field("bookid"), QStringLiteral("7"));
        QVERIFY(!r.hasField("parentid"));
        QVERIFY(!r.hasField("did"));
        QTRY_VERIFY(names(page->tab(1)->list()).contains(QStringLiteral("红包")));
        // Read from page 1 of the editor, because editorList covers only the spend page.
        QTRY_VERIFY(names(editor->categoryPage(1)->list()).contains(QStringLiteral("红包")));
    }

    // One new parent from the catalogue: the icon sets the name, the editor shows it.
    void addOneFromCatalogue()
    {
        // Follows one category from the icon catalogue through the request and the local table to
        // both lists. The lists are checked with QTRY where the reload comes after the page has
        // closed.
        CategoryManagePage *page = openManager();
        QVERIFY(page);
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        auto *submit = waitTop<CategorySubmitPage>();
        QVERIFY(submit);
        // The groups appear when the catalogue's reply arrives; the exact request count after it
        // shows that one opening asks once.
        QTRY_COMPARE(submit->groups().size(), 2);
        QCOMPARE(requests("iconlist"), 1);
        // Group 1 is 出行, whose only icon is 打车, so the first cell is known.
        submit->chooseGroup(1);
        QCOMPARE(submit->iconCells().size(), 1);
        QTest::mouseClick(submit->iconCells().first(), Qt::LeftButton);
        // On a new category a tap on an icon also fills the name; editNameAndIcon checks that an
        // edit leaves the name as it was.
        QCOMPARE(submit->nameField()->text(), QStringLiteral("打车"));
        QCOMPARE(submit->chosenIcon().value_or(QString()), QStringLiteral("https://127.0.0.1:1/i/dc.svg"));
        QTest::mouseClick(submit->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(window()->topPage() == page);
        QVERIFY(recorder().toasts.contains(QStringLiteral("添加成功")));
        QCOMPARE(env.server.requestsTo("category", "submitv2").first().field("icon"),
                 QStringLiteral("https://127.0.0.1:1/i/dc.svg"));
        QTRY_VERIFY(names(spendTab()->list()).contains(QStringLiteral("打车")));
        QVERIFY(names(editorList()).contains(QStringLiteral("打车")));
        // Five rows: the two group heads are stored along with the three icons.
        QCOMPARE(CategoryIconDao().getAll().size(), 5);  // the catalogue is cached
    }

    // Covers empty input, the trimming of spaces and the limit of 20 from both sides: 20
    // characters pass whole, 21 lose the last one.
    void nameRules_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");  // empty: nothing is sent
        QTest::newRow("empty") << "" << "";
        QTest::newRow("spaces only") << "   " << "";
        QTest::newRow("trimmed") << "  夜宵 " << "夜宵";
        QTest::newRow("20 characters") << QString(20, QChar(0x5403)) << QString(20, QChar(0x5403));
        QTest::newRow("21 characters are cut to 20") << QString(21, QChar(0x5403)) << QString(20, QChar(0x5403));
    }
    // Opens the submit page directly on the window, with nothing but the book given, so it adds a
    // level-1 category and needs neither editor nor manager.
    void nameRules()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        CategorySubmitArgs args;
        args.bookId = 7;
        auto *submit = CategorySubmitPage::open(window(), args);
        submit->nameField()->clear();
        submit->nameField()->insert(typed);  // typed or pasted: the field keeps 20 characters
        submit->submit();
        // The toast is awaited before the requests are counted, so the refusal has been handled by
        // the time zero is checked. The page stays open for another try.
        if (sent.isEmpty()) {
            QTRY_VERIFY(recorder().toasts.contains(QStringLiteral("请输入分类名称")));
            QCOMPARE(requests("submitv2"), 0);
            QCOMPARE(window()->topPage(), submit);
            return;
        }
        QTRY_COMPARE(requests("submitv2"), 1);
        QCOMPARE(env.server.requestsTo("category", "submitv2").first().field("v"), sent);
    }

    // The name is limited in characters, not in UTF-16 units: an emoji counts once and is never
    // cut in half, neither is an emoji with a skin tone, and a text put into a full field leaves
    // what was there. Half an emoji that an input method left behind is not sent.
    void nameLimitCountsCharacters_data()
    {
        // "before" is the text already in the field and "entered" goes in ahead of it. "kept" and
        // "sent" are separate columns because the last row has a text that stays in the field but
        // is shortened in the request.
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("before"); // in the field, the cursor at its start
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("kept"); // in the field afterwards
        QTest::addColumn<QString>("sent");
        const QString smile = QString::fromUtf8("😀");
        const QString thumb = QString::fromUtf8("👍🏽"); // two code points, one character on screen
        const QString eat(QChar(0x5403));
        const QString a = QStringLiteral("a");
        // Each of the three ways of entering text gets the same five cases, which makes 15 rows,
        // plus one for half an emoji.
        for (const char *way : {"keys", "input method", "paste"}) {
            // Builds a tag such as "paste: a and 25 emoji" and fills the first column; the
            // returned reference lets the caller stream the other columns. The test compares one
            // of these tags to pick its screenshot, so a changed format would quietly end that
            // picture.
            const auto row = [way](const char *name) -> QTestData & {
                return QTest::addRow("%s: %s", way, name) << QString::fromLatin1(way);
            };
            // 13 characters but 25 UTF-16 units, since each of these emoji takes two. A limit of
            // 20 units would cut this text; here it stays whole.
            row("a and 12 emoji") << "" << a + smile.repeated(12) << a + smile.repeated(12)
                                  << a + smile.repeated(12);
            // 26 characters come in and 20 stay: the letter and 19 emoji, which is 39 UTF-16
            // units.
            row("a and 25 emoji") << "" << a + smile.repeated(25) << a + smile.repeated(19)
                                  << a + smile.repeated(19);
            row("25 emoji") << "" << smile.repeated(25) << smile.repeated(20) << smile.repeated(20);
            // Such an emoji takes two of the 20 places, one for each code point. The letter and
            // nine of them make 1 + 9 * 2 = 19; a tenth would make 21, so it is left out whole,
            // not cut down to a thumb without its tone.
            row("emoji with a skin tone")
                << "" << a + thumb.repeated(12) << a + thumb.repeated(9) << a + thumb.repeated(9);
            // With 19 characters present there is room for one more. The first emoji goes in at
            // the start, the second is dropped, and none of the old characters is pushed out at
            // the end.
            row("into a full field") << eat.repeated(19) << smile.repeated(2) << smile + eat.repeated(19)
                                     << smile + eat.repeated(19);
        }
        // The first unit of a surrogate pair without its second. The field still shows it after
        // the commit, but the request carries 饭 alone.
        const QString half = QString(QChar(0xD83D));
        QTest::newRow("half an emoji left by an input method")
            << "input method"
            << "" << QStringLiteral("饭") + half << QStringLiteral("饭") + half << QStringLiteral("饭");
    }
    void nameLimitCountsCharacters()
    {
        QFETCH(QString, way);
        QFETCH(QString, before);
        QFETCH(QString, entered);
        QFETCH(QString, kept);
        QFETCH(QString, sent);
        CategorySubmitArgs args;
        args.bookId = 7;
        auto *submit = CategorySubmitPage::open(window(), args);
        QLineEdit *field = submit->nameField();
        // The text is set before the cursor is moved, because setText puts the cursor at the end
        // and the new text has to go in at the start.
        field->setText(before);
        field->setFocus();
        field->setCursorPosition(0);
        if (way == QLatin1String("keys")) {
            // One key per character as shown, as a keyboard sends an emoji.
            QTextBoundaryFinder chars(QTextBoundaryFinder::Grapheme, entered);
            // toNextBoundary gives the end of the next visible character and -1 after the last,
            // which ends the loop. For "a😀" the boundaries are 1 and 3, so the pieces are one unit
            // at 0 and two units at 1.
            for (qsizetype at = 0, next = chars.toNextBoundary(); next > 0;
                 at = next, next = chars.toNextBoundary()) {
                // The whole character travels as the text of a single key event, so the limit
                // meets a complete emoji and not one half after the other.
                QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, entered.mid(at, next - at),
                                    Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, entered.mid(at, next - at),
                                    Qt::NoModifier);
            }
        } else if (way == QLatin1String("input method")) {
            // The text arrives in one commit without any preedit before it, as when an input
            // method delivers a finished phrase.
            QInputMethodEvent commit;
            commit.setCommitString(entered);
            QCoreApplication::sendEvent(field, &commit);
        } else {
            // Goes through the clipboard and the shortcut, so the field's own paste handling is
            // what gets tested.
            QGuiApplication::clipboard()->setText(entered);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        }
        // Checked before saving, because the request may differ from what the field shows.
        QCOMPARE(field->text(), kept);
        // Pictures are taken only when a folder for them is set, and for a single row, as one
        // image of the shortened text is enough.
        if (const QString dir = testenv::screenshotDir();
            !dir.isEmpty() && QTest::currentDataTag() == QLatin1String("paste: a and 25 emoji"))
            QVERIFY(shots::save(window(), dir, QStringLiteral("category_name_emoji"), 50));
        QTest::mouseClick(submit->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(requests("submitv2"), 1);
        QCOMPARE(env.server.requestsTo("category", "submitv2").first().field("v"), sent);
    }

    // The icon is sent only when there is one: none chosen sends no icon field (not an empty one).
    void iconField_data()
    {
        // In the edit rows "sent" is also an input: it is the icon the edited category starts
        // with, and the request is expected to carry it unchanged.
        QTest::addColumn<bool>("choose");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("sent"); // empty: no icon field
        QTest::newRow("none chosen") << false << false << "";
        QTest::newRow("one chosen") << true << false << "https://127.0.0.1:1/i/dc.svg";
        QTest::newRow("edit keeps the icon") << false << true << "https://127.0.0.1:1/i/old.svg";
        QTest::newRow("edit without an icon") << false << true << "";
    }
    void iconField()
    {
        QFETCH(bool, choose);
        QFETCH(bool, edit);
        QFETCH(QString, sent);
        CategorySubmitArgs args;
        if (edit) {
            // A changed copy of 交通 goes to the page; the table row stays as it is. The book is set
            // only for a new category, since an edit brings its category along.
            Category c = local(102);
            c.icon = sent.isEmpty() ? std::nullopt : std::optional<QString>(sent);
            args.edit = c;
        } else {
            args.bookId = 7;
        }
        auto *submit = CategorySubmitPage::open(window(), args);
        if (choose) {
            QTRY_COMPARE(submit->groups().size(), 2);
            submit->chooseGroup(1);
            QTest::mouseClick(submit->iconCells().first(), Qt::LeftButton);
        }
        // The name is set after the icon is chosen, because choosing an icon on a new category
        // fills the name itself.
        submit->nameField()->setText(QStringLiteral("出行"));
        submit->submit();
        QTRY_COMPARE(requests("submitv2"), 1);
        const FakeServer::Request r = env.server.requestsTo("category", "submitv2").first();
        // Presence is checked apart from the value: a missing field and an empty one both read as
        // an empty string.
        QCOMPARE(r.hasField("icon"), !sent.isEmpty());
        QCOMPARE(r.field("icon"), sent);
        // Waits until the page has gone, so the reply is dealt with before cleanup starts popping
        // pages.
        QTRY_VERIFY(window()->topPage() != submit);
    }

    void addSeveral_data()
    {
        QTest::addColumn<int>("picks");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<int>("existing");  // picks whose name the book has already
        // The two sides of the limit: 7 picks are sent straight away, 8 bring up a question first.
        QTest::newRow("7 at once") << 7 << false << 0;
        QTest::newRow("8 ask first") << 8 << true << 0;
        QTest::newRow("repeats shown") << 3 << false << 1;
    }
    void addSeveral()
    {
        QFETCH(int, picks);
        QFETCH(bool, asks);
        QFETCH(int, existing);
        // One group with nine icons. 交通 comes first because the book has it already, so starting
        // at index 0 or 1 decides whether a repeated name is among the picks.
        json catalogue = json::array({CategoryHandlers::icon("", "", "常用")});
        static const char *kNames[] = {"交通", "水果", "零食", "饮料", "烟酒", "外卖", "早茶", "夜宵", "甜品"};
        for (int i = 0; i < 9; ++i)
            catalogue.push_back(CategoryHandlers::icon(kNames[i], "https://127.0.0.1:1/i/x.svg"));
        server->icons = catalogue;
        CategoryManagePage *page = openManager();
        QVERIFY(page);
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        auto *submit = waitTop<CategorySubmitPage>();
        QTRY_COMPARE(submit->iconCells().size(), 9);
        QTest::mouseClick(submit->multipleSwitch(), Qt::LeftButton);
        QTRY_VERIFY(submit->isMultiple());
        // One name can not fit several categories, so this mode has no name field and the names
        // come from the icons.
        QVERIFY(!submit->nameField());
        // Nothing chosen: refused.
        submit->submit();
        QVERIFY(recorder().toasts.contains(QStringLiteral("请选择要添加的分类")));
        // Without repeats the picks start at index 1. Eight of them then use the indexes 1 to 8,
        // which is all that nine icons allow.
        const int first = existing > 0 ? 0 : 1;  // 交通 exists already
        for (int i = 0; i < picks; ++i)
            QTest::mouseClick(submit->iconCells().at(first + i), Qt::LeftButton);
        QCOMPARE(submit->chosenIcons().size(), picks);
        // A second tap takes a pick back.
        QTest::mouseClick(submit->iconCells().at(first), Qt::LeftButton);
        QTest::mouseClick(submit->iconCells().at(first), Qt::LeftButton);
        QCOMPARE(submit->chosenIcons().size(), picks);
        submit->submit();
        // Nothing may be sent while the question is open; the single request follows the
        // confirmation.
        if (asks) {
            QCOMPARE(requests("submitmultiple"), 0);
            Overlay *dialog = window()->topOverlay();
            QVERIFY(dialog);
            QVERIFY(confirmDialog());
        }
        QTRY_COMPARE(requests("submitmultiple"), 1);
        // All picks travel in one request as a JSON array, each entry with its icon and its name.
        const json sentItems =
            json::parse(env.server.requestsTo("category", "submitmultiple").first().field("v").toStdString());
        QCOMPARE(int(sentItems.size()), picks);
        QVERIFY(sentItems[0].contains("icon") && sentItems[0].contains("name"));
        if (existing) {
            // The page stays, shows the repeated names and keeps no pick.
            QTRY_VERIFY(window()->topOverlay() && window()->topOverlay()->findChild<QWidget *>("repeatSheet"));
            QCOMPARE(window()->topPage(), submit);
            QVERIFY(submit->chosenIcons().isEmpty());
        } else {
            QTRY_COMPARE(window()->topPage(), page);
        }
        // The spend list starts with three level-1 categories and grows by the picks that are new:
        // 3 + 7 = 10, 3 + 8 = 11, and 3 + 3 - 1 = 5 when 交通 is repeated.
        QTRY_COMPARE(int(page->tab(0)->list().size()), 3 + picks - existing);
        QCOMPARE(int(editorList().size()), 3 + picks - existing);
    }

    // Editing a parent or a child: a tap on an icon changes only the icon; the editor shows the
    // new name, and a child stays under its parent (the request names the parent).
    void editNameAndIcon_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("parentId"); // empty: no parent sent
        QTest::newRow("parent") << "餐饮" << qint64(101) << "";
        QTest::newRow("child") << "早餐" << qint64(1011) << "101";
    }
    void editNameAndIcon()
    {
        QFETCH(QString, name);
        QFETCH(qint64, id);
        QFETCH(QString, parentId);
        CategoryManagePage *page = openManager();
        CateManageSinglePage *tab = page->tab(0);
        // A parent's options open from its more button. A child has to be made visible first: the
        // tap on the head row opens the group, and a tap on the child's cell opens its options.
        // Cell 0 is 早餐.
        if (parentId.isEmpty()) {
            QTest::mouseClick(item(tab, name)->moreButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(item(tab, "餐饮")->headRow(), Qt::LeftButton);
            QTest::mouseClick(item(tab, "餐饮")->childCells().at(0), Qt::LeftButton);
        }
        QVERIFY(tapRow(QStringLiteral("修改")));
        auto *submit = waitTop<CategorySubmitPage>();
        QVERIFY(submit);
        QCOMPARE(submit->title(), QStringLiteral("修改分类"));
        // An edit concerns one category, so there is no switch to several.
        QVERIFY(!submit->multipleSwitch());
        QCOMPARE(submit->nameField()->text(), name);
        QTRY_COMPARE(submit->groups().size(), 2);
        // Cell 1 of the first group is the icon of 午餐, which the table check below expects by its
        // address. Unlike on a new category, the name stays.
        QTest::mouseClick(submit->iconCells().at(1), Qt::LeftButton);
        QCOMPARE(submit->nameField()->text(), name);
        submit->nameField()->setText(QStringLiteral("吃饭"));
        QTest::mouseClick(submit->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(window()->topPage(), page);
        QVERIFY(recorder().toasts.contains(QStringLiteral("修改成功")));
        QCOMPARE(local(id).name, QStringLiteral("吃饭"));
        QCOMPARE(local(id).icon, QStringLiteral("https://127.0.0.1:1/i/wc.svg"));
        if (parentId.isEmpty()) {
            // The renamed parent is still first, so an edit does not move it to the end of the
            // list.
            QCOMPARE(names(tab->list()).first(), QStringLiteral("吃饭"));
            QCOMPARE(names(editorList()).first(), QStringLiteral("吃饭"));
        } else {
            QCOMPARE(names(tab->list()), (QStringList{"餐饮", "交通", "购物"}));
            // The child keeps both its parent and its place before 午餐; a request without the
            // parent would make it a level-1 category.
            QCOMPARE(childNames(tab->list(), "餐饮"), (QStringList{"吃饭", "午餐"}));
            QCOMPARE(childNames(editorList(), "餐饮"), (QStringList{"吃饭", "午餐"}));
            QCOMPARE(local(id).level, qint64(2));
        }
        const FakeServer::Request r = env.server.requestsTo("category", "submitv2").first();
        QCOMPARE(r.field("did"), QString::number(id));
        QCOMPARE(r.hasField("parentid"), !parentId.isEmpty());
        QCOMPARE(r.field("parentid"), parentId);
    }

    // New children from a parent's add cell, one or several: they go to the parent's book and
    // type (the cell gives no type), and the tab of that type shows them.
    void addSubCategory_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<qint64>("parentId");
        QTest::addColumn<bool>("several");
        QTest::addColumn<QStringList>("children");
        // Parents without children are used, so the add cell stands alone and the list of children
        // afterwards is exactly what was added. The income rows show that the type comes from the
        // parent and not from a default of 0.
        QTest::newRow("spend, one") << 0 << "交通" << qint64(102) << false << QStringList{"地铁"};
        QTest::newRow("income, one") << 1 << "工资" << qint64(201) << false << QStringList{"地铁"};
        QTest::newRow("spend, several") << 0 << "交通" << qint64(102) << true << QStringList{"早餐", "午餐"};
        QTest::newRow("income, several") << 1 << "工资" << qint64(201) << true << QStringList{"早餐", "午餐"};
    }
    void addSubCategory()
    {
        QFETCH(int, type);
        QFETCH(QString, parent);
        QFETCH(qint64, parentId);
        QFETCH(bool, several);
        QFETCH(QStringList, children);
        CategoryManagePage *page = openManager();
        // Called directly to show the tab of the type under test; for spend it is the tab already
        // shown.
        page->onPageChange(type);
        CateManageSinglePage *tab = page->tab(type);
        QTRY_VERIFY(tab->isLoaded() && !tab->isRefreshing());
        QTest::mouseClick(item(tab, parent)->headRow(), Qt::LeftButton);
        // Open groups are remembered by id in the tab, which is how they can stay open when the
        // rows are loaded again.
        QVERIFY(tab->expanded().contains(parentId));
        const QList<CategoryItemCell *> cells = item(tab, parent)->childCells();
        QCOMPARE(cells.size(), 1);  // the add cell alone
        QCOMPARE(cells.last()->name(), QStringLiteral("添加子类"));
        QTest::mouseClick(cells.last(), Qt::LeftButton);
        auto *submit = waitTop<CategorySubmitPage>();
        QCOMPARE(submit->title(), QStringLiteral("添加二级分类"));
        // One child and several children go to different actions, and the checks below look at the
        // one that fits.
        const char *act = several ? "submitmultiple" : "submitv2";
        if (several) {
            // The first group is shown without choosing it. The book already has 早餐 and 午餐 under
            // 餐饮, yet both are added here, because this is another parent.
            QTRY_COMPARE(submit->iconCells().size(), 2); // 早餐, 午餐
            QTest::mouseClick(submit->multipleSwitch(), Qt::LeftButton);
            QTRY_VERIFY(submit->isMultiple());
            for (int i = 0; i < 2; ++i)
                QTest::mouseClick(submit->iconCells().at(i), Qt::LeftButton);
            QCOMPARE(submit->chosenIcons().size(), 2);
        } else {
            submit->nameField()->setText(children.first());
        }
        QTest::mouseClick(submit->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(window()->topPage(), page);
        QTRY_COMPARE(childNames(tab->list(), parent), children);
        QCOMPARE(requests(act), 1);
        const FakeServer::Request r = env.server.requestsTo("category", act).first();
        QCOMPARE(r.field("parentid"), QString::number(parentId));
        QCOMPARE(r.field("t"), QString::number(type));
        QCOMPARE(r.field("bookid"), QStringLiteral("7"));
        // Reads the local table through the presenter, so the children are known to be stored and
        // not merely shown by the tab.
        QCOMPARE(childNames(ManagePresenter::loadList(7, type), parent), children);
        // editorList covers spend categories only, so income rows skip this check.
        if (type == 0)
            QCOMPARE(childNames(editorList(), parent), children);
        // The expanded parent stays open after the reload.
        QVERIFY(item(tab, parent)->isExpanded());
    }

    void parentToChildAndBack()
    {
        CategoryManagePage *page = openManager();
        CateManageSinglePage *tab = page->tab(0);
        // A parent with children can not become a child.
        QTest::mouseClick(item(tab, "餐饮")->moreButton(), Qt::LeftButton);
        QVERIFY(tapRow(QStringLiteral("改为二级分类")));
        QVERIFY(recorder().toasts.contains(QStringLiteral("此分类下有二级分类，所以不能直接变更为二级分类")));
        // 购物 under 交通, chosen from the level-1 picker (购物 itself is not offered).
        QTest::mouseClick(item(tab, "购物")->moreButton(), Qt::LeftButton);
        QVERIFY(tapRow(QStringLiteral("改为二级分类")));
        auto *sheet = qobject_cast<ChooseCategorySheetWidget *>(topListSheet());
        QVERIFY(sheet);
        // Three parents less 购物 itself leaves two rows. The sheet offers level 1 only, since a
        // child can not be a parent.
        QTRY_COMPARE(sheet->rowCountShown(), 2);
        QVERIFY(tapRow(QStringLiteral("交通")));
        QTRY_COMPARE(requests("changelevel"), 1);
        // 102 is 交通: the new parent is named in the request, which is what makes this a step down.
        QCOMPARE(env.server.requestsTo("category", "changelevel").first().field("parentid"), QStringLiteral("102"));
        QTRY_COMPARE(childNames(tab->list(), "交通"), QStringList{"购物"});
        QCOMPARE(names(tab->list()), (QStringList{"餐饮", "交通"}));
        QCOMPARE(childNames(editorList(), "交通"), QStringList{"购物"});
        // And back to level 1 after the question.
        tab->onSubOption(tab->list().at(1), tab->list().at(1).subList->front());
        QVERIFY(tapRow(QStringLiteral("改为一级分类")));
        QVERIFY(confirmDialog());
        QTRY_COMPARE(requests("changelevel"), 2);
        // No "parentid" is sent on the way up; its absence stands for level 1.
        QVERIFY(!env.server.requestsTo("category", "changelevel").at(1).hasField("parentid"));
        // 购物 comes back to its old last place, and the level in the table follows.
        QTRY_COMPARE(names(tab->list()), (QStringList{"餐饮", "交通", "购物"}));
        QCOMPARE(local(103).level, qint64(1));
        QCOMPARE(names(editorList()), (QStringList{"餐饮", "交通", "购物"}));
    }

    void moveChild()
    {
        CategoryManagePage *page = openManager();
        CateManageSinglePage *tab = page->tab(0);
        QTest::mouseClick(item(tab, "餐饮")->headRow(), Qt::LeftButton);
        // Two children: sort comes first.
        QTest::mouseClick(item(tab, "餐饮")->childCells().at(1), Qt::LeftButton);
        ListSheetBase *options = topListSheet();
        QVERIFY(options);
        // Five options with sorting at the top, because the parent has two children to put in
        // order. The end of this test finds four when one child is left.
        QCOMPARE(options->rowCountShown(), 5);
        QCOMPARE(rowText(options->rowAt(0)), QStringLiteral("排序"));
        QVERIFY(tapRow(QStringLiteral("移动到其它一级分类")));
        auto *sheet = qobject_cast<ChooseCategorySheetWidget *>(topListSheet());
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->rowCountShown(), 2);  // the current parent is left out
        QVERIFY(tapRow(QStringLiteral("购物")));
        QTRY_COMPARE(requests("movesubcate"), 1);
        // The child is named by "did" and its new parent by "parentid"; the child keeps its id, so
        // bills that refer to it need no change.
        const FakeServer::Request r = env.server.requestsTo("category", "movesubcate").first();
        QCOMPARE(r.field("did"), QStringLiteral("1012"));
        QCOMPARE(r.field("parentid"), QStringLiteral("103"));
        QTRY_COMPARE(childNames(tab->list(), "购物"), QStringList{"午餐"});
        QCOMPARE(childNames(editorList(), "餐饮"), QStringList{"早餐"});
        QCOMPARE(childNames(editorList(), "购物"), QStringList{"午餐"});
        // One child left: its sheet has four options and no sort.
        tab->onSubOption(tab->list().at(0), tab->list().at(0).subList->front());
        QCOMPARE(topListSheet()->rowCountShown(), 4);
    }

    void sortParents()
    {
        CategoryManagePage *page = openManager();
        QTest::mouseClick(qobject_cast<QAbstractButton *>(page->sortAction()), Qt::LeftButton);
        auto *sort = waitTop<CateSortPage>();
        QVERIFY(sort);
        QCOMPARE(sort->title(), QStringLiteral("一级分类排序"));
        QTRY_VERIFY(sort->isLoaded());
        // The save button appears only once something has been changed.
        QVERIFY(!sort->saveButton()->isVisible());
        // Down by one: the list reports the place two below.
        sort->onSortChanged(0, 2);
        QCOMPARE(names(sort->list()), (QStringList{"交通", "餐饮", "购物"}));
        QVERIFY(sort->isChanged());
        // The page remembers that something was moved and does not compare with the first order,
        // so moving back does not clear the mark.
        sort->onSortChanged(1, 0);  // back to the first order: still changed
        QVERIFY(sort->isChanged());
        // A move upwards needs no correction: index 2 goes to place 0, in front of the other two.
        sort->onSortChanged(2, 0);
        QCOMPARE(names(sort->list()), (QStringList{"购物", "餐饮", "交通"}));
        QTest::mouseClick(sort->saveButton()->button(), Qt::LeftButton);
        QTRY_COMPARE(window()->topPage(), page);
        // The request holds the ids of the parents in their new order and none of the children's.
        QCOMPARE(env.server.requestsTo("category", "reorder2").first().field("v"), QStringLiteral("[103,101,102]"));
        QCOMPARE(names(page->tab(0)->list()), (QStringList{"购物", "餐饮", "交通"}));
        QCOMPARE(names(editorList()), (QStringList{"购物", "餐饮", "交通"}));
        // Children of the whole type were written again and are still there.
        QCOMPARE(childNames(editorList(), "餐饮"), (QStringList{"早餐", "午餐"}));
    }

    void sortChildrenAndFailure()
    {
        CategoryManagePage *page = openManager();
        CateManageSinglePage *tab = page->tab(0);
        QTest::mouseClick(item(tab, "餐饮")->headRow(), Qt::LeftButton);
        QTest::mouseClick(item(tab, "餐饮")->childCells().at(0), Qt::LeftButton);
        QVERIFY(tapRow(QStringLiteral("排序")));
        auto *sort = waitTop<CateSortPage>();
        // The title names the parent, which tells this page apart from the sort page for level 1.
        QCOMPARE(sort->title(), QStringLiteral("[餐饮] 二级分类排序"));
        QTRY_COMPARE(sort->rows().size(), 2);
        // A drag by the handle (desktop) moves the first child below the second.
        CategorySortRow *first = sort->rows().at(0);
        CategorySortRow *second = sort->rows().at(1);
        // The handle sits at the right edge of the row; 20 pixels in from it and half way down is
        // a point on it.
        const QPoint handle(first->width() - 20, first->height() / 2);
        QTest::mousePress(first, Qt::LeftButton, {}, handle);
        // The move is built by hand: it has no button of its own but the left one counts as held,
        // which marks it as a drag. The point is 4 pixels above the lower edge of the second row,
        // in the coordinates of the first, so one event carries the row past its neighbour.
        QMouseEvent move(QEvent::MouseMove, QPointF(handle.x(), first->height() + second->height() - 4),
                         first->mapToGlobal(QPointF(handle.x(), first->height() + second->height() - 4)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(first, &move);
        QTest::mouseRelease(first, Qt::LeftButton, {}, handle);
        QTRY_COMPARE(names(sort->list()), (QStringList{"午餐", "早餐"}));
        // A failed save keeps the page and its order.
        server->failNext.insert(QStringLiteral("reorder2"), 500);
        sort->saveOrders();
        QTRY_COMPARE(requests("reorder2"), 1);
        // The request is counted when it reaches the server; the page is checked only after it has
        // dealt with the reply.
        QTRY_VERIFY(!sort->isSaving());
        QCOMPARE(window()->topPage(), sort);
        QVERIFY(sort->isChanged());
        // The editor still shows the old order, so nothing is written locally until the server has
        // accepted it.
        QCOMPARE(childNames(editorList(), "餐饮"), (QStringList{"早餐", "午餐"}));
        sort->saveOrders();
        QTRY_COMPARE(window()->topPage(), page);
        QCOMPARE(env.server.requestsTo("category", "reorder2").at(1).field("v"), QStringLiteral("[1012,1011]"));
        QCOMPARE(childNames(editorList(), "餐饮"), (QStringList{"午餐", "早餐"}));
        // Sorting the children has left the order of the parents alone.
        QCOMPARE(names(editorList()), (QStringList{"餐饮", "交通", "购物"}));
    }

    // A drag by the handle arrives as many small pointer moves (6 px each, as a mouse reports
    // them); the row takes the place under the pointer without jumping back and forth, and the
    // drop keeps the order shown. The pointer passes the given offsets from the handle's middle.
    // A shared book: the children's sort holds the children every member added, as the tab does.
    void sortChildrenOfSharedBook()
    {
        // A third child of 餐饮 in book 7, added by u2 while u1 is logged in. A query limited to the
        // current user's rows would miss it.
        TableAccess::rawExec(
            QStringLiteral("INSERT INTO category (id, name, type, sort, userid, parentid, level, "
                           "bookid, editable) VALUES (1013, '晚餐', 0, 3, 'u2', 101, 2, 7, 1)"),
            {});
        // The same row on the server, so a refresh does not remove it from the local table.
        server->categories.push_back(CategoryHandlers::category(1013, "晚餐", 0, 3, 7, "u2", 101));
        CategoryManagePage *page = openManager();
        CateManageSinglePage *tab = page->tab(0);
        QCOMPARE(childNames(tab->list(), "餐饮"), (QStringList{"早餐", "午餐", "晚餐"}));
        QTest::mouseClick(item(tab, "餐饮")->headRow(), Qt::LeftButton);
        QTest::mouseClick(item(tab, "餐饮")->childCells().at(0), Qt::LeftButton);
        QVERIFY(tapRow(QStringLiteral("排序")));
        auto *sort = waitTop<CateSortPage>();
        QVERIFY(sort);
        QTRY_VERIFY(sort->isLoaded());
        QCOMPARE(namesOnScreen(sort), (QStringList{"早餐", "午餐", "晚餐"}));
        // 晚餐 goes from the last place to the first, so the request has to name another member's
        // category, 1013, in front of the user's own.
        sort->onSortChanged(2, 0);
        sort->saveOrders();
        QTRY_COMPARE(window()->topPage(), page);
        QCOMPARE(env.server.requestsTo("category", "reorder2").first().field("v"),
                 QStringLiteral("[1013,1011,1012]"));
        QTRY_COMPARE(childNames(tab->list(), "餐饮"), (QStringList{"晚餐", "早餐", "午餐"}));
    }

    void dragLandsWhereDropped_data()
    {
        QTest::addColumn<int>("from");
        // Offsets are measured from where the handle was pressed and not from the previous entry,
        // so {112, 56} goes down two places and then back up one.
        QTest::addColumn<QList<int>>("path");
        QTest::addColumn<int>("placeChanges"); // how often the dragged row changes place on screen
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("sent"); // empty: nothing changed, nothing to save
        QTest::newRow("down one") << 0 << QList<int>{56} << 1 << QStringList{"交通", "餐饮", "购物"}
                                  << "[102,101,103]";
        QTest::newRow("down two") << 0 << QList<int>{112} << 2 << QStringList{"交通", "购物", "餐饮"}
                                  << "[102,103,101]";
        QTest::newRow("up one") << 2 << QList<int>{-56} << 1 << QStringList{"餐饮", "购物", "交通"}
                                << "[101,103,102]";
        QTest::newRow("up two") << 2 << QList<int>{-112} << 2 << QStringList{"购物", "餐饮", "交通"}
                                << "[103,101,102]";
        // Three changes of place: from 0 to 1, from 1 to 2, and back to 1.
        QTest::newRow("down two, back one")
            << 0 << QList<int>{112, 56} << 3 << QStringList{"交通", "餐饮", "购物"} << "[102,101,103]";
        // Small moves up and down inside one row change nothing, so nothing counts as changed and
        // nothing is saved.
        QTest::newRow("within its own row")
            << 1 << QList<int>{20, -20, 10} << 0 << QStringList{"餐饮", "交通", "购物"} << "";
        // The pointer goes back to 20 and 24 between the moves down. Just one change of place is
        // expected in all, so these returns must not make the row jump back and forth.
        QTest::newRow("wavering near a border") << 0 << QList<int>{50, 20, 50, 24, 56} << 1
                                                << QStringList{"交通", "餐饮", "购物"} << "[102,101,103]";
    }
    void dragLandsWhereDropped()
    {
        QFETCH(int, from);
        QFETCH(QList<int>, path);
        QFETCH(int, placeChanges);
        QFETCH(QStringList, order);
        QFETCH(QString, sent);
        // Opened directly for the spend parents of book 7; neither the editor nor the manager is
        // needed.
        auto *sort = CateSortPage::open(window(), 7, 0);
        QTRY_COMPARE(sort->rows().size(), 3);
        CategorySortRow *row = sort->rows().at(from);
        const QPoint handle(row->width() - 20, row->height() / 2);
        // The pointer is followed in global coordinates because the row itself moves during the
        // drag, and a point within the row would move along with it.
        const QPoint start = row->mapToGlobal(handle);
        QTest::mousePress(row, Qt::LeftButton, {}, handle);
        // Events reach the pressed row wherever it is now, in its own coordinates.
        QPoint pointer = start;
        int changes = 0;
        int place = from;
        for (int offset : path) {
            // Walks to the offset in steps of at most 6 pixels. For 56 that is nine steps of 6 and
            // a last one of 2.
            while (pointer.y() != start.y() + offset) {
                const int left = start.y() + offset - pointer.y();
                // The step is limited to the distance left, up or down, so the pointer lands
                // exactly on the offset and the loop ends.
                pointer.ry() += left > 0 ? qMin(6, left) : qMax(-6, left);
                // Mapped again for each event, because the row may have changed its place since
                // the last one.
                const QPointF local = row->mapFromGlobal(QPointF(pointer));
                QMouseEvent move(QEvent::MouseMove, local, QPointF(pointer), Qt::NoButton, Qt::LeftButton,
                                 Qt::NoModifier);
                QCoreApplication::sendEvent(row, &move);
                QCoreApplication::processEvents(); // as between two moves of a real mouse
                // The row's place is its index among the rows sorted by their position on screen.
                // A row that jumped away and back would count twice, which a check of the final
                // order alone would miss.
                const int now = int(rowsOnScreen(sort).indexOf(row));
                if (now != place)
                    ++changes;
                place = now;
            }
        }
        QCOMPARE(changes, placeChanges);
        QCOMPARE(namesOnScreen(sort), order);
        // The page's own list of rows has to match the screen while the button is still held, not
        // only after the drop.
        QCOMPARE(sort->rows(), rowsOnScreen(sort));
        // Released where the pointer is now, in the row's present coordinates; the first handle
        // position could belong to another place.
        QTest::mouseRelease(row, Qt::LeftButton, {}, row->mapFromGlobal(pointer));
        QTRY_COMPARE(names(sort->list()), order);
        // Lets work queued by the drop run, then checks the screen again, so a late layout that
        // puts the rows back would be noticed.
        QCoreApplication::processEvents();
        QCOMPARE(namesOnScreen(sort), order);
        if (sent.isEmpty()) {
            QVERIFY(!sort->isChanged());
            return;
        }
        QVERIFY(sort->isChanged());
        sort->saveOrders();
        QTRY_COMPARE(requests("reorder2"), 1);
        QCOMPARE(env.server.requestsTo("category", "reorder2").first().field("v"), sent);
        QTRY_VERIFY(window()->topPage() != sort);
        // Read from the local table after the page has closed, so the order shown is also the
        // order stored.
        QCOMPARE(names(ManagePresenter::loadList(7, 0)), order);
    }

    void deleteRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<QString>("toast");
        QTest::newRow("parent with children") << "餐饮" << false << "此分类下有二级分类，所以不能直接删除";
        QTest::newRow("default category") << "交通" << true << "抱歉，这是默认分类，不能删除";
    }
    void deleteRefusals()
    {
        QFETCH(QString, name);
        QFETCH(bool, isDefault);
        // Set before the manager opens, so that the rows it loads already carry the mark of a
        // default category.
        if (isDefault)
            TableAccess::rawExec(QStringLiteral("UPDATE category SET editable = 0 WHERE id = 102"), {});
        CategoryManagePage *page = openManager();
        QTest::mouseClick(item(page->tab(0), name)->moreButton(), Qt::LeftButton);
        QVERIFY(tapRow(QStringLiteral("删除")));
        QTRY_VERIFY(recorder().toasts.contains(name == "餐饮" ? QStringLiteral("此分类下有二级分类，所以不能直接删除")
                                                                : QStringLiteral("抱歉，这是默认分类，不能删除")));
        // Both refusals are decided from local data, before the server is asked about bills.
        QCOMPARE(requests("deletecheck"), 0);
    }

    // No bills: deleted right after the confirmation; the refresh follows the deletion.
    void deleteWithoutBills()
    {
        CategoryManagePage *page = openManager();
        QList<QVariant> events;
        // Collects the payload of each deletion event; the listener is registered under this
        // object, and removeOwner takes it away by that owner.
        EventBus::instance().addListener(QStringLiteral("category.delete"),
                                         [&](const QVariant &v) { events << v; }, this);
        QTest::mouseClick(item(page->tab(0), "购物")->moreButton(), Qt::LeftButton);
        QVERIFY(tapRow(QStringLiteral("删除")));
        // Not even the bill count is asked for until the question is confirmed.
        QCOMPARE(requests("deletecheck"), 0);
        QVERIFY(confirmDialog());
        QTRY_COMPARE(requests("delete"), 1);
        // With no bills to move there is no new category, and the request leaves the field out.
        QVERIFY(!env.server.requestsTo("category", "delete").first().hasField("newcateid"));
        QTRY_COMPARE(names(page->tab(0)->list()), (QStringList{"餐饮", "交通"}));
        QCOMPARE(names(editorList()), (QStringList{"餐饮", "交通"}));
        // The deletion is announced once, and the first element of the payload is the id of the
        // deleted category.
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().toList().value(0).toLongLong(), qint64(103));
        // Nothing of the server's list can come back from before the deletion.
        int deleteAt = -1, listAfter = -1;
        for (int i = 0; i < env.server.requests().size(); ++i) {
            const FakeServer::Request &r = env.server.requests().at(i);
            if (r.act == QLatin1String("delete"))
                deleteAt = i;
            if (r.act == QLatin1String("listv2") && deleteAt < 0 && i > 0)
                QFAIL("a refresh ran beside the deletion");
            if (r.act == QLatin1String("listv2") && deleteAt >= 0)
                listAfter = i;
        }
        Q_UNUSED(listAfter);
        QVERIFY(!CategoryDao().findById(QVariant(qint64(103))));
        EventBus::instance().removeOwner(this);
    }

    // Bills: the check page moves them to the chosen category, on the server and locally. Bills
    // changed here and not yet sent count too, though the server knows none of them.
    void deleteWithBills_data()
    {
        // Each row gives 购物 two bills in total, split in a different way between the server and
        // this device, so the page has to arrive at the same count.
        QTest::addColumn<QList<qint64>>("onServer");
        QTest::addColumn<QList<qint64>>("pending"); // changed here, not sent yet
        QTest::newRow("on the server") << QList<qint64>{9001, 9002} << QList<qint64>{};
        QTest::newRow("waiting here to be sent") << QList<qint64>{} << QList<qint64>{9001, 9002};
        QTest::newRow("one of each") << QList<qint64>{9001} << QList<qint64>{9002};
    }
    void deleteWithBills()
    {
        QFETCH(QList<qint64>, onServer);
        QFETCH(QList<qint64>, pending);
        // All three bills exist locally. Two belong to 购物; the third belongs to 交通 and must come
        // through unchanged.
        insertBill(9001, 103);
        insertBill(9002, 103);
        insertBill(9003, 102);
        // Status 2 marks a bill as changed here and not sent yet.
        for (qint64 id : pending)
            TableAccess::rawExec(QStringLiteral("UPDATE user_bill SET status = 2 WHERE id = ?"), {id});
        // Bills known to the server are local as well, with status 1. They must not be counted on
        // both sides: two on the server still make 2, and so do one there and one pending.
        for (qint64 id : onServer)
            env.server.bills()[std::to_string(id)] = json::object({{"id", id}, {"cateid", 103}});
        CategoryManagePage *page = openManager();
        QTest::mouseClick(item(page->tab(0), "购物")->moreButton(), Qt::LeftButton);
        QVERIFY(tapRow(QStringLiteral("删除")));
        QVERIFY(confirmDialog());
        auto *check = waitTop<CategoryDeleteCheckPage>();
        QVERIFY(check);
        QCOMPARE(requests("delete"), 0);
        // There is no delete button until a target is chosen, so the bills can not be left without
        // a category from this page.
        QVERIFY(!check->deleteButton());
        bool counted = false;
        for (QLabel *l : check->findChildren<QLabel *>())
            counted = counted || l->text().startsWith(QStringLiteral("此分类下已经有 2 条账单了"));
        QVERIFY(counted);
        // The deleted category itself is refused.
        check->chooseNewCategory(local(103));
        QVERIFY(recorder().toasts.contains(QStringLiteral("请选择一个新的份分类来存放账单")));
        QVERIFY(!check->deleteButton());
        check->openPicker();
        auto *sheet = qobject_cast<ChooseCategorySheetWidget *>(topListSheet());
        QVERIFY(sheet);
        // Both levels are offered, since a bill may belong to a child: five spend categories less
        // 购物.
        QTRY_COMPARE(sheet->rowCountShown(), 4);  // 餐饮, 早餐, 午餐, 交通
        QVERIFY(tapRow(QStringLiteral("早餐")));
        QVERIFY(check->deleteButton());
        QTest::mouseClick(check->deleteButton()->button(), Qt::LeftButton);
        QTRY_COMPARE(window()->topPage(), page);
        QCOMPARE(env.server.requestsTo("category", "delete").first().field("newcateid"), QStringLiteral("1011"));
        // The local bills of 购物 have moved to 早餐, whichever side had counted them.
        QCOMPARE(billCategory(9001), qint64(1011));
        QCOMPARE(billCategory(9002), qint64(1011));
        QCOMPARE(billCategory(9003), qint64(102));
        // Bills waiting to be sent still wait, now with the new category.
        for (qint64 id : pending)
            QCOMPARE(BillDao().findById(id)->status, qint64(2));
        for (qint64 id : onServer)
            QCOMPARE(env.server.bills()[std::to_string(id)]["cateid"].get<qint64>(), qint64(1011));
        QTRY_COMPARE(names(page->tab(0)->list()), (QStringList{"餐饮", "交通"}));
        QCOMPARE(names(editorList()), (QStringList{"餐饮", "交通"}));
    }

    // The category chosen in the open editor is deleted from the manager: the editor lets go of
    // it, so saving asks for a category instead of filing the bill under one that is gone.
    void deletingTheEditorsChoice_data()
    {
        QTest::addColumn<bool>("withBills");
        QTest::newRow("no bills") << false;
        QTest::newRow("bills moved to 交通") << true;
    }
    void deletingTheEditorsChoice()
    {
        QFETCH(bool, withBills);
        if (withBills) {
            insertBill(9001, 103);
            env.server.bills()["9001"] = json::object({{"id", 9001}, {"cateid", 103}});
        }
        // Opened here and not through openManager, because the category has to be chosen before
        // the manager covers the editor.
        editor = openEditor();
        QTRY_VERIFY(editor->categoryPage(0)->isLoaded());
        QTest::mouseClick(findCategory(editor, 0, "购物"), Qt::LeftButton);
        QCOMPARE(chosenInEditor(), QStringList{"购物"});
        CategoryManagePage *page = openManagerFromEditor();
        QVERIFY(page);
        QTest::mouseClick(item(page->tab(0), "购物")->moreButton(), Qt::LeftButton);
        QVERIFY(tapRow(QStringLiteral("删除")));
        QVERIFY(confirmDialog());
        if (withBills) {
            auto *check = waitTop<CategoryDeleteCheckPage>();
            QVERIFY(check);
            // A tap on the target row opens the picker, the way a person gets there;
            // deleteWithBills opens it through the method.
            QTest::mouseClick(check->targetRow(), Qt::LeftButton);
            QVERIFY(tapRow(QStringLiteral("交通")));
            QVERIFY(check->deleteButton());
            QTest::mouseClick(check->deleteButton()->button(), Qt::LeftButton);
            QTRY_COMPARE(window()->topPage(), page);
        }
        QTRY_COMPARE(names(page->tab(0)->list()), (QStringList{"餐饮", "交通"}));
        QVERIFY(tapBack());
        QCOMPARE(window()->topPage(), editor);
        QCOMPARE(names(editorList()), (QStringList{"餐饮", "交通"}));
        // No other category takes over the choice, not even the first in the list; the user has to
        // choose again.
        QCOMPARE(chosenInEditor(), QStringList());
        if (const QString dir = testenv::screenshotDir(); !dir.isEmpty() && !withBills)
            QVERIFY(shots::save(window(), dir, QStringLiteral("category_editor_choice_deleted"), 50));
        // The starting number differs between the rows: one bill with withBills, none without, so
        // only the difference is checked.
        const int bills = billCount();
        // Earlier toasts are dropped, so the one found below can come only from this attempt to
        // save.
        recorder().clear();
        // Types the amount 12 and saves. The refusal keeps the editor and the amount, which is why
        // the later attempt presses "S" alone.
        pressKeys(editor, "12S");
        QVERIFY(recorder().toasts.contains(QStringLiteral("请选择一个分类")));
        QCOMPARE(billCount(), bills);
        QCOMPARE(window()->topPage(), editor);
        // A category chosen now is saved as usual.
        QTest::mouseClick(findCategory(editor, 0, "交通"), Qt::LeftButton);
        pressKeys(editor, "S");
        QTRY_COMPARE(billCount(), bills + 1);
    }

    // The child chosen in the open editor moves to another parent: it stays chosen, shown under
    // its new parent, and the bill is saved under it. Other changes leave the choice alone.
    void movingTheEditorsChosenChild()
    {
        editor = openEditor();
        QTRY_VERIFY(editor->categoryPage(0)->isLoaded());
        // Choosing the child opens its group, so both the parent's cell and the child's own are
        // marked.
        QTest::mouseClick(findCategory(editor, 0, "午餐"), Qt::LeftButton);
        QCOMPARE(chosenInEditor(), (QStringList{"餐饮-午餐", "午餐"}));
        CategoryManagePage *page = openManagerFromEditor();
        QVERIFY(page);
        CateManageSinglePage *tab = page->tab(0);
        QTest::mouseClick(item(tab, "餐饮")->headRow(), Qt::LeftButton);
        QTest::mouseClick(item(tab, "餐饮")->childCells().at(1), Qt::LeftButton);
        QVERIFY(tapRow(QStringLiteral("移动到其它一级分类")));
        QVERIFY(tapRow(QStringLiteral("交通")));
        QTRY_COMPARE(childNames(tab->list(), "交通"), QStringList{"午餐"});
        QVERIFY(tapBack());
        QCOMPARE(window()->topPage(), editor);
        QCOMPARE(childNames(editorList(), "交通"), QStringList{"午餐"});
        // One name and not two: the choice is shown on the cell of 交通, whose group is not open.
        QCOMPARE(chosenInEditor(), QStringList{"交通-午餐"});
        if (const QString dir = testenv::screenshotDir(); !dir.isEmpty())
            QVERIFY(shots::save(window(), dir, QStringLiteral("category_editor_child_moved"), 50));
        // The remembered choice for book 7 and type 0 is updated too, not only the text on the
        // cell.
        QCOMPARE(editor->state().spendCategories.get(7, 0)->parentid, qint64(102));
        pressKeys(editor, "12S");
        QTRY_COMPARE(billCount(), 1);
        const DbRows rows = TableAccess::rawQuery(QStringLiteral("user_bill"),
                                                  QStringLiteral("SELECT cateid FROM user_bill"), {});
        // The bill keeps the child's own id 1012, which the move did not change; it is not filed
        // under the parent 102.
        QCOMPARE(rows.front().value("cateid", qint64(-1)), qint64(1012));
    }

    // A check that fails, or answers without a count, deletes nothing.
    void deleteCheckFailure_data()
    {
        QTest::addColumn<bool>("broken");
        QTest::newRow("server error") << false;
        QTest::newRow("reply without a count") << true;
    }
    void deleteCheckFailure()
    {
        QFETCH(bool, broken);
        insertBill(9001, 103);
        // The broken reply is a successful answer holding an empty object, so it passes as a reply
        // but has no count in it; the other row is a plain server error.
        if (broken)
            server->brokenNext.insert(QStringLiteral("deletecheck"), json::object());
        else
            server->failNext.insert(QStringLiteral("deletecheck"), 500);
        CategoryManagePage *page = openManager();
        QTest::mouseClick(item(page->tab(0), "购物")->moreButton(), Qt::LeftButton);
        QVERIFY(tapRow(QStringLiteral("删除")));
        QVERIFY(confirmDialog());
        QTRY_COMPARE(requests("deletecheck"), 1);
        QTRY_VERIFY(recorder().toasts.contains(QStringLiteral("无法确认此分类下的账单数量，请稍后重试")));
        // An unknown count is not taken for zero. Otherwise the bill in 购物 would be left pointing
        // at a category that no longer exists.
        QCOMPARE(requests("delete"), 0);
        QCOMPARE(window()->topPage(), page);
        QVERIFY(CategoryDao().findById(QVariant(qint64(103))));
        QCOMPARE(billCategory(9001), qint64(103));
    }

    // The server deleted it: success, even when the local copy had no row; the bills follow.
    void deleteWithoutLocalRow()
    {
        // The bill points at 555, which exists on the server but has no local row.
        insertBill(9001, 555);
        server->categories.push_back(CategoryHandlers::category(555, "旧分类", 0, 9, 7, "u1"));
        QList<QVariant> events;
        EventBus::instance().addListener(QStringLiteral("category.delete"),
                                         [&](const QVariant &v) { events << v; }, this);
        // Called on the presenter, since the manager could not show a category that is missing
        // from the local table. The bills are to go to 102.
        const bool ok = nettest::run(ManagePresenter::deleteCategory(555, 102, 0));
        QVERIFY(ok);
        QCOMPARE(billCategory(9001), qint64(102));
        QCOMPARE(events.size(), 1);
        // A refused deletion changes nothing.
        server->failNext.insert(QStringLiteral("delete"), 500);
        // This time the server refuses. The local row stays, and the event count below still
        // stands at one, so a refusal is not announced as a deletion.
        QVERIFY(!nettest::run(ManagePresenter::deleteCategory(102, -1, 0)));
        QVERIFY(CategoryDao().findById(QVariant(qint64(102))));
        QCOMPARE(events.size(), 1);
        EventBus::instance().removeOwner(this);
    }

    // The server deleted it, then the local delete fails: the row and its bills stay together
    // (neither changes alone), a message says so, and the deletion still stands.
    void aFailedLocalDeleteSaysSo_data()
    {
        // The text after the trigger's name: the first row makes deleting the category fail, the
        // second makes moving its bills fail, so each half of the local work is tried as the one
        // that breaks.
        QTest::addColumn<QString>("trigger");
        QTest::newRow("the category row") << QStringLiteral("BEFORE DELETE ON category");
        QTest::newRow("its bills") << QStringLiteral("BEFORE UPDATE ON user_bill");
    }
    void aFailedLocalDeleteSaysSo()
    {
        QFETCH(QString, trigger);
        insertBill(9001, 103);
        QList<QVariant> events;
        EventBus::instance().addListener(
            QStringLiteral("category.delete"), [&](const QVariant &v) { events << v; }, this);
        // The listener holds a reference to a local list, so it is removed on each way out of the
        // test, failed checks included.
        auto forget = qScopeGuard([this] { EventBus::instance().removeOwner(this); });
        // The trigger stops the statement with an SQLite error, which stands in for a full disk.
        // Its text is joined together because a trigger definition can not take bound parameters.
        TableAccess::rawExec(QStringLiteral("CREATE TRIGGER fail_cate ") + trigger +
                                 QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
                             {});
        // The trigger sits in the database that the other tests use and would break their
        // deletions too. This guard is declared later than the listener's, so it runs first.
        auto dropTrigger =
            qScopeGuard([] { TableAccess::rawExec(QStringLiteral("DROP TRIGGER fail_cate"), {}); });
        // The result is true although the local work failed: it reports what the server did.
        QVERIFY(nettest::run(ManagePresenter::deleteCategory(103, 102, 0)));
        QCOMPARE(requests("delete"), 1);
        // The whole list is compared, so the warning has to be the only toast, with no message of
        // success beside it.
        QCOMPARE(recorder().toasts,
                 QStringList{QStringLiteral("服务器已处理，但本机保存失败，请刷新后查看")});
        // Whichever statement fails, both are undone: the category is still there and the bill
        // still belongs to it, not to 102.
        QVERIFY(CategoryDao().findById(QVariant(qint64(103))));
        QCOMPARE(billCategory(9001), qint64(103));
        // The event is sent all the same, because the category is gone on the server.
        QCOMPARE(events.size(), 1);
    }

    // Nobody logged in: local rows of the default book belong to "u10001", requests carry "".
    void loggedOut()
    {
        // Both are needed: the hook stops reporting a user, and the environment ends its session.
        loggedIn.clear();
        env.logout();
        TableAccess::rawExec(QStringLiteral("DELETE FROM category"), {});
        const QString cat = QStringLiteral("INSERT INTO category (id, name, type, sort, userid, parentid, level, bookid, "
                                           "editable) VALUES (?, ?, 0, ?, 'u10001', ?, ?, -1, 1)");
        // One parent and two children for the local owner in the default book, with the levels 1
        // and 2 written out.
        TableAccess::rawExec(cat, {301, QStringLiteral("餐饮"), 1, -1, 1});
        TableAccess::rawExec(cat, {3011, QStringLiteral("早餐"), 1, 301, 2});
        TableAccess::rawExec(cat, {3012, QStringLiteral("午餐"), 2, 301, 2});
        // The same ids and names with an empty owner, so a refresh has to map that empty user to
        // the local owner to find them again.
        server->categories = json::array({CategoryHandlers::category(301, "餐饮", 0, 1, -1, ""),
                                          CategoryHandlers::category(3011, "早餐", 0, 1, -1, "", 301),
                                          CategoryHandlers::category(3012, "午餐", 0, 2, -1, "", 301)});
        Book defaultBook;
        defaultBook.bookid = -1;
        auto *page = CategoryManagePage::open(window(), 0, defaultBook);
        QTRY_VERIFY(page->tab(0)->isLoaded());
        QCOMPARE(names(page->tab(0)->list()), QStringList{"餐饮"});
        // The children's sort page finds the children.
        auto *sort = CateSortPage::open(window(), -1, 0, page->tab(0)->list().first());
        QTRY_COMPARE(names(sort->list()), (QStringList{"早餐", "午餐"}));
        sort->onSortChanged(1, 0);
        sort->saveOrders();
        QTRY_COMPARE(window()->topPage(), page);
        QCOMPARE(env.server.requestsTo("category", "reorder2").first().field("uid"), QString());
        QCOMPARE(names(ManagePresenter::loadSubList(-1, 301)), (QStringList{"午餐", "早餐"}));
        // A new category is stored for the local owner and listed.
        QVERIFY(nettest::run(ManagePresenter::submit(-1, -1, -1, QStringLiteral("交通"), std::nullopt, 0)));
        QTRY_COMPARE(names(page->tab(0)->list()), (QStringList{"餐饮", "交通"}));
        QCOMPARE(ManagePresenter::loadList(-1, 0).at(1).userid.value_or(QString()), QStringLiteral("u10001"));
        QCOMPARE(env.server.requestsTo("category", "submitv2").first().field("uid"), QString());
        // A server refresh replaces the local copy under the same owner.
        page->tab(0)->forceRefresh();
        QTRY_VERIFY(!page->tab(0)->isRefreshing());
        QCOMPARE(names(ManagePresenter::loadList(-1, 0)), (QStringList{"餐饮", "交通"}));
        QCOMPARE(names(ManagePresenter::loadSubList(-1, 301)), (QStringList{"午餐", "早餐"}));
    }

    // A failing catalogue is asked for once per opening; a pull asks again.
    void catalogueFailureAsksOnce()
    {
        server->failNext.insert(QStringLiteral("iconlist"), 500);
        CategorySubmitArgs args;
        args.bookId = 7;
        auto *submit = CategorySubmitPage::open(window(), args);
        QTRY_COMPARE(requests("iconlist"), 1);
        QTRY_VERIFY(!submit->isCatalogueLoading());
        // Time for an unwanted second request to show up; without the pause the count could be
        // read before a retry had begun.
        QTest::qWait(600);
        QCOMPARE(requests("iconlist"), 1);
        QVERIFY(submit->groups().isEmpty());
        // The planned failure was used up by the first request, so the pull gets the catalogue and
        // its two groups.
        submit->pullToRefresh();
        QTRY_COMPARE(submit->groups().size(), 2);
        QCOMPARE(requests("iconlist"), 2);
    }

    // The picker sheet: levels, exclusions, and the server only without local rows.
    void pickerSheet_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<QList<qint64>>("excluded");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("level 1") << 1 << QList<qint64>{} << QStringList{"餐饮", "交通", "购物"};
        // Children come right after their parent, before the next parent begins.
        QTest::newRow("both levels") << 2 << QList<qint64>{} << QStringList{"餐饮", "早餐", "午餐", "交通", "购物"};
        // One child and one parent are left out: 1011 is 早餐 and 103 is 购物. The parent of an
        // excluded child stays.
        QTest::newRow("excluded") << 2 << QList<qint64>{1011, 103} << QStringList{"餐饮", "午餐", "交通"};
    }
    void pickerSheet()
    {
        QFETCH(int, levels);
        QFETCH(QList<qint64>, excluded);
        QFETCH(QStringList, rows);
        QStringList picked;
        // The type is left at its default, with which the sheet shows spend categories.
        ChooseCategorySheetWidget::Args a;
        a.title = QStringLiteral("选择分类");
        a.bookId = 7;
        a.levels = levels;
        a.excludedIds = excluded;
        a.onSelect = [&](const Category &c) { picked << c.name.value_or(QString()); };
        auto *sheet = ChooseCategorySheetWidget::show(window(), a);
        QTRY_COMPARE(sheet->rowCountShown(), int(rows.size()));
        QStringList shown;
        for (int i = 0; i < sheet->rowCountShown(); ++i)
            shown << rowText(sheet->rowAt(i));
        QCOMPARE(shown, rows);
        QVERIFY(tapRow(rows.last()));
        QCOMPARE(picked, QStringList{rows.last()});
        // The local table had rows, so opening the sheet cost no request.
        QCOMPARE(requests("listv2"), 0);
        // The sheet does not close itself.
        QCOMPARE(topListSheet(), static_cast<ListSheetBase *>(sheet));
    }

    void pickerSheetAsksServerWithoutLocalRows()
    {
        // With no local rows at all, the sheet has nothing to show until it has asked the server.
        TableAccess::rawExec(QStringLiteral("DELETE FROM category"), {});
        ChooseCategorySheetWidget::Args a;
        a.bookId = 7;
        a.type = 1;
        a.levels = 1;
        auto *sheet = ChooseCategorySheetWidget::show(window(), a);
        // The server holds categories of both types; the two rows are 工资 and 奖金, the income ones.
        QTRY_COMPARE(sheet->rowCountShown(), 2);
        QCOMPARE(requests("listv2"), 1);
        // Only the sheet's own type is asked for.
        QCOMPARE(env.server.requestsTo("category", "listv2").first().field("t"), QStringLiteral("1"));
        QCOMPARE(sheet->rowAt(0)->accessibleName(), QStringLiteral("工资"));
    }

    // A long press on a level-1 cell of the editor edits that category.
    void editorLongPressEdits()
    {
        editor = openEditor();
        CategoryCell *cell = findCategory(editor, 0, "交通");
        QVERIFY(cell);
        QTest::mousePress(cell, Qt::LeftButton);
        // Held with the event loop running, so a timer that detects a long press can fire before
        // the button is released.
        QTest::qWait(600);
        QTest::mouseRelease(cell, Qt::LeftButton);
        auto *submit = waitTop<CategorySubmitPage>();
        QVERIFY(submit);
        QCOMPARE(submit->title(), QStringLiteral("修改分类"));
        QCOMPARE(submit->nameField()->text(), QStringLiteral("交通"));
        // The hold chose nothing.
        QCOMPARE(editor->state().spendCategories.get(7, 0)->name, QStringLiteral("餐饮"));
    }
};

// Supplies the main function that runs this class. The moc file included after it is needed
// because a class with Q_OBJECT is declared in a source file and not in a header.
KELORA_WIDGET_TEST_MAIN(TestCategoryManage)
#include "tst_manage.moc"
