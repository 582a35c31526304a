// The budget page against the fake server while the user moves to another period: the answer of
// a load or a save asked for the period left is stored, but the page keeps showing the new period,
// so its next save changes that period alone on the server.
#include "common/TestMain.h"
#include "common/TestWindow.h"
#include "common/WidgetFinders.h"
#include "common/database/DbFixtures.h"
#include "common/database/ServerSession.h"
#include "core/budget/BudgetManagePresenter.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "database/UserBudgetDao.h"
#include "fakeserver/BudgetSearchHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/budget/BudgetManagePage.h"
#include "ui/home_page/HomeWidgets.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/RefreshControls.h"

#include <QLabel>
#include <QScrollArea>

using json = nlohmann::ordered_json;

namespace {
const QString kUid = QString::fromLatin1(FakeServer::kDemoUid);

json wholeBudget(qint64 id, const std::string &month, double money)
{
    return json{{"budgetid", id},
                {"userid", kUid.toStdString()},
                {"bookid", -1},
                {"type", 1},
                {"typeinfo", month},
                {"flag", 1},
                {"cateid", 0},
                {"money", money},
                {"createtime", 1700000000}};
}

// The money of the server's budget with that id (0 when there is none).
double serverMoney(FakeServer &server, qint64 id)
{
    for (const json &b : server.budgets())
        if (b.value("budgetid", qint64(0)) == id)
            return b.value("money", 0.0);
    return 0;
}

QString fullText(BudgetManagePage *page)
{
    auto *l = page->findChild<QLabel *>(QStringLiteral("budgetFullText"));
    return l ? l->text() : QString();
}
} // namespace

class TestBudgetPeriods : public QObject {
    Q_OBJECT
    nettest::Env env;
    BudgetSearchHandlers *handlers = nullptr;
    HomeWindow *win = nullptr;

private slots:
    void initTestCase()
    {
        S::loadName(QStringLiteral("zh"));
        kit_anim::setEnabledForTest(false);
        QVERIFY(env.setUp());
        handlers = new BudgetSearchHandlers(env.server);
        handlers->attach();
    }
    void init()
    {
        QVERIFY(dbfixtures::freshSessionAs(env, kUid, -1));
        env.server.budgets() = json::array({wholeBudget(71, "2024,5", 3000), wholeBudget(81, "2024,6", 600)});
        // June is stored and fresh: it loads from the table alone. May asks the server.
        const BudgetEditor june(2024, 6);
        UserBudgetDao().saveBudgetList(
            -1, june.filter, BudgetSet::parseFromJsonArray(json::array({wholeBudget(81, "2024,6", 600)})));
        functions::recordExpire(BudgetManagePresenterImpl::refreshKey(june.filter));
        KV::saveUserInt(BudgetManagePresenterImpl::refreshKey(BudgetEditor(2024, 5).filter), 0);
        env.server.clearRequests();
        win = testui::mainWindow(800, 800);
    }
    void cleanup()
    {
        env.server.setOnRequest({});
        testui::closeWindow(win);
        QVERIFY(env.waitForOpenRequests());
    }

