/*
 * Checks when the root screen puts its lock over the home, when it lifts it, and when the bill
 * editor opens by itself. Hooks replace the clocks, the lock type, the lock page and the editor
 * opener, so a test steers the screen by changing members of the test object and calling the
 * stored unlock callback. Set the lock type before start() when the lock must be there from the
 * first frame. The last test covers opening web addresses and needs no window.
 */
#include "common/TestMain.h"
#include "utils/Clock.h"
#include "core/UiSeams.h"
#include "core/eventbus/EventBus.h"
#include "core/kv/KV.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Monotonic.h"
#include "ui/base/WebPage.h"
#include "ui/startup/MainApp.h"
#include "ui/startup/RootHooks.h"

#include <QLabel>

class TestRootScreen : public QObject {
    Q_OBJECT
private:
    // Monotonic time in ms. It moves only when a test adds to it, and init() does not reset it, so
    // tests rely on differences alone.
    qint64 now = 5'000'000;
    qint64 wall = 1'735'000'000'000; // the wall clock, in ms since the epoch
    // -1 means no lock; the tests use 1, 2 and 3 for accounts that have one.
    int lockType = -1;
    // Callback of the lock page built last: true unlocks, false reports a failed attempt. It is
    // empty until a lock page has been built.
    std::function<void(bool)> lockDone;
    int editorOpens = 0;
    HomeWindow *w = nullptr;
    MainAppWidget *root = nullptr;

    void start()
    {
        w = new HomeWindow;
        w->resize(800, 600);
        root = new MainAppWidget;
        w->pushPage(root);
    }

private slots:
    void initTestCase()
    {
        KV::init();
        monotonic::setSourceForTest([this] { return now; });
        kclock::setSource([this] { return wall; });
        root_hooks::setProtectTypeSource([this] { return lockType; });
        root_hooks::setLockPageFactory([this](int, std::function<void(bool)> done) {
            lockDone = done;
            return new QLabel(QStringLiteral("lock"));
        });
        root_hooks::setBillEditorOpener([this](QWidget *) { ++editorOpens; });
    }
    void cleanupTestCase()
    {
        // The sources capture this, so they must not outlive the test object.
        monotonic::setSourceForTest({});
        kclock::setSource({});
    }
    void init()
    {
        lockType = -1;
        editorOpens = 0;
        KV::saveUserBool(QStringLiteral("isQuickOpen"), false);
    }
    void cleanup()
    {
        delete w;
        // webAddresses() never calls start(); without this reset its cleanup would delete the
        // previous test's window a second time.
        w = nullptr;
    }

    void noLockShowsHomeAlone()
    {
        start();
        QVERIFY(root->homePage());
        QVERIFY(!root->isLockShown());
        root->onPaused();
        now += 10 * 60 * 1000;
        root->onResumed();
        QVERIFY(!root->isLockShown());
    }

    void lockFromFirstFrameAndRules_data()
    {
        QTest::addColumn<qint64>("away");
        QTest::addColumn<qint64>("wallAway"); // how far the wall clock moved meanwhile
        QTest::addColumn<bool>("locked");
        // The lock returns once either clock has moved more than 60000 ms: 59000 monotonic with
        // 61000 wall locks, while 60000 on both does not.
        QTest::newRow("59 s") << qint64(59000) << qint64(59000) << false;
        QTest::newRow("exactly 60 s") << qint64(60000) << qint64(60000) << false;
        QTest::newRow("61 s") << qint64(61000) << qint64(61000) << true;
        // The computer slept: the monotonic clock stood still while the wall clock ran on.
        QTest::newRow("suspended for hours") << qint64(1000) << qint64(3 * 3600 * 1000) << true;
        QTest::newRow("wall clock 61 s") << qint64(59000) << qint64(61000) << true;
        // A wall clock set back does not shorten the absence.
        QTest::newRow("wall clock set back, 61 s") << qint64(61000) << qint64(-3600 * 1000) << true;
        QTest::newRow("wall clock set back, 59 s") << qint64(59000) << qint64(-3600 * 1000) << false;
    }

