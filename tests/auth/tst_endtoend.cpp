// From the logged-out home to a synchronised bill: the fake server and the program's home run in
// one process; the user logs in through the home's welcome card, a spend bill is recorded the
// way the editor stores it, shows in the month list and reaches the server with the sync pass.
#include "common/TestMain.h"
#include "account/AccountManager.h"
#include "bean/Bill.h"
#include "book/BookManager.h"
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
#include "ui/account/LoginModule.h"
#include "ui/account/LoginPage.h"
#include "ui/base/HomeWindow.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomePage.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/home_page/HomeWidgets.h"
#include "ui/widget/KitButton.h"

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
        login_module::install();

        HomeWindow win;
        HomeWindow::setMain(&win);
        win.resize(1280, 800);
        auto *home = new HomePage;
        win.pushPage(home);
        win.show();
        QCoreApplication::processEvents();
        auto *pc = home->findChild<HomePageForPC *>();
        QVERIFY(pc);
        QTRY_COMPARE(pc->findChildren<LoginTipsWidget *>().size(), 1);
        auto *tips = pc->findChild<LoginTipsWidget *>();
        QTRY_VERIFY(tips->isVisible() && tips->width() > 0);

        // Log in from the welcome card.
        QTest::mouseClick(tips, Qt::LeftButton, {}, LoginTipsWidget::buttonRect(tips->rect()).center());
        QPointer<LoginPage> login(qobject_cast<LoginPage *>(win.topPage()));
        QVERIFY(login);
        login->accountField()->setText(QString::fromLatin1(FakeServer::kDemoPhone));
        login->passwordField()->setText(QString::fromLatin1(FakeServer::kDemoPassword));
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QTRY_VERIFY(!login);
        QVERIFY(am.isLoggedIn());
        QCOMPARE(win.topPage(), home);

        // A spend bill, stored as the editor stores it and announced.
        const QList<Category> cats =
            CategoryDao().listAll(QStringList{QStringLiteral("userid"), QStringLiteral("type")}, {am.userId(), 0});
        QVERIFY(!cats.isEmpty());
        Bill b;
        b.id = functions::generateId();
        b.userid = am.userId();
        b.bookId = home_hooks::currentBookId();
        b.type = 0;
        b.remark = QStringLiteral("午饭");
        b.money = 23.5;
        b.status = 2;
        b.cateid = cats.first().id;
        b.category = cats.first();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        b.time = now;
        b.createtime = now;
        b.updatetime = now;
        BillDao().saveAll(QList<Bill>{b});
        EventBus::instance().sendEvent(QStringLiteral("bill.add"), QVariant::fromValue(b));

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
        delete home;
    }
};

KELORA_WIDGET_TEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
