/*
 * Drives the bill-flag dialog inside a real home window that talks to a fake server. Setup logs a
 * demo user in and builds the one window both tests share. A click on the feature switch turns it
 * off at once and puts a question on top of the sheet. Refusing must bring the switch back on with
 * no callback and no request, while confirming must reach the callback, the local config and the
 * server.
 */
#include "common/TestMain.h"
#include "common/WidgetFinders.h"
#include "utils/SessionHooks.h"
#include "core/config/UserApiConfigs.h"
#include "fakeserver/NetTestEnv.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/billflag/BillFlagDialog.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/sheet/ListSheet.h"

class TestFlagServer : public QObject {
    Q_OBJECT
    nettest::Env env;
    HomeWindow *window = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(env.setUp());
        S::load(QLocale(QLocale::Chinese, QLocale::China));
        const QString uid = QString::fromLatin1(FakeServer::kDemoUid);
        env.loginAs(uid, env.server.tokenOf(uid));
        session_hooks::setUserIdSource([uid] { return std::optional<QString>(uid); });
        window = new HomeWindow;
        HomeWindow::setMain(window);
        window->pushPage(new QWidget);
        window->resize(400, 800);
        window->show();
    }

    // Cancelling the question, tapping outside it or pressing Esc all leave the feature on.
    void cancelKeepsTheFeatureOn_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel button") << "cancel";
        QTest::newRow("tap outside") << "outside";
        QTest::newRow("Esc") << "esc";
    }
    void cancelKeepsTheFeatureOn()
    {
        QFETCH(QString, how);
        bool called = false;
        auto *d = new BillFlagDialog(3, 0, [&](bool, int) { called = true; });
        Overlay *sheet = base::showSheet(window, d);
        QTest::mouseClick(d->featureSwitch(), Qt::LeftButton);
        // The switch goes off on the click itself, so the checks further down prove a rollback and
        // not an ignored click.
        QVERIFY(!d->featureOn());
        Overlay *confirm = window->topOverlay();
        // The question has to be a second overlay, otherwise the dismissals below would act on the
        // sheet.
        QVERIFY(confirm && confirm->content() != d);
        if (how == "cancel")
            QTest::mouseClick(testui::withText<KitButton>(confirm, S::common_cancel()), Qt::LeftButton);
        else if (how == "outside")
            QTest::mouseClick(confirm, Qt::LeftButton, {}, QPoint(5, 5));
        else
            QTest::keyClick(window, Qt::Key_Escape);
        // The overlay is only closing here, yet topOverlay() already skips it and reports the
        // sheet.
        QVERIFY(confirm->isClosing());
        QCOMPARE(window->topOverlay(), sheet);
        QVERIFY(d->featureOn());
        QVERIFY(d->featureSwitch()->isChecked());
        // The sheet still works after the refusal: toggling 1 takes the flag from 0 to 2.
        d->_toggleFlag(1);
        QCOMPARE(d->flag(), 2);
        QVERIFY(!called);
        QVERIFY(env.server.requestsTo("user", "updateconfig").isEmpty());
        closeOverlayOf(d);
    }

    void switchingOffIsStoredLocallyAndOnTheServer()
    {
        UserApiConfigs::updateUserSwitch(QStringLiteral("billflag"), 1);
        // Start values the callback has to change, so a callback that does not run fails the
        // checks.
        bool gotOn = true;
        int gotFlag = -1;
        auto *d = new BillFlagDialog(3, 0, [&](bool on, int flag) {
            gotOn = on;
            gotFlag = flag;
        });
        base::showSheet(window, d);
        QTest::mouseClick(d->featureSwitch(), Qt::LeftButton);
        QTest::mouseClick(testui::withText<KitButton>(window->topOverlay(), S::common_confirm()), Qt::LeftButton);
        QVERIFY(!gotOn);
        QCOMPARE(gotFlag, 0);
        QVERIFY(!UserApiConfigs::isBillFlagOpen());
        // The callback and the local config follow within the click, but the request arrives later
        // and is waited for.
        QTRY_COMPARE(env.server.requestsTo("user", "updateconfig").size(), 1);
        const FakeServer::Request r = env.server.requestsTo("user", "updateconfig").first();
        QCOMPARE(r.field("v"), QStringLiteral("{\"billflag\":false}"));
    }
};

KELORA_WIDGET_TEST_MAIN(TestFlagServer)
#include "tst_flagserver.moc"
