#pragma once

class QApplication;
class QWidget;

namespace startup {
// Names the application so data and settings land in the fixed folders.
void setApplicationIdentity();
// Prepares settings, session and window, then runs the event loop.
int runApplication(QApplication &app);
// The main window once start-up has built it (null before).
QWidget *mainWindow();
} // namespace startup
