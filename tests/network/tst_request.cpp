/*
 * Sends real requests through CommonRequest to servers on the local machine and checks both ends:
 * the headers, body and signature that go out, and the result code, data, toasts and logout
 * requests that come back. The ordinary cases talk to the fake server held by the shared test
 * environment, with canned replies where a special answer is needed. Time-out, upload and size
 * cases point the environment at a small server of their own instead. Since the environment and
 * the shared network client outlive a single test, the per-test setup puts them back to a known
 * state before the next one. The encoding and signing helpers are also checked directly, without a
 * network.
 */
#include "common/TestMain.h"
#include "utils/Clock.h"
#include "core/Configs.h"
#include "bean/json_bounded.h"
#include "core/kv/KV.h"
#include "core/network/CommonRequest.h"
#include "core/network/FormCodec.h"
#include "core/network/security.h"
#include "deploy_config.h"
#include "fakeserver/NetTestEnv.h"
#include "common/LargeReplyServer.h"
#include "common/TrickleServer.h"

#include <QCryptographicHash>
#include <QThread>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <atomic>
#include <functional>

using json = nlohmann::ordered_json;
using nettest::run;

namespace {
// Hands the JSON it was given back as the parsed data, so a test can compare exactly what the
// request passed to its parser.
struct EchoParser : AbsParser<json> {
    std::optional<json> parseFromJson(const json &data) const override
    {
        // A null becomes "no value", so that has_value() on the result tells missing data from
        // present data.
        if (data.is_null())
            return std::nullopt;
        return data;
    }
};
// Notes the thread it reads on.
template<bool Aside>
struct ThreadParser : AbsParser<json> {
    // Lets the same parser run in both kinds: longReplyIsReadAside uses the true form and the
    // false form and compares the thread each one was read on.
    static constexpr bool kReadsAside = Aside;
    // Static because the tests pass temporary parsers and look at the thread afterwards; the two
    // template forms have a variable each. Atomic because the store may happen on a worker while
    // the test thread does the reading.
    static inline std::atomic<QThread *> readOn = nullptr;
    std::optional<json> parseFromJson(const json &data) const override
    {
        readOn = QThread::currentThread();
        return data;
    }
};
// Fails on whatever data it gets, to show in parserKeyAndFaults that an exception from a parser
// ends as a failed result and does not escape from the request.
struct ThrowingParser : AbsParser<int> {
    std::optional<int> parseFromJson(const json &) const override { throw TypeError("bad kind"); }
};

// Lower-case hex digest of the UTF-8 text, always 32 digits. The signature test uses it to rebuild
// the expected values apart from the code under test.
QString md5(const QString &s)
{
    return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Md5).toHex());
}
} // namespace

// QtTest runs the private slots in the order they are declared and pairs a test with the function
// of the same name plus _data. The longer tests are only declared here and defined below.
class TestRequest : public QObject {
    Q_OBJECT
    nettest::Env env;

private slots:
    // Runs once. If the environment cannot be set up, QtTest skips all the tests, since none could
    // give a meaningful answer.
    void initTestCase() { QVERIFY(env.setUp()); }
    // QtTest calls this before each test function and again before each data row, so a row never
    // sees the toasts, recorded requests, canned replies or login of the one before.
    void init()
    {
        env.toasts.clear();
        env.logoutRequests = 0;
        env.server.clearRequests();
        env.server.clearCannedReplies();
        env.logout();
        // Undoes the tests that point the environment at a server of their own or at a closed
        // port.
        env.pointAtServer();
        // 0 takes the override of the time-out away: namedTimeoutUsesOwnClient relies on it when
        // it expects 15000 ms.
        AbsRequest::setDefaultTimeoutMsForTest(0);
    }

