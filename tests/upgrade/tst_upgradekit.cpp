// The update check: which builds are offered a version, how the version file is read, the
// 2-hour pause after an offer, and the quiet failures.
#include "common/TestMain.h"
#include "utils/Clock.h"
#include "utils/Errors.h"
#include "core/kv/KV.h"
#include "fakeserver/FakeServer.h"
#include "fakeserver/UpgradeFiles.h"
#include "upgradekit/UpgradeKit.h"

#include <QCoroTask>

using json = nlohmann::ordered_json;
// Lets an optional address travel through a QTest data column, where an empty optional marks a
// system without an update file.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// Runs the coroutine to its end while the event loop keeps turning, so replies can arrive and a
// test can still read top to bottom.
std::optional<UpgradeVersionInfo> runCheck(const UpgradeKit &kit) { return QCoro::waitFor(kit.checkUpgrade()); }
} // namespace

// One server and one set of published files serve the whole class. init() clears only the offer
// stamp and the request log, so a published file stays in place and each test that needs one
// publishes its own.
class TestUpgradeKit : public QObject {
    Q_OBJECT
private:
    FakeServer *server = nullptr;
    UpgradeFiles *files = nullptr;
    // Milliseconds. The clock source reads this field at every call, so assigning to it moves the
    // time the kit sees.
    qint64 now = 1716177600000; // 20 May 2024
    // Builds a new kit at every call, so a pause that lasts from one check to the next cannot rest
    // on the kit object; it has to come from the stored stamp.
    UpgradeKit kit() const { return UpgradeKit(UpgradeKit::System::Windows, files->urlBase()); }

private slots:
    void initTestCase()
    {
        QVERIFY(KV::init());
        server = new FakeServer(this);
        QVERIFY(server->start());
        // Needs the started server, and must exist before kit() is called, which takes its base
        // address from here.
        files = new UpgradeFiles(*server);
        kclock::setSource([this] { return now; });
    }
    void cleanupTestCase()
    {
        // The installed source captures this test object, so it is taken out before the object
        // goes.
        kclock::setSource({});
        // The server is a QObject child of the test and is freed with it. This helper has no
        // parent, and goes while the server it was given is still alive.
        delete files;
    }
    void init()
    {
        // Without this, an offer made in one test would hold back the checks of the next one for
        // two hours.
        KV::removeUser(UpgradeKit::kStampKey);
        server->clearRequests();
    }

    void offerRule_data()
    {
        QTest::addColumn<qint64>("minCode");
        QTest::addColumn<qint64>("maxCode");
        QTest::addColumn<qint64>("versionCode");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<bool>("offered");
        // A build is offered the version when its own number is lower, here 149 < 150. The -1 pair
        // means there is no range.
        QTest::newRow("older build") << -1LL << -1LL << 150LL << 149LL << true;
        QTest::newRow("same build") << -1LL << -1LL << 150LL << 150LL << false;
        QTest::newRow("newer build") << -1LL << -1LL << 150LL << 151LL << false;
        // The range adds a second way to be offered: 180 is above version 150, yet lies in
        // 100..200. Both ends count as inside, as the rows for 100 and 200 show.
        QTest::newRow("inside range above version") << 100LL << 200LL << 150LL << 180LL << true;
        QTest::newRow("above range") << 100LL << 200LL << 150LL << 210LL << false;
        QTest::newRow("range lower end") << 100LL << 200LL << 150LL << 100LL << true;
        QTest::newRow("range upper end") << 100LL << 200LL << 150LL << 200LL << true;
        QTest::newRow("range from 0") << 0LL << 200LL << 150LL << 180LL << true;
        QTest::newRow("upper end 0 switches range off") << 100LL << 0LL << 150LL << 180LL << false;
        // 180 would lie within -1..200 if that were taken as a range, so the refusal shows that a
        // lower end of -1 turns it off, while 0 in the row "range from 0" does not.
        QTest::newRow("lower end -1 switches range off") << -1LL << 200LL << 150LL << 180LL << false;
        // The range never narrows the plain rule: 90 is outside 100..200 but older than 150, so it
        // is still offered.
        QTest::newRow("below range but older") << 100LL << 200LL << 150LL << 90LL << true;
    }
    void offerRule()
    {
        QFETCH(qint64, minCode);
        QFETCH(qint64, maxCode);
        QFETCH(qint64, versionCode);
        QFETCH(qint64, current);
        QFETCH(bool, offered);
        UpgradeVersionInfo info;
        info.minVersionCode = minCode;
        info.maxVersionCode = maxCode;
        info.versionCode = versionCode;
        QCOMPARE(UpgradeKit::shouldOffer(info, current), offered);
    }

