// The home's start-up chores: when they run, what each does once, and the update dialog that
// follows the check only while the home is still there.
#include "common/LayoutChecks.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "utils/Clock.h"
#include "core/UiSeams.h"
#include "core/kv/KV.h"
#include "fakeserver/FakeServer.h"
#include "fakeserver/UpgradeFiles.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/startup/HomeChores.h"
#include "ui/startup/Modules.h"
#include "ui/startup/RootHooks.h"
#include "ui/startup/Startup.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "upgradekit/UpgradeInfoDialog.h"
#include "upgradekit/UpgradeKit.h"
#include "upgradekit/UpgradeVersionDialog.h"
#include "core/PackageUtils.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {
// Counts how often each service was called. The lambdas made by recording() hold a reference to
// it, so one object can add up the calls of several homes in a test.
struct Calls {
    int widget = 0, host = 0, configs = 0, checks = 0;
};

// Stands in for the network check. The timer lives in the coroutine's frame, so it lasts until the
// answer is given; even with 0 ms the answer comes through the event loop and not within the call.
QCoro::Task<std::optional<UpgradeVersionInfo>> answerLater(std::optional<UpgradeVersionInfo> answer, int ms)
{
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    co_await t;
    co_return answer;
}

UpgradeVersionInfo sampleInfo()
{
    UpgradeVersionInfo info;
    info.versionName = QStringLiteral("3.1.0");
    info.versionCode = 701;
    info.changeLogs = QStringList{QStringLiteral("新增：预算提醒")};
    info.downloadUrl = QStringLiteral("https://www.kelora.invalid/download");
    return info;
}

// Services that only count, with a ready answer for the update check. The counter is captured by
// reference but the answer by value, so the caller may pass a temporary such as sampleInfo().
// Without an answer the check reports that there is nothing to offer.
HomeChores::Services recording(Calls &c, std::optional<UpgradeVersionInfo> answer = std::nullopt, int answerMs = 0)
{
    HomeChores::Services s;
    s.refreshWidgetKit = [&c] { ++c.widget; };
    s.refreshApiHost = [&c] { ++c.host; };
    s.refreshClientConfigs = [&c] { ++c.configs; };
    s.checkUpgrade = [&c, answer, answerMs] {
        ++c.checks;
        return answerLater(answer, answerMs);
    };
    return s;
}

// Worked out before main() starts, so packageInfo() has to work without an application object.
const QString kBuildKey = HomeChores::upgradeLogKey(PackageUtils::packageInfo().buildNumber);
} // namespace

// Checks that a home's chores run once, one second after its window is first shown, and that each
// leaves the right record or dialog. Most tests open a window, attach HomeChores with counting
// services and wait for hasRun(); the last ones go through the program's own start. Opening a
// second or third window in a test stands for a later start, since the records in KV outlast a
// window. init() brings those records to a known state, and cleanup() deletes the windows and
// undoes the user and the clock.
class TestHomeChores : public QObject {
    Q_OBJECT
private:
    // A shown main window whose root page stands for the home.
    struct Home {
        HomeWindow *window;
        // Becomes null when the page is deleted, which some tests do themselves while the window
        // lives on.
        QPointer<QWidget> page;
    };
    // Owns the windows: cleanup() deletes them even when a failed check has left the test early,
    // so a window made elsewhere has to be appended too.
    QList<HomeWindow *> windows;

    Home openHome(bool show = true)
    {
        auto *w = new HomeWindow;
        w->resize(800, 700);
        auto *page = new QWidget;
        w->pushPage(page);
        if (show)
            w->show();
        windows.append(w);
        return {w, page};
    }
    // Counts the dialogs among the window's children. "whatsnew" picks the what's-new sheet; any
    // other text counts the update dialogs.
    static int countOf(HomeWindow *w, const char *kind)
    {
        if (qstrcmp(kind, "whatsnew") == 0)
            return int(w->findChildren<UpgradeInfoDialog *>().size());
        return int(w->findChildren<UpgradeVersionDialog *>().size());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(KV::init());
        S::loadName(QStringLiteral("zh"));
        // Swallows links, so that no test opens a browser.
        seams::setUrlOpener([](const QString &) {});
    }
    // With the build's record set, no what's-new sheet opens; a test that wants one removes
    // kBuildKey first. The other keys are cleared so that no test inherits what an earlier one
    // stored, and nobody is logged in.
    void init()
    {
        KV::saveSysBool(kBuildKey, true); // most tests are not about the what's-new sheet
        KV::removeSys(HomeChores::kWidgetRefreshKey);
        KV::removeUser(UpgradeKit::kStampKey);
        testenv::setUserId({});
    }
    void cleanup()
    {
        qDeleteAll(windows);
        windows.clear();
        testenv::setUserId({});
        // ignoredVersionNotOfferedAgainSoon() installs a source that refers to its own local
        // variable, so the source must not stay for the next test.
        kclock::setSource({});
    }