    // Form encoding: a blank becomes a plus sign, so a real plus has to be escaped as %2B. Text
    // outside ASCII is escaped byte by byte from UTF-8, which gives three escapes for each Chinese
    // character here.
    void formComponent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("plain") << "abcXYZ019-._~" << QByteArray("abcXYZ019-._~");
        QTest::newRow("blank") << "a b" << QByteArray("a+b");
        QTest::newRow("reserved") << "a=b&c+d/e?" << QByteArray("a%3Db%26c%2Bd%2Fe%3F");
        QTest::newRow("json") << "{\"a\":[1, 2]}" << QByteArray("%7B%22a%22%3A%5B1%2C+2%5D%7D");
        QTest::newRow("chinese") << "餐饮" << QByteArray("%E9%A4%90%E9%A5%AE");
        // These five marks are escaped in a form but kept by encodeUriComponent, so the two
        // encoders cannot stand in for each other.
        QTest::newRow("star") << "*!'()" << QByteArray("%2A%21%27%28%29");
    }
    void formComponent()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, encoded);
        QCOMPARE(form_codec::encodeComponent(text), encoded);
        // The way back: the encoded text is put under a key and decoded as a whole form. value(0)
        // gives an empty pair if nothing was decoded, so that case ends in a failed comparison and
        // not in a crash.
        QCOMPARE(form_codec::decodeForm("k=" + encoded).value(0).second, text);
    }

    // The stricter sibling of the form rules: a blank is %20 and not a plus, and the marks !~*'()
    // stay as they are.
    void uriComponent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("version") << "3.0.7" << "3.0.7";
        QTest::newRow("blank") << "Debian 12" << "Debian%2012";
        QTest::newRow("kept") << "a-_.!~*'()" << "a-_.!~*'()";
        QTest::newRow("utf8") << "电脑" << "%E7%94%B5%E8%84%91";
    }
    void uriComponent()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(form_codec::encodeUriComponent(text), encoded);
    }

    // Checks how parameters are collected before anything is sent: which calls add a pair, which
    // are dropped, and how each type is written as text.
    void paramRules()
    {
        CommonRequest r;
        r.path(QStringLiteral("bill"), QStringLiteral("list"));
        QCOMPARE(r.url(), QStringLiteral("bill/list"));
        // Setting the path adds no parameters: params() stays empty until a first one is given.
        QVERIFY(!r.params());
        // An empty user id is still recorded as a uid with no text. It is also the first uid, so
        // the "second" given on the next line is ignored rather than replacing it.
        r.userId(QString());
        r.param(QStringLiteral("uid"), QStringLiteral("second"));
        // A parameter without a name and one whose optional holds nothing are both left out,
        // unlike the empty uid above.
        r.param(QString(), QStringLiteral("x"));
        r.param(QStringLiteral("absent"), std::optional<qint64>());
        // Too large for a double to hold exactly (beyond 2^53), so any detour through floating
        // point would change the last digits.
        r.param(QStringLiteral("n"), qint64(123456789012345678));
        // A whole double keeps its ".0", and a list is written with a comma and a blank between
        // its members.
        r.param(QStringLiteral("d"), 3.0);
        r.param(QStringLiteral("d2"), 12.5);
        r.param(QStringLiteral("b"), true);
        r.param(QStringLiteral("ids"), QList<qint64>{12, 34});
        // The pairs stay in the order they were added, which is also the order of the encoded
        // form.
        const TextPairs expected = {{"uid", ""},   {"n", "123456789012345678"}, {"d", "3.0"},
                                    {"d2", "12.5"}, {"b", "true"},              {"ids", "[12, 34]"}};
        QCOMPARE(*r.params(), expected);
        // The blank inside the list text turns into a plus here: "[12, 34]" becomes
        // %5B12%2C+34%5D.
        QCOMPARE(form_codec::encodeForm(*r.params()),
                 QByteArray("uid=&n=123456789012345678&d=3.0&d2=12.5&b=true&ids=%5B12%2C+34%5D"));
    }

    // One logged-in request checked in full as the server received it: the body byte for byte,
    // then the order and the values of the headers.
    void headersAndBody()
    {
        // The token is the one the server itself holds for this user, so that the request is
        // accepted as logged in.
        env.loginAs(QString::fromLatin1(FakeServer::kDemoUid), env.server.tokenOf(QString::fromLatin1(FakeServer::kDemoUid)));
        CommonRequest r;
        r.path(QStringLiteral("bill"), QStringLiteral("list"));
        r.userId(env.uid);
        r.bookId(-1);
        r.value(QStringLiteral("a b&c"));
        r.header(CommonRequest::HEADER_TIME_ZONE_OFFSET, qint64(28800));
        r.header(QStringLiteral("Reso"), QStringLiteral("1,1"));
        const auto res = run(r.post());
        QCOMPARE(res.ec, 200);
        QVERIFY(env.toasts.isEmpty());
        const auto reqs = env.server.requestsTo(QStringLiteral("bill"), QStringLiteral("list"));
        QCOMPARE(reqs.size(), 1);
        const auto &got = reqs.first();
        // The parameters come in the order of the calls above, and fr with the logged-in user's id
        // is added after them although the test never set it.
        QCOMPARE(got.body, QByteArray("uid=10001&bookid=-1&v=a+b%26c&fr=10001"));
        QCOMPARE(got.contentType, QStringLiteral("application/x-www-form-urlencoded;charset=utf-8"));
        const QStringList ours = {"Accept", "VS",   "VSN", "os",    "devid", "osvs", "Pkg",   "Mk",
                                  "Reso",   "Ctrl", "Act", "Reqid", "Tok",   "utoken", "timezoneoffset"};
        // Collects our headers in the order they arrived, spelled as in the list above so that
        // upper and lower case do not matter. Others, such as Host, are passed over. A header sent
        // twice would be listed twice, so the comparison catches doubles as well as a wrong order.
        QStringList order;
        for (const auto &h : got.headers)
            for (const QString &n : ours)
                if (h.first.compare(n, Qt::CaseInsensitive) == 0)
                    order << n;
        QCOMPARE(order, ours);
        QCOMPARE(got.header("Accept"), QStringLiteral("application/json"));
        QCOMPARE(got.header("VS"), QStringLiteral("700"));
        QCOMPARE(got.header("VSN"), QStringLiteral("3.0.7"));
        QCOMPARE(got.header("os"), QStringLiteral("-1"));
        QCOMPARE(got.header("devid"), Configs::getDeviceID());
        QCOMPARE(got.header("Pkg"), QString::fromUtf8(deploy::kPackageId));
        QCOMPARE(got.header("Mk"), QString::fromUtf8(deploy::kMarket));
        QCOMPARE(got.header("Reso"), QStringLiteral("1,1")); // the request's own header replaced it
        QCOMPARE(got.header("Ctrl"), QStringLiteral("bill"));
        QCOMPARE(got.header("Act"), QStringLiteral("list"));
        QCOMPARE(got.header("utoken"), *env.token);
        QCOMPARE(got.header("timezoneoffset"), QStringLiteral("28800"));
        QVERIFY(got.header("Devbrand").isEmpty());
    }

    // Without a login neither fr nor the token may be sent; as this request has no parameters of
    // its own, its body must be empty.
    void loggedOutRequestHasNoUserParts()
    {
        CommonRequest r;
        r.path(QStringLiteral("book"), QStringLiteral("typeList"));
        QCOMPARE(run(r.post()).ec, 200);
        const auto got = env.server.requests().last();
        QVERIFY(got.body.isEmpty());
        // Keeps the loop below from passing merely because no headers were recorded.
        QVERIFY(!got.headers.isEmpty());
        QVERIFY(got.header("utoken").isEmpty());
        // An empty text from header() could also mean a header sent without a value, so the names
        // are searched to show that utoken is absent altogether.
        for (const auto &h : got.headers)
            QVERIFY(h.first.compare("utoken", Qt::CaseInsensitive) != 0);
    }

    // A caller's own fr is kept, and the user's id is not added as a second one even though a user
    // is logged in.
    void ownFrWins()
    {
        env.loginAs(QString::fromLatin1(FakeServer::kDemoUid), env.server.tokenOf(QString::fromLatin1(FakeServer::kDemoUid)));
        CommonRequest r;
        r.path(QStringLiteral("client"), QStringLiteral("init"));
        r.param(QStringLiteral("fr"), QStringLiteral("own"));
        run(r.post());
        QCOMPARE(env.server.requests().last().body, QByteArray("fr=own"));
    }

    // Fixes the clock and rebuilds the request id and token by hand. The id covers the package,
    // the time in seconds plus build and first secret, the module, the action and the second
    // secret; the token then covers the id, the third secret, the module, the encoded id and the
    // action.
    void signature()
    {
        kclock::setSource([] { return qint64(1700000000123); });
        const QString pkg = QStringLiteral("com.example.pkg");
        const QString id = security::buildRequestId(700, pkg, QStringLiteral("bill"), QStringLiteral("syncall"));
        bool digits = false;
        const qint64 n = QString::fromUtf8(deploy::kSignSecret1).toLongLong(&digits);
        // The sum can be rebuilt only if the first secret is a number. With 5 as an example, the
        // text after the package name would be 1700000705, that is 1700000000 + 700 + 5. For a
        // secret that is no number this check is passed over.
        if (digits) {
            const QString expectedId = md5(pkg + QString::number(1700000000 + 700 + n) + "bill" + "syncall"
                                           + QString::fromUtf8(deploy::kSignSecret2));
            QCOMPARE(id, expectedId);
        }
        // Pinned values for the build's test secrets, so a change of the recipe is noticed.
        if (QByteArray(deploy::kSignSecret1) == "test-secret-1" && QByteArray(deploy::kSignSecret2) == "test-secret-2"
            && QByteArray(deploy::kSignSecret3) == "test-secret-3" && QByteArray(deploy::kSignSecret4) == "test-secret-4") {
            QCOMPARE(id, QStringLiteral("42e39e07787232fda9d2c9fafd5132fa"));
            QCOMPARE(security::buildRequestToken(id, "bill", "syncall"),
                     QStringLiteral("14504fd9d48e2ed6949e2125018b375f"));
        }
        QCOMPARE(id.size(), 32);
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(id).hasMatch());
        // The encoded id is a digest of its own, and it sits between module and action in the
        // token, so the token depends on the id twice.
        const QString enc = md5(id + QString::fromUtf8(deploy::kSignSecret4));
        QCOMPARE(security::_encreqid(id), enc);
        QCOMPARE(security::buildRequestToken(id, "bill", "syncall"),
                 md5(id + QString::fromUtf8(deploy::kSignSecret3) + "bill" + enc + "syncall"));
        // Same second, same inputs: same id. Any change of second, build, module or action: another.
        kclock::setSource([] { return qint64(1700000000999); });
        QCOMPARE(security::buildRequestId(700, pkg, "bill", "syncall"), id);
        kclock::setSource([] { return qint64(1700000001000); });
        QVERIFY(security::buildRequestId(700, pkg, "bill", "syncall") != id);
        kclock::setSource([] { return qint64(1700000000123); });
        QVERIFY(security::buildRequestId(701, pkg, "bill", "syncall") != id);
        QVERIFY(security::buildRequestId(700, pkg, "bills", "syncall") != id);
        QVERIFY(security::buildRequestId(700, pkg, "bill", "list") != id);
        // Takes the fixed clock away; init() does not touch it, so it would otherwise stay in
        // force for the tests that follow.
        kclock::setSource({});
    }

    // Shows that the fake server really checks signatures, which is what gives the 200 answers in
    // the other tests their weight as proof of correct signing.
    void serverRejectsWrongSignature()
    {
        // Sent with a plain network manager, because CommonRequest would sign the request itself.
        // All the expected headers are there, and Reqid and Tok have the right form of 32 hex
        // digits, so only their values are wrong.
        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(env.server.baseUrl() + "bill/list"));
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded;charset=utf-8");
        for (const char *h : {"Accept", "VS", "VSN", "os", "devid", "osvs", "Pkg", "Mk", "Reso"})
            req.setRawHeader(h, "700");
        req.setRawHeader("Ctrl", "bill");
        req.setRawHeader("Act", "list");
        req.setRawHeader("Reqid", "0123456789abcdef0123456789abcdef");
        req.setRawHeader("Tok", "0123456789abcdef0123456789abcdef");
        QNetworkReply *reply = nam.post(req, QByteArray("uid="));
        // post() just starts the request; the signal comes later from the event loop, so a spy
        // made after it misses nothing.
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(5000));
        const json body = json::parse(reply->readAll().toStdString());
        // The refusal is read from the ec in the reply's JSON, not from the HTTP status.
        QCOMPARE(body["ec"].get<int>(), 403);
        reply->deleteLater();
    }

    void replyTable_data();
    void replyTable();
    void hookTakesOver();
    void malformedReplyQuotesNoSecret();
    void parserKeyAndFaults();
    void receiveTimeout();
    void tricklingReply_data();
    void tricklingReply();
    void longUploadIsNotTimedOut();
    void noConnection();
    void namedTimeoutUsesOwnClient();
    void oversizedReplyIsCutOff_data();
    void oversizedReplyStopsInTheReadThatPassesTheLimit();
    void deeplyNestedReplyFails_data();
    void deeplyNestedReplyFails();
    void longReplyIsReadAside_data();
    void longReplyIsReadAside();
    void oversizedReplyIsCutOff();
};

