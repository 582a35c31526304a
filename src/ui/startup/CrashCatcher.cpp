/*
 * Sets up crash reporting and then runs the Qt event loop inside a try block. The report writer is
 * installed before the loop starts, so it covers start-up work done in the loop. Posting of
 * pending reports is queued on a timer that can fire only once the loop runs.
 */
#include "ui/startup/CrashCatcher.h"

#include "core/Configs.h"
#include "core/async/Detach.h"
#include "core/crash/AppCenterReports.h"
#include "core/crash/CrashWriter.h"
#include "ui/base/HomeWindow.h"
#include "utils/logger.h"

#include <QApplication>
#include <QDateTime>
#include <QTimer>
#include <exception>

namespace crash_catcher {
namespace {
// Reports of the last run go out once start-up (session and window) has had its turn.
constexpr int kPostDelayMs = 3000;
} // namespace

void install()
{
    // Falls back to the current time when no launch time was recorded.
    const qint64 launch = Configs::appLaunchTimestamp().value_or(QDateTime::currentDateTime()).toMSecsSinceEpoch();
    crash_writer::install(appcenter::reportDir(), launch);
    appcenter::setScreenSizeSource([] {
        const QWidget *w = HomeWindow::main();
        // The size is worked out on each call, not at installation; without a main window it is an
        // empty string.
        if (!w)
            return QString();
        const qreal dpr = w->devicePixelRatioF();
        // Logical size times the pixel ratio, cut to whole pixels: 400 by 800 at 1.5 gives
        // "600x1200".
        return QStringLiteral("%1x%2").arg(qint64(w->width() * dpr)).arg(qint64(w->height() * dpr));
    });
}

int run(QApplication &app)
{
    install();
    QTimer::singleShot(kPostDelayMs, &app, [] { async::startDetached(appcenter::postPending(), "crash reports"); });
    try {
        return app.exec();
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("uncaught: ") + QString::fromUtf8(e.what()));
        crash_writer::writeReport(QStringLiteral("Uncaught exception: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        logger::w(QStringLiteral("uncaught error"));
        crash_writer::writeReport(QStringLiteral("Uncaught exception"));
    }
    // Reached only after a caught exception; a normal end returns the loop's own exit code.
    return 1;
}
} // namespace crash_catcher