    void runOnceOneSecondAfterFirstShown()
    {
        Calls c;
        Home h = openHome(false);
        // When the chores ran, counted from just before the window was first shown.
        QElapsedTimer sinceShown;
        qint64 ranAfterMs = -1;
        HomeChores::Services services = recording(c);
        // Replaces the counting lambda by one that also notes the time, so it has to count the
        // call itself.
        services.refreshApiHost = [&c, &sinceShown, &ranAfterMs] {
            ++c.host;
            ranAfterMs = sinceShown.elapsed();
        };
        HomeChores *chores = HomeChores::attach(h.page, services);
        // Longer than the chores' second: had attaching started the wait, they would have been
        // scheduled or run by now.
        QTest::qWait(1200);
        QVERIFY(!chores->isScheduled()); // not shown yet: nothing scheduled
        // Started before show(), so the measured time covers the whole wait.
        sinceShown.start();
        h.window->show();
        QTRY_VERIFY(chores->hasRun());
        QVERIFY2(ranAfterMs >= 1000, qPrintable(QStringLiteral("ran %1 ms after").arg(ranAfterMs)));
        QCOMPARE(c.host, 1);
        QCOMPARE(c.configs, 1);
        QCOMPARE(c.checks, 1);
        QCOMPARE(c.widget, 0); // nobody logged in

        // A second showing must not start the chores again; 1300 ms would be enough for another
        // round.
        h.window->hide();
        h.window->show();
        QTest::qWait(1300);
        QCOMPARE(c.host, 1);
        QCOMPARE(c.configs, 1);
        QCOMPARE(c.checks, 1);
    }

    void skippedWhenHomeGoneBeforeOneSecond_data()
    {
        QTest::addColumn<bool>("deleteHome");
        QTest::newRow("home deleted") << true;
        QTest::newRow("window closed") << false;
    }
    void skippedWhenHomeGoneBeforeOneSecond()
    {
        QFETCH(bool, deleteHome);
        // Every chore is given something to do here: no record for the build, a user, and an
        // update to offer. The zeros below therefore come from the home being gone.
        KV::removeSys(kBuildKey);
        testenv::setUserId([] { return QStringLiteral("u1"); });
        Calls c;
        Home h = openHome();
        HomeChores::attach(h.page, recording(c, sampleInfo()));
        // Gone while the chores wait for their second: at once, since a fixed wait here may
        // outlast the second on a busy machine.
        QCoreApplication::processEvents();
        if (deleteHome)
            delete h.page;
        else
            h.window->close();
        QTest::qWait(1200);
        QCOMPARE(c.widget + c.host + c.configs + c.checks, 0);
        // Skipped chores leave no record, so the next start can still do them.
        QVERIFY(!KV::getSysBool(kBuildKey));
        QVERIFY(!KV::getSysBool(HomeChores::kWidgetRefreshKey));
        // A closed window still exists and can be searched; cleanup() deletes it.
        QCOMPARE(countOf(h.window, "whatsnew") + countOf(h.window, "update"), 0);
    }

    void whatsNewOncePerBuild()
    {
        KV::removeSys(kBuildKey);
        KV::saveSysBool(HomeChores::upgradeLogKey(QStringLiteral("699")), true); // an older build's record
        Calls c;
        Home first = openHome();
        HomeChores *chores = HomeChores::attach(first.page, recording(c));
        QTRY_VERIFY(chores->hasRun());
        // Waited for separately, because hasRun() may be true before the sheet is there.
        QTRY_COMPARE(countOf(first.window, "whatsnew"), 1);
        QCOMPARE(first.window->topOverlay()->kind(), Overlay::Kind::Sheet);
        QVERIFY(KV::getSysBool(kBuildKey));

        Home second = openHome();
        HomeChores *again = HomeChores::attach(second.page, recording(c));
        QTRY_VERIFY(again->hasRun());
        // Gives a wrongly opened sheet time to appear before the count.
        QTest::qWait(100);
        QCOMPARE(countOf(second.window, "whatsnew"), 0);
    }

