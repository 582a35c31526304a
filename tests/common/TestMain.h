#pragma once
// Test entry points. Each test process gets its own empty data, config and cache folders, so no
// test sees another's database, preferences or cached files, nor the user's own; and it runs in
// the same zone and on the same screen whether ctest starts it or a person does.
#include <QApplication>
#include <QTemporaryDir>
#include <functional>
#include <QtTest>

namespace testenv {
// Points XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and HOME into a fresh temporary folder,
// sets the zone (Asia/Shanghai), the offscreen screen and an unreachable session bus, and the
// test data and screenshot folders unless the caller named them. Call before the application
// object exists.
QTemporaryDir *prepareEnvironment();
// Sets the application name the program uses.
void nameApplication();
// Where screenshot tests write their pictures ($KELORA_SCREENSHOT_DIR, by default the build's
// screenshots folder); created when missing. Empty when it cannot be created.
QString screenshotDir();
// Who is logged in for the code under test ("" or an empty function: nobody).
void setUserId(std::function<QString()> source);
// Waits for the work handed to the global thread pool: a worker's read may outlive the page
// that asked for it, and must end before the application and its database go.
void drainWorkers();
} // namespace testenv

// A test compiled into the shared test program names its entry point through this macro; the
// program's own main picks the test by name.
#ifndef KELORA_TEST_ENTRY
#define KELORA_TEST_ENTRY main
#endif

#define KELORA_TEST_MAIN_IMPL(AppClass, TestObject)                                            \
    int KELORA_TEST_ENTRY(int argc, char *argv[])                                              \
    {                                                                                          \
        QTemporaryDir *folders = testenv::prepareEnvironment();                                \
        int rc;                                                                                \
        {                                                                                      \
            /* The application flushes the preferences as it ends, before the folder goes */   \
            AppClass app(argc, argv);                                                          \
            testenv::nameApplication();                                                        \
            app.setAttribute(Qt::AA_Use96Dpi, true);                                           \
            TestObject tc;                                                                     \
            QTEST_SET_MAIN_SOURCE_PATH                                                         \
            rc = QTest::qExec(&tc, argc, argv);                                                \
            testenv::drainWorkers();                                                           \
        }                                                                                      \
        delete folders;                                                                        \
        return rc;                                                                             \
    }

// Core tests: no widgets.
#define KELORA_TEST_MAIN(TestObject) KELORA_TEST_MAIN_IMPL(QCoreApplication, TestObject)
// Widget tests (run offscreen).
#define KELORA_WIDGET_TEST_MAIN(TestObject) KELORA_TEST_MAIN_IMPL(QApplication, TestObject)
