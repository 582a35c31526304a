// A new person on a fresh machine, nobody logged in, the program pointed at the (fake) server:
// "试用一下" opens the bill editor, whose categories come from the server, and an amount typed with
// Enter records a bill in the local default book.
#include "account/AccountManager.h"
#include "book/BookManager.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "utils/Clock.h"
#include "core/kv/KV.h"
#include "database/CategoryDao.h"
#include "database/TableAccess.h"
#include "fakeserver/AuthHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/bill/SubmitBillPage.h"
#include "ui/category/ChooseCategoryPage.h"
#include "ui/category/ManagePresenter.h"
#include "ui/account/AccountInputField.h"
#include "ui/account/LoginPage.h"
#include "ui/common/StyledLabel.h"
#include "ui/home_page/HomeWidgets.h"
#include "ui/startup/Startup.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/ToastLayer.h"

#include <QApplication>

using json = nlohmann::ordered_json;

namespace {

// What the grid of a type should show from the server's categories for "": the parents in the
// server's order (sort, then id), the first one's id and its number of children.
struct Expected {
    QStringList parents;
    qint64 firstId = 0;
    int firstChildren = 0;
};
Expected expectedOf(FakeServer &server, qint64 type)
{
    std::vector<json> parents;
    for (const json &c : server.categories())
        if (c.value("userid", std::string("-")).empty() && c.value("bookid", qint64(0)) == -1
            && c.value("type", qint64(-1)) == type && c.value("parentid", qint64(-1)) == -1)
            parents.push_back(c);
    std::stable_sort(parents.begin(), parents.end(), [](const json &a, const json &b) {
        const auto key = [](const json &c) { return std::pair(c.value("sort", qint64(0)), c.value("id", qint64(0))); };
        return key(a) < key(b);
    });
    Expected e;
    for (const json &p : parents)
        e.parents << QString::fromStdString(p.value("name", std::string()));
    if (parents.empty())
        return e;
    e.firstId = parents.front().value("id", qint64(0));
    e.firstChildren = int(parents.front().value("sublist", json::array()).size());
    for (const json &c : server.categories())
        if (c.value("parentid", qint64(-1)) == e.firstId)
            ++e.firstChildren;
    return e;
}

QCoro::Task<> restoreSession()
{
    co_await AccountManager::instance().init();
    co_await BookManager::instance().init();
}

LoginTipsWidget *visibleWelcome(QWidget *root)
{
    for (LoginTipsWidget *w : root->findChildren<LoginTipsWidget *>())
        if (w->isVisible() && w->width() > 0)
            return w;
    return nullptr;
}

QStringList names(const QList<Category> &list)
{
    QStringList out;
    for (const Category &c : list)
        out << c.name.value_or(QString());
    return out;
}

} // namespace

class TestFirstUse : public QObject {
    Q_OBJECT
    nettest::Env env;
    std::unique_ptr<AuthHandlers> auth;

private slots:
    void initTestCase()
    {
        // What the program does at start, on an empty data folder.
        QVERIFY(!startup::prepare().has_value());
        // The texts a person on a Chinese system reads (the test machine's language may be none).
        S::loadName(QStringLiteral("zh"));
        QVERIFY(env.setUp());
        nettest::run(restoreSession());
        QVERIFY(!AccountManager::instance().isLoggedIn());
        kit_anim::setEnabledForTest(false);
    }