    // May's request is under way when the user picks June; its answer comes after June loaded.
    void answerForThePeriodLeftIsNotShown_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<double>("mayAfter"); // May's whole-book limit once its answer is stored
        QTest::newRow("automatic load") << QStringLiteral("load") << 3000.0;
        QTest::newRow("refresh button") << QStringLiteral("refresh") << 3000.0;
        QTest::newRow("save") << QStringLiteral("save") << 3500.0;
    }
    void answerForThePeriodLeftIsNotShown()
    {
        QFETCH(QString, answer);
        QFETCH(double, mayAfter);
        const bool save = answer == QLatin1String("save");
        auto *page = new BudgetManagePage(2024, 5);
        QPointer<BudgetManagePage> alive(page);
        bool moved = false;
        auto moveToJune = [&] {
            env.server.setOnRequest([&, save](const FakeServer::Request &r) {
                if (moved || !alive ||
                    r.ctrlAct() != (save ? QStringLiteral("budget/submit") : QStringLiteral("budget/list")))
                    return;
                moved = true;
                alive->changePeriod(2024, 6);
                if (save)
                    testui::confirmDialog(win); // the unsaved limit is being saved
            });
        };
        if (answer == QLatin1String("load"))
            moveToJune();
        base::gotoPage(win, page);
        auto *refresh = page->findChild<KLRefreshButton *>(QStringLiteral("budgetRefreshButton"));
        QVERIFY(refresh);
        if (answer != QLatin1String("load")) {
            QTRY_COMPARE(fullText(page), QStringLiteral("总额:3000.00")); // May from the server
            moveToJune();
            if (save) {
                page->applyFullLimit(QStringLiteral("3500"));
                page->startSave();
            } else {
                QTest::mouseClick(refresh, Qt::LeftButton, {}, refresh->rect().center());
            }
        }
        // May's answer arrives and is stored for May.
        const BudgetEditor may(2024, 5);
        QTRY_VERIFY(moved);
        QTRY_VERIFY([&] {
            const BudgetSet local = UserBudgetDao().listByDateFilter(kUid, Book(-1), may.filter);
            return local.fullBudget && local.fullBudget->money.value_or(0) == mayAfter;
        }());
        QTRY_VERIFY(!page->isSaving());
        // The page still shows June.
        auto *title = page->findChild<AppBarChoseMonthWidget *>(QStringLiteral("budgetPeriodTitle"));
        QCOMPARE(title->text(), QStringLiteral("6月预算"));
        QCOMPARE(page->editor().filter.month, qint64(6));
        QCOMPARE(fullText(page), QStringLiteral("总额:600.00"));
        QCOMPARE(page->editor().set.fullBudget->budgetId.value_or(0), qint64(81));
        QVERIFY(!page->editor().editing);
        QVERIFY(!refresh->isRefreshing());

        // A new limit for June changes June's budget, not May's.
        page->applyFullLimit(QStringLiteral("700"));
        page->startSave();
        QTRY_VERIFY(!page->isSaving());
        const auto submit = env.server.requestsTo(QStringLiteral("budget"), QStringLiteral("submit")).last();
        QCOMPARE(submit.field(QStringLiteral("flts")), QStringLiteral("{\"month\":\"2024,6\"}"));
        QCOMPARE(json::parse(submit.field(QStringLiteral("changelist")).toStdString())[0].value("budgetid",
                                                                                                qint64(0)),
                 qint64(81));
        QCOMPARE(serverMoney(env.server, 71), mayAfter);
        QCOMPARE(serverMoney(env.server, 81), 700.0);
        QCOMPARE(fullText(page), QStringLiteral("总额:700.00"));
    }

    // The user sets a limit while the automatic load still waits for the server: its answer
    // keeps the edit, and the refresh button is off until the edit is saved. The save changes
    // the server's budget instead of adding a second one.
    void lateAnswerKeepsTheEdits()
    {
        auto *page = new BudgetManagePage(2024, 5);
        QPointer<BudgetManagePage> alive(page);
        bool edited = false;
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (edited || !alive || r.ctrlAct() != QStringLiteral("budget/list"))
                return;
            edited = true;
            alive->applyFullLimit(QStringLiteral("3500"));
        });
        base::gotoPage(win, page);
        auto *refresh = page->findChild<KLRefreshButton *>(QStringLiteral("budgetRefreshButton"));
        QVERIFY(refresh);
        QTRY_VERIFY(edited);
        QTRY_VERIFY(!refresh->isRefreshing());
        // The answer has come: its period is stamped.
        QTRY_VERIFY(
            !functions::isExpired(BudgetManagePresenterImpl::refreshKey(page->editor().filter), 86400000));
        QVERIFY(page->editor().editing);
        QCOMPARE(fullText(page), QStringLiteral("总额:3500.00"));
        QVERIFY(!refresh->isEnabled());
        QTest::mouseClick(refresh, Qt::LeftButton, {}, refresh->rect().center());
        QCOMPARE(env.server.requestsTo(QStringLiteral("budget"), QStringLiteral("list")).size(), 1);

        page->startSave();
        QTRY_VERIFY(!page->isSaving());
        QVERIFY(!page->editor().editing);
        QVERIFY(refresh->isEnabled());
        QCOMPARE(serverMoney(env.server, 71), 3500.0);
        QCOMPARE(env.server.budgets().size(), size_t(2)); // May's and June's
    }

    // Pulling the list asks the server for the period once its local copy has shown, with the
    // spinner turning until the answer; in edit mode a pull does nothing.
    void pullRefreshesOutsideEditMode()
    {
        env.server.budgets() = json::array({wholeBudget(81, "2024,6", 650)});
        auto *page = new BudgetManagePage(2024, 6);
        base::gotoPage(win, page);
        QTRY_COMPARE(fullText(page), QStringLiteral("总额:600.00")); // stored and fresh: local only
        QCOMPARE(env.server.requestsTo(QStringLiteral("budget"), QStringLiteral("list")).size(), 0);
        auto *list = page->findChild<QScrollArea *>();
        bool sawSpinner = false;
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.ctrlAct() == QStringLiteral("budget/list"))
                sawSpinner = page->refreshIndicator()->isRefreshing();
        });
        testui::pullDown(list);
        QTRY_COMPARE(fullText(page), QStringLiteral("总额:650.00"));
        QVERIFY(sawSpinner);
        QTRY_VERIFY(!page->refreshIndicator()->isRefreshing());
        QCOMPARE(env.server.requestsTo(QStringLiteral("budget"), QStringLiteral("list")).size(), 1);

        page->applyFullLimit(QStringLiteral("700"));
        QVERIFY(page->editor().editing);
        testui::pullDown(list);
        QVERIFY(!page->refreshIndicator()->isRefreshing());
        QTest::qWait(50);
        QCOMPARE(env.server.requestsTo(QStringLiteral("budget"), QStringLiteral("list")).size(), 1);
        QCOMPARE(fullText(page), QStringLiteral("总额:700.00"));
    }
};

KELORA_WIDGET_TEST_MAIN(TestBudgetPeriods)
#include "tst_budgetperiods.moc"
