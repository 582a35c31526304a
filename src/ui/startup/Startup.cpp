#include "ui/startup/Startup.h"

#include "texts/S.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>

namespace startup {
namespace {
QPointer<QWidget> g_window;

constexpr int kDefaultWidth = 1200;
constexpr int kDefaultHeight = 700;
constexpr int kMinWidth = 400;
constexpr int kMinHeight = 500;
} // namespace

void setApplicationIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("kelora"));
    QCoreApplication::setOrganizationName(QString());
    QGuiApplication::setApplicationDisplayName(S::app_name_android());
}

QWidget *mainWindow() { return g_window; }

int runApplication(QApplication &app)
{
    setApplicationIdentity();
    auto *window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(S::app_name_android());
    window->setMinimumSize(kMinWidth, kMinHeight);
    window->resize(kDefaultWidth, kDefaultHeight);
    if (QScreen *screen = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    g_window = window;
    window->show();
    return app.exec();
}
} // namespace startup
