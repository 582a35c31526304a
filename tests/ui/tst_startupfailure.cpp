#include "common/TestMain.h"
#include "ui/startup/Startup.h"

#include <QFile>

// The preferences folder cannot be made: start-up must say so and end with a non-zero code.
class TestStartupFailure : public QObject {
    Q_OBJECT
private slots:
    void unusablePreferencesFolder()
    {
        // A plain file where the configuration folder should be.
        const QString blocker = QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/not-a-folder");
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        qputenv("XDG_CONFIG_HOME", blocker.toLocal8Bit());

        QString shown;
        startup::setFailureReporter([&](const QString &m) { shown = m; });
        const int rc = startup::runApplication(*qApp);
        QVERIFY(rc != 0);
        QVERIFY(shown.contains(QStringLiteral("设置")));
        QVERIFY(!startup::mainWindow());
    }
};

KELORA_WIDGET_TEST_MAIN(TestStartupFailure)
#include "tst_startupfailure.moc"
