/*
 * Checks the package and device helpers against fixed desktop expectations, blocking on coroutine
 * results with QCoro::waitFor so the slots can stay synchronous.
 */
#include "common/TestMain.h"

#include "texts/S.h"
#include "utils/DeviceUtils.h"
#include "core/PackageUtils.h"

#include <QCoroTask>

class TestPackage : public QObject {
    Q_OBJECT
private slots:
    void packageInfoIsTheProgramsOwn()
    {
        const PackageInfo info = QCoro::waitFor(PackageUtils::getPackageInfoCompat());
        // The version and build number are literals, so they must change together with the values
        // the program reports.
        QCOMPARE(info.version, QStringLiteral("3.0.7"));
        QCOMPARE(info.buildNumber, QStringLiteral("700"));
        bool ok = false;
        // QCOMPARE on text doesn't prove the build number is numeric; toInt reports that through
        // ok.
        info.buildNumber.toInt(&ok);
        QVERIFY(ok);
        QVERIFY(!info.packageName.isEmpty());
        QCOMPARE(info.appName, S::app_name());
    }

    void systemCodes()
    {
        QCOMPARE(PackageUtils::getAppOS(), QStringLiteral("-1"));
        QCOMPARE(PackageUtils::beautyWebUrl(QStringLiteral("https://a.example/p?x=1")),
                 QStringLiteral("https://a.example/p?x=1?&os=-1"));
        QCOMPARE(QCoro::waitFor(PackageUtils::getAndroidMarket()), QStringLiteral("none"));
        // The repeated call checks that a second lookup gives the same answer as the first.
        QCOMPARE(QCoro::waitFor(PackageUtils::getAndroidMarket()), QStringLiteral("none"));
    }

    void desktopDevice()
    {
        QVERIFY(DeviceUtils::isPCDevice());
        QVERIFY(!DeviceUtils::supportVibrate());
        QVERIFY(!DeviceUtils::supportSlidableAction());
        QVERIFY(DeviceUtils::isSupportRawKeyboard());
        QVERIFY(!DeviceUtils::isRefreshIndicatorEnabled());
        QVERIFY(!DeviceUtils::supportWebPage());
        QVERIFY(DeviceUtils::getFileSaveDirectory().has_value());
    }

    void landscape()
    {
        // Width must strictly exceed height: 700x700 is not landscape, 701x700 is.
        QVERIFY(!DeviceUtils::isLandscapeSize(QSizeF(700, 700)));
        QVERIFY(DeviceUtils::isLandscapeSize(QSizeF(701, 700)));
        // The lambda ignores its argument, so nullptr suffices below; 400 wide by 800 high must
        // read as portrait.
        DeviceUtils::setWindowSizeSource([](QObject *) { return QSizeF(400, 800); });
        QVERIFY(!DeviceUtils::isLandscapeScreen(nullptr));
        // Clears the injected source so the fake size doesn't outlive this test.
        DeviceUtils::setWindowSizeSource({});
    }
};

KELORA_TEST_MAIN(TestPackage)
#include "tst_package.moc"
