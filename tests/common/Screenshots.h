#pragma once
#include <QList>
#include <QString>

class HomeWindow;
class QWidget;

// What the screenshot tests share: a themed main window of a given size, and saving a grab.
namespace shots {
HomeWindow *window(int width, int height, bool dark);
// A shown main window of the given size with an empty page on it, for kit tests.
HomeWindow *pageWindow(int width, int height);
// Grabs the widget into <dir>/<name>.png; false when the picture could not be made or saved.
bool save(QWidget *w, const QString &dir, const QString &name);
// A screenshot table: the columns "width" and "dark" and a row "<width>_<light|dark>" for each.
void addWidthThemeRows(const QList<int> &widths = {400, 800, 1280});
// "_<width>_<light|dark>": how a picture's name ends for one row.
QString suffix(int width, bool dark);
} // namespace shots
