#include "ui/startup/CrashCatcher.h"

#include "utils/logger.h"

#include <QApplication>
#include <exception>

namespace crash_catcher {
int run(QApplication &app)
{
    try {
        return app.exec();
    } catch (const std::exception &e) {
        logger::d(QStringLiteral("uncaught: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        logger::d(QStringLiteral("uncaught error"));
    }
    return 1;
}
} // namespace crash_catcher