// Each row gives a reply and what the client must make of it. An ec of -1 stands for a failure
// found on the client's side (HTTP status, bad JSON, a member of the wrong kind); other codes are
// the server's own.
void TestRequest::replyTable_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("ec");
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<bool>("hasJson");
    QTest::addColumn<int>("logouts");
    QTest::addColumn<int>("hasmore"); // -1 absent, 0 false, 1 true

    QTest::newRow("200 no message") << 200 << QByteArray(R"({"ec":200,"em":"","data":{"list":[]}})") << qint64(200)
                                    << QStringList() << true << 0 << -1;
    QTest::newRow("200 hasmore 1") << 200 << QByteArray(R"({"ec":200,"data":{"list":[],"hasmore":1}})")
                                   << qint64(200) << QStringList() << true << 0 << 1;
    QTest::newRow("200 hasmore 0") << 200 << QByteArray(R"({"ec":200,"data":{"hasmore":0}})") << qint64(200)
                                   << QStringList() << true << 0 << 0;
    QTest::newRow("200 with message") << 200 << QByteArray(R"({"ec":200,"em":"保存成功","data":{}})")
                                      << qint64(200) << QStringList{"保存成功"} << true << 0 << -1;
    // Success does not need data: the request counts as 200 and shows no toast, but the result
    // carries no JSON.
    QTest::newRow("200 without data") << 200 << QByteArray(R"({"ec":200})") << qint64(200) << QStringList()
                                      << false << 0 << -1;
    // For ec 8888 the em is itself JSON text with a code and a msg. The toast shows the inner msg,
    // and code 40005 asks for a logout as well; the next row has another code and gets the toast
    // alone.
    QTest::newRow("8888 40005") << 200
                                << QByteArray(R"({"ec":8888,"em":"{\"code\":40005,\"msg\":\"请重新登录\"}"})")
                                << qint64(8888) << QStringList{"请重新登录"} << false << 1 << -1;
    QTest::newRow("8888 other") << 200 << QByteArray(R"({"ec":8888,"em":"{\"code\":8001,\"msg\":\"重复导入\"}"})")
                                << qint64(8888) << QStringList{"重复导入"} << false << 0 << -1;
    QTest::newRow("500 message") << 200 << QByteArray(R"({"ec":500,"em":"余额不足"})") << qint64(500)
                                 << QStringList{"余额不足"} << false << 0 << -1;
    // An error with an empty message falls back to the general failure text, so the user is not
    // shown a blank toast.
    QTest::newRow("500 empty") << 200 << QByteArray(R"({"ec":500,"em":""})") << qint64(500)
                               << QStringList{"请求失败，请稍后重试"} << false << 0 << -1;
    // With a failing HTTP status the toast names the status, and the body is not shown.
    QTest::newRow("http 500") << 500 << QByteArray("oops") << qint64(-1)
                              << QStringList{"请求失败: (type=Http status error [500])"} << false << 0 << -1;
    QTest::newRow("http 404") << 404 << QByteArray() << qint64(-1)
                              << QStringList{"请求失败: (type=Http status error [404])"} << false << 0 << -1;
    QTest::newRow("not json") << 200 << QByteArray("<html>") << qint64(-1) << QStringList{"请求失败，请稍后重试"} << false
                              << 0 << -1;
    QTest::newRow("array") << 200 << QByteArray("[1,2]") << qint64(-1) << QStringList{"请求失败，请稍后重试"} << false << 0
                           << -1;
    // The kinds are strict: "200" as text is not read as the number 200, and the whole reply
    // counts as broken.
    QTest::newRow("ec text") << 200 << QByteArray(R"({"ec":"200","data":{}})") << qint64(-1)
                             << QStringList{"请求失败，请稍后重试"} << false << 0 << -1;
    QTest::newRow("data array") << 200 << QByteArray(R"({"ec":200,"data":[1]})") << qint64(-1)
                                << QStringList{"请求失败，请稍后重试"} << false << 0 << -1;
    // A message of the wrong kind spoils the envelope, so the result is -1 and not the 500 that
    // the reply names.
    QTest::newRow("em number") << 200 << QByteArray(R"({"ec":500,"em":5})") << qint64(-1)
                               << QStringList{"请求失败，请稍后重试"} << false << 0 << -1;
    // Here em should hold JSON and does not, so the server's 8888 is replaced by a format failure.
    QTest::newRow("8888 em not json") << 200 << QByteArray(R"({"ec":8888,"em":"oops"})") << qint64(-1)
                                      << QStringList{"请求失败，请稍后重试"} << false << 0 << -1;
}
void TestRequest::replyTable()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(qint64, ec);
    QFETCH(QStringList, toasts);
    QFETCH(bool, hasJson);
    QFETCH(int, logouts);
    QFETCH(int, hasmore);
    env.server.setCannedReply(QStringLiteral("bill/list"), {status, body, false, true});
    CommonRequest r;
    r.path(QStringLiteral("bill"), QStringLiteral("list"));
    const auto res = run(r.post(EchoParser()));
    QCOMPARE(res.ec, ec);
    // Compared before the loop, which uses the same index for both lists.
    QCOMPARE(env.toasts.size(), toasts.size());
    for (int i = 0; i < toasts.size(); ++i) {
        if (toasts[i].endsWith('*'))
            QVERIFY2(env.toasts[i].startsWith(toasts[i].chopped(1)) && env.toasts[i].size() > toasts[i].size(),
                     qPrintable(env.toasts[i]));
        else
            QCOMPARE(env.toasts[i], toasts[i]);
    }
    QCOMPARE(res.json.has_value(), hasJson);
    QCOMPARE(env.logoutRequests, logouts);
    // hasmore has three states: absent must stay an empty optional and must not turn into false.
    QCOMPARE(res.hasmore.has_value(), hasmore >= 0);
    if (hasmore >= 0)
        QCOMPARE(*res.hasmore, hasmore == 1);
    // EchoParser returns whatever it is given, so on success there is parsed data exactly when the
    // reply had data. With any other code there must be none, even if the server sent some.
    if (ec == 200)
        QCOMPARE(res.data.has_value(), hasJson);
    else
        QVERIFY(!res.data);
    // Set for codes the server itself gave, such as 500 and 8888, and not for the client's own -1.
    QCOMPARE(res.serverError, ec != 200 && ec != -1);
}

