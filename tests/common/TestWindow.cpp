/*
 * Opens a shown main window with an empty page, registered through HomeWindow::setMain() before
 * the page is pushed, and closes it again.
 */
#include "common/TestWindow.h"

#include "ui/base/HomeWindow.h"

#include <QCoreApplication>
#include <QEvent>

namespace testui {

HomeWindow *mainWindow(int width, int height)
{
    auto *w = new HomeWindow;
    HomeWindow::setMain(w);
    w->resize(width, height);
    w->pushPage(new QWidget);
    w->show();
    return w;
}

void closeWindow(HomeWindow *&window)
{
    delete window;
    window = nullptr;
    // Objects given to deleteLater() are destroyed now, without waiting for an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace testui