    void readsVersionFile()
    {
        // Mixes the tolerated gaps in one text: a null title, a null maxVersionCode and no
        // minVersionCode at all. Both codes must come out as -1, which offerRule treats as no
        // range.
        json o = json::parse("{\"title\":null,\"versionName\":\"3.1.0\",\"versionCode\":701,"
                             "\"changeLogs\":[\"a\",2,{\"k\":1}],\"downloadUrl\":\"https://x.invalid/d\","
                             "\"maxVersionCode\":null}");
        const auto info = UpgradeVersionInfo::fromJson(o);
        QVERIFY(info);
        QCOMPARE(info->title, QString());
        QCOMPARE(info->versionName, QStringLiteral("3.1.0"));
        QCOMPARE(info->versionCode, qint64(701));
        // List entries that are not text are kept as their JSON text, so 2 becomes "2". The
        // brackets around the expected list keep the macro from splitting it at its commas.
        QCOMPARE(*info->changeLogs, (QStringList{QStringLiteral("a"), QStringLiteral("2"), QStringLiteral("{\"k\":1}")}));
        QCOMPARE(info->minVersionCode, qint64(-1));
        QCOMPARE(info->maxVersionCode, qint64(-1));

        // A change log of another kind is dropped without losing the rest of the file.
        o["changeLogs"] = "just text";
        QVERIFY(!UpgradeVersionInfo::fromJson(o)->changeLogs.has_value());
        o["changeLogs"] = nullptr; // present, not a list
        QVERIFY(!UpgradeVersionInfo::fromJson(o)->changeLogs.has_value());
        // A missing required key gives no value; it does not throw, unlike a key holding the wrong
        // kind below.
        o.erase("downloadUrl");
        QVERIFY(!UpgradeVersionInfo::fromJson(o).has_value());
    }

