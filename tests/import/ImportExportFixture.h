#pragma once
// What the export, import and import-records tests share: the fake server with a logged-in user
// and the import and export actions, the kit's animations off, and a phone-wide main window over
// an empty first page.
#include "common/Screenshots.h"
#include "fakeserver/ImportExportHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/widget/KitAnimations.h"

#include <QCoreApplication>

struct ImportExportFixture {
    nettest::Env env;
    ImportExportHandlers *handlers = nullptr;
    HomeWindow *win = nullptr;

    bool setUpFixture()
    {
        if (!env.setUp())
            return false;
        env.loginNewUser();
        kit_anim::setEnabledForTest(false);
        handlers = new ImportExportHandlers(env.server);
        handlers->attach();
        win = shots::window(400, 800, false);
        HomeWindow::setMain(win);
        win->pushPage(new QWidget);
        return true;
    }
    // Closes every sheet and every page above the first.
    void closeAll()
    {
        while (win->topOverlay())
            win->topOverlay()->dismiss();
        while (win->popPage()) {
        }
        QCoreApplication::processEvents();
    }
    void tearDownFixture()
    {
        closeAll();
        delete win;
        delete handlers;
    }
};
