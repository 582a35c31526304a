#include "common/TestMain.h"
#include "utils/PrivateFiles.h"
#include "utils/SessionHooks.h"
#include "core/UiSeams.h"
#include "core/kv/KV.h"
#include "core/network/ClientInfo.h"
#include "texts/S.h"
#include "ui/base/DebugInfo.h"
#include "ui/base/HomeWindow.h"
#include "ui/image/ImageFileProcess.h"
#include "ui/startup/MainApp.h"
#include "ui/startup/Startup.h"
#include "ui/widget/FpsOverlay.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/ToastLayer.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QFileInfo>
#include <QImageReader>
#include <QLockFile>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <limits>
#include <sys/stat.h>

class TestStartup : public QObject {
    Q_OBJECT
private:
    const QString kW = QStringLiteral("window_last_w");
    const QString kH = QStringLiteral("window_last_h");

private slots:
    void init()
    {
        QVERIFY(KV::init());
        KV::removeSys(kW);
        KV::removeSys(kH);
    }

    void restoredSize_data()
    {
        QTest::addColumn<QVariant>("w");
        QTest::addColumn<QVariant>("h");
        QTest::addColumn<QSize>("expected");
        const QVariant none;
        QTest::newRow("first start") << none << none << QSize(1200, 700);
        QTest::newRow("only width") << QVariant(900.0) << none << QSize(900, 700);
        QTest::newRow("both") << QVariant(900.0) << QVariant(600.0) << QSize(900, 600);
        QTest::newRow("fraction rounds") << QVariant(900.6) << QVariant(600.4) << QSize(901, 600);
        QTest::newRow("below minimum") << QVariant(120.0) << QVariant(80.0) << QSize(400, 500);
        QTest::newRow("larger than screen") << QVariant(9000.0) << QVariant(5000.0) << QSize(1920, 1040);
        QTest::newRow("not a number") << QVariant(std::nan("")) << QVariant(std::numeric_limits<double>::infinity())
                                      << QSize(1200, 700);
        QTest::newRow("negative") << QVariant(-5.0) << QVariant(600.0) << QSize(400, 600);
    }

    void restoredSize()
    {
        QFETCH(QVariant, w);
        QFETCH(QVariant, h);
        QFETCH(QSize, expected);
        if (w.isValid())
            KV::saveSysDouble(kW, w.toDouble());
        if (h.isValid())
            KV::saveSysDouble(kH, h.toDouble());
        QCOMPARE(startup::restoredWindowSize(QRect(0, 0, 1920, 1040)), expected);
    }

    void smallScreenClampsDefault()
    {
        // No stored size on a small screen: the default is cut to the screen.
        QCOMPARE(startup::restoredWindowSize(QRect(0, 0, 1024, 600)), QSize(1024, 600));
    }

    void windowIsSizedLimitedAndStoresResizes()
    {
        // (the offscreen screen is 800 x 600)
        KV::saveSysDouble(kW, 700);
        KV::saveSysDouble(kH, 550);
        HomeWindow w;
        startup::initWindow(&w);
        QCOMPARE(w.size(), QSize(700, 550));
        QCOMPARE(w.minimumSize(), QSize(400, 500));
        w.resize(300, 300); // the minimum holds
        QCOMPARE(w.size(), QSize(400, 500));
        w.resize(640, 520);
        QCOMPARE(KV::getSysDouble(kW).value_or(-1), 640.0);
        QCOMPARE(KV::getSysDouble(kH).value_or(-1), 520.0);
    }

    // Another copy is running on the same data folder: this one says so and stops before it
    // opens the database (the first start of this process: nothing has opened one yet).
    void aSecondRunningCopyStops()
    {
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        QTemporaryDir other;
        QVERIFY(QDir().mkpath(other.filePath(QStringLiteral("kelora"))));
        QLockFile running(other.filePath(QStringLiteral("kelora/kelora.lock")));
        QVERIFY(running.tryLock(0));
        qputenv("XDG_DATA_HOME", other.path().toUtf8());
        QString shown;
        startup::setFailureReporter([&](const QString &m) { shown = m; });
        // Should the start go on after all, its event loop ends here.
        QTimer stop;
        stop.setSingleShot(true);
        connect(&stop, &QTimer::timeout, qApp, [] { QCoreApplication::exit(0); });
        stop.start(2000);
        const int rc = startup::runApplication(*qApp);
        startup::setFailureReporter({});
        qputenv("XDG_DATA_HOME", dataHome);
        QVERIFY(rc != 0);
        QCOMPARE(shown, QStringLiteral("程序已在运行。"));
        QVERIFY(startup::mainWindow() == nullptr);
        QVERIFY(!QFileInfo::exists(other.filePath(QStringLiteral("kelora/keloraapp.db"))));
        // Its own data folder is free: the start goes on there.
        QVERIFY(!startup::prepare().has_value());
    }

