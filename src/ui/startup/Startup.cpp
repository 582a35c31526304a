#include "ui/startup/Startup.h"

#include "account/AccountManager.h"
#include "book/BookManager.h"
#include "core/Configs.h"
#include "utils/WorkerPool.h"
#include "utils/DatePickerSeam.h"
#include "core/UiSeams.h"
#include "core/async/Detach.h"
#include "database/DBProvider.h"
#include "core/kv/KV.h"
#include "core/network/ClientInfo.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/base/DebugInfo.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/image/ImageFileProcess.h"
#include "ui/startup/CrashCatcher.h"
#include "ui/startup/MainApp.h"
#include "ui/startup/Modules.h"
#include "ui/startup/QuitSignals.h"
#include "ui/theme/FrameWarmup.h"
#include "ui/widget/FpsOverlay.h"
#include "ui/widget/ToastLayer.h"
#include "ui/widget/picker/DatePickerWidget.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/DeviceUtils.h"
#include "utils/PrivateFiles.h"
#include "utils/logger.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLockFile>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <memory>

namespace startup {
namespace {
QPointer<HomeWindow> g_window;
std::unique_ptr<QLockFile> g_instanceLock;
SessionRestore g_sessionRestore;
FailureReporter g_failureReporter;

const QString kKeyW = QStringLiteral("window_last_w");
const QString kKeyH = QStringLiteral("window_last_h");

int sanitise(std::optional<double> stored, int def, int minV, int maxV)
{
    if (!stored || !std::isfinite(*stored))
        return def;
    const double v = *stored;
    if (v < minV)
        return minV;
    if (maxV > 0 && v > maxV)
        return maxV;
    return int(std::lround(v));
}

// Stores the window's size after every resize; its position is never stored.
class HomeWindowListener : public QObject {
public:
    explicit HomeWindowListener(HomeWindow *w)
        : QObject(w)
    {
        connect(w, &HomeWindow::resized, this, [](QSize s) {
            KV::saveSysDouble(kKeyW, s.width());
            KV::saveSysDouble(kKeyH, s.height());
        });
    }
};

void installSeams()
{
    seams::setToastSink([](const QString &message, bool isError) {
        HomeWindow *w = HomeWindow::main();
        if (w && w->toasts())
            w->toasts()->showToast(message, isError);
        else
            logger::d(QStringLiteral("toast: ") + message);
    });
    seams::setUrlOpener([](const QString &url) {
        // Only web addresses leave the program; anything else (file:, custom schemes) is refused.
        const QUrl u(url, QUrl::StrictMode);
        const QString scheme = u.scheme().toLower();
        if (!u.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || u.host().isEmpty()) {
            logger::w(QStringLiteral("openUrl refused: not a web address"));
            return;
        }
        private_files::openUrlForUser(u);
    });
    seams::setDatePicker([](QObject *context, const QDateTime &initial, seams::DatePicked onConfirm) {
        DatePickerWidget::Options o;
        o.initialDate = initial;
        o.showQuickItems = true;
        o.onConfirm = std::move(onConfirm);
        DatePickerWidget::showInSheet(qobject_cast<QWidget *>(context), std::move(o));
    });
    client_info::setMainViewSizeSource([] {
        const HomeWindow *w = HomeWindow::main();
        if (!w)
            return QSize(0, 0);
        const qreal dpr = w->devicePixelRatioF();
        return QSize(int(w->width() * dpr), int(w->height() * dpr));
    });
    DeviceUtils::setWindowSizeSource([](QObject *context) {
        auto *w = qobject_cast<QWidget *>(context);
        return Responsive::windowSize(w ? w : HomeWindow::main());
    });
    seams::setClipboardSink([](const QString &text) {
        if (QClipboard *cb = QGuiApplication::clipboard())
            cb->setText(text);
    });
}
} // namespace

void setApplicationIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("kelora"));
    QCoreApplication::setOrganizationName(QString());
    QGuiApplication::setApplicationDisplayName(S::app_name_android());
}

QWidget *mainWindow() { return g_window; }

void setSessionRestore(SessionRestore restore) { g_sessionRestore = std::move(restore); }
void setFailureReporter(FailureReporter reporter) { g_failureReporter = std::move(reporter); }

QSize restoredWindowSize(const QRect &availableScreen)
{
    const int maxW = availableScreen.isValid() ? qMax(kMinWidth, availableScreen.width()) : 0;
    const int maxH = availableScreen.isValid() ? qMax(kMinHeight, availableScreen.height()) : 0;
    const int w = sanitise(KV::getSysDouble(kKeyW), qMin(kDefaultWidth, maxW > 0 ? maxW : kDefaultWidth), kMinWidth, maxW);
    const int h = sanitise(KV::getSysDouble(kKeyH), qMin(kDefaultHeight, maxH > 0 ? maxH : kDefaultHeight), kMinHeight, maxH);
    return {w, h};
}

