#pragma once

class QApplication;

// Runs the event loop under the crash catcher: a fatal signal, an uncaught exception or a fatal
// Qt message leaves a report in the per-user cache folder, and the reports of earlier runs are
// posted once the program has started.
namespace crash_catcher {
int run(QApplication &app);
// Installs the report writer (once); run() does it too.
void install();
} // namespace crash_catcher
