/*
 * Tests where the API host comes from and what may change it: the built-in default, the stored
 * entry, a host file read from the fake server, and addresses given for one run through
 * environment variables. The device id, which is created once and then kept, is covered too.
 * Configs keeps what it has read in memory, so init() removes the stored host and then resets
 * Configs, and tests that replace a stored value reset it again. Time comes from the field now,
 * which lets a test step over the refresh interval without waiting.
 */
#include "common/TestMain.h"
#include "utils/Clock.h"
#include "core/Configs.h"
#include "utils/ImageHost.h"
#include "core/network/ObjectUpload.h"
#include "core/kv/KV.h"
#include "bean/User.h"
#include "core/network/api_host_helper.h"
#include "deploy_config.h"
#include "fakeserver/NetTestEnv.h"

#include <QUuid>

using nettest::run;

class TestApiHost : public QObject {
    Q_OBJECT
    nettest::Env env;
    // Milliseconds. Tests only move it forward and nothing sets it back; init() deletes the
    // refresh stamp instead, so the time left by an earlier test doesn't matter.
    qint64 now = 1700000000000;

private slots:
    void initTestCase()
    {
        QVERIFY(env.setUp());
        kclock::setSource([this] { return now; });
        api_host_helper::setHostFileUrl(env.server.hostFileUrl());
    }
    void init()
    {
        // Both entries go before Configs is reset, so the old host can't be read into memory
        // again. Without the stamp, the next refresh is due at once.
        KV::removeSys(QStringLiteral("record_api_host"));
        KV::removeUser(QStringLiteral("refresh_api_host_v20"));
        Configs::resetForTest();
        env.server.clearRequests();
    }

    void defaultHostAndDeviceId()
    {
        QCOMPARE(Configs::getAPIHost(), QString::fromUtf8(deploy::kApiHost));
        // With the stored id gone and the memory reset, the next call has to create a new id.
        KV::removeSys(QStringLiteral("local_device_id"));
        Configs::resetForTest();
        const QString id = Configs::getDeviceID();
        QCOMPARE(QUuid::fromString(id).version(), QUuid::Random);
        // 36 characters are 32 hex digits and 4 hyphens; with the braces QUuid adds by default it
        // would be 38.
        QCOMPARE(id.size(), 36);
        // Survives a restart.
        QVERIFY(KV::flush());
        KV::closeForTest();
        QVERIFY(KV::init());
        // Needed after the store is reopened, or the id still held in memory would answer and the
        // check would say nothing about the file.
        Configs::resetForTest();
        QCOMPARE(Configs::getDeviceID(), id);
    }

    void deviceIdMarksCurrentLogin()
    {
        Configs::init();
        const QString id = Configs::getDeviceID();
        // "iscurrent" is 0 in both records, so the true for the first can only come from its
        // device id being this device's.
        const auto here = LoginRecord::fromJson(Json{{"id", 1}, {"deviceid", id.toStdString()}, {"iscurrent", 0}});
        const auto there = LoginRecord::fromJson(Json{{"id", 2}, {"deviceid", "other"}, {"iscurrent", 0}});
        QVERIFY(here->isCurrentLogin());
        QVERIFY(!there->isCurrentLogin());
    }

    // The slash is added on reading, so that a path can be appended to the host directly.
    void storedHostGetsSlash()
    {
        KV::saveSysString(QStringLiteral("record_api_host"), QStringLiteral("https://h.example"));
        QCOMPARE(Configs::getAPIHost(), QStringLiteral("https://h.example/"));
    }

    // The run script's local server serves one run, its host file included; the stored host
    // stays for the next.
    void runServersComeFromTheEnvironment()
    {
        KV::saveSysString(QStringLiteral("record_api_host"), QStringLiteral("https://stored.example/"));
        // With no address set, the host file can be found only through the environment variable,
        // which the count of one read below confirms.
        api_host_helper::setHostFileUrl(QString());
        env.server.setHostFile(200, env.server.baseUrl().toUtf8());
        qputenv("KELORA_API_HOST", "http://127.0.0.1:8090");
        qputenv("KELORA_UPLOAD_URL", "http://127.0.0.1:8091/upload");
        qputenv("KELORA_IMAGE_HOST", "http://127.0.0.1:8091/img/");
        qputenv("KELORA_HOST_FILE_URL", (env.server.hostFileUrl()).toUtf8());
        Configs::takeRunServersFromEnvironment();
        // The variables are removed as soon as they have been taken, before any check can end the
        // test and leave them set for the next ones.
        qunsetenv("KELORA_API_HOST");
        qunsetenv("KELORA_UPLOAD_URL");
        qunsetenv("KELORA_IMAGE_HOST");
        qunsetenv("KELORA_HOST_FILE_URL");
        // Results are gathered in variables and compared only after the run's servers are cleared
        // and the host file address is restored. A check failing earlier would return and leave
        // both changed for later tests.
        const QString apiHost = Configs::getAPIHost();
        const QString uploadUrl = object_upload::uploadUrl();
        const QString imageHost = image_host::host();
        run(api_host_helper::refresh_api_host());
        const qsizetype hostFileReads = env.server.requestsTo("apihost.txt", QString()).size();
        // A host file read during the run changes neither the run's host nor the stored one.
        const bool hostFileTaken = Configs::updateAPIHost(QStringLiteral("https://other.example/"));
        const QString afterHostFile = Configs::getAPIHost();
        Configs::clearRunServersForTest();
        api_host_helper::setHostFileUrl(env.server.hostFileUrl());
        QCOMPARE(hostFileReads, qsizetype(1));
        // The run's host gets its final slash like a stored one, but it may use plain http, which
        // updateHost() shows is refused for a host file.
        QCOMPARE(apiHost, QStringLiteral("http://127.0.0.1:8090/"));
        QCOMPARE(uploadUrl, QStringLiteral("http://127.0.0.1:8091/upload"));
        QCOMPARE(imageHost, QStringLiteral("http://127.0.0.1:8091/img/"));
        QVERIFY(!hostFileTaken);
        QCOMPARE(afterHostFile, apiHost);
        QCOMPARE(KV::getSysString(QStringLiteral("record_api_host")).value_or(QString()),
                 QStringLiteral("https://stored.example/"));
        // Once the run's servers are gone and the memory is reset, the stored host is in force
        // again.
        Configs::resetForTest();
        QCOMPARE(Configs::getAPIHost(), QStringLiteral("https://stored.example/"));
    }

