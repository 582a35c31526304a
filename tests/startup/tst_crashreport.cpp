// Crash reports: a crashing child process leaves its report, and the next start posts it in the
// log format to the (fake) ingestion endpoint; the frame reader, the filters and the switch.
#include "common/TestMain.h"
#include "account/AccountManager.h"
#include "core/config/UserApiConfigs.h"
#include "core/crash/AppCenterReports.h"
#include "core/crash/CrashWriter.h"
#include "core/kv/KV.h"
#include "fakeserver/AccountSettingsHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "platform/HostChannel.h"

#include <QDir>
#include <QProcess>
#include <csignal>
#include <cstring>
#include <stdexcept>

using json = nlohmann::ordered_json;

// Crashes a second run of this same program and checks what the parent then posts to a fake
// server. main() picks the role: with --crash-child the run installs the crash writer and dies in
// the named way, otherwise it runs these tests. The report passes between the two processes
// through the report folder, so a crash test calls crashChild(), then postPending(), then looks at
// handlers->crashPosts. init() empties the recorded posts but not that folder, so a test that
// counts files needs the earlier ones to have sent or dropped theirs.
class TestCrashReport : public QObject {
    Q_OBJECT
private:
    nettest::Env *env = nullptr;
    AccountSettingsHandlers *handlers = nullptr;

    // Runs this program as a child that crashes in the given way; its report stays behind.
    void crashChild(const QString &how)
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--crash-child"), how});
        QVERIFY(child.waitForFinished(20000));
        // Death by a signal and a non-zero exit code both count, so the check does not depend on
        // how the crash handling ends the process.
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
    }

    // Reads the folder anew at each call, so calls before and after postPending() show whether the
    // files were taken away.
    QStringList pending() const
    {
        return QDir(appcenter::reportDir()).entryList({QStringLiteral("crash-*.txt")}, QDir::Files);
    }

