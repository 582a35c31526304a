/*
 * Checks that the app data folder Qt reports lies under XDG_DATA_HOME and ends in /kelora.
 */
#include "common/TestMain.h"
#include "ui/startup/Startup.h"

#include <QStandardPaths>

class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void dataFolderIsPrivateToTheTest()
    {
        // On Linux, Qt appends the organisation and application names to XDG_DATA_HOME, so the
        // suffix checked below depends on them.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(data.startsWith(QString::fromUtf8(qgetenv("XDG_DATA_HOME"))));
        QVERIFY(data.endsWith(QStringLiteral("/kelora")));
    }
};

KELORA_WIDGET_TEST_MAIN(TestWindow)
#include "tst_window.moc"