    // A 48-megapixel phone photo (8064 x 6048, four bytes a pixel) is decoded to be compressed
    // and shown; Qt's own limit (128 MB) refused it, so it went up uncompressed and showed black.
    // The limit is the picture intake's own bound, not more: a small file claiming a huge picture
    // cannot take a gigabyte.
    void startAdmitsLargePhotos()
    {
        QVERIFY(!startup::prepare().has_value());
        QVERIFY(qint64(QImageReader::allocationLimit()) * 1024 * 1024 >= qint64(8064) * 6048 * 4);
        QCOMPARE(QImageReader::allocationLimit(), ImageFileProcess::kMaxDecodeMB);
        // The running copy's lock is in the private data folder, and private itself.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QCOMPARE(QFileInfo(data + QStringLiteral("/kelora.lock")).permissions()
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    // Whatever umask the program is started with, what it and its toolkit write from the start
    // on is its owner's alone from the moment it is made: the file dialog's own settings (they
    // name the folders last browsed), a file of its data folder, a folder it makes.
    void filesArePrivateFromTheirMaking()
    {
        const mode_t started = ::umask(022);
        auto restore = qScopeGuard([started] { ::umask(started); });
        QVERIFY(!startup::prepare().has_value());
        auto modeOf = [](const QString &path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        const QString dialogFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/QtProject.conf");
        QFile::remove(dialogFile);
        {
            QFileDialog dialog(nullptr, QStringLiteral("open"), QDir::tempPath());
            dialog.setOption(QFileDialog::DontUseNativeDialog);
        }
        QVERIFY(QFileInfo::exists(dialogFile));
        QCOMPARE(modeOf(dialogFile), 0600);
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QFile plain(data + QStringLiteral("/probe.txt"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        QCOMPARE(modeOf(plain.fileName()), 0600);
        plain.remove();
        QVERIFY(QDir().mkpath(data + QStringLiteral("/probe")));
        QCOMPARE(modeOf(data + QStringLiteral("/probe")), 0700);
        QVERIFY(QDir().rmdir(data + QStringLiteral("/probe")));
        // A program started for the user (a browser, a file viewer) keeps the user's own mask,
        // set in that program alone, and gets the address as it is.
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString report = data + QStringLiteral("/mask.txt");
        QFile opener(bin.path() + QStringLiteral("/xdg-open"));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(QByteArray("#!/bin/sh\n{ umask; echo \"$1\"; } > \"") + QFile::encodeName(report)
                     + ".part\" && mv \"" + QFile::encodeName(report) + ".part\" \"" + QFile::encodeName(report) + "\"\n");
        opener.close();
        QVERIFY(opener.setPermissions(private_files::kFolderMode));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        auto restorePath = qScopeGuard([path] { qputenv("PATH", path); });
        QVERIFY(private_files::openUrlForUser(QUrl(QStringLiteral("https://example.com/a b?x=1&y=\"2\""))));
        QTRY_VERIFY(QFileInfo::exists(report));
        QFile written(report);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("0022\nhttps://example.com/a%20b?x=1&y=%222%22\n"));
        written.remove();
        const mode_t now = ::umask(077);
        QCOMPARE(int(now), 077);
    }

    void bookFailureStopsStartWithAMessage()
    {
        QString shown;
        startup::setFailureReporter([&](const QString &m) { shown = m; });
        startup::setSessionRestore([]() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("数据库损坏"); });
        const int rc = startup::runApplication(*qApp);
        startup::setSessionRestore({});
        startup::setFailureReporter({});
        QVERIFY(rc != 0);
        QVERIFY(shown.contains(QStringLiteral("数据库损坏")));
        QVERIFY(startup::mainWindow() == nullptr);
    }

    void developerOverlayIsDecidedAtStart()
    {
        QVERIFY(!startup::prepare().has_value());
        HomeWindow *plain = startup::buildMainWindow();
        QVERIFY(!plain->findChild<FpsOverlay *>());
        QVERIFY(!debug_info::showDebugInfo()); // nobody logged in
        delete plain;
        QString uid = QString::fromLatin1(debug_info::kDeveloperUserId);
        QCOMPARE(uid.size(), 14);
        session_hooks::setUserIdSource([&]() -> std::optional<QString> { return uid; });
        HomeWindow *dev = startup::buildMainWindow();
        QVERIFY(debug_info::showDebugInfo());
        QVERIFY(dev->findChild<FpsOverlay *>());
        uid = QStringLiteral("someone-else");
        QVERIFY(!debug_info::showDebugInfo()); // follows the session at each call
        QVERIFY(dev->findChild<FpsOverlay *>()); // the overlay stays for the run
        session_hooks::setUserIdSource({});
        delete dev;
    }

    void fullStartWithNobodyLoggedIn()
    {
        // The real session and book restore, then the window, then the event loop.
        QTimer::singleShot(300, qApp, [] { QCoreApplication::exit(0); });
        const int rc = startup::runApplication(*qApp);
        QCOMPARE(rc, 0);
        auto *w = qobject_cast<HomeWindow *>(startup::mainWindow());
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(qobject_cast<MainAppWidget *>(w->topPage()));
        delete w;
    }

    void seamsReachTheWindow()
    {
        QVERIFY(!startup::prepare().has_value());
        HomeWindow *w = startup::buildMainWindow();
        seams::showToast(QStringLiteral("已同步"));
        QCOMPARE(w->toasts()->visibleTexts(), QStringList{QStringLiteral("已同步")});
        seams::copyText(QStringLiteral("卡号 6225"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("卡号 6225"));
        delete w;
    }

    // Requests tell the server the main window's size in physical pixels, not the screen's.
    void requestsReportTheWindowSize()
    {
        QVERIFY(!startup::prepare().has_value());
        HomeWindow *w = startup::buildMainWindow();
        w->resize(1040, 610);
        const qreal dpr = w->devicePixelRatioF();
        QCOMPARE(client_info::mainViewPhysicalSize(), QSize(int(1040 * dpr), int(610 * dpr)));
        QVERIFY(client_info::mainViewPhysicalSize() != QGuiApplication::primaryScreen()->size() * dpr);
        delete w;
    }

    // The device language changes while the program runs: texts read from then on, and so the
    // screens built from then on, are in the new language.
    void deviceLanguageChangeWhileRunning()
    {
        QStringList device{QStringLiteral("zh-CN")};
        S::setSystemLanguagesSource([&device] { return device; });
        const auto restore = qScopeGuard([] {
            S::setSystemLanguagesSource({});
            S::loadSystem();
        });
        QVERIFY(!startup::prepare().has_value());
        QCOMPARE(S::common_close(), QStringLiteral("关闭"));
        device = {QStringLiteral("fr-FR"), QStringLiteral("en-GB"), QStringLiteral("zh-CN")};
        QCoreApplication::postEvent(qApp, new QEvent(QEvent::LocaleChange));
        QCOMPARE(S::common_close(), QStringLiteral("关闭")); // not before the system says so
        QTRY_COMPARE(S::common_close(), QStringLiteral("Close"));
        KLAppBar::Options o;
        o.leadingIcon = KIcon::Close;
        KLAppBar bar(o);
        QVERIFY(bar.findChild<QAbstractButton *>());
        QCOMPARE(bar.findChild<QAbstractButton *>()->toolTip(), QStringLiteral("Close"));
        // After a second start-up the next change is followed as well.
        QVERIFY(!startup::prepare().has_value());
        device = {QStringLiteral("zh-Hans-CN")};
        QCoreApplication::postEvent(qApp, new QEvent(QEvent::LocaleChange));
        QTRY_COMPARE(S::common_close(), QStringLiteral("关闭"));
        QCOMPARE(S::language(), QStringLiteral("zh"));
    }

    void mainWindowShowsRootScreen()
    {
        QVERIFY(!startup::prepare().has_value());
        HomeWindow *w = startup::buildMainWindow();
        QCOMPARE(w->pageCount(), 1);
        auto *root = qobject_cast<MainAppWidget *>(w->topPage());
        QVERIFY(root);
        QVERIFY(root->homePage());
        QVERIFY(!root->isLockShown());
        QCOMPARE(w->windowTitle(), QStringLiteral("柯萝HD"));
        delete w;
    }
};

KELORA_WIDGET_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