    void widgetRefreshOncePerInstallationWithUser()
    {
        Calls c;
        Home loggedOut = openHome();
        HomeChores *a = HomeChores::attach(loggedOut.page, recording(c));
        QTRY_VERIFY(a->hasRun());
        QCOMPARE(c.widget, 0);
        // A start without a user must not use up the single refresh, or the user who logs in later
        // would never get it.
        QVERIFY(!KV::getSysBool(HomeChores::kWidgetRefreshKey));

        testenv::setUserId([] { return QStringLiteral("u1"); });
        Home loggedIn = openHome();
        HomeChores *b = HomeChores::attach(loggedIn.page, recording(c));
        QTRY_VERIFY(b->hasRun());
        QCOMPARE(c.widget, 1);
        QVERIFY(KV::getSysBool(HomeChores::kWidgetRefreshKey));

        // The counter is shared by all three homes, so it staying at 1 means that this start added
        // nothing.
        Home later = openHome();
        HomeChores *d = HomeChores::attach(later.page, recording(c));
        QTRY_VERIFY(d->hasRun());
        QCOMPARE(c.widget, 1);
    }

    void updateDialogAfterCheckAnswers()
    {
        Calls c;
        Home h = openHome();
        HomeChores *chores = HomeChores::attach(h.page, recording(c, sampleInfo(), 300));
        QTRY_VERIFY(chores->hasRun());
        // hasRun() says that the chores were started, not that the check has answered: the answer
        // takes 300 ms more.
        QCOMPARE(countOf(h.window, "update"), 0); // the check has not answered yet
        QTRY_COMPARE(countOf(h.window, "update"), 1);
        Overlay *o = h.window->topOverlay();
        QCOMPARE(o->kind(), Overlay::Kind::Dialog);
        QVERIFY(!o->barrierDismissible());
    }

    void noDialogWhenCheckGivesNothing()
    {
        Calls c;
        Home h = openHome();
        HomeChores *chores = HomeChores::attach(h.page, recording(c, std::nullopt, 100));
        QTRY_VERIFY(chores->hasRun());
        QTest::qWait(300);
        QCOMPARE(c.checks, 1);
        // No overlay of any kind may open; the what's-new sheet is already held back by the record
        // that init() sets.
        QCOMPARE(h.window->overlayCount(), 0);
    }

    void noDialogWhenHomeGoneBeforeAnswer()
    {
        Calls c;
        Home h = openHome();
        HomeChores *chores = HomeChores::attach(h.page, recording(c, sampleInfo(), 400));
        QTRY_VERIFY(chores->hasRun());
        // Deleted between the start of the check and its answer at 400 ms. The count of 1 below
        // proves that the check was under way, so the missing dialog is due to the missing home.
        delete h.page;
        QTest::qWait(700);
        QCOMPARE(c.checks, 1);
        QCOMPARE(countOf(h.window, "update"), 0);
    }

    // Against the version file: an offered version that the user leaves with "暂不更新" is not
    // offered again at the next start within two hours.
    void ignoredVersionNotOfferedAgainSoon()
    {
        FakeServer server;
        QVERIFY(server.start());
        UpgradeFiles files(server);
        files.publish(QStringLiteral("windows.txt"), UpgradeFiles::versionFile(701));
        qint64 now = 1716177600000;
        // The clock reads now through a reference, so adding to the variable moves the time
        // without waiting.
        kclock::setSource([&now] { return now; });
        const UpgradeKit kit(UpgradeKit::System::Windows, files.urlBase());
        // Makes fresh services for each start, with the real check on its own copy of kit. The
        // other services stay unset.
        auto services = [&] {
            HomeChores::Services s;
            s.checkUpgrade = [kit] { return kit.checkUpgrade(); };
            return s;
        };

        Home first = openHome();
        HomeChores::attach(first.page, services());
        QTRY_COMPARE(countOf(first.window, "update"), 1);
        auto *dialog = first.window->findChild<UpgradeVersionDialog *>();
        QTest::mouseClick(dialog->ignoreButton(), Qt::LeftButton);
        QTRY_COMPARE(countOf(first.window, "update"), 0);

        now += 60 * 60 * 1000; // an hour later
        Home second = openHome();
        HomeChores *again = HomeChores::attach(second.page, services());
        QTRY_VERIFY(again->hasRun());
        QTest::qWait(300);
        QCOMPARE(countOf(second.window, "update"), 0);
        // The first start made this one read, so the second decided without fetching the version
        // file.
        QCOMPARE(files.reads(QStringLiteral("windows.txt")), qsizetype(1));

        // 60 + 61 = 121 minutes since the first start, just over the limit of 120.
        now += 61 * 60 * 1000; // past two hours: offered again
        Home third = openHome();
        HomeChores::attach(third.page, services());
        QTRY_COMPARE(countOf(third.window, "update"), 1);
    }

    void rootScreenHomeRunsTheChores()
    {
        homefix::freshSession(false);
        // Has to come before makeHomePage(), which is expected to return the program's real home
        // with its chores attached.
        startup::installModules();
        QWidget *home = root_hooks::makeHomePage();
        QVERIFY(home->findChild<HomeChores *>());
        delete home;
    }

