/*
 * Runs the account, user and client API classes against a fake server and checks both directions:
 * the exact form body a call sends, and how the reply becomes a result, an error code and a toast.
 * run() returns once the call has its result; the tests then look at the last request the server
 * recorded and at the toasts collected in env. Where a reply of a special shape is needed, a
 * canned one replaces the server's own. init() clears requests, replies and toasts and logs out,
 * so a test that needs a session logs in itself. Parser tests work on JSON directly, without a
 * request.
 */
#include "common/TestMain.h"
#include "core/network/api/AccountAPI.h"
#include "core/network/api/UserAPI.h"
#include "core/network/api/ClientAPI.h"
#include "core/network/security.h"
#include "fakeserver/NetTestEnv.h"

using json = nlohmann::ordered_json;
using nettest::run;

class TestAccountApi : public QObject {
    Q_OBJECT
    nettest::Env env;

    // Call it only after a request has been made: last() needs a list that isn't empty.
    QByteArray lastBody() const { return env.server.requests().last().body; }
    QString demoUid() const { return QString::fromLatin1(FakeServer::kDemoUid); }
    // Uses the token the fake server holds for the demo user, so that requests pass its session
    // check. expiredSessionAnswer() logs in with a different one to get the opposite.
    void loginDemo() { env.loginAs(demoUid(), env.server.tokenOf(demoUid())); }

private slots:
    void initTestCase() { QVERIFY(env.setUp()); }
    void init()
    {
        env.toasts.clear();
        env.server.clearRequests();
        env.server.clearCannedReplies();
        env.logout();
    }

    // The password is sent as its MD5 hex digest. The body has no "fr" pair because nobody is
    // logged in; with a session, the rows of forms_data() expect it at the end.
    void loginSendsDigest()
    {
        const auto res = run(AccountAPI().login(QStringLiteral("13800000000"), QStringLiteral("123456")));
        const QString digest = security::md5Hex(QStringLiteral("123456"));
        // Comparing with a fixed text checks md5Hex itself; the body check below uses its output
        // and would agree with a wrong digest too.
        QCOMPARE(digest, QStringLiteral("e10adc3949ba59abbe56e057f20f883e"));
        QCOMPARE(lastBody(), QByteArray("v=13800000000&pwd=") + digest.toLatin1());
        QCOMPARE(res.ec, 200);
        QVERIFY(res.data && res.data->user && res.data->token);
        QCOMPARE(res.data->user->id, std::optional<QString>(demoUid()));
        QCOMPARE(*res.data->token, env.server.tokenOf(demoUid()));
    }

    void wrongPassword()
    {
        const auto res = run(AccountAPI().login(QStringLiteral("13800000000"), QStringLiteral("bad")));
        QCOMPARE(res.ec, 1001);
        // Comparing the whole list also shows that the error was announced only once.
        QCOMPARE(env.toasts, QStringList{QStringLiteral("账号或密码错误")});
        QVERIFY(!res.data);
    }

    // A reply without a token still counts as a success with data, so code after a login has to
    // check the token separately. The body shows the form encoding, where a space becomes a plus
    // sign.
    void loginDataWithoutToken()
    {
        env.server.setCannedReply(QStringLiteral("account/loginwx"),
                                  {200, R"({"ec":200,"data":{"user":{"id":"9","name":"n"}}})"});
        const auto res = run(AccountAPI().loginByWX(QStringLiteral("code 1")));
        QCOMPARE(lastBody(), QByteArray("wxcode=code+1"));
        QVERIFY(res.data->user);
        QVERIFY(!res.data->token);
    }