// A parse error from the JSON library can quote the text it last read, which here would be part of
// a login token. The toast must therefore be the general text and nothing more.
void TestRequest::malformedReplyQuotesNoSecret()
{
    // A raw control character inside a JSON string is not allowed, so parsing stops in the middle
    // of the token's value.
    env.server.setCannedReply(QStringLiteral("account/login"),
                              {200, "{\"ec\":200,\"data\":{\"token\":\"s3cr3t-tok\x01en\"}}", false, true});
    CommonRequest r;
    r.path(QStringLiteral("account"), QStringLiteral("login"));
    const auto res = run(r.post(EchoParser()));
    QCOMPARE(res.ec, -1);
    QCOMPARE(env.toasts.size(), 1);
    QCOMPARE(env.toasts.first(), QStringLiteral("请求失败，请稍后重试"));
}

// The reply would normally bring a toast and a logout request. As the hook returns true, the
// request does neither, while the caller still gets the code in the result.
void TestRequest::hookTakesOver()
{
    env.server.setCannedReply(QStringLiteral("import/submitfile"),
                              {200, R"({"ec":8888,"em":"{\"code\":40005,\"msg\":\"x\"}"})", false, true});
    CommonRequest r;
    r.path(QStringLiteral("import"), QStringLiteral("submitfile"));
    QList<qint64> seen;
    r.onRequestError([&](qint64 code, const QString &) {
        seen << code;
        return true;
    });
    const auto res = run(r.post());
    QCOMPARE(res.ec, 8888);
    QCOMPARE(seen, QList<qint64>{8888});
    QVERIFY(env.toasts.isEmpty());
    QCOMPARE(env.logoutRequests, 0);
}

void TestRequest::parserKeyAndFaults()
{
    env.server.setCannedReply(QStringLiteral("a/b"), {200, R"({"ec":200,"data":{"user":{"id":"7"},"x":1}})"});
    CommonRequest r;
    r.path(QStringLiteral("a"), QStringLiteral("b"));
    EchoParser p;
    // With a key set, the parser is given just that member of data; the result's json still holds
    // the whole of data, as the two dumps below show.
    p.key = QStringLiteral("user");
    auto res = run(r.post(p));
    QCOMPARE(res.ec, 200);
    QCOMPARE(res.data->dump(), std::string(R"({"id":"7"})"));
    QCOMPARE(res.json->dump(), std::string(R"({"user":{"id":"7"},"x":1})"));

    // A member of the wrong kind under the key, and a parser that throws: format failures.
    env.server.setCannedReply(QStringLiteral("a/b"), {200, R"({"ec":200,"data":{"user":"7"}})"});
    CommonRequest r2;
    r2.path(QStringLiteral("a"), QStringLiteral("b"));
    res = run(r2.post(p));
    QCOMPARE(res.ec, -1);
    QVERIFY(!res.data);
    // This one toast belongs to the second request; the first succeeded silently.
    QCOMPARE(env.toasts.size(), 1);
    QCOMPARE(env.toasts.last(), QStringLiteral("请求失败，请稍后重试"));

    env.server.setCannedReply(QStringLiteral("a/b"), {200, R"({"ec":200,"data":{}})"});
    CommonRequest r3;
    r3.path(QStringLiteral("a"), QStringLiteral("b"));
    const auto res3 = run(r3.post(ThrowingParser()));
    // The exception ends as the same -1 and the same toast as a reply of the wrong form.
    QCOMPARE(res3.ec, -1);
    QCOMPARE(env.toasts.last(), QStringLiteral("请求失败，请稍后重试"));
}

void TestRequest::receiveTimeout()
{
    AbsRequest::setDefaultTimeoutMsForTest(300);
    // The shared client is kept from one request to the next, so it is dropped after the new
    // time-out is set and the next one is built with 300 ms.
    AbsRequest::resetSharedClientForTest();
    // The true in the third place makes the server hold its answer back, so the request can end
    // only by its time-out.
    env.server.setCannedReply(QStringLiteral("bill/list"), {200, {}, true, true});
    CommonRequest r;
    r.path(QStringLiteral("bill"), QStringLiteral("list"));
    r.userId(QStringLiteral("1"));
    const auto res = run(r.post());
    QCOMPARE(res.ec, -1);
    QVERIFY(!res.data);
    QCOMPARE(env.toasts, QStringList{QStringLiteral("请求失败: 连接超时(type=receiveTimeout)")});
}

// One byte every 50 ms keeps the idle timer (500 ms, ten ticks, so a loaded machine that holds
// the process for a while does not end it early) from firing. A reply that keeps arriving
// completes although it takes several time-outs; one that never ends stops at the deadline, eight
// time-outs after the request is out.
void TestRequest::tricklingReply_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<qint64>("ec");
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");
    // 40 bytes at 50 ms take about 2000 ms, four times the idle time-out. The upper bound of 3900
    // stays under the deadline of 8 x 500 = 4000 ms, so a reply ended by the deadline could not
    // pass for a complete one.
    QTest::newRow("complete after 2 s") << 40 << qint64(200) << QStringList() << 1800 << 3900;
    // -1 ticks means the bytes go on without end. The lower bound sits just under the 4000 ms
    // deadline, and the upper one is wide so that a loaded machine does not fail the test.
    QTest::newRow("never ends") << -1 << qint64(-1)
                                << QStringList{QStringLiteral("请求失败: 连接超时(type=receiveTimeout)")}
                                << 3700 << 10000;
}
void TestRequest::tricklingReply()
{
    QFETCH(int, ticks);
    QFETCH(qint64, ec);
    QFETCH(QStringList, toasts);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    TrickleServer trickle(50, ticks);
    QVERIFY(trickle.listen());
    // Set before the environment is pointed at the server, so that it is in force when the request
    // goes out.
    AbsRequest::setDefaultTimeoutMsForTest(500);
    env.pointAt(trickle.baseUrl());
    QElapsedTimer clock;
    clock.start();
    CommonRequest r;
    r.path(QStringLiteral("account"), QStringLiteral("login"));
    const auto res = run(r.post(EchoParser()));
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(res.ec, ec);
    // One connection means the request was not quietly sent a second time after the time-out.
    QCOMPARE(trickle.connections(), 1);
    QVERIFY2(elapsed >= minMs && elapsed < maxMs, qPrintable(QString::number(elapsed)));
    QCOMPARE(env.toasts, toasts);
}