    void tryItRecordsABill()
    {
        QPointer<HomeWindow> w = startup::buildMainWindow();
        w->resize(1280, 820);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QPointer<LoginTipsWidget> card;
        QTRY_VERIFY((card = visibleWelcome(w)));
        QTest::mouseClick(card, Qt::LeftButton, {}, LoginTipsWidget::tryButtonRect(card->rect()).center());

        QPointer<SubmitBillPage> editor;
        QTRY_VERIFY((editor = qobject_cast<SubmitBillPage *>(w->topPage())));
        QPointer<ChooseCategoryPage> grid = editor->categoryPage(0);
        QVERIFY(grid);
        // The empty grid asks the server as nobody ("" as user) and shows what it sends.
        QTRY_VERIFY(!grid->list().isEmpty());
        const QList<FakeServer::Request> asked = env.server.requestsTo("category", "listv2");
        QVERIFY(!asked.isEmpty());
        QVERIFY(asked.first().hasField(QStringLiteral("uid")));
        QCOMPARE(asked.first().field(QStringLiteral("uid")), QString());
        const Expected spend = expectedOf(env.server, 0);
        QVERIFY(!spend.parents.isEmpty());
        QVERIFY(spend.firstChildren > 0);
        QCOMPARE(names(grid->list()), spend.parents);
        QCOMPARE(grid->list().first().getSubListCount(), spend.firstChildren);
        // Stored for the local owner, so the next editor finds them without the server.
        QCOMPARE(names(CategoryDao().getListByType(QStringLiteral("u10001"), -1, 0)), spend.parents);

        // An amount typed on the keyboard, then Enter.
        QTRY_VERIFY(QApplication::focusWidget() && editor->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12.5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!editor || w->topPage() != editor);

        const DbRows rows = TableAccess::rawQuery(
            QStringLiteral("user_bill"), QStringLiteral("SELECT userid, bookid, cateid, money, type FROM user_bill"), {});
        QCOMPARE(int(rows.size()), 1);
        const DbRow &bill = rows.front();
        QCOMPARE(QString::fromStdString(bill["userid"].get<std::string>()), QString());
        QCOMPARE(bill["bookid"].get<qint64>(), qint64(-1));
        QCOMPARE(bill["type"].get<qint64>(), qint64(0));
        QCOMPARE(bill["money"].get<double>(), 12.5);
        // The first category, with its sub-list open by default, is the one chosen.
        QCOMPARE(bill["cateid"].get<qint64>(), spend.firstId);
        delete w;
        HomeWindow::setMain(nullptr);
    }

    // The logged-out grid asks the server when its list is empty or a day old, as it does for a
    // user; when no list comes, the empty grid says so and offers a refresh.
    void loggedOutGrid_data()
    {
        QTest::addColumn<bool>("stored");     // the local owner holds a category already
        QTest::addColumn<qint64>("stampAge"); // -1: never asked
        QTest::addColumn<bool>("fail");       // the server answers with an error once
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("grid");
        const QStringList server = expectedOf(env.server, 0).parents;
        const qint64 day = 86400000;
        QTest::newRow("nothing stored, never asked") << false << qint64(-1) << false << true << server;
        QTest::newRow("nothing stored, asked today") << false << qint64(1000) << false << true << server;
        QTest::newRow("stored, asked today") << true << qint64(1000) << false << false << QStringList{"旧分类"};
        QTest::newRow("stored, asked a day ago") << true << day + 1000 << false << true << server;
        QTest::newRow("server fails") << false << qint64(-1) << true << true << QStringList{};
    }
    void loggedOutGrid()
    {
        QFETCH(bool, stored);
        QFETCH(qint64, stampAge);
        QFETCH(bool, fail);
        TableAccess::rawExec(QStringLiteral("DELETE FROM category"), {});
        if (stored)
            TableAccess::rawExec(QStringLiteral("INSERT INTO category (id, name, type, sort, icon, userid, parentid, "
                                                "level, editable, bookid) VALUES (80001, '旧分类', 0, 0, 'c', "
                                                "'u10001', -1, 1, 0, -1)"),
                                 {});
        for (int type : {0, 1}) {
            const QString key = KVKeys::getCategoryRefreshTime(-1, type);
            KV::removeUser(key);
            if (stampAge >= 0)
                KV::saveUserInt(key, kclock::nowMs() - stampAge);
        }
        env.server.clearRequests();
        if (fail)
            env.server.setCannedReply(QStringLiteral("category/listv2"), {500, "oops"});

        QPointer<HomeWindow> w = startup::buildMainWindow();
        w->resize(400, 800);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QPointer<SubmitBillPage> editor = SubmitBillPage::open(w->topPage());
        QPointer<ChooseCategoryPage> grid = editor->categoryPage(0);
        QTRY_VERIFY(grid->isLoaded());
        QVERIFY(env.waitForOpenRequests());
        QTRY_VERIFY(!grid->isRefreshing());
        const QList<FakeServer::Request> asked = env.server.requestsTo("category", "listv2");
        QTEST(!asked.isEmpty(), "asked");
        for (const FakeServer::Request &r : asked)
            QCOMPARE(r.field(QStringLiteral("uid")), QString());
        QTEST(names(grid->list()), "grid");
        QTEST(names(ManagePresenter::loadList(-1, 0)), "grid");

        QPointer<KitButton> retry = grid->findChild<KitButton *>(QStringLiteral("categoryRetry"));
        QCOMPARE(bool(retry), fail);
        if (fail) {
            // The request's own message, and a way to ask again from the grid.
            QVERIFY(!w->toasts()->visibleTexts().isEmpty());
            QTRY_VERIFY(retry->isVisible());
            QTest::mouseClick(retry, Qt::LeftButton);
            QTRY_COMPARE(names(grid->list()), expectedOf(env.server, 0).parents);
            QCOMPARE(env.server.requestsTo("category", "listv2").size(), 2);
            QVERIFY(!grid->findChild<KitButton *>(QStringLiteral("categoryRetry")));
        }
        delete w;
        HomeWindow::setMain(nullptr);
    }

