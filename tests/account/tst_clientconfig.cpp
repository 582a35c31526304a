/*
 * Runs refresh_client_configs against the fake server and checks what it sends, what it stores and
 * whether it announces a change. The cases share one server environment, a clock set by hand and a
 * count of refresh events. Before each case init() clears requests and canned replies and lets the
 * stored time stamp expire, but stored keys and the session carry over. The order therefore
 * matters: the first case needs a store without a configuration version, and cases that change the
 * session log the demo user in again.
 */
#include "account/AccountManager.h"
#include "common/TestMain.h"
#include "utils/Clock.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "core/kv/KV.h"
#include "core/network/ClientConfigRefresher.h"
#include "fakeserver/NetTestEnv.h"

using json = nlohmann::ordered_json;
using nettest::run;

namespace {
const QString kUid = QString::fromLatin1(FakeServer::kDemoUid);
const QByteArray kOnlyUser = R"({"ec":200,"data":{"userinfo":{"id":"10001","name":"新名字"}}})";
// The configs lack a version. The host "x" and the name are markers that must turn up nowhere
// afterwards.
const QByteArray kBadConfigs = R"({"ec":200,"data":{"configs":{"pub_image_host":"x"},"userinfo":{"id":"10001","name":"不该存"}}})";
} // namespace

// Qt Test runs the private slots in the order they are declared, with init() before each case and
// before each data row.
class TestClientConfig : public QObject {
    Q_OBJECT
    nettest::Env env;
    // Milliseconds since the epoch, only ever moved forward, so that a stamp stored by an earlier
    // case is in the past.
    qint64 now = 1700000000000;
    int refreshEvents = 0;

    QList<FakeServer::Request> inits() const { return env.server.requestsTo("client", "init"); }

private slots:
    void initTestCase()
    {
        QVERIFY(env.setUp());
        // The source reads the member whenever it is called, so changing now is enough to move the
        // time.
        kclock::setSource([this] { return now; });
        QVERIFY(env.sessionLogin(kUid));
        // Registered once for the whole run; the cases count from the zero that init() sets.
        EventBus::instance().addListener(events::kAccountRefresh, [this](const QVariant &) { ++refreshEvents; });
    }
    void init()
    {
        env.server.clearRequests();
        env.server.clearCannedReplies();
        refreshEvents = 0;
        // Four hours are 4 * 3600 * 1000 = 14400000 ms; the extra millisecond takes a stamp made
        // at the previous time just past the limit.
        now += 14400001; // every case starts with an expired stamp
    }

    void firstRefreshStoresEverything()
    {
        env.server.userConfigs(kUid)["billflag"] = 1;
        run(home_page_initer::refresh_client_configs(true));
        QCOMPARE(inits().size(), 1);
        // Nothing is stored yet, so the version goes out as -1 and the request says newinstall.
        QCOMPARE(inits().first().body, QByteArray("uid=10001&v=-1&newinstall=true&fr=10001"));
        QCOMPARE(KV::getSysInt(QStringLiteral("client_config_version")), std::optional<qint64>(3));
        QCOMPARE(ApiConfigs::getCoverImageHost(), env.server.pictureHost());
        QVERIFY(UserApiConfigs::isBillFlagOpen());
        QVERIFY(KV::getSysBool(QStringLiteral("app_has_installed")));
        QCOMPARE(KV::getUserInt(QStringLiteral("time_refresh_client_configs")), std::optional<qint64>(now));
        QCOMPARE(refreshEvents, 1);
        QVERIFY(KV::getSysString(AccountManager::kUserKey)->contains(QStringLiteral("演示用户")));

        // Within four hours: no second request.
        now += 14400000;
        run(home_page_initer::refresh_client_configs(true));
        QCOMPARE(inits().size(), 1);
        // An age of exactly 14400000 ms still counts as fresh; one millisecond more brings the
        // second request.
        now += 1;
        run(home_page_initer::refresh_client_configs(true));
        QCOMPARE(inits().size(), 2);
        // Now the stored version 3 is sent, and newinstall is gone because the first attempt set
        // app_has_installed.
        QCOMPARE(inits().last().body, QByteArray("uid=10001&v=3&fr=10001"));
    }