namespace {
// Reads a request's body slowly (128 KB per 10 ms) for its first slowForMs, then at full speed,
// and answers 50 ms after its last byte: the upload of a large body outlasts the time-out while
// bytes keep moving.
class SlowReadServer : public QObject {
public:
    // Takes over each new connection and restarts the slow period with it. Reading is driven by
    // the 10 ms timer and not by the socket's own signal, which is what holds the pace down.
    explicit SlowReadServer(int slowForMs) : _slowForMs(slowForMs)
    {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = _server.nextPendingConnection()) {
                // Small buffers, so that the client's view of the upload follows what was read.
                s->setReadBufferSize(128 * 1024);
                // Limits the system's buffer too; otherwise it could swallow much of the body and
                // let the client finish sending early.
                s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 128 * 1024);
                _socket = s;
                _since.start();
            }
        });
        _tick.setInterval(10);
        connect(&_tick, &QTimer::timeout, this, [this] { readSome(); });
        _tick.start();
    }
    // Port 0 lets the system choose a free port, which baseUrl() then reports; so listen() has to
    // come first.
    bool listen() { return _server.listen(QHostAddress::LocalHost, 0); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(_server.serverPort()); }

private:
    // One timer step. It first gathers the header until its blank line, then counts the body down,
    // and when nothing is left it schedules the answer.
    void readSome()
    {
        if (!_socket || _answered)
            return;
        if (_bodyLeft < 0) {
            _head += _socket->read(64 * 1024);
            const qsizetype end = _head.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // Header lines end in \r\n, so after the split at \n the trimming removes the \r left
            // over. 15 is the length of "content-length:". Without such a line the length stays 0.
            qint64 length = 0;
            for (const QByteArray &line : _head.left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // The last read may have gone past the header. With 1000 bytes gathered and the blank
            // line found at 300, 1000 - 300 - 4 = 696 bytes of the body are already here and are
            // taken off.
            _bodyLeft = length - (_head.size() - end - 4);
        }
        if (_since.elapsed() < _slowForMs) {
            _bodyLeft -= _socket->read(128 * 1024).size();
        } else {
            // 0 removes the limit on the socket's buffer, so the rest comes in as fast as it can
            // be sent.
            _socket->setReadBufferSize(0);
            _bodyLeft -= _socket->readAll().size();
        }
        if (_bodyLeft == 0) {
            // Later timer steps then return at once, so the answer is written a single time.
            _answered = true;
            // A guarded pointer, because the client may close the connection and the socket may be
            // gone by the time the 50 ms are over.
            QPointer<QTcpSocket> s = _socket;
            QTimer::singleShot(50, this, [s] {
                if (s)
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 20\r\n\r\n"
                             "{\"ec\":200,\"data\":{}}");
            });
        }
    }
    QTcpServer _server;
    QTimer _tick;
    QPointer<QTcpSocket> _socket;
    // Also holds whatever part of the body came in together with the header.
    QByteArray _head;
    QElapsedTimer _since;
    int _slowForMs;
    // -1 means the header is not complete yet; from then on it is the number of body bytes still
    // to come.
    qint64 _bodyLeft = -1;
    bool _answered = false;
};
} // namespace