    // The empty grid after a failed request, as a person sees it.
    void emptyGridScreenshots_data() { shots::addWidthThemeRows(); }
    void emptyGridScreenshots()
    {
        SHOTS_FETCH_ROW(folder);
        TableAccess::rawExec(QStringLiteral("DELETE FROM category"), {});
        env.server.setCannedReply(QStringLiteral("category/listv2"), {500, "oops"});
        HomeWindow *w = shots::window(width, shots::deviceHeight(width), dark);
        HomeWindow::setMain(w);
        QPointer<SubmitBillPage> editor = SubmitBillPage::open(w);
        QPointer<ChooseCategoryPage> grid = editor->categoryPage(0);
        QTRY_VERIFY(grid->findChild<KitButton *>(QStringLiteral("categoryRetry")));
        QVERIFY(env.waitForOpenRequests());
        QVERIFY(shots::save(w, folder, QStringLiteral("editor_category_empty") + shots::suffix(width, dark), 300));
        delete w;
        HomeWindow::setMain(nullptr);
        env.server.clearCannedReplies();
    }

    // The person who tried the program logs in: the home's category names are names, not ids.
    void loginAfterTryingNamesTheCategories()
    {
        // The server's sign-in stays for the rest of the run: it is the last case.
        auth = std::make_unique<AuthHandlers>(env.server);
        auth->adoptDemo();
        auth->attach();
        QPointer<HomeWindow> w = startup::buildMainWindow();
        w->resize(1280, 820);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        LoginPage::open(w->topPage());
        QPointer<LoginPage> page;
        QTRY_VERIFY((page = qobject_cast<LoginPage *>(w->topPage())));
        page->accountField()->setText(QStringLiteral("13800000000"));
        page->passwordField()->setText(QStringLiteral("123456"));
        QTest::mouseClick(page->loginButton(), Qt::LeftButton);
        QTRY_VERIFY(AccountManager::instance().isLoggedIn());
        // The bill recorded before goes to the server with the login and comes back in the month;
        // the home's category card names its category.
        const QString expected = expectedOf(env.server, 0).parents.value(0) + QStringLiteral("  12.50");
        const auto shown = [&w] {
            QStringList texts;
            for (StyledLabel *l : w->findChildren<StyledLabel *>(QStringLiteral("topFiveRow")))
                if (l->isVisible())
                    texts << l->text();
            return texts;
        };
        QTRY_COMPARE(shown(), QStringList{expected});
        QVERIFY(env.waitForOpenRequests());
        delete w;
        HomeWindow::setMain(nullptr);
    }
};

KELORA_WIDGET_TEST_MAIN(TestFirstUse)
#include "tst_firstuse.moc"
