// The feedback page: the form data it sends, the posting document, and how the document reaches
// the browser (served once from 127.0.0.1, nothing written to disk).
#include "account/AccountManager.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/WidgetFinders.h"
#include "core/UiSeams.h"
#include "core/kv/KV.h"
#include "core/network/OneShotPageServer.h"
#include "deploy_config.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/feedback/TuCaoHTML.h"
#include "ui/feedback/TuCaoPage.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"

#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>

using json = nlohmann::ordered_json;

// Checks the feedback form at three stages: the ordered list of fields built from the login state,
// the HTML document that carries them as a script literal, and the loopback server that hands that
// document to a browser. Toasts land in one shared list through a sink installed for the whole
// run. init() resets that list, the account and the page's opener before a case starts, so a case
// that needs a user logs in by itself. The served bytes are compared with a document built afresh
// from the current login, so the account must not change between the tap and that comparison.
class TestFeedback : public QObject {
    Q_OBJECT
private:
    QStringList toasts;

    // A failing QVERIFY in here returns from this helper alone: the case is marked failed, but its
    // next lines still run.
    static void loginAs(const QString &uid, const QString &name, const QString &avatar)
    {
        json u = json::object();
        u["id"] = uid.toStdString();
        u["name"] = name.toStdString();
        u["avatar"] = avatar.toStdString();
        u["time"] = qint64(1700000000);
        u["platform"] = 2;
        QVERIFY(AccountManager::instance().onPreLogin(User::fromJson(u), QStringLiteral("tok")));
    }

    // Keeps the order of the list and any repeated key, so comparing the result checks which
    // fields are sent and in what order.
    static QStringList keysOf(const tucao::FormData &data)
    {
        QStringList keys;
        for (const auto &f : data)
            keys << f.first;
        return keys;
    }

    // The first match wins. The marker text tells a field that is absent from one sent with an
    // empty value, as "os" is in linuxDeviceValues().
    static QString valueOf(const tucao::FormData &data, const QString &key)
    {
        for (const auto &f : data)
            if (f.first == key)
                return f.second;
        return QStringLiteral("<missing>");
    }

    // The object literal the document's script posts, read back as JSON.
    static json postedData(const QString &document)
    {
        // The literal in the script ends with a comma before its brace, which strict JSON refuses.
        // The cut therefore stops before ",};" and the brace is put back: var data = {"os":"",};
        // is read as {"os":""}.
        const QString start = QStringLiteral("var data = ");
        const qsizetype from = document.indexOf(start);
        const qsizetype to = document.indexOf(QStringLiteral(",};"), from);
        if (from < 0 || to < 0)
            return json();
        const QString literal =
            document.mid(from + start.size(), to - from - start.size()) + QLatin1Char('}');
        // With exceptions off, malformed text gives a discarded value, which is not an object, so
        // the caller's is_object() check fails and the document can be printed.
        return json::parse(literal.toStdString(), nullptr, false);
    }

    // Holds what is read from a reply before fetch() deletes it.
    struct Fetched {
        int status = 0; // 0: no answer at all
        QByteArray type;
        QByteArray body;
    };
    // What a browser would get for that address.
    static Fetched fetch(const QUrl &url, const QByteArray &verb = "GET")
    {
        // The manager lives for one call, so a fetch cannot reuse a connection left open by an
        // earlier one and really tests whether the port still answers.
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.sendCustomRequest(QNetworkRequest(url), verb);
        QSignalSpy done(reply, &QNetworkReply::finished);
        // A reply that has already finished would not signal again, so that is asked first. A
        // timeout only warns, because having no answer is a result some cases expect.
        if (!reply->isFinished() && !done.wait(5000))
            qWarning("no answer from %s", qPrintable(url.toString()));
        Fetched f;
        // Without an HTTP response the attribute is an invalid variant and toInt() gives 0. That
        // is how a closed port shows up as status 0.
        f.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        f.type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        f.body = reply->readAll();
        delete reply;
        return f;
    }

    // Works on its own copy of the address, so scheme, host and port stay the same and the
    // caller's address is untouched.
    static QUrl withPath(QUrl url, const QString &path)
    {
        url.setPath(path);
        return url;
    }