// A large body (a long backlog of bills to sync) on a slow link: sending it has no time limit
// while it moves, and the reply's time-out counts from when the request is out.
void TestRequest::longUploadIsNotTimedOut()
{
    // 800 ms of slow reading is longer than the 600 ms time-out. At 128 KB per 10 ms at most about
    // 10 MB are read in that time, so the 24 MB body is still on its way when the slow period
    // ends.
    SlowReadServer slow(800);
    QVERIFY(slow.listen());
    AbsRequest::setDefaultTimeoutMsForTest(600);
    env.pointAt(slow.baseUrl());
    CommonRequest r;
    r.path(QStringLiteral("bill"), QStringLiteral("syncall"));
    // The letter a is not changed by form encoding, so the body is as long as the text plus its
    // key.
    r.param(QStringLiteral("v"), QString(24 * 1024 * 1024, QLatin1Char('a')));
    QElapsedTimer clock;
    clock.start();
    const auto res = run(r.post());
    QVERIFY2(clock.elapsed() > 600,
             qPrintable(QString::number(clock.elapsed()))); // it did outlast one time-out
    QVERIFY2(env.toasts.isEmpty(), qPrintable(env.toasts.join(QLatin1Char('|'))));
    QCOMPARE(res.ec, 200);
}

void TestRequest::noConnection()
{
    // Listening and closing again yields a port that was free a moment ago and where nobody
    // answers, so the connection is refused at once and no time-out is involved.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    env.pointAt(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    CommonRequest r;
    r.path(QStringLiteral("bill"), QStringLiteral("list"));
    const auto res = run(r.post());
    QCOMPARE(res.ec, -1);
    QCOMPARE(env.toasts, QStringList{QStringLiteral("请求失败，请确保网络连接正常")});
}