    void wrongKindsThrow_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("versionCode as text") << "versionCode" << "\"150\"";
        // A fraction must not be cut to 150 without notice.
        QTest::newRow("versionCode fraction") << "versionCode" << "150.5";
        QTest::newRow("versionName null") << "versionName" << "null";
        QTest::newRow("title number") << "title" << "3";
        QTest::newRow("downloadUrl list") << "downloadUrl" << "[]";
        QTest::newRow("minVersionCode text") << "minVersionCode" << "\"1\"";
    }
    void wrongKindsThrow()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        // Starts from a complete file and replaces one key, so the exception can only come from
        // that key. The value column is parsed as JSON, which is how "150" in quotes becomes text
        // and 150.5 a number.
        json o = UpgradeFiles::versionFile(701);
        o[key.toStdString()] = json::parse(value.toStdString());
        QVERIFY_THROWS_EXCEPTION(TypeError, UpgradeVersionInfo::fromJson(o));
    }

    void checkUrlBySystem_data()
    {
        QTest::addColumn<int>("system");
        QTest::addColumn<std::optional<QString>>("url");
        // The file name is joined straight onto the base address, so the base has to end with a
        // slash.
        QTest::newRow("android") << int(UpgradeKit::System::Android) << std::optional<QString>("https://h/f/upgrade-android.txt");
        QTest::newRow("ios") << int(UpgradeKit::System::IOS) << std::optional<QString>("https://h/f/upgrade-ios.txt");
        QTest::newRow("macos") << int(UpgradeKit::System::MacOS) << std::optional<QString>("https://h/f/upgrade-macos.txt");
        QTest::newRow("windows") << int(UpgradeKit::System::Windows) << std::optional<QString>("https://h/f/upgrade-windows.txt");
        QTest::newRow("other") << int(UpgradeKit::System::Other) << std::optional<QString>();
    }
    void checkUrlBySystem()
    {
        QFETCH(int, system);
        QFETCH(std::optional<QString>, url);
        const UpgradeKit k(UpgradeKit::System(system), QStringLiteral("https://h/f/"));
        QCOMPARE(k._getCheckUrl(), url);
        QCOMPARE(k._isEnable(), url.has_value());
    }

    void linuxNeverChecks()
    {
        // Holds only where the tests run on a system the kit maps to Other, such as Linux.
        QCOMPARE(UpgradeKit::runningSystem(), UpgradeKit::System::Other);
        // A newer version is on offer, so an empty result cannot be put down to a missing file.
        files->publish(QStringLiteral("windows.txt"), UpgradeFiles::versionFile(701));
        QVERIFY(!runCheck(UpgradeKit()).has_value());
        QVERIFY(!runCheck(UpgradeKit(UpgradeKit::System::Other, files->urlBase())).has_value());
        // An empty log shows that the kit pointed at this server stopped before the network,
        // rather than asking and finding nothing.
        QCOMPARE(server->requests().size(), qsizetype(0));
    }

    void offersNewerVersionAndPausesTwoHours()
    {
        files->publish(QStringLiteral("windows.txt"), UpgradeFiles::versionFile(701));
        const auto info = runCheck(kit());
        QVERIFY(info);
        QCOMPARE(info->versionCode, qint64(701));
        QCOMPARE(info->changeLogs->size(), qsizetype(2));
        QCOMPARE(files->reads(QStringLiteral("windows.txt")), qsizetype(1));
        // The stamp is the clock's time at the offer, in milliseconds, and the pause is counted
        // from it.
        QCOMPARE(KV::getUserInt(UpgradeKit::kStampKey).value_or(-1), now);

        // Within 2 hours of an offer the file is not even read, also when a newer one is out.
        files->publish(QStringLiteral("windows.txt"), UpgradeFiles::versionFile(702));
        const qint64 start = now;
        // One millisecond before the pause ends the check is still held back, and one millisecond
        // after the end it runs. The exact end is left open here.
        now = start + UpgradeKit::kCheckIntervalMs - 1;
        QVERIFY(!runCheck(kit()).has_value());
        QCOMPARE(files->reads(QStringLiteral("windows.txt")), qsizetype(1));

        now = start + UpgradeKit::kCheckIntervalMs + 1;
        const auto later = runCheck(kit());
        QVERIFY(later);
        QCOMPARE(later->versionCode, qint64(702));
        QCOMPARE(files->reads(QStringLiteral("windows.txt")), qsizetype(2));
    }

    void noOfferNoPause()
    {
        files->publish(QStringLiteral("windows.txt"), UpgradeFiles::versionFile(700)); // the running build
        QVERIFY(!runCheck(kit()).has_value());
        // The clock has not moved since the first check, so a second read of the file proves that
        // only an offer starts the pause.
        QVERIFY(!runCheck(kit()).has_value());
        QCOMPARE(files->reads(QStringLiteral("windows.txt")), qsizetype(2));
        QVERIFY(!KV::getUserInt(UpgradeKit::kStampKey).has_value());
    }

    void faultyFilesOfferNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // A file that would be offered. Rows that send it with status 404 or 500 therefore fail on
        // the status alone.
        const QByteArray good = QByteArray::fromStdString(UpgradeFiles::versionFile(701).dump());
        QTest::newRow("status 404") << 404 << good;
        QTest::newRow("status 500") << 500 << good;
        QTest::newRow("not json") << 200 << QByteArray("version 701");
        QTest::newRow("json list") << 200 << QByteArray("[1,2]");
        QTest::newRow("empty") << 200 << QByteArray();
        // The bytes ff and fe cannot occur in UTF-8. mid(1) drops the opening brace of the good
        // file, so the spliced text is still a single object.
        QTest::newRow("bad utf-8") << 200 << QByteArray("{\"title\":\"\xff\xfe\",") + good.mid(1);
        QTest::newRow("missing downloadUrl") << 200 << QByteArray("{\"versionName\":\"3.1\",\"versionCode\":701,\"changeLogs\":[]}");
        QTest::newRow("versionCode text")
            << 200 << QByteArray("{\"versionName\":\"3.1\",\"versionCode\":\"701\",\"changeLogs\":[],\"downloadUrl\":\"https://d.invalid/\"}");
        // This file parses and its version is newer, so the address alone is the ground for
        // refusal. The same holds for the two rows after it.
        QTest::newRow("http download")
            << 200 << QByteArray("{\"versionName\":\"3.1\",\"versionCode\":701,\"changeLogs\":[],\"downloadUrl\":\"http://d.invalid/\"}");
        QTest::newRow("file download")
            << 200 << QByteArray("{\"versionName\":\"3.1\",\"versionCode\":701,\"changeLogs\":[],\"downloadUrl\":\"file:///bin/sh\"}");
        QTest::newRow("script download")
            << 200 << QByteArray("{\"versionName\":\"3.1\",\"versionCode\":701,\"changeLogs\":[],\"downloadUrl\":\"javascript:alert(1)\"}");
        // Read within the nesting bound of every outside text.
        QTest::newRow("nested 300 levels")
            << 200 << QByteArray("{\"x\":") + QByteArray(300, '[') + QByteArray(300, ']') + ',' + good.mid(1);
    }
    void faultyFilesOfferNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        files->publish(QStringLiteral("windows.txt"), body, status);
        QVERIFY(!runCheck(kit()).has_value());
        // The file was read once, so the failure lies in handling the answer and not in a check
        // that never started.
        QCOMPARE(files->reads(QStringLiteral("windows.txt")), qsizetype(1));
        // A faulty answer must leave no stamp, or a repaired file would go unnoticed until the
        // pause was over.
        QVERIFY(!KV::getUserInt(UpgradeKit::kStampKey).has_value());
    }

    void unreachableHostOffersNothing()
    {
        // Port 1 on the local machine normally has no listener, so the connection fails without
        // any outside network. The error has to end as no offer, not as an exception out of
        // runCheck.
        const UpgradeKit k(UpgradeKit::System::Windows, QStringLiteral("http://127.0.0.1:1/update/"));
        QVERIFY(!runCheck(k).has_value());
    }

    void downloadAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("safe");
        QTest::newRow("https") << "https://www.kelora.invalid/download" << true;
        // The scheme is matched without regard to case.
        QTest::newRow("HTTPS upper") << "HTTPS://www.kelora.invalid/d" << true;
        QTest::newRow("http") << "http://www.kelora.invalid/d" << false;
        // The right scheme is not enough: between the second and third slash there is no host.
        QTest::newRow("no host") << "https:///d" << false;
        QTest::newRow("relative") << "download.apk" << false;
        QTest::newRow("empty") << "" << false;
    }
    void downloadAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, safe);
        QCOMPARE(UpgradeKit::isSafeDownloadUrl(url), safe);
    }
};

KELORA_TEST_MAIN(TestUpgradeKit)
#include "tst_upgradekit.moc"
