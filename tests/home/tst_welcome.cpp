// The welcome card that people see before they log in: its texts, its two buttons ("立即登录",
// "试用一下") at desktop and phone widths, and screenshots of it.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "core/kv/KV.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomePage.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/home_page/HomeWidgets.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/home_page/mainbilllist/MainBillListForMobile.h"

// Runs the card inside its two real hosts, the home page at desktop width and the phone bill list,
// and clicks at points worked out from the card's own static geometry helpers. Openers installed
// before each test replace the real editor and login page: a click adds to editorTypes or logins,
// and the tests compare those two. The fixtures must be set up before a widget is built, which
// init takes care of.
class TestWelcome : public QObject {
    Q_OBJECT
    QList<int> editorTypes;
    int logins = 0;

    // Clears the records as well as installing the openers, so that counts from one test cannot
    // leak into the next. The lambdas write to members through this.
    void recordOpeners()
    {
        editorTypes.clear();
        logins = 0;
        home_hooks::setBillEditorOpener([this](QWidget *, const home_hooks::EditorArgs &a) {
            editorTypes << a.initType;
            // A failing QVERIFY here leaves only the lambda, not the test that clicked; the
            // failure is still recorded. The type is noted first, so it is kept either way.
            QVERIFY(!a.editBill);
        });
        home_hooks::setLoginPageOpener([this](QWidget *) { ++logins; });
    }

private slots:
    void initTestCase() { homefix::initProcess(); }
    void init()
    {
        homefix::freshSession(false);
        homefix::noServer();
        recordOpeners();
    }
    void cleanup() { homefix::noServer(false); }

    // A new user at desktop width: the card offers both buttons; "试用一下" opens the editor for a
    // new spending bill, "立即登录" the login page, a feature row nothing.
    void desktopCardButtons()
    {
        HomeWindow *w = shots::window(1280, 820, false);
        auto *home = new HomePage;
        w->pushPage(home);
        QTRY_COMPARE(int(home->currentLayout()), int(HomePage::Layout::Desktop));
        QTest::qWait(200);
        QPointer<LoginTipsWidget> card;
        // Hidden cards are found too, so only a visible one is taken. With none visible the
        // pointer stays null and the next check stops the test.
        for (LoginTipsWidget *c : home->findChildren<LoginTipsWidget *>())
            if (c->isVisible())
                card = c;
        QVERIFY(card);
        QTRY_VERIFY(card->width() > 0);
        QCOMPARE(card->accessibleName(), S::common_hi() + QLatin1Char(' ') + S::common_welcome());
        const QRect panel = card->rect();
        QVERIFY(LoginTipsWidget::tryButtonRect(panel).bottom() < card->height());
        QTest::mouseClick(card, Qt::LeftButton, {}, LoginTipsWidget::tryButtonRect(panel).center());
        QCOMPARE(editorTypes, QList<int>{0});
        QCOMPARE(logins, 0);
        QTest::mouseClick(card, Qt::LeftButton, {}, LoginTipsWidget::buttonRect(panel).center());
        QCOMPARE(logins, 1);
        // A point 60 pixels above the login button stands for a feature row; both records must
        // stay as they were.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(panel.center().x(), LoginTipsWidget::buttonRect(panel).top() - 60));
        QCOMPARE(logins, 1);
        QCOMPARE(editorTypes.size(), 1);
        delete w;
    }

    // The phone list shows the same card as its only header for an empty month.
    void phoneCardTryButton()
    {
        auto *list = new MainBillListForMobile;
        list->resize(400, 800);
        list->show();
        QTRY_VERIFY(list->isLoaded());
        QCOMPARE(list->headerKinds(), (QList<int>{22}));
        QWidget *canvas = list->listView()->canvas();
        // The list paints the card on its canvas, so there is no card widget to ask for its rect.
        // It is rebuilt with 12 pixels free on both sides: a canvas 400 wide gives a panel 376
        // wide starting at x = 12.
        const QRect panel(12, 0, canvas->width() - 24, LoginTipsWidget::panelHeight(canvas->width() - 24));
        QTest::mouseClick(canvas, Qt::LeftButton, {}, LoginTipsWidget::tryButtonRect(panel).center());
        QCOMPARE(editorTypes, QList<int>{0});
        QTest::mouseClick(canvas, Qt::LeftButton, {}, LoginTipsWidget::buttonRect(panel).center());
        QCOMPARE(logins, 1);
        delete list;
    }

    void screenshots_data() { shots::addWidthThemeRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        const QString dir = testenv::screenshotDir();
        QVERIFY(!dir.isEmpty());
        HomeWindow *w = shots::window(width, 900, dark);
        w->pushPage(new HomePage);
        QTest::qWait(400);
        QVERIFY(shots::save(w, dir, QStringLiteral("welcome") + shots::suffix(width, dark)));
        delete w;
    }
};

KELORA_WIDGET_TEST_MAIN(TestWelcome)
#include "tst_welcome.moc"