// A request without a time-out of its own goes through the shared client, one that names a
// time-out gets a client for itself. Changing the host in between shows which of the two was used.
void TestRequest::namedTimeoutUsesOwnClient()
{
    CommonRequest warm;
    warm.path(QStringLiteral("book"), QStringLiteral("typeList"));
    // The first request makes sure that a shared client exists before it is looked at.
    run(warm.post());
    const auto shared = AbsRequest::sharedClient();
    QVERIFY(shared);
    QCOMPARE(shared->timeoutMs, 15000);
    // The shared client keeps its host; a named time-out builds a client on the host of now.
    KV::saveSysString(QStringLiteral("record_api_host"), QStringLiteral("http://127.0.0.1:1/"));
    // Makes the configuration take up the host just saved; without it the last request could still
    // reach the old one and succeed.
    Configs::resetForTest();
    CommonRequest r;
    r.path(QStringLiteral("book"), QStringLiteral("typeList"));
    QCOMPARE(run(r.post()).ec, 200); // shared client: old host still
    QCOMPARE(AbsRequest::sharedClient(), shared);
    CommonRequest r60;
    r60.path(QStringLiteral("book"), QStringLiteral("typeList"));
    QCOMPARE(run(r60.post(60)).ec, -1); // own client: the new (closed) host
    // The request's own client did not take the place of the shared one.
    QCOMPARE(AbsRequest::sharedClient(), shared);
}

// A reply body beyond the limit, announced or not, is a failed request with its toast, and the
// client stops reading it long before its end; a large reply within the limit goes through.
void TestRequest::oversizedReplyIsCutOff_data()
{
    // The announced rows can be refused by the length the server states; the streamed ones state
    // none, so the limit has to be found by counting what arrives.
    QTest::addColumn<qint64>("total");
    QTest::addColumn<bool>("announce");
    QTest::addColumn<qint64>("ec");
    const qint64 limit = AbsRequest::kMaxReplyBytes;
    QTest::newRow("announced, 200 MB") << 200 * 1024 * 1024LL << true << qint64(-1);
    QTest::newRow("streamed, 400 MB") << 400 * 1024 * 1024LL << false << qint64(-1);
    // The tightest case: a single byte past the limit must already fail.
    QTest::newRow("streamed, one byte over") << limit + 1 << false << qint64(-1);
    QTest::newRow("announced, 4 MB") << 4 * 1024 * 1024LL << true << qint64(200);
}
void TestRequest::oversizedReplyIsCutOff()
{
    QFETCH(qint64, total);
    QFETCH(bool, announce);
    QFETCH(qint64, ec);
    LargeReplyServer server(total, announce);
    QVERIFY(server.listen());
    env.pointAt(server.baseUrl());
    CommonRequest r;
    r.path(QStringLiteral("data"), QStringLiteral("export"));
    const auto res = run(r.post(EchoParser()));
    QCOMPARE(res.ec, ec);
    if (ec == 200) {
        QVERIFY(env.toasts.isEmpty());
        // Compares the length of the text as received, so a reply cut short could not pass. If pad
        // were missing, value() would give an empty string and the comparison would fail without
        // an exception.
        QCOMPARE(qint64(res.data->value("pad", std::string()).size()), total - 28); // less the JSON around it
        return;
    }
    QVERIFY(!res.data);
    QCOMPARE(env.toasts, QStringList{QStringLiteral("请求失败: 返回的数据过大")});
    // A reply far beyond the limit ends long before its end. Until the queued abort runs the
    // network thread reads on (it does not wait for the reply's buffer to be read; the client
    // lets that go rather than keep it), so how much more arrives depends on how soon this
    // thread gets its turn: a few megabytes on a quiet machine, up to a hundred on a loaded one.
    if (total > 4 * AbsRequest::kMaxReplyBytes)
        QVERIFY2(server.sent() < total / 2, qPrintable(QString::number(server.sent())));
}

// A streamed reply is aborted in the very arrival that would take it past the limit: nothing more
// is read and the network is told to stop there and then, not on a later turn while more keeps
// arriving (each arrival would be let go, but it is in memory until then).
void TestRequest::oversizedReplyStopsInTheReadThatPassesTheLimit()
{
    // Streamed without a stated length, so the client cannot refuse it from the header and has to
    // stop in the middle of the reading.
    LargeReplyServer server(400 * 1024 * 1024LL, false);
    QVERIFY(server.listen());
    env.pointAt(server.baseUrl());
    // A watch on the client's reply, connected after the client's own reactions: it sees the
    // state each arrival leaves the reply in.
    QObject watch;
    bool finishedInRead = false;
    int readsAfterFinish = 0;
    // Called when the server answers: by then the client's reply object exists and its own
    // handlers are connected, and Qt calls slots in the order they were connected.
    server.onAnswer = [&] {
        for (QNetworkReply *reply : qApp->findChildren<QNetworkReply *>()) {
            // Passes over replies that have already finished and those already marked, so that no
            // reply is connected twice and no arrival is counted twice.
            if (!reply->isRunning() || reply->property("watched").toBool())
                continue;
            reply->setProperty("watched", true);
            // With watch as the context, the connection ends when watch is destroyed at the end of
            // the test.
            QObject::connect(reply, &QNetworkReply::readyRead, &watch, [&, reply] {
                if (finishedInRead)
                    ++readsAfterFinish;
                else if (reply->isFinished())
                    finishedInRead = true;
            });
        }
    };
    CommonRequest r;
    r.path(QStringLiteral("data"), QStringLiteral("export"));
    const auto res = run(r.post(EchoParser()));
    QCOMPARE(res.ec, -1);
    QCOMPARE(env.toasts, QStringList{QStringLiteral("请求失败: 返回的数据过大")});
    // The client's handler finished the reply within an arrival, and the check below shows that no
    // further arrival was handed over after that.
    QVERIFY(finishedInRead);
    QCOMPARE(readsAfterFinish, 0);
    QVERIFY2(server.sent() < 100 * 1024 * 1024LL, qPrintable(QString::number(server.sent())));
}