    void lockFromFirstFrameAndRules()
    {
        QFETCH(qint64, away);
        QFETCH(qint64, wallAway);
        QFETCH(bool, locked);
        lockType = 2;
        start();
        QVERIFY(root->isLockShown());
        QWidget *home = root->homePage();
        lockDone(true);
        QVERIFY(!root->isLockShown());
        QCOMPARE(root->homePage(), home); // one home page for the run
        root->onPaused();
        now += away;
        wall += wallAway;
        root->onResumed();
        QCOMPARE(root->isLockShown(), locked);
    }

    void failedUnlockKeepsLockThroughPauses()
    {
        lockType = 2;
        start();
        lockDone(false);
        QVERIFY(root->isLockShown());
        root->onPaused();
        // Two seconds is far below the limit, so a lock seen afterwards is the one never lifted,
        // not a new one.
        now += 2000;
        root->onResumed();
        QVERIFY(root->isLockShown());
    }

    void quickOpenAfterStartOrUnlock()
    {
        KV::saveUserBool(QStringLiteral("isQuickOpen"), true);
        start();
        // Still 0 right after start(): the editor opens from the event loop, which QTRY_COMPARE
        // runs.
        QCOMPARE(editorOpens, 0);
        QTRY_COMPARE(editorOpens, 1);
        // Called by hand because the next start() overwrites w. init() does not run in between, so
        // the count goes on from 1.
        cleanup();
        lockType = 3;
        start();
        // The count is already 1, so a retrying comparison would pass at once; the wait gives a
        // wrong opening time to happen.
        QTest::qWait(400);
        QCOMPARE(editorOpens, 1); // not while locked
        lockDone(true);
        QTRY_COMPARE(editorOpens, 2);
    }

    void windowActivationDrivesTheLock()
    {
        // On the desktop, "in the background" means the window is not the active window.
        lockType = 2;
        start();
        lockDone(true);
        QVERIFY(!root->isLockShown());
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(w, &deactivate);
        now += 61000;
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(w, &activate);
        QVERIFY(root->isLockShown());
    }

    void lockCoversPagesAndOverlays()
    {
        lockType = 2;
        start();
        lockDone(true);
        auto *page = new QLabel(QStringLiteral("记一笔"));
        base::gotoPage(w, page);
        root->onPaused();
        now += 120000;
        root->onResumed();
        QVERIFY(root->isLockShown());
        QVERIFY(w->lockLayer());
        QVERIFY(!page->isEnabled()); // nothing under the lock takes input
        QVERIFY(!w->handleBack());   // Esc cannot get past it
        // Root and the bill page: the lock is a layer over the pages and is not counted as one.
        QCOMPARE(w->pageCount(), 2);
        lockDone(true);
        QVERIFY(!w->lockLayer());
        QVERIFY(page->isEnabled());
    }

    void loginToLockedAccountLocksAtOnce()
    {
        start();
        QVERIFY(!root->isLockShown());
        // Changed while the home is open, and no pause follows, so only the event can bring up the
        // lock.
        lockType = 1;
        EventBus::instance().sendEvent(QStringLiteral("account.change"), true);
        QVERIFY(root->isLockShown());
    }

    void webAddresses()
    {
        QStringList opened, toasts;
        seams::setUrlOpener([&](const QString &u) { opened << u; });
        seams::setToastSink([&](const QString &m, bool) { toasts << m; });
        base::openWebPage(nullptr, std::nullopt, std::nullopt);
        base::openWebPage(nullptr, std::nullopt, QStringLiteral("file:///etc/passwd"));
        base::openWebPage(nullptr, QStringLiteral("帮助"), QStringLiteral("https://example.org/help?a=1"));
        QCOMPARE(opened, QStringList{QStringLiteral("https://example.org/help?a=1?&os=-1")});
        QCOMPARE(toasts.size(), 2);
        // Both lambdas hold references to local lists, so they are removed before the lists go out
        // of scope.
        seams::setUrlOpener({});
        seams::setToastSink({});
    }
};

KELORA_WIDGET_TEST_MAIN(TestRootScreen)
#include "tst_rootscreen.moc"