    void failedRefreshKeepsNoStamp()
    {
        // An earlier case has set this mark; without it the next request counts as a first start
        // again.
        KV::removeSys(QStringLiteral("app_has_installed"));
        // The stamp of an earlier success may still be there, so the check is that it stays the
        // same, not that it is absent.
        const auto before = KV::getUserInt(QStringLiteral("time_refresh_client_configs"));
        env.server.setCannedReply("client/init", {500, "down"});
        run(home_page_initer::refresh_client_configs(true));
        QCOMPARE(inits().first().field("newinstall"), QStringLiteral("true"));
        QCOMPARE(KV::getUserInt(QStringLiteral("time_refresh_client_configs")), before);
        // Installed after the first attempt, even a failed one.
        QVERIFY(KV::getSysBool(QStringLiteral("app_has_installed")));
        // The clock has not moved: this request goes out only because the failure left the expired
        // stamp in place.
        run(home_page_initer::refresh_client_configs(true));
        QCOMPARE(inits().size(), 2);
        QVERIFY(!inits().last().hasField("newinstall"));
    }

    void onlyUserInfo_data()
    {
        QTest::addColumn<bool>("notify");
        QTest::newRow("notify") << true;
        QTest::newRow("quiet") << false;
    }
    void onlyUserInfo()
    {
        QFETCH(bool, notify);
        env.server.setCannedReply("client/init", {200, kOnlyUser});
        run(home_page_initer::refresh_client_configs(notify));
        QCOMPARE(AccountManager::instance().user->name, std::optional<QString>(QStringLiteral("新名字")));
        // notify decides about the event alone; the name and the stamp are stored in both rows.
        QCOMPARE(refreshEvents, notify ? 1 : 0);
        QCOMPARE(KV::getUserInt(QStringLiteral("time_refresh_client_configs")), std::optional<qint64>(now));
    }

    void configsWithoutVersionStoreNothing()
    {
        const auto before = KV::getUserInt(QStringLiteral("time_refresh_client_configs"));
        env.server.setCannedReply("client/init", {200, kBadConfigs});
        // A block of configs without a version stops the whole answer: the valid user in it is not
        // taken either, and the stamp stays old so that the next call asks again.
        run(home_page_initer::refresh_client_configs(true));
        QCOMPARE(KV::getUserInt(QStringLiteral("time_refresh_client_configs")), before);
        QVERIFY(!ApiConfigs::getCoverImageHost().startsWith('x'));
        QVERIFY(AccountManager::instance().user->name != std::optional<QString>(QStringLiteral("不该存")));
    }

