#pragma once

class QCoreApplication;

// SIGTERM and SIGINT end the run the way closing the window does: through the event loop, so
// the preferences still waiting are written and the database is closed before the process ends.
namespace quit_signals {
// Installs the handlers once per process; later calls do nothing.
void install(QCoreApplication &app);
// Writes what is pending and closes the database; runs when the event loop is left.
void shutDown();
} // namespace quit_signals
