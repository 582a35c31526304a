// The local server runs the program's record code (statistics items of bills in another
// currency, dates, amounts) in a process of its own, which never opens the program's
// preferences: it answers from its own settings and says nothing about the preferences. The
// test runs itself as that process.
#include "bean/Bill.h"
#include "bean/BillStatItem.h"
#include "common/TestMain.h"
#include "fakeserver/ServerSettings.h"
#include "utils/PrefHooks.h"
#include "utils/date_utils.h"

#include <QProcess>

#include <cstdio>

namespace {
// The record code the server runs for a statistics reply and its amounts; prints what it read.
int childMain(int argc, char *argv[], bool serverSettings)
{
    QCoreApplication app(argc, argv);
    if (serverSettings)
        fake_server::useServerSettings();
    const std::optional<Bill> bill = Bill::fromJson(Json::parse(
        R"({"id":1,"type":0,"money":70.0,"extra":{"curr":{"ss":"USD","sv":10.0,"ts":"CNY","tv":70.0,"bs":"CNY","bv":70.0}}})"));
    if (!bill)
        return 3;
    const BillStatItem item = BillStatItem::fromBill(*bill);
    std::printf("base %s money %s sign [%s] cover %d\n", qPrintable(pref_hooks::baseCurrency()),
                qPrintable(date_utils::formatMoney(1234.5)), qPrintable(pref_hooks::commonCurrencySign()),
                int(pref_hooks::coverImageHost().isEmpty()));
    (void)item;
    return 0;
}
} // namespace

class TestServerSettings : public QObject {
    Q_OBJECT

private slots:
    void readsNoPreferences_data()
    {
        QTest::addColumn<bool>("serverSettings");
        QTest::addColumn<bool>("told");
        QTest::newRow("the server's settings") << true << false;
        // Without them the record code reads the preferences no process of the server opens.
        QTest::newRow("the program's preferences") << false << true;
    }
    void readsNoPreferences()
    {
        QFETCH(bool, serverSettings);
        QFETCH(bool, told);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {serverSettings ? QStringLiteral("--server") : QStringLiteral("--plain")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QByteArray out = child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        QVERIFY2(out.startsWith("base CNY money 1234.50 sign [] cover 0"), out.constData());
        QVERIFY2(err.contains("preferences:") == told, err.constData());
    }
};

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--server") == 0)
            return childMain(argc, argv, true);
        if (qstrcmp(argv[i], "--plain") == 0)
            return childMain(argc, argv, false);
    }
    QTemporaryDir *folders = testenv::prepareEnvironment();
    int rc;
    {
        QCoreApplication app(argc, argv);
        testenv::nameApplication();
        TestServerSettings tc;
        rc = QTest::qExec(&tc, argc, argv);
    }
    delete folders;
    return rc;
}
#include "tst_serversettings.moc"