// A reply nested deeper than any real one is a format failure, refused while it is read (before
// it costs memory or a deep recursion); up to the limit it is read as usual.
void TestRequest::deeplyNestedReplyFails_data()
{
    QTest::addColumn<QByteArray>("open");
    QTest::addColumn<QByteArray>("close");
    QTest::addColumn<int>("levels"); // inside data's member
    QTest::addColumn<qint64>("ec");
    // The envelope and data are the first two levels.
    const int room = json_utils::kMaxJsonDepth - 2;
    QTest::newRow("arrays at the limit") << QByteArray("[") << QByteArray("]") << room << qint64(200);
    QTest::newRow("arrays one over") << QByteArray("[") << QByteArray("]") << room + 1 << qint64(-1);
    // Objects count towards the depth just as arrays do.
    QTest::newRow("objects one over") << QByteArray("{\"a\":") << QByteArray("}") << room + 1 << qint64(-1);
    // About 1.8 MB: read on a worker.
    QTest::newRow("objects, 300,000 levels") << QByteArray("{\"a\":") << QByteArray("}") << 300000 << qint64(-1);
}
void TestRequest::deeplyNestedReplyFails()
{
    QFETCH(QByteArray, open);
    QFETCH(QByteArray, close);
    QFETCH(int, levels);
    QFETCH(qint64, ec);
    // The 1 in the middle keeps the text valid JSON for objects too, as in {"a":{"a":1}}, so depth
    // is the one thing that can make it fail.
    const QByteArray body =
        "{\"ec\":200,\"em\":\"\",\"data\":{\"x\":" + open.repeated(levels) + "1" + close.repeated(levels) + "}}";
    env.server.setCannedReply(QStringLiteral("bill/list"), {200, body});
    CommonRequest r;
    r.path(QStringLiteral("bill"), QStringLiteral("list"));
    const auto res = run(r.post(EchoParser()));
    QCOMPARE(res.ec, ec);
    if (ec == 200) {
        QVERIFY(env.toasts.isEmpty());
        QVERIFY(res.data && res.data->contains("x"));
        return;
    }
    QVERIFY(!res.data);
    QCOMPARE(env.toasts, QStringList{QStringLiteral("请求失败，请稍后重试")});
}

// A long reply (a month or a year of bills) is parsed on a worker, and its data read there when
// the parser allows it; the envelope's rules hold as for a short one, and a short one is read
// where it arrives.
void TestRequest::longReplyIsReadAside_data()
{
    QTest::addColumn<int>("padding");
    QTest::addColumn<bool>("parserAside");
    QTest::addColumn<bool>("readOnWorker");
    // The padding alone already has the length of the threshold, so with the JSON around it the
    // reply is surely beyond it.
    const int longPad = int(AbsRequest::kReadAsideBytes);
    QTest::newRow("short, parser that may read aside") << 100 << true << false;
    QTest::newRow("long, parser that may read aside") << longPad << true << true;
    // The length alone does not move the parser: one that does not allow it still reads on the
    // caller's thread, even for a long reply.
    QTest::newRow("long, plain parser") << longPad << false << false;
}

void TestRequest::longReplyIsReadAside()
{
    QFETCH(int, padding);
    QFETCH(bool, parserAside);
    QFETCH(bool, readOnWorker);
    const std::string pad(size_t(padding), 'x');
    const json data = {{"pad", pad}, {"n", 7}};
    env.server.setCannedReply(QStringLiteral("bill/list"),
                              {200, QByteArray::fromStdString(json{{"ec", 200}, {"data", data}}.dump())});
    CommonRequest r;
    r.path(QStringLiteral("bill"), QStringLiteral("list"));
    QThread *readOn = nullptr;
    // Starts as a failure, so that both branches below can assign to the same variable and a
    // result that was never set could not pass for a success.
    APIResult<json> res(std::nullopt, -1);
    if (parserAside) {
        // Cleared first, because the static keeps its value between rows and an old thread could
        // otherwise be taken for this one's.
        ThreadParser<true>::readOn = nullptr;
        res = run(r.post(ThreadParser<true>()));
        readOn = ThreadParser<true>::readOn;
    } else {
        ThreadParser<false>::readOn = nullptr;
        res = run(r.post(ThreadParser<false>()));
        readOn = ThreadParser<false>::readOn;
    }
    QCOMPARE(res.ec, 200);
    QVERIFY(res.data && res.json);
    QCOMPARE((*res.data)["n"].get<int>(), 7);
    QCOMPARE((*res.json)["pad"].get<std::string>().size(), pad.size());
    // Null would mean the parser never ran; it would also differ from the current thread and so
    // look like a worker in the next check.
    QVERIFY(readOn);
    QCOMPARE(readOn != QThread::currentThread(), readOnWorker);
    QVERIFY(env.toasts.isEmpty());

    // The same length broken, and a server error with its message: as for a short reply.
    env.server.setCannedReply(
        QStringLiteral("bill/list"),
        {200, QByteArray::fromStdString("{\"ec\":200,\"data\":{\"pad\":\"" + pad + "\"")});
    // The text lacks its closing braces, so the error shows up at the very end of a long parse and
    // still has to come back as the ordinary format failure with its toast.
    CommonRequest broken;
    broken.path(QStringLiteral("bill"), QStringLiteral("list"));
    const auto bad = run(broken.post(ThreadParser<true>()));
    QCOMPARE(bad.ec, -1);
    QVERIFY(!bad.data);
    QCOMPARE(env.toasts, QStringList{QStringLiteral("请求失败，请稍后重试")});

    // The data is long, but the envelope says 500: the server's message is shown and the data is
    // not handed on.
    env.server.setCannedReply(
        QStringLiteral("bill/list"),
        {200, QByteArray::fromStdString(json{{"ec", 500}, {"em", "busy"}, {"data", {{"pad", pad}}}}.dump())});
    CommonRequest refused;
    refused.path(QStringLiteral("bill"), QStringLiteral("list"));
    const auto no = run(refused.post(ThreadParser<true>()));
    QCOMPARE(no.ec, 500);
    QVERIFY(no.serverError);
    QVERIFY(!no.data);
    // The last toast is checked, because the broken reply above has already left one in the list.
    QCOMPARE(env.toasts.last(), QStringLiteral("busy"));
}

KELORA_TEST_MAIN(TestRequest)
#include "tst_request.moc"
