#pragma once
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
} // namespace shots
