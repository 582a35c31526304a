#pragma once
#include <QCoroTask>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

class QApplication;
class QWidget;
class HomeWindow;

namespace startup {
// Names the application so data and settings land in the fixed folders.
void setApplicationIdentity();
// Prepares settings, session and window, then runs the event loop. Returns the exit code;
// non-zero (after telling the user) when the preferences store or the current book cannot be
// opened.
int runApplication(QApplication &app);
// The main window once start-up has built it (null before).
QWidget *mainWindow();

constexpr int kDefaultWidth = 1200;
constexpr int kDefaultHeight = 700;
constexpr int kMinWidth = 400;
constexpr int kMinHeight = 500;

// The window size from "window_last_w"/"window_last_h": a missing or non-finite value takes its
// default, a value under the minimum the minimum, one over the available screen area the screen.
QSize restoredWindowSize(const QRect &availableScreen);
// Sizes, limits, centres and shows the window, and stores its size after every resize.
void initWindow(HomeWindow *window);

// Restores the session and the current book; completes with an error text when they cannot be
// restored (a failure beyond their own handling). Default: AccountManager, then BookManager.
using SessionRestore = std::function<QCoro::Task<std::optional<QString>>()>;
void setSessionRestore(SessionRestore restore);

// Shows a start-up failure to the user (a message box; tests replace it).
using FailureReporter = std::function<void(const QString &message)>;
void setFailureReporter(FailureReporter reporter);

// The steps before the session: files made private from here on, identity, launch time, texts,
// the one-running-copy lock on the data folder, preferences store. Returns the failure text, if
// any.
std::optional<QString> prepare();
// Builds the main window with the root screen and installs the interface seams.
HomeWindow *buildMainWindow();
} // namespace startup