    // The number in "which" selects the call in forms(), and the body is compared byte for byte,
    // so the order of the fields counts too.
    void forms_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // Added to requests made during a session; its value is the id of the logged-in user.
        const QByteArray fr = "&fr=10001";
        const QByteArray emptyPwd = security::md5Hex(QString()).toLatin1();
        // A real plus sign must be sent as %2B, since a bare plus would be decoded as a space:
        // "t+1" becomes "t%2B1".
        QTest::newRow("bind qq") << 0 << "account/bind" << QByteArray("pt=5&ptuid=p1&access_token=t%2B1") + fr;
        QTest::newRow("bindAccount no pwd") << 1 << "account/bindaccount"
                                            << QByteArray("uid=10001&account=a%40b.c&code=1234&pwd=") + emptyPwd + fr;
        QTest::newRow("unbind") << 2 << "account/unbind" << QByteArray("uid=10001&pt=3") + fr;
        QTest::newRow("verify code") << 3 << "account/getverifycode" << QByteArray("v=a%40b.c&t=1") + fr;
        QTest::newRow("remove login") << 4 << "account/removelogin" << QByteArray("uid=10001&did=7&v=dev-1") + fr;
        // Here and in the "set pwd" row pwd is sent exactly as given, whereas login() makes the
        // digest itself. Callers of these two pass the value the server is to receive.
        QTest::newRow("cancel") << 5 << "account/cancelaccount" << QByteArray("uid=10001&pwd=abc") + fr;
        QTest::newRow("user update") << 6 << "user/update" << QByteArray("uid=10001&v=%7B%22name%22%3A%22x%22%7D") + fr;
        // "newinstall" is sent only when true; the next row passes false and expects no such
        // field.
        QTest::newRow("client init new") << 7 << "client/init" << QByteArray("uid=10001&v=-1&newinstall=true") + fr;
        QTest::newRow("client init") << 8 << "client/init" << QByteArray("uid=10001&v=3") + fr;
        QTest::newRow("set pwd") << 9 << "account/setpwd" << QByteArray("account=13800000000&code=1&pwd=d") + fr;
    }
    void forms()
    {
        QFETCH(int, which);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        loginDemo();
        const QString uid = demoUid();
        qint64 ec = 0;
        // There is no default case: a new data row needs its own case here, or ec stays 0 and the
        // check for 200 fails.
        switch (which) {
        // The temporary API object lives to the end of the full expression, and run() returns only
        // with the result, so the object outlasts its request.
        case 0: ec = run(AccountAPI().bind(5, "p1", "t+1")).ec; break;
        case 1: ec = run(AccountAPI().bindAccount(uid, "a@b.c", "1234")).ec; break;
        case 2: ec = run(AccountAPI().unbind(uid, 3)).ec; break;
        case 3: ec = run(AccountAPI().getVerifyCode("a@b.c", 1)).ec; break;
        case 4: ec = run(AccountAPI().removeLoginRecord(uid, 7, "dev-1")).ec; break;
        case 5: ec = run(AccountAPI().deleteAccount(uid, "abc")).ec; break;
        case 6: ec = run(UserAPI().updateInfo(uid, R"({"name":"x"})")).ec; break;
        case 7: ec = run(ClientAPI().init(uid, -1, true)).ec; break;
        case 8: ec = run(ClientAPI().init(uid, 3, false)).ec; break;
        case 9: ec = run(AccountAPI().resetPassword("13800000000", "1", "d")).ec; break;
        }
        QCOMPARE(ec, 200);
        const auto &req = env.server.requests().last();
        QCOMPARE(req.ctrl + '/' + req.act, path);
        QCOMPARE(req.body, body);
    }

    // The answers that give the logged-in user back after a change of the account must name that
    // user: another one (or none by id) is a reply of the wrong shape, refused with its toast.
    void userAnswersNameTheSessionsUser_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<qint64>("ec");
        // Three calls with three answers each give nine rows. Only an answer with the id of the
        // session's user, 10001, is accepted.
        for (const char *path : {"account/unbind", "account/bindaccount", "account/bindwx"}) {
            QTest::addRow("%s, the same user", path) << path << QByteArray(R"({"id":"10001","name":"n"})") << qint64(200);
            QTest::addRow("%s, another user", path) << path << QByteArray(R"({"id":"10002","name":"n"})") << qint64(-1);
            QTest::addRow("%s, an empty id", path) << path << QByteArray(R"({"id":"","name":"n"})") << qint64(-1);
        }
    }
    void userAnswersNameTheSessionsUser()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, user);
        QFETCH(qint64, ec);
        loginDemo();
        const QString uid = demoUid();
        // The server's answer says 200 in all rows, so a -1 can only come from the client's own
        // check of the user id.
        env.server.setCannedReply(path, {200, R"({"ec":200,"data":{"user":)" + user + "}}"});
        APIResult<User> res;
        if (path == "account/unbind")
            res = run(AccountAPI().unbind(uid, 2));
        else if (path == "account/bindaccount")
            res = run(AccountAPI().bindAccount(uid, "a@b.c", "1234"));
        else
            res = run(AccountAPI().bindWX(uid, "code"));
        // Makes sure the call really went to the path that has the canned reply; otherwise the
        // codes below would prove nothing.
        QCOMPARE(env.server.requests().last().ctrlAct(), path);
        QCOMPARE(res.ec, ec);
        if (ec == 200) {
            QVERIFY(res.data && res.data->id == std::optional<QString>(uid));
            QVERIFY(env.toasts.isEmpty());
        } else {
            QVERIFY(!res.data);
            QCOMPARE(env.toasts, QStringList{QStringLiteral("请求失败，请稍后重试")});
        }
    }

    void loginRecords()
    {
        loginDemo();
        auto res = run(AccountAPI().getLoginRecords(demoUid()));
        QCOMPARE(res.ec, 200);
        QCOMPARE(res.data->size(), 1);
        QVERIFY(res.data->first().isCurrent);
        // Data without a "list" gives an empty list, not a missing one, so a successful reply can
        // be shown as "no devices" with no special case.
        env.server.setCannedReply(QStringLiteral("account/loginrecords2"), {200, R"({"ec":200,"data":{}})"});
        res = run(AccountAPI().getLoginRecords(demoUid()));
        QCOMPARE(res.ec, 200);
        QVERIFY(res.data && res.data->isEmpty());
    }

    // Elements that are no device entry are left out; the rest of the list is read.
    void loginRecordElements_data()
    {
        // The ids expected back keep the order of the elements that are left. In the first row
        // null drops out between 1 and 3, and the entry after it is still read.
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("null in the middle")
            << QByteArray(R"([{"id":1,"name":"a"},null,{"id":3,"name":"c"}])") << QList<qint64>{1, 3};
        QTest::newRow("a number") << QByteArray(R"([7,{"id":2,"name":"b"}])") << QList<qint64>{2};
        QTest::newRow("a text and a list")
            << QByteArray(R"([{"id":4},"x",[],{"id":5}])") << QList<qint64>{4, 5};
        QTest::newRow("all fine") << QByteArray(R"([{"id":1},{"id":2,"iscurrent":1}])")
                                  << QList<qint64>{1, 2};
        QTest::newRow("only null") << QByteArray(R"([null])") << QList<qint64>{};
    }
    void loginRecordElements()
    {
        QFETCH(QByteArray, list);
        QFETCH(QList<qint64>, ids);
        // The parser looks for the array under "list" in the reply's data object, so the row's
        // array is wrapped in the same way.
        json data = json::object();
        data["list"] = json::parse(list.constData());
        std::optional<QList<LoginRecord>> records;
        // Turns an exception from the parser into a failed row that shows its text.
        try {
            records = LoginRecordListParser().parseFromJson(data);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QVERIFY(records);
        QList<qint64> got;
        for (const LoginRecord &r : *records)
            got.append(r.id.value_or(-1));
        QCOMPARE(got, ids);
    }

    // Through the request: a null device entry still gives the list.
    void loginRecordsWithNullEntry()
    {
        loginDemo();
        env.server.setCannedReply(
            QStringLiteral("account/loginrecords2"),
            {200, R"({"ec":200,"data":{"list":[null,{"id":9,"deviceid":"d","name":"n"}]}})"});
        const auto res = run(AccountAPI().getLoginRecords(demoUid()));
        QCOMPARE(res.ec, 200);
        QVERIFY(res.data);
        QCOMPARE(res.data->size(), 1);
        QCOMPARE(res.data->first().id.value_or(-1), 9);
    }

    // The code is 200 and yet there is no data: success alone doesn't mean a new token arrived, so
    // the data must be checked before the old token is replaced.
    void refreshTokenWithoutValue()
    {
        loginDemo();
        env.server.setCannedReply(QStringLiteral("account/refreshtoken"), {200, R"({"ec":200,"data":{}})"});
        const auto res = run(AccountAPI().refreshToken(demoUid()));
        QCOMPARE(res.ec, 200);
        QVERIFY(!res.data);
        QCOMPARE(env.server.requests().last().body, QByteArray("uid=10001&fr=10001"));
    }

    void expiredSessionAnswer()
    {
        // This token isn't the one the server holds for the user, so the request is answered as an
        // expired session.
        env.loginAs(demoUid(), QStringLiteral("stale"));
        // Zeroed after the login, so only what the call below causes is counted: one logout
        // request and one toast.
        env.logoutRequests = 0;
        const auto res = run(UserAPI().updateConfig(demoUid(), R"({"billflag":1})"));
        QCOMPARE(res.ec, 8888);
        QCOMPARE(env.logoutRequests, 1);
        QCOMPARE(env.toasts, QStringList{QStringLiteral("登录已失效，请重新登录")});
    }

    void baseParsers()
    {
        // Fractions are cut towards zero: 4.9 gives 4 and -2.5 gives -2, where rounding down would
        // give -3.
        const json ints = json::parse(R"({"list":[3,4.9,5,-2.5]})");
        QCOMPARE(*IntListParser().parseFromJson(ints), (QList<qint64>{3, 4, 5, -2}));
        // Null elements are skipped, so the result can be shorter than the list received.
        const json texts = json::parse(R"({"list":["a",null,"b"]})");
        QCOMPARE(*StringListParser().parseFromJson(texts), (QList<QString>{"a", "b"}));
        // A missing list and a null list both read as empty, but a value of another kind, such as
        // an object, throws TypeError.
        QVERIFY(StringListParser().parseFromJson(json::object())->isEmpty());
        QVERIFY(StringListParser().parseFromJson(json::parse(R"({"list":null})"))->isEmpty());
        QVERIFY_THROWS_EXCEPTION(TypeError, StringListParser().parseFromJson(json::parse(R"({"list":{}})")));
        // Text isn't converted to a number, not even "1".
        QVERIFY_THROWS_EXCEPTION(TypeError, IntListParser().parseFromJson(json::parse(R"({"list":["1"]})")));
        // The value parsers differ when "v" is missing: the integer one gives 0, so absent and
        // zero look alike, while the text and JSON ones give no value at all.
        QCOMPARE(*IntValueParser().parseFromJson(json::object()), 0);
        QCOMPARE(*IntValueParser().parseFromJson(json::parse(R"({"v":12})")), 12);
        QVERIFY_THROWS_EXCEPTION(TypeError, IntValueParser().parseFromJson(json::parse(R"({"v":"12"})")));
        QVERIFY(!StringValueParser().parseFromJson(json::object()));
        QCOMPARE(*StringValueParser().parseFromJson(json::parse(R"({"v":"tok"})")), QStringLiteral("tok"));
        QVERIFY(!JsonValueParser().parseFromJson(json::object()));
        QVERIFY_THROWS_EXCEPTION(TypeError, JsonValueParser().parseFromJson(json::parse(R"({"v":1})")));
    }
};

KELORA_TEST_MAIN(TestAccountApi)
#include "tst_accountapi.moc"
