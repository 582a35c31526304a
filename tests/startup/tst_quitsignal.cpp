// SIGTERM and SIGINT end the program through its event loop: the preferences still waiting to
// be written reach the disk and the database is closed. The test runs itself as the program.
#include "common/TestMain.h"
#include "database/DBProvider.h"
#include "core/kv/KV.h"
#include "ui/startup/QuitSignals.h"

#include <QFile>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {
// The stand-in program: keeps changing a preference (so a write is always pending), holds the
// database open and reports how its run ended.
int childMain(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    testenv::nameApplication();
    if (!KV::init())
        return 3;
    DBProvider::db().database();
    quit_signals::install(app);
    int counter = 0;
    QTimer changes;
    QObject::connect(&changes, &QTimer::timeout, [&] { KV::saveSysInt(QStringLiteral("quit_probe"), ++counter); });
    changes.start(50);
    std::printf("ready\n");
    std::fflush(stdout);
    const int rc = app.exec();
    std::printf("db-open=%d\n", DBProvider::db().isOpen() ? 1 : 0);
    std::fflush(stdout);
    return rc;
}
} // namespace

class TestQuitSignal : public QObject {
    Q_OBJECT
private slots:
    void signalQuitsInOrder_data()
    {
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void signalQuitsInOrder()
    {
        QFETCH(int, sig);
        const QString prefs = KV::filePath();
        QFile::remove(prefs);
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += child.readAllStandardOutput()).contains("ready"), 20000);
        QTest::qWait(400);  // several changes made, the latest still waiting for its write
        QVERIFY(::kill(pid_t(child.processId()), sig) == 0);
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        out += child.readAllStandardOutput();
        QVERIFY2(out.contains("db-open=0"), out.constData());
        QFile f(prefs);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("quit_probe"));
    }
};

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--child") == 0)
            return childMain(argc, argv);
    QTemporaryDir *folders = testenv::prepareEnvironment();
    int rc;
    {
        // The application flushes the preferences as it ends: before the folder goes.
        QCoreApplication app(argc, argv);
        testenv::nameApplication();
        if (!KV::init()) {
            delete folders;
            return 3;
        }
        TestQuitSignal tc;
        rc = QTest::qExec(&tc, argc, argv);
    }
    delete folders;
    return rc;
}
#include "tst_quitsignal.moc"
