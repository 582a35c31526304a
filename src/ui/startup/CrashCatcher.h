#pragma once

class QApplication;

// Runs the event loop and takes what nothing else caught. Crash reporting plugs in here later.
namespace crash_catcher {
int run(QApplication &app);
}
