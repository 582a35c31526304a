// From the logged-out home to a synchronised bill: the fake server and the program's home run in
// one process; the user logs in through the home's welcome card, a spend bill is recorded the
// way the editor stores it, shows in the month list and reaches the server with the sync pass.
#include "account/AccountManager.h"
#include "bean/Bill.h"
#include "book/BookManager.h"
#include "common/TestMain.h"
#include "common/bill/EditorFixtures.h"
#include "common/home/HomeFixtures.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/sync/DataSyncer.h"
#include "database/BillDao.h"
#include "database/CategoryDao.h"
#include "fakeserver/AuthHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "platform/SecretStore.h"
#include "texts/S.h"
#include "ui/account/AccountInputField.h"
#include "ui/account/LoginPage.h"
#include "ui/base/HomeWindow.h"
#include "ui/bill/SubmitBillPage.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomePage.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/home_page/HomeWidgets.h"
#include "ui/settings/SettingsPage.h"
#include "ui/startup/Modules.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/dialog/KLTextArea.h"

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { S::loadName(QStringLiteral("zh")); }

    void loginRecordSync()
    {
        nettest::Env env;
        QVERIFY(env.setUp());
        AuthHandlers auth(env.server);
        auth.adoptDemo();
        auth.attach();
        SecretStore::install(std::make_unique<MemorySecretStore>());
        AccountManager &am = AccountManager::instance();
        am.installSources();
        startup::installModules();

        HomeWindow win;
        HomeWindow::setMain(&win);
        win.resize(1280, 800);
        auto *home = new HomePage;
        win.pushPage(home);
        win.show();
        QCoreApplication::processEvents();
        auto *pc = home->findChild<HomePageForPC *>();
        QVERIFY(pc);

        // Log in from the welcome card.
        QVERIFY(homefix::tapWelcomeLogin(pc));
        QPointer<LoginPage> login(qobject_cast<LoginPage *>(win.topPage()));
        QVERIFY(login);
        login->accountField()->setText(QString::fromLatin1(FakeServer::kDemoPhone));
        login->passwordField()->setText(QString::fromLatin1(FakeServer::kDemoPassword));
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QTRY_VERIFY(!login);
        QVERIFY(am.isLoggedIn());
        QCOMPARE(win.topPage(), home);

        // A spend bill typed into the bill editor opened from the home's add action.
        home_hooks::openBillEditor(home, {});
        QPointer<SubmitBillPage> editor(qobject_cast<SubmitBillPage *>(win.topPage()));
        QVERIFY(editor);
        editor->remarkField()->setText(QStringLiteral("午饭"));
        editor_fixtures::pressKeys(editor, QStringLiteral("23.5S"));
        QTRY_VERIFY(!editor);
        const QList<Bill> stored = BillDao().listAll(QStringList{QStringLiteral("remark")}, {QStringLiteral("午饭")});
        QCOMPARE(stored.size(), 1);
        const Bill b = stored.first();
        QCOMPARE(b.money.value_or(0), 23.5);

        // In the month list of the home.
        auto listed = [&] {
            const MonthBillList &list = pc->data()->list();
            for (qsizetype i = 0; i < list.size(); ++i)
                if (!list.item(i).isGroup() && list.item(i).bill && list.item(i).bill->id == b.id)
                    return true;
            return false;
        };
        QTRY_VERIFY(listed());

        // The sync pass sends it; the server keeps it and the local row is marked synchronised.
        QVERIFY(nettest::run(DataSyncer::instance().startSync()));
        const std::string key = std::to_string(*b.id);
        QTRY_VERIFY(env.server.bills().contains(key));
        QCOMPARE(env.server.bills()[key].value("remark", std::string()), std::string("午饭"));
        QCOMPARE(BillDao().findById(*b.id)->status.value_or(-1), 1);

        // A page beside the navigation starts as a pushed page does: the settings page loads.
        home->navigation()->onTabIndex(QStringLiteral("settings"));
        auto *settings = qobject_cast<SettingsPage *>(home->rightPage());
        QVERIFY(settings);
        QTRY_VERIFY(settings->isLoaded());
        QVERIFY(settings->findChild<QWidget *>(QStringLiteral("multiCurrencyRow")));
        delete home;
    }
};

KELORA_WIDGET_TEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