    // The program's own start: the main window's home shows the what's-new sheet of a new build.
    void startedProgramShowsWhatsNew()
    {
        KV::removeSys(kBuildKey);
        homefix::freshSession(false);
        QVERIFY(!startup::prepare().has_value());
        HomeWindow *w = startup::buildMainWindow();
        windows.append(w);
        w->resize(1280, 800);
        w->show();
        // Half of the chores' second: the sheet must not be there yet, and the next check waits
        // for it.
        QTest::qWait(500);
        QCOMPARE(countOf(w, "whatsnew"), 0);
        QTRY_COMPARE(countOf(w, "whatsnew"), 1);
        QVERIFY(KV::getSysBool(kBuildKey));
    }

    // The program's first start in its default 1200x700 window: the what's-new sheet the home
    // opens lies inside the window, its list scrolls to the last line, and a tap on its title row
    // or Esc closes it.
    void startedProgramFitsWhatsNewInAShortWindow_data()
    {
        QTest::addColumn<bool>("byEsc");
        QTest::addColumn<bool>("animated");
        QTest::newRow("title row") << false << false;
        QTest::newRow("Esc") << true << false;
        // As on a desktop: the sheet rises and sinks.
        QTest::newRow("title row, animated") << false << true;
        QTest::newRow("Esc, animated") << true << true;
    }
    void startedProgramFitsWhatsNewInAShortWindow()
    {
        QFETCH(bool, byEsc);
        QFETCH(bool, animated);
        kit_anim::setEnabledForTest(animated);
        // A guard, because a failed check returns from the middle of the test and the setting
        // would otherwise reach the later ones.
        const auto restore = qScopeGuard([] { kit_anim::setEnabledForTest(std::nullopt); });
        KV::removeSys(kBuildKey);
        homefix::freshSession(false);
        QVERIFY(!startup::prepare().has_value());
        HomeWindow *w = startup::buildMainWindow();
        windows.append(w);
        w->resize(startup::kDefaultWidth, startup::kDefaultHeight);
        w->show();
        QTRY_COMPARE(countOf(w, "whatsnew"), 1);
        auto *dialog = w->findChild<UpgradeInfoDialog *>();
        // Turns null when the overlay is deleted, which is how the end of the test sees that it
        // has closed.
        QPointer<Overlay> o = w->topOverlay();
        QVERIFY(o && o->isAncestorOf(dialog));
        // A rising sheet is still changing place, so its geometry is read only once it rests.
        QTRY_VERIFY(!o->isAnimating());
        // The window must not have grown to make room for the sheet; otherwise the next check
        // would prove nothing.
        QCOMPARE(w->size(), QSize(startup::kDefaultWidth, startup::kDefaultHeight));
        QVERIFY2(w->rect().contains(o->panel()->geometry()),
                 qPrintable(QStringLiteral("panel at y %1, %2 high").arg(o->panel()->y()).arg(o->panel()->height())));
        QCOMPARE(dialog->geometry(), o->panel()->rect());
        auto *list = dialog->findChild<QScrollArea *>();
        QVERIFY(list);
        QVERIFY(list->geometry().bottom() <= dialog->height());
        const QList<QWidget *> lines = dialog->findChildren<QWidget *>(QStringLiteral("changeLogLine"));
        QVERIFY(!lines.isEmpty());
        // The last line may lie below the visible part, so the list is moved to its end before
        // that line is checked.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QTRY_VERIFY2(layoutcheck::notWhole(lines.last()).isEmpty(), qPrintable(layoutcheck::notWhole(lines.last())));
        if (!testenv::screenshotDir().isEmpty())
            QVERIFY(shots::save(w, testenv::screenshotDir(), QStringLiteral("startup_whatsnew_1200x700_end")));
        // Back to the top, so that the title row can be seen whole and clicked.
        list->verticalScrollBar()->setValue(0);
        auto *titleRow = dialog->findChild<QWidget *>(QStringLiteral("changeLogTitleRow"));
        QVERIFY(titleRow);
        QTRY_VERIFY2(layoutcheck::notWhole(titleRow).isEmpty(), qPrintable(layoutcheck::notWhole(titleRow)));
        // The key goes to the widget with the focus, as a real key press would, or to the window
        // when nothing has it.
        if (byEsc)
            QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape);
        else
            QTest::mouseClick(titleRow, Qt::LeftButton, {}, QPoint(40, titleRow->height() / 2));
        // Waits for the overlay to be deleted, not just hidden; in the animated rows this comes
        // after the sheet has sunk.
        QTRY_VERIFY(!o);
        QCOMPARE(countOf(w, "whatsnew"), 0);
    }
};

KELORA_WIDGET_TEST_MAIN(TestHomeChores)
#include "tst_homechores.moc"
