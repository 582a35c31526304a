#pragma once
#include "common/TestMain.h"

#include <QList>
#include <QString>

class HomeWindow;
class QWidget;

// What the screenshot tests share: a themed main window of a given size, and saving a grab.
namespace shots {
HomeWindow *window(int width, int height, bool dark);
// A shown main window of the given size with an empty page on it, for kit tests.
HomeWindow *pageWindow(int width, int height);
// Grabs the widget into <dir>/<name>.png, after letting it settle for settleMs; false when the
// picture could not be made or saved.
bool save(QWidget *w, const QString &dir, const QString &name, int settleMs = 0);
// Switches the program to the dark or the light theme the pictures show.
void setTheme(bool dark);
// A screenshot table: the columns "width" and "dark" and a row "<width>_<light|dark>" for each.
void addWidthThemeRows(const QList<int> &widths = {400, 800, 1280});
// "_<width>_<light|dark>": how a picture's name ends for one row.
QString suffix(int width, bool dark);
// A screenshot table by device: the columns "width", "height" and "dark" and the rows "phone"
// (400x800), "tablet" (800x1000) and "desktop" (1280x800), each again as "<row>_dark".
void addDeviceRows();
// The height of the device row of that width.
int deviceHeight(int width);
// "<width>" or "<width>_dark": how a picture's name ends for one device row.
QString deviceSuffix(int width, bool dark);
} // namespace shots

// Opens a row of addWidthThemeRows(): fetches "width" and "dark" into variables of those names and
// the screenshot folder into `folder`, and skips the row when there is no folder.
#define SHOTS_FETCH_ROW(folder)                      \
    QFETCH(int, width);                              \
    QFETCH(bool, dark);                              \
    const QString folder = testenv::screenshotDir(); \
    if (folder.isEmpty())                            \
        QSKIP("no screenshot folder")