    // Every file under the program's cache folder.
    static QStringList cachedFiles()
    {
        QStringList files;
        // Hidden files and subfolders are included, so a temporary file with a leading dot would
        // be found too.
        QDirIterator it(QStandardPaths::writableLocation(QStandardPaths::CacheLocation),
                        QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    static bool noServerLeft()
    {
        // Objects waiting on deleteLater() are still children of the application until this event
        // is delivered, so they would be counted as living servers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return QCoreApplication::instance()->findChildren<OneShotPageServer *>().isEmpty();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(KV::init());
        // The cases compare toasts and the page title with Chinese texts, so the language is fixed
        // here.
        S::loadName(QStringLiteral("zh"));
        kit_anim::setEnabledForTest(false);
        seams::setToastSink([this](const QString &m, bool) { toasts << m; });
    }

    void init()
    {
        toasts.clear();
        AccountManager::instance().resetForTest();
        // The openers set by the cases capture local variables by reference, so they must not
        // outlive their case.
        TuCaoPage::setOpenerForTest({});
    }

    void loggedOutSendsDeviceOnly()
    {
        const tucao::FormData data = tucao::buildFormData();
        QCOMPARE(keysOf(data), QStringList({"clientInfo", "clientVersion", "os", "customInfo"}));
    }

    // The openid is "tc" followed by the user id without its leading "u". The row "u1u2" expects
    // "tc1u2", which shows that a later "u" is kept. An empty avatar is sent as the text "null".
    void loggedInSendsUserFirst_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QString>("openid");
        QTest::addColumn<QString>("sentAvatar");
        QTest::newRow("u123") << "u123"
                              << "https://img.example/a.png"
                              << "tc123"
                              << "https://img.example/a.png";
        QTest::newRow("first u only") << "u1u2"
                                      << "https://img.example/a.png"
                                      << "tc1u2"
                                      << "https://img.example/a.png";
        QTest::newRow("no avatar") << "u9"
                                   << ""
                                   << "tc9"
                                   << "null";
    }
    void loggedInSendsUserFirst()
    {
        QFETCH(QString, uid);
        QFETCH(QString, avatar);
        QFETCH(QString, openid);
        QFETCH(QString, sentAvatar);
        loginAs(uid, QStringLiteral("小明"), avatar);
        const tucao::FormData data = tucao::buildFormData();
        QCOMPARE(keysOf(data), QStringList({"nickname", "avatar", "openid", "clientInfo", "clientVersion",
                                            "os", "customInfo"}));
        QCOMPARE(valueOf(data, "nickname"), QStringLiteral("小明"));
        QCOMPARE(valueOf(data, "avatar"), sentAvatar);
        QCOMPARE(valueOf(data, "openid"), openid);
    }

    void linuxDeviceValues()
    {
        const tucao::FormData data = tucao::buildFormData();
        QCOMPARE(valueOf(data, "clientInfo"), QStringLiteral("Linux"));
        // The field is there but empty: a missing one would read as "<missing>" and fail this
        // comparison.
        QCOMPARE(valueOf(data, "os"), QString());
        QCOMPARE(valueOf(data, "clientVersion"), QStringLiteral("3.0.7-700"));
        const QString custom = valueOf(data, "customInfo");
        // Just the fixed parts of this value are checked; what follows "package_", "code=",
        // "lang=" and "country=" is left open.
        QVERIFY2(custom.startsWith(QStringLiteral("package_")), qPrintable(custom));
        QVERIFY2(custom.contains(QStringLiteral("/market_fltlinux;code=")), qPrintable(custom));
        QVERIFY2(custom.contains(QStringLiteral(";lang=")) && custom.contains(QStringLiteral(";country=")),
                 qPrintable(custom));
    }

    // Quotes, backslashes and a closing script tag reach the board as typed and cannot end the
    // string or the script.
    void documentKeepsAwkwardNames()
    {
        const QString name = QStringLiteral("a\"b\\c</script><script>alert(1)</script>\n尾");
        loginAs(QStringLiteral("u123"), name, QString());
        const tucao::FormData data = tucao::buildFormData();
        const QString doc =
            tucao::buildWebContent(data, QStringLiteral("12345"), QStringLiteral("https://board.example"));
        QVERIFY(doc.startsWith(QStringLiteral("<!DOCTYPE html>")));
        QVERIFY(doc.contains(QStringLiteral("<title>打小报告</title>")));
        // The name itself holds one opening and two closing script tags. Written out raw, it would
        // raise these counts to 2 and 3.
        QCOMPARE(doc.count(QStringLiteral("<script>")), 1);
        QCOMPARE(doc.count(QStringLiteral("</script>")), 1);
        QVERIFY(doc.endsWith(QStringLiteral("handleOnclick();</script></body></html>")));
        QVERIFY(doc.contains(QStringLiteral("function handleOnclick(){Tucao.request(12345, data);}")));
        const json posted = postedData(doc);
        QVERIFY2(posted.is_object(), qPrintable(doc));
        // Comparing the sizes first keeps data[i] in range in the loop. The ordered JSON type
        // keeps the order of the document, so both sides can be walked in step.
        QCOMPARE(int(posted.size()), int(data.size()));
        int i = 0;
        for (auto it = posted.begin(); it != posted.end(); ++it, ++i) {
            QCOMPARE(QString::fromStdString(it.key()), data[i].first);
            QCOMPARE(QString::fromStdString(it.value().get<std::string>()), data[i].second);
        }
        QCOMPARE(QString::fromStdString(posted["nickname"].get<std::string>()), name);
        QCOMPARE(QString::fromStdString(posted["avatar"].get<std::string>()), QStringLiteral("null"));
    }

    // "确定" opens a loopback address that gives the document once, to the holder of the exact
    // address, and leaves nothing on disk.
    void confirmServesDocumentOnce()
    {
        loginAs(QStringLiteral("u123"), QStringLiteral("小明"), QStringLiteral("https://img.example/a.png"));
        QList<QUrl> opened;
        // Returning true reports that the browser started; browserDoesNotStart() covers the other
        // answer.
        TuCaoPage::setOpenerForTest([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        HomeWindow *w = shots::pageWindow(400, 800);
        auto *page = new TuCaoPage(QStringLiteral("12345"), QStringLiteral("https://site.example"));
        base::gotoPage(w, page);
        testui::tap(page->findChild<KitButton *>(QStringLiteral("openFeedback")));
        QCOMPARE(opened.size(), 1);
        const QUrl url = opened.first();
        QCOMPARE(url.scheme(), QStringLiteral("http"));
        QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
        QVERIFY(url.port() > 0);
        QVERIFY2(url.path().size() > 40, qPrintable(url.path())); // an unguessable token
        // The user may leave the page before the browser asks.
        delete w;
        // Delivers pending deletions, so the page is gone before the first request and the server
        // is shown to live without it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // A wrong path, a path one character too long or too short, and another verb are all
        // refused. None of them may use up the single serving, or the plain GET below would fail.
        QCOMPARE(fetch(withPath(url, QStringLiteral("/"))).status, 404);
        QCOMPARE(fetch(withPath(url, url.path() + QLatin1Char('x'))).status, 404);
        QCOMPARE(fetch(withPath(url, url.path().chopped(1))).status, 404);
        QCOMPARE(fetch(url, "POST").status, 404);
        QCOMPARE(fetch(url, "HEAD").status, 404);

        const Fetched first = fetch(url);
        QCOMPARE(first.status, 200);
        QCOMPARE(first.type, QByteArray("text/html; charset=utf-8"));
        // The expected document uses the board address from the deploy settings, not the address
        // given to the page's constructor.
        QCOMPARE(QString::fromUtf8(first.body),
                 tucao::buildWebContent(tucao::buildFormData(), QStringLiteral("12345"),
                                        QString::fromUtf8(deploy::kFeedbackBoardUrl)));
        // The comparison above would also hold if both documents had lost the user, so the openid
        // of u123 is checked by its value.
        QCOMPARE(
            QString::fromStdString(postedData(QString::fromUtf8(first.body))["openid"].get<std::string>()),
            QStringLiteral("tc123"));

        // Status 0, not 404: after the one serving nothing listens on the port any more.
        QCOMPARE(fetch(url).status, 0);
        QTRY_VERIFY(noServerLeft());
        QVERIFY2(cachedFiles().isEmpty(), qPrintable(cachedFiles().join(QLatin1Char(' '))));
        QVERIFY(toasts.isEmpty());
    }

    // The server is started before the opener is called, so the opener gets a valid address even
    // though it reports failure. The page must then show the toast and withdraw the server at
    // once, without waiting for an expiry.
    void browserDoesNotStart()
    {
        QUrl url;
        TuCaoPage::setOpenerForTest([&url](const QUrl &u) {
            url = u;
            return false;
        });
        TuCaoPage page(QStringLiteral("12345"), QStringLiteral("https://site.example"));
        QVERIFY(!page.openInBrowser());
        QCOMPARE(toasts, QStringList{QStringLiteral("无法打开反馈页面")});
        QVERIFY(url.isValid());
        QCOMPARE(fetch(url).status, 0);
        QTRY_VERIFY(noServerLeft());
        QVERIFY(cachedFiles().isEmpty());
    }

    // A browser that never comes does not keep the port open.
    void unclaimedPageExpires()
    {
        // The QPointer turns null when the server is deleted, so the expiry can be watched without
        // touching a dead object. The address is copied while the server still exists.
        QPointer<OneShotPageServer> server = OneShotPageServer::start("<p>x</p>", 300);
        QVERIFY(server);
        const QUrl url = server->url();
        QCOMPARE(fetch(withPath(url, QStringLiteral("/other"))).status, 404);
        QTRY_VERIFY(!server);
        QCOMPARE(fetch(url).status, 0);
    }

    void screenshots_data() { shots::addWidthThemeRows({400, 1280}); }
    void screenshots()
    {
        SHOTS_FETCH_ROW(folder);
        loginAs(QStringLiteral("u10001"), QStringLiteral("演示用户"),
                QStringLiteral("https://img.example/avatar.png"));
        HomeWindow *w = shots::window(width, 900, dark);
        // A blank page goes underneath, so the feedback page is drawn as one opened on top of
        // another.
        w->pushPage(new QWidget);
        base::gotoPage(w, new TuCaoPage(QStringLiteral("12345"), QStringLiteral("https://site.example")));
        QVERIFY(shots::save(w, folder, QStringLiteral("feedback") + shots::suffix(width, dark), 50));
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

KELORA_WIDGET_TEST_MAIN(TestFeedback)
#include "tst_feedback.moc"