void initWindow(HomeWindow *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect();
    window->setMinimumSize(kMinWidth, kMinHeight);
    window->resize(restoredWindowSize(avail));
    if (avail.isValid()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(avail.center());
        window->move(frame.topLeft());
    }
    new HomeWindowListener(window);
    window->show();
}

bool holdInstanceLock()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!private_files::makeFolder(folder))
        return true; // opening the database says what is wrong with the folder
    const QString path = QDir(folder).filePath(QStringLiteral("kelora.lock"));
    if (g_instanceLock && g_instanceLock->isLocked() && g_instanceLock->fileName() == path)
        return true;
    auto lock = std::make_unique<QLockFile>(path);
    // Held for the whole run, which may last days: never taken as stale for its age.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            return false;
        // The lock cannot be made at all (a read-only folder): nothing to guard against here.
        logger::w(QStringLiteral("instance lock not available: %1").arg(path));
        return true;
    }
    QFile::setPermissions(path, private_files::kFileMode);
    g_instanceLock = std::move(lock);
    return true;
}

std::optional<QString> prepare()
{
    // Before anything is written: the money records, the preferences, the lock and whatever the
    // toolkit keeps (folders last browsed) are made private, not narrowed after being made.
    private_files::keepNewFilesPrivate();
    setApplicationIdentity();
    Configs::init();
    Configs::takeRunServersFromEnvironment();
    Configs::isIpad = false; // no tablets among desktop systems
    S::loadSystem();
    S::followSystemLanguage();
    // Photos of today's phones (48 MP) pass Qt's default 128 MB decoding limit; the bound the
    // picture intake refuses beyond is the limit for every decode.
    QImageReader::setAllocationLimit(ImageFileProcess::kMaxDecodeMB);
    // A second running copy would write its own preferences over the first one's and sync the
    // same database: it stops before it touches either.
    if (!holdInstanceLock())
        return QStringLiteral("程序已在运行。");
    if (!KV::init())
        return QStringLiteral("无法打开设置存储（%1），程序无法启动。请检查该文件夹的权限。").arg(KV::filePath());
    // A database that cannot be used stops the start here, with the reason and the file's
    // place, instead of failing later on a login.
    try {
        DBProvider::db().database();
    } catch (const std::exception &e) {
        return QStringLiteral("无法打开账目数据库，程序无法启动。\n原因：%1\n文件：%2\n程序没有改动这个文件。")
            .arg(QString::fromUtf8(e.what()), DBProvider::databasePath());
    }
    return std::nullopt;
}

HomeWindow *buildMainWindow()
{
    auto *window = new HomeWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(S::app_name_android());
    HomeWindow::setMain(window);
    g_window = window;
    installSeams();
    installModules();
    // Decided once, at start: a later login or logout neither adds nor removes it.
    if (debug_info::showDebugInfo())
        window->setDebugOverlay(new FpsOverlay(window));
    window->pushPage(new MainAppWidget);
    return window;
}

namespace {
QCoro::Task<std::optional<QString>> restoreSessionAndBook()
{
    try {
        co_await AccountManager::instance().init();
        co_await BookManager::instance().init();
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    } catch (...) {
        co_return QStringLiteral("未知错误");
    }
    co_return std::nullopt;
}

struct BootState {
    bool finished = false;
    std::optional<QString> failure;
};

void reportFailure(const QString &failure)
{
    logger::w(QStringLiteral("start-up failed: ") + failure);
    if (g_failureReporter)
        g_failureReporter(failure);
    else
        QMessageBox::critical(nullptr, S::app_name_android(), failure);
}

// Awaits the session and the book, then builds and shows the window; a failure is told to the
// user and ends the event loop with a non-zero code.
QCoro::Task<> boot(QApplication *app, std::shared_ptr<BootState> state)
{
    std::optional<QString> error;
    try {
        if (g_sessionRestore)
            error = co_await g_sessionRestore();
        else
            error = co_await restoreSessionAndBook();
    } catch (...) {
        error = QStringLiteral("未知错误");
    }
    state->finished = true;
    if (error) {
        state->failure = QStringLiteral("无法加载当前账本：%1").arg(*error);
        reportFailure(*state->failure);
        app->exit(2); // no effect before the loop runs; runApplication checks the state then
        co_return;
    }
    HomeWindow *window = buildMainWindow();
    initWindow(window);
}
} // namespace

int runApplication(QApplication &app)
{
    async::keepWorkersAlive();
    const frame_warmup::Background warmup;
    if (auto failure = prepare()) {
        reportFailure(*failure);
        return 2;
    }
    quit_signals::install(app);
    auto state = std::make_shared<BootState>();
    async::startDetached(boot(&app, state), "start-up");
    if (state->finished && state->failure)
        return 2;
    // While the session waits for the keyring the interface thread is idle: it opens its own
    // font engines then (Qt keeps them per thread), not in the first frame of the month list.
    if (!state->finished)
        QTimer::singleShot(0, &app, [] { frame_warmup::run(); });
    return crash_catcher::run(app);
}
} // namespace startup