private slots:
    void initTestCase()
    {
        env = new nettest::Env;
        QVERIFY(env->setUp());
        handlers = new AccountSettingsHandlers(env->server);
        handlers->attach();
        // Built from the server's port, so it has to follow setUp().
        appcenter::setEndpointForTest(QStringLiteral("http://127.0.0.1:%1").arg(env->server.port()));
    }

    void init()
    {
        handlers->crashPosts.clear();
        handlers->crashFormatErrors.clear();
        appcenter::resetForTest();
        host_channel::setHostForTest({});
        // switchedOffOrIgnored() leaves this at 0; without the reset the tests after it would post
        // nothing.
        ApiConfigs::save(QStringLiteral("appcenter_uploader"), 1);
    }

    void childSegfaultIsPostedNextStart()
    {
        crashChild(QStringLiteral("segv"));
        QCOMPARE(pending().size(), 1);
        // waitFor() runs an event loop until the coroutine ends; the result is the number of
        // reports posted.
        QCOMPARE(QCoro::waitFor(appcenter::postPending()), 1);
        QVERIFY(pending().isEmpty());
        QCOMPARE(handlers->crashPosts.size(), 1);
        QVERIFY2(handlers->crashFormatErrors.isEmpty(), qPrintable(handlers->crashFormatErrors.join(QLatin1Char(';'))));
        const auto &p = handlers->crashPosts.first();
        QCOMPARE(p.apiVersion, QStringLiteral("1.0.0"));
        QCOMPARE(p.appSecret, QStringLiteral("00000000-0000-0000-0000-000000000000"));
        QVERIFY(!p.installId.isEmpty());
        // A reference into p, which is itself a reference into crashPosts. Being const, log[...]
        // does not add a missing key, so each key read below has to be in the posted body.
        const json &log = p.body["logs"][0];
        QCOMPARE(QString::fromStdString(log["exception"]["type"]), QStringLiteral("Fatal signal 11 (SIGSEGV)"));
        QVERIFY(log["exception"]["frames"].size() > 0);
        // The upper bound is the limit that framesAndFilters() shows with a 30-line trace.
        QVERIFY(log["exception"]["frames"].size() <= 20);
        // The launch time the child hands to install(), 1700000000000 ms, and not the moment of
        // the crash; that is why an exact value can be expected.
        QCOMPARE(QString::fromStdString(log["appLaunchTimestamp"]), QStringLiteral("2023-11-14 22:13:20.000Z"));
        QVERIFY(log["processId"] != "");
        QCOMPARE(log["processName"], json("com.brisenhall.kelora.fltlinux"));
        QCOMPARE(log["userId"], json(""));
        // The key has to be present with a null value; leaving it out is not the same.
        QCOMPARE(log["device"]["osName"], json(nullptr));
        QCOMPARE(log["device"]["appVersion"], json("3.0.7"));
        QCOMPARE(log["device"]["appBuild"], json("700"));
        // The install id stays the same for the installation.
        const QString first = p.installId;
        // The id was copied into first because this second post appends to crashPosts, which may
        // move the entry that p and log refer to. They must not be used from here on.
        crashChild(QStringLiteral("throw"));
        appcenter::resetForTest();
        QCOMPARE(QCoro::waitFor(appcenter::postPending()), 1);
        QCOMPARE(handlers->crashPosts.last().installId, first);
        // The type is a fixed prefix followed by the what() text of the exception thrown in
        // main().
        QCOMPARE(QString::fromStdString(handlers->crashPosts.last().body["logs"][0]["exception"]["type"]),
                 QStringLiteral("Uncaught exception: broken invariant"));
    }

    // A run with the pid of an earlier run whose report is still unsent (pids repeat in a
    // Flatpak) crashes too: both reports go out.
    void samePidKeepsEarlierReport()
    {
        crashChild(QStringLiteral("segv-after-earlier"));
        // The file name is made from the pid and the launch time, so 1600000000000 and
        // 1700000000000 give two files for one pid.
        QCOMPARE(pending().size(), 2);
        QCOMPARE(QCoro::waitFor(appcenter::postPending()), 2);
        QVERIFY(pending().isEmpty());
        QStringList posted;
        for (const auto &p : handlers->crashPosts)
            posted << QString::fromStdString(p.body["logs"][0]["exception"]["type"]) + QLatin1Char('@') +
                          QString::fromStdString(p.body["logs"][0]["appLaunchTimestamp"]);
        // Sorted so that the test does not depend on the posting order. As text, "signal 11" comes
        // before "signal 6", since '1' is less than '6'.
        posted.sort();
        QCOMPARE(posted, QStringList({QStringLiteral("Fatal signal 11 (SIGSEGV)@2023-11-14 22:13:20.000Z"),
                                      QStringLiteral("Fatal signal 6 (SIGABRT)@2020-09-13 12:26:40.000Z")}));
    }

    void qtFatalMessage()
    {
        crashChild(QStringLiteral("qfatal"));
        QCOMPARE(QCoro::waitFor(appcenter::postPending()), 1);
        // The type carries the text given to qFatal(), not the abort signal that follows it.
        QCOMPARE(QString::fromStdString(handlers->crashPosts.last().body["logs"][0]["exception"]["type"]),
                 QStringLiteral("Qt fatal: cannot go on"));
    }

    void switchedOffOrIgnored()
    {
        ApiConfigs::save(QStringLiteral("appcenter_uploader"), 0);
        crashChild(QStringLiteral("segv"));
        QCOMPARE(QCoro::waitFor(appcenter::postPending()), 0);
        QVERIFY(handlers->crashPosts.isEmpty());
        QVERIFY(pending().isEmpty()); // dropped, not kept for later
    }

    // A host without the install-id method is "no id", not a new crash.
    void missingHostHandlerMeansNoId()
    {
        host_channel::setHostForTest([](const QString &, const QVariantMap &) -> QCoro::Task<QVariant> {
            throw host_channel::MissingHandler("no handler");
            // Never reached, but the co_return makes the lambda a coroutine: the exception is then
            // kept in the returned Task and thrown where that is awaited, not at the call itself.
            co_return QVariant();
        });
        KV::saveSysString(QStringLiteral("appcenter_install_id"), QStringLiteral("stored-id"));
        QCOMPARE(QCoro::waitFor(appcenter::getInstallId()), QStringLiteral("stored-id"));
        KV::removeSys(QStringLiteral("appcenter_install_id"));
        // Goes with the removal above: with the stored id gone and the in-process state reset,
        // "stored-id" (9 characters) cannot come back, and a new id of 36 characters is expected.
        appcenter::resetForTest();
        QCOMPARE(QCoro::waitFor(appcenter::getInstallId()).size(), 36);
    }

    // An empty className or methodName means that the frame has none. Only the first row is split,
    // and loses its "#0" and the blanks. "main" has no dot before the bracket, so all the text
    // after the number goes to fileName; "#12" and the plain line are kept whole.
    void parseFrame_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("methodName");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("class.method") << "#0      Foo.bar (package:x/y.dart:10:5)" << "Foo" << "bar" << "(package:x/y.dart:10:5)";
        QTest::newRow("top-level") << "#1      main (file.dart:3)" << "" << "" << "main (file.dart:3)";
        QTest::newRow("short #") << "#12" << "" << "" << "#12";
        QTest::newRow("plain") << "./kelora(+0x1234) [0x55]" << "" << "" << "./kelora(+0x1234) [0x55]";
    }
    void parseFrame()
    {
        QFETCH(QString, line);
        QFETCH(QString, className);
        QFETCH(QString, methodName);
        QFETCH(QString, fileName);
        const auto f = appcenter::parseFrame(line);
        QVERIFY(f);
        QCOMPARE(f->className.value_or(QString()), className);
        QCOMPARE(f->methodName.value_or(QString()), methodName);
        QCOMPARE(f->fileName.value_or(QString()), fileName);
        // Without a class the key is left out of the JSON, not sent as an empty string.
        QCOMPARE(f->toJson().contains("className"), !className.isEmpty());
        // A null line gives no frame at all, unlike an unreadable one, which still gives a frame
        // with the text as fileName.
        QVERIFY(!appcenter::parseFrame(QString()));
    }

    void framesAndFilters()
    {
        QStringList lines;
        for (int i = 0; i < 30; ++i)
            lines << QStringLiteral("frame %1").arg(i);
        QCOMPARE(appcenter::parseStackTrace(lines.join(QLatin1Char('\n'))).size(), 20);
        QVERIFY(appcenter::shouldIgnore(QStringLiteral("QWidget::setGeometry: Unable to set geometry 10x10")));
        QVERIFY(!appcenter::shouldIgnore(QStringLiteral("Fatal signal 11 (SIGSEGV)")));
        // The last three digits of the input, 123, are the milliseconds; the rest is the same
        // second as the child's launch time.
        QCOMPARE(appcenter::formatTimestamp(QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC)),
                 QStringLiteral("2023-11-14 22:13:20.123Z"));
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], "--crash-child") == 0) {
        // The crashing run: the folders come from the parent's environment.
        QCoreApplication app(argc, argv);
        testenv::nameApplication();
        // Has to be in place before any of the crashes below. The launch time is fixed so that the
        // parent can compare timestamps exactly.
        crash_writer::install(appcenter::reportDir(), 1700000000000);
        const QByteArray how = argv[2];
        if (how == "segv")
            raise(SIGSEGV);
        if (how == "throw")
            throw std::runtime_error("broken invariant");
        if (how == "qfatal")
            qFatal("cannot go on");
        if (how == "segv-after-earlier") {
            // The report an earlier run with this pid left and that was not posted yet.
            const qint64 pid = QCoreApplication::applicationPid();
            QFile earlier(
                QDir(appcenter::reportDir()).filePath(crash_writer::reportFileName(pid, 1600000000000)));
            if (!earlier.open(QIODevice::WriteOnly))
                return 4;
            earlier.write("kelora-crash 1\nlaunch 1600000000000\ntime 1600000005000\npid " +
                          QByteArray::number(pid) +
                          "\nmessage Fatal signal 6 (SIGABRT)\nstack\n./kelora(+0x10) [0x1]\n");
            // Closed by hand because the signal ends the process without running destructors, and
            // text still in the buffer would be lost.
            earlier.close();
            raise(SIGSEGV);
        }
        // Reached when the mode matches none of the names above.
        return 3;
    }
    // Comes before the application object, and child processes inherit the environment it sets up.
    // The folder must outlive the inner block, so it is deleted last.
    QTemporaryDir *folders = testenv::prepareEnvironment();
    int rc;
    {
        // The application flushes the preferences as it ends: before the folder goes.
        QCoreApplication app(argc, argv);
        testenv::nameApplication();
        TestCrashReport tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    delete folders;
    return rc;
}
#include "tst_crashreport.moc"