    void updateHost_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("stored");
        // "host" is what getAPIHost() returns, with the slash added; "stored" is the accepted text
        // without surrounding blanks, otherwise unchanged.
        QTest::newRow("plain") << "https://a.example/api" << true << "https://a.example/api/" << "https://a.example/api";
        QTest::newRow("blanks") << "  https://a.example/\n" << true << "https://a.example/" << "https://a.example/";
        QTest::newRow("http") << "http://a.example/" << false << QString() << QString();
        QTest::newRow("other scheme") << "ftp://a.example/" << false << QString() << QString();
        QTest::newRow("no host") << "https:///x" << false << QString() << QString();
        QTest::newRow("not url") << "hello world" << false << QString() << QString();
        QTest::newRow("empty") << "" << false << QString() << QString();
    }
    void updateHost()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, host);
        QFETCH(QString, stored);
        // Refused text must leave the current host as it was. init() removed the stored entry, so
        // an empty "stored" means that nothing was written.
        const QString before = Configs::getAPIHost();
        QCOMPARE(Configs::updateAPIHost(text), accepted);
        QCOMPARE(Configs::getAPIHost(), accepted ? host : before);
        QCOMPARE(KV::getSysString(QStringLiteral("record_api_host")).value_or(QString()), stored);
    }

    void refreshTakesGoodFileOnce()
    {
        env.server.setHostFile(200, "  https://api2.kelora.invalid/v2 \n");
        run(api_host_helper::refresh_api_host());
        QCOMPARE(env.server.requestsTo("apihost.txt", QString()).size(), 1);
        QCOMPARE(Configs::getAPIHost(), QStringLiteral("https://api2.kelora.invalid/v2/"));
        // The stamp is the time of the successful refresh; the interval is counted from it.
        QCOMPARE(KV::getUserInt(QStringLiteral("refresh_api_host_v20")), std::optional<qint64>(now));
        // Within 12 hours: no second read.
        now += 43200000;
        run(api_host_helper::refresh_api_host());
        QCOMPARE(env.server.requestsTo("apihost.txt", QString()).size(), 1);
        // 43200000 ms is 12 x 60 x 60 x 1000. At exactly 12 hours the file isn't read again; this
        // one millisecond more makes the refresh due.
        now += 1;
        run(api_host_helper::refresh_api_host());
        QCOMPARE(env.server.requestsTo("apihost.txt", QString()).size(), 2);
    }

    void refreshRejects_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("plain http") << 200 << QByteArray("http://evil.example/");
        QTest::newRow("garbage") << 200 << QByteArray("<html>not found</html>");
        QTest::newRow("empty") << 200 << QByteArray("  \n");
        // The bytes FF and FE can't occur in UTF-8. The text starts like a good address, so the
        // decoding has to be checked and not just the scheme.
        QTest::newRow("bad utf8") << 200 << QByteArray("https://a.example/\xff\xfe");
        // The body alone would be accepted; the status is what refuses it.
        QTest::newRow("status 404") << 404 << QByteArray("https://a.example/");
    }
    void refreshRejects()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        env.server.setHostFile(status, body);
        const QString before = Configs::getAPIHost();
        run(api_host_helper::refresh_api_host());
        QCOMPARE(Configs::getAPIHost(), before);
        // A refused file leaves no stamp, so the 12-hour wait doesn't begin and one bad answer
        // can't hold back the next attempt.
        QVERIFY(!KV::getUserInt(QStringLiteral("refresh_api_host_v20")));
        // No stamp: the next call reads the file again.
        run(api_host_helper::refresh_api_host());
        QCOMPARE(env.server.requestsTo("apihost.txt", QString()).size(), 2);
    }
};

KELORA_TEST_MAIN(TestApiHost)
#include "tst_apihost.moc"