    // The session changes while the server answers: the user and settings in the answer belong to
    // the user they were asked for; neither the logged-out entries nor the next user's take them.
    void answerAfterTheSessionChanged_data()
    {
        QTest::addColumn<QString>("next"); // who is logged in when the answer comes ("" nobody)
        QTest::newRow("logged out meanwhile") << QString();
        QTest::newRow("another user logged in meanwhile") << QStringLiteral("u2");
    }
    void answerAfterTheSessionChanged()
    {
        QFETCH(QString, next);
        AccountManager &am = AccountManager::instance();
        // User entries carry the user's id as prefix. With nobody logged in the prefix is empty,
        // so a stray write would land under the bare key "confu_billtimeon".
        const QString nextPrefix = next.isEmpty() ? QString() : next + QLatin1Char('_');
        env.addTestUser(QStringLiteral("u2"));
        env.server.userConfigs(kUid)["billtimeon"] = 1;
        // Cleared beforehand so that the checks below speak of this answer alone: version 3 can
        // only come from it, and so could a user entry or setting found afterwards.
        KV::removeSys(AccountManager::kUserKey);
        KV::removeSys(QStringLiteral("client_config_version"));
        KV::removeSys(nextPrefix + QStringLiteral("confu_billtimeon"));
        KV::removeSys(nextPrefix + QStringLiteral("time_refresh_client_configs"));
        // The hook changes the session once the request has reached the server, so the request
        // still names the demo user while the answer meets another session.
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.ctrlAct() != QLatin1String("client/init"))
                return;
            if (next.isEmpty())
                am.onLogout();
            else
                QVERIFY(env.sessionLogin(next, QStringLiteral("下一个")));
        });
        run(home_page_initer::refresh_client_configs(true));
        // Gives a late write or event time to happen before the checks that nothing was stored or
        // announced.
        QTest::qWait(50);
        // The hook holds references to locals of this function and must be gone before they are.
        env.server.setOnRequest({});
        QCOMPARE(inits().size(), 1);
        QCOMPARE(inits().first().field("uid"), kUid);
        QCOMPARE(am.userId(), next);
        QVERIFY(!KV::getSysString(AccountManager::kUserKey)
                     .value_or(QString())
                     .contains(QStringLiteral("演示用户")));
        QCOMPARE(refreshEvents, 0);
        QVERIFY(!KV::containsSysKey(nextPrefix + QStringLiteral("confu_billtimeon")));
        QVERIFY(!KV::containsSysKey(nextPrefix + QStringLiteral("time_refresh_client_configs")));
        // The server-wide configuration is nobody's: it is stored all the same.
        QCOMPARE(KV::getSysInt(QStringLiteral("client_config_version")), std::optional<qint64>(3));

        // Undoes the setting and the change of session for the cases that follow.
        env.server.userConfigs(kUid).erase("billtimeon");
        QVERIFY(env.sessionLogin(kUid));
    }

    // An answer whose user is not the one logged in: the server-wide configuration before it is
    // stored, the rest is refused: the session keeps its user, the stored user and the settings
    // stay, nothing of the other user is stored, and the stamp is not renewed (the next start asks
    // again).
    void answerAboutAnotherUserIsRefused_data()
    {
        QTest::addColumn<QByteArray>("userinfo");
        QTest::newRow("another id") << QByteArray(R"({"id":"10002","name":"别人"})");
        QTest::newRow("an id number") << QByteArray(R"({"id":10002,"name":"别人"})");
        QTest::newRow("an empty id") << QByteArray(R"({"id":"","name":"别人"})");
    }
    void answerAboutAnotherUserIsRefused()
    {
        QFETCH(QByteArray, userinfo);
        AccountManager &am = AccountManager::instance();
        QVERIFY(env.sessionLogin(kUid));
        run(am.updateInfoOf(kUid, am.user, false));
        KV::removeSys(kUid + QStringLiteral("_confu_billtimeon"));
        const QString storedUser = KV::getSysString(AccountManager::kUserKey).value_or(QString());
        // Without an entry here, the comparison after the refresh would set empty text against
        // empty text and prove nothing.
        QVERIFY(storedUser.contains(QStringLiteral("演示用户")));
        const auto stamp = KV::getUserInt(QStringLiteral("time_refresh_client_configs"));
        // Version 99 differs from the 3 the server normally sends, so finding it shows that this
        // answer's configs were stored although its user was refused.
        env.server.setCannedReply("client/init",
                                  {200, R"({"ec":200,"data":{"configs":{"version":99},"userinfo":)" + userinfo
                                            + R"(,"userconfigs":{"billtimeon":1}}})"});
        run(home_page_initer::refresh_client_configs(true));
        QCOMPARE(am.userId(), kUid);
        QCOMPARE(am.user->name, std::optional<QString>(QStringLiteral("演示用户")));
        QCOMPARE(KV::getSysString(AccountManager::kUserKey).value_or(QString()), storedUser);
        QCOMPARE(KV::getSysInt(QStringLiteral("client_config_version")), std::optional<qint64>(99));
        QCOMPARE(KV::getUserInt(QStringLiteral("time_refresh_client_configs")), stamp);
        // The refused setting may appear neither under the id in the answer nor under that of the
        // session.
        QVERIFY(!KV::containsSysKey(QStringLiteral("10002_confu_billtimeon")));
        QVERIFY(!KV::containsSysKey(kUid + QStringLiteral("_confu_billtimeon")));
        QCOMPARE(refreshEvents, 0);
    }

    // Every way the session's user is replaced checks the user it is given.
    void userOfAnotherIdIsNotTaken()
    {
        AccountManager &am = AccountManager::instance();
        QVERIFY(env.sessionLogin(kUid));
        User other = *am.user;
        other.id = QStringLiteral("10002");
        other.name = QStringLiteral("别人");
        QVERIFY(!run(am.updateInfoOf(kUid, other)));
        QCOMPARE(am.userId(), kUid);
        // The counterpart: the same kind of change under the session's own id is accepted, so the
        // refusal above was due to the id and not to the new name.
        User same = *am.user;
        same.name = QStringLiteral("改名");
        QVERIFY(run(am.updateInfoOf(kUid, same)));
        QCOMPARE(am.user->name, std::optional<QString>(QStringLiteral("改名")));
        QVERIFY(env.sessionLogin(kUid));
    }
};

KELORA_TEST_MAIN(TestClientConfig)
#include "tst_clientconfig.moc"
