// Login, registration and password pages against the fake server.
#include "account/AccountManager.h"
#include "book/BookManager.h"
#include "common/LeavePage.h"
#include "common/TestMain.h"
#include "common/TestWindow.h"
#include "common/home/HomeFixtures.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "core/network/api/AccountAPI.h"
#include "core/network/security.h"
#include "database/BookDao.h"
#include "database/CategoryDao.h"
#include "database/TableAccess.h"
#include "fakeserver/AuthHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "platform/SecretStore.h"
#include "texts/S.h"
#include "ui/account/AccountInputField.h"
#include "ui/account/LoginPage.h"
#include "ui/account/RegisterInfoPage.h"
#include "ui/account/RegisterVerifyPage.h"
#include "ui/account/SetPwdPage.h"
#include "ui/account/avatar/AvatarChangeWidget.h"
#include "ui/account/avatar/RandomAvatarGenerator.h"
#include "ui/auth/AuthRules.h"
#include "ui/auth/LoginFlow.h"
#include "ui/base/HomeWindow.h"
#include "ui/home_page/HomePage.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/home_page/HomeWidgets.h"
#include "ui/widget/KitButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <unistd.h>

// Drives the login, registration, password and address-binding pages in a real window against a
// fake server and checks the result on three sides: the pages and toasts, the requests the server
// received, and the session held by the account manager and the key-value store. The server, its
// account handlers, the secret store and the event listener are set up once, while the session,
// the request log, the toasts and the window start afresh for each case and data row. Accounts and
// passwords on the server outlive a case, so cases use addresses of their own and put the demo
// password back after changing it.
class TestLogin : public QObject {
    Q_OBJECT
private:
    nettest::Env *env = nullptr;
    AuthHandlers *auth = nullptr;
    MemorySecretStore *secrets = nullptr;
    HomeWindow *win = nullptr;
    // The values of the account change events in the order they came: true for a login, false for
    // a logout. Comparing the whole list with {true} also catches an event sent twice, which a
    // check of the last value would miss.
    QList<bool> changes;

    static AccountManager &am() { return AccountManager::instance(); }

    // Ends the session and waits for the false event before clearing the list. Without that wait a
    // late event could land after the clear and spoil the next comparison with {true}.
    void logout()
    {
        am().onLogout();
        QTRY_VERIFY(!am().isLoggedIn());
        QTRY_VERIFY(!changes.isEmpty() && !changes.last());
        changes.clear();
    }

    // Gives the page on top if it is a T, otherwise null. The cases use it both to reach a page
    // and to prove which page is showing, so the result has to be checked before it is used where
    // another page may be on top.
    template<typename T>
    T *top() const
    {
        return qobject_cast<T *>(win->topPage());
    }

    LoginPage *openLogin()
    {
        LoginPage::open(win);
        return top<LoginPage>();
    }

    static void press(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton); }

    // Counts the login requests since init() cleared the log, not since the last press. The cast
    // gives QCOMPARE an int on both sides when the count is compared with a literal.
    int loginRequests() const { return int(env->server.requestsTo(QStringLiteral("account"), QStringLiteral("login")).size()); }

    // Requests a code on the verification page and waits for the reply.
    void requestCode(RegisterVerifyPage *page, const QString &account)
    {
        page->accountField()->setText(account);
        press(page->codeButton());
        // An account the page refuses leaves nothing being sent, so this wait ends at once for it.
        // Returning from here therefore does not mean that a code was issued; codeRequestRules()
        // checks that apart.
        QTRY_VERIFY(!page->isSending());
    }

    // Fills both fields, replacing a remembered account, and presses the button without waiting
    // for the reply. The caller waits for what it expects: the page being destroyed on success, or
    // isLoading() turning false on failure.
    void loginWith(LoginPage *page, const QString &account, const QString &password)
    {
        page->accountField()->setText(account);
        page->passwordField()->setText(password);
        press(page->loginButton());
    }

    // The demo account (phone 13800000000) signs in on the login page.
    void loginDemo()
    {
        // A successful login destroys the page, and QPointer turns null at that moment. The cases
        // use this as the sign of success; a plain pointer would dangle and could not be asked.
        QPointer<LoginPage> page(openLogin());
        loginWith(page, QStringLiteral("13800000000"), QStringLiteral("123456"));
        QTRY_VERIFY(!page);
    }

    // A user of a login kit, with neither e-mail nor phone, holds the session.
    void loginKitUser(const QString &uid)
    {
        // Puts a session in place without the login page. The server learns the uid and token
        // first, so that requests made with this session belong to a user it knows. The list is
        // cleared at the end, so the cases that follow see only events of their own.
        const QString token = QStringLiteral("kit-token-") + uid;
        auth->addKitUser(uid, token);
        User u;
        u.id = uid;
        u.platform = 7;
        QVERIFY(am().onPreLogin(u, token));
        nettest::run(am().afterLogin());
        changes.clear();
    }

private slots:
    // QtTest runs this once before the first case, while init() and cleanup() run around each case
    // and each data row. What is created here is therefore shared by the whole run.
    void initTestCase()
    {
        // Several expected messages below are written out as Chinese literals, so the texts have
        // to be loaded in that language before a page is made.
        S::loadName(QStringLiteral("zh"));
        env = new nettest::Env;
        QVERIFY(env->setUp());
        auth = new AuthHandlers(env->server);
        auth->adoptDemo();
        auth->attach();
        auto store = std::make_unique<MemorySecretStore>();
        // The raw pointer is taken before the move, because the unique_ptr is null afterwards. The
        // installed store owns the object; this member only points at it.
        secrets = store.get();
        SecretStore::install(std::move(store));
        EventBus::instance().addListener(events::kAccountChange, [this](const QVariant &v) { changes << v.toBool(); });
    }

    void init()
    {
        // The old session goes first and the sources are installed again on the reset manager. The
        // two stored keys are removed because a remembered account would fill the login page, and
        // because later cases assert that a failed login leaves them absent.
        am().resetForTest();
        am().installSources();
        KV::removeSys(login_flow::kLoginAccount);
        KV::removeSys(AccountManager::kUserKey);
        env->server.clearCannedReplies();
        env->server.clearRequests();
        env->toasts.clear();
        // codeReplyWithoutDigestLeavesCheckToServer() switches this off, and the handlers are
        // shared, so it has to be switched on again here.
        auth->sendDigest = true;
        // Cleared after the reset above, so that an event caused by the reset is not counted in
        // the case.
        changes.clear();
        win = testui::mainWindow(800, 700);
    }

    void cleanup()
    {
        testui::closeWindow(win);
    }

    void emptyFields_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("accountError");
        QTest::addColumn<QString>("passwordError");
        // An empty expected text means that the field shows no error. The row named "both" proves
        // that the two fields are judged independently: a bad account does not stop the password
        // from being marked.
        const QString none;
        const QString blank = QStringLiteral("账号不能为空");
        const QString tooShort = S::input_password_too_short();
        QTest::newRow("empty account") << QString() << QStringLiteral("123456") << blank << none;
        QTest::newRow("blank account") << QStringLiteral("   ") << QStringLiteral("123456") << blank << none;
        QTest::newRow("empty password") << QStringLiteral("13800000000") << QString() << none << tooShort;
        // The text has 7 characters, but 5 once the blanks around it are trimmed, which is below
        // the minimum of 6.
        QTest::newRow("five letters with blanks") << QStringLiteral("13800000000") << QStringLiteral(" abcde ") << none
                                                  << tooShort;
        QTest::newRow("both") << QString() << QString() << blank << tooShort;
    }

    void emptyFields()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, accountError);
        QFETCH(QString, passwordError);
        LoginPage *page = openLogin();
        QVERIFY(page);
        loginWith(page, account, password);
        QCOMPARE(page->accountField()->errorText(), accountError);
        QCOMPARE(page->passwordField()->errorText(), passwordError);
        // The focus goes to the account field only when that field is in error, so the rows with a
        // good account make no claim about it.
        if (!accountError.isEmpty())
            QCOMPARE(win->focusWidget(), page->accountField()->edit());
        QVERIFY(!page->isLoading());
        // A request sent by mistake would take a moment to reach the server. Without this pause
        // the count of 0 would hold simply because it was read too early.
        QTest::qWait(50);
        QCOMPARE(loginRequests(), 0);
    }

    void passwordFieldStopsAt20()
    {
        LoginPage *page = openLogin();
        page->passwordField()->edit()->setFocus();
        // The letters are typed as key events, so the limit is tested as the user meets it. Of the
        // 26 typed, the first 20 (a to t) stay and the other six are dropped.
        QTest::keyClicks(page->passwordField()->edit(), QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        QCOMPARE(page->passwordField()->text(), QStringLiteral("abcdefghijklmnopqrst"));
    }

    void passwordRule_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("checkTooLong");
        QTest::addColumn<QString>("message");
        // An accepted password yields no message, which passwordRule() turns into an empty text
        // for the comparison. Length counts after trimming: "  abc  " has 7 characters but counts
        // as 3 and is refused, "  abcdef  " counts as 6 and passes. The upper limit of 20 applies
        // only when checkTooLong is set, so 21 letters pass on the login page.
        const QString ok;
        QTest::newRow("5") << QStringLiteral("abcde") << true << S::input_password_too_short();
        QTest::newRow("3 with blanks (7)") << QStringLiteral("  abc  ") << true << S::input_password_too_short();
        QTest::newRow("6 with blanks") << QStringLiteral("  abcdef  ") << true << ok;
        QTest::newRow("17") << QStringLiteral("abcdefghijklmnopq") << true << ok;
        QTest::newRow("20") << QStringLiteral("abcdefghijklmnopqrst") << true << ok;
        QTest::newRow("21") << QStringLiteral("abcdefghijklmnopqrstu") << true << S::input_password_too_long();
        QTest::newRow("21 on the login page") << QStringLiteral("abcdefghijklmnopqrstu") << false << ok;
    }

    void passwordRule()
    {
        QFETCH(QString, password);
        QFETCH(bool, checkTooLong);
        QFETCH(QString, message);
        QCOMPARE(auth_rules::validatePassword(password, checkTooLong).value_or(QString()), message);
    }

    void wrongPassword()
    {
        LoginPage *page = openLogin();
        loginWith(page, QStringLiteral(" 13800000000 "), QStringLiteral(" abcdef "));
        // The request is awaited before the end of loading, so the reads below find it in the log.
        // The count of exactly 1 also shows that one press sends one request.
        QTRY_COMPARE(loginRequests(), 1);
        QTRY_VERIFY(!page->isLoading());
        const auto req = env->server.requestsTo(QStringLiteral("account"), QStringLiteral("login")).first();
        QCOMPARE(req.field(QStringLiteral("v")), QStringLiteral("13800000000"));
        // Only the digest of the trimmed password travels.
        QCOMPARE(req.field(QStringLiteral("pwd")), security::md5Hex(QStringLiteral("abcdef")));
        QVERIFY(!req.body.contains("abcdef"));
        QVERIFY(env->toasts.contains(QStringLiteral("账号或密码错误")));
        QCOMPARE(top<LoginPage>(), page);
        QVERIFY(!am().isLoggedIn());
        QVERIFY(changes.isEmpty());
    }

    void loginByPhone()
    {
        LoginPage *page = openLogin();
        QPointer<LoginPage> guard(page);
        loginWith(page, QStringLiteral("13800000000"), QStringLiteral("123456"));
        QTRY_VERIFY(!guard);
        QCOMPARE(changes, QList<bool>{true});
        QCOMPARE(am().userId(), QString::fromLatin1(FakeServer::kDemoUid));
        // This value is polled, since the page may already be gone before the account is
        // remembered. The platform number stored beside it is 2 after a login by phone; the e-mail
        // case below finds 6.
        QTRY_COMPARE(KV::getSysString(login_flow::kLoginAccount).value_or(QString()), QStringLiteral("13800000000"));
        QCOMPARE(KV::getSysInt(login_flow::kLoginPlatform).value_or(-1), 2);
        // First loads: categories and the visible books stored locally.
        QVERIFY(!CategoryDao().listAll(QStringList{QStringLiteral("userid")}, {QStringLiteral("10001")}).isEmpty());
        QVERIFY(BookDao().findByUserAndId(2001, QStringLiteral("10001")).has_value());
        // One request exactly: the first load of the categories must not run twice in a login.
        QCOMPARE(env->server.requestsTo(QStringLiteral("category"), QStringLiteral("listv2")).size(), 1);
        const QString token = am().token.value_or(QString());
        QVERIFY(!token.isEmpty());
        QCOMPARE(token, env->server.tokenOf(QStringLiteral("10001")));

        // Restart: preferences written and read again, session restored from store and secrets.
        QVERIFY(KV::flush());
        // The order imitates a restart. The preferences are flushed, closed and opened again, then
        // the manager drops what it holds in memory, so the user and token found after init() can
        // only have come from what was stored.
        KV::closeForTest();
        QVERIFY(KV::init());
        am().resetForTest();
        const auto user = nettest::run(am().init());
        QVERIFY(user.has_value());
        QCOMPARE(user->id.value_or(QString()), QStringLiteral("10001"));
        QCOMPARE(am().token.value_or(QString()), token);
        QFile prefs(KV::filePath());
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        // The restored token equals the one before the restart, yet the preferences file must not
        // contain it: the token belongs in the secret store alone.
        QVERIFY(!prefs.readAll().contains(token.toUtf8()));
    }

    void registerWithCodeThenLoginByEmail()
    {
        LoginPage *login = openLogin();
        press(login->registerButton());
        auto *verify = top<RegisterVerifyPage>();
        QVERIFY(verify);
        QCOMPARE(verify->mode(), 0);
        QCOMPARE(verify->accountField()->labelText(), S::email());
        // The button stays hidden until a code has been issued, which is why the next step submits
        // through the signal of the code field. That route must be refused as well, or a hidden
        // button would be the only guard.
        QVERIFY(verify->nextButton()->isHidden());
        // Submitting before any code was sent is refused.
        verify->codeField()->setText(QStringLiteral("123456"));
        verify->accountField()->setText(QStringLiteral("x@kelora.test"));
        emit verify->codeField()->submitted();
        QTRY_VERIFY(env->toasts.contains(QStringLiteral("验证码错误")));
        QCOMPARE(top<RegisterVerifyPage>(), verify);

        const QString account = QStringLiteral("new@kelora.test");
        requestCode(verify, QStringLiteral("  ") + account + QStringLiteral(" "));
        const auto codeReq = env->server.requestsTo(QStringLiteral("account"), QStringLiteral("getverifycode")).last();
        QCOMPARE(codeReq.field(QStringLiteral("v")), account);
        // The type sent is not the page's mode. Mode 0 (registration) sends 1, mode 1 (password
        // reset) sends 2 in passwordReset(), and mode 3 (binding an e-mail address) sends 3.
        QCOMPARE(codeReq.field(QStringLiteral("t")), QStringLiteral("1"));
        QVERIFY(!verify->nextButton()->isHidden());
        // The code is read straight from the server's handlers, standing in for the message the
        // user would receive. It is filed under the trimmed address.
        const QString code = auth->codeFor(account);
        QVERIFY(!code.isEmpty());

        env->toasts.clear();
        // An extra digit makes the code wrong whatever the server drew, where a fixed wrong code
        // could match by chance.
        verify->codeField()->setText(code + QStringLiteral("9"));
        press(verify->nextButton());
        QTRY_VERIFY(env->toasts.contains(QStringLiteral("验证码错误")));
        QCOMPARE(top<RegisterVerifyPage>(), verify);

        verify->codeField()->setText(code);
        press(verify->nextButton());
        auto *info = top<RegisterInfoPage>();
        QVERIFY(info);
        info->passwordField()->setText(QStringLiteral("abc"));
        press(info->doneButton());
        // Both fields are marked after a single press: the nickname is still empty and "abc" is
        // shorter than 6.
        QCOMPARE(info->nicknameField()->errorText(), S::nickname_input_hint());
        QCOMPARE(info->passwordField()->errorText(), S::input_password_too_short());
        info->nicknameField()->setText(QStringLiteral("小柯"));
        info->passwordField()->setText(QStringLiteral(" secret1 "));
        // The page's avatar editor shows a random picture at once, offers no upload, and its
        // refresh button draws another; the one shown when the button is pressed is sent.
        auto *editor = info->findChild<AvatarChangeWidget *>();
        QVERIFY(editor);
        QVERIFY(!editor->findChild<QWidget *>(QStringLiteral("avatarUpload")));
        const QString first = editor->current();
        QVERIFY(RandomAvatarGenerator::isRandomAvatar(first));
        auto *refresh = editor->findChild<QWidget *>(QStringLiteral("avatarRandom"));
        QVERIFY(refresh && refresh->isVisible());
        // The same picture may come twice in a row; a few presses draw a different one.
        for (int i = 0; i < 5 && editor->current() == first; ++i)
            QTest::mouseClick(refresh, Qt::LeftButton);
        // Read after the last press on refresh, because this is the picture the registration
        // request and the stored user must carry further down.
        const QString shown = editor->current();
        QVERIFY(shown != first);
        QVERIFY(RandomAvatarGenerator::isRandomAvatar(shown));
        // Not foldable: tapping the picture leaves the editor as it is.
        QTest::mouseClick(editor->findChild<QWidget *>(QStringLiteral("avatarImage")), Qt::LeftButton);
        QVERIFY(!editor->isFolded());
        QVERIFY(refresh->isVisible());
        QPointer<LoginPage> g1(login);
        QPointer<RegisterVerifyPage> g2(verify);
        QPointer<RegisterInfoPage> g3(info);
        press(info->doneButton());
        QTRY_VERIFY(!g1 && !g2 && !g3);
        // The login, verification and info pages have all closed, so only the page the window had
        // before them is left.
        QCOMPARE(win->pageCount(), 1);
        QCOMPARE(changes, QList<bool>{true});
        QVERIFY(am().isLoggedIn());
        QCOMPARE(am().user->email.value_or(QString()), account);
        QCOMPARE(KV::getSysString(login_flow::kLoginAccount).value_or(QString()), account);
        QCOMPARE(KV::getSysInt(login_flow::kLoginPlatform).value_or(-1), 6);
        const auto regReq = env->server.requestsTo(QStringLiteral("account"), QStringLiteral("register")).last();
        // The field v of a registration is itself a JSON text, so it is parsed before its members
        // can be compared. The password in it is the encoding of "secret1", without the blanks
        // typed around it.
        const auto v = nlohmann::ordered_json::parse(regReq.field(QStringLiteral("v")).toStdString());
        QCOMPARE(QString::fromStdString(v["pwd"].get<std::string>()), functions::encodePwd(QStringLiteral("secret1")));
        QCOMPARE(QString::fromStdString(v["avatar"].get<std::string>()), shown);
        QCOMPARE(am().user->avatar.value_or(QString()), shown);
        QVERIFY(!regReq.body.contains("secret1"));

        // Logged out, the login page offers the account again and signs in by e-mail.
        logout();
        // The remembered account survives a logout and fills the field of the new page, so only
        // the password has to be typed.
        LoginPage *again = openLogin();
        QCOMPARE(again->accountField()->text(), account);
        QPointer<LoginPage> g4(again);
        again->passwordField()->setText(QStringLiteral("secret1"));
        press(again->loginButton());
        QTRY_VERIFY(!g4);
        QCOMPARE(changes, QList<bool>{true});
        QCOMPARE(KV::getSysInt(login_flow::kLoginPlatform).value_or(-1), 6);
    }

    // A registration the server accepted, with a reply that names no user or carries no token:
    // nobody is logged in, but the account is remembered and the page closes.
    void registrationReplyWithoutLoginData_data()
    {
        QTest::addColumn<QByteArray>("reply");
        // Each row lacks one part of what a login needs: the token, the user, or a usable id. The
        // last two carry a token, which must not be kept without a user it belongs to.
        QTest::newRow("no token") << QByteArray(
            R"({"ec":200,"em":"","data":{"user":{"id":"77","name":"小柯"}}})");
        QTest::newRow("no user") << QByteArray(R"({"ec":200,"em":"","data":{"token":"t77"}})");
        QTest::newRow("a user with an empty id")
            << QByteArray(R"({"ec":200,"em":"","data":{"user":{"id":"","name":"小柯"},"token":"t77"}})");
    }
    void registrationReplyWithoutLoginData()
    {
        QFETCH(QByteArray, reply);
        LoginPage *login = openLogin();
        press(login->registerButton());
        auto *verify = top<RegisterVerifyPage>();
        QVERIFY(verify);
        const QString account = QStringLiteral("half@kelora.test");
        requestCode(verify, account);
        // The real code is needed, because the verification page compares it before it opens the
        // info page.
        verify->codeField()->setText(auth->codeFor(account));
        press(verify->nextButton());
        QPointer<RegisterInfoPage> info(top<RegisterInfoPage>());
        QVERIFY(info);
        info->nicknameField()->setText(QStringLiteral("小柯"));
        info->passwordField()->setText(QStringLiteral("secret1"));
        // From here the reply of the registration is fixed, while the code request before it was
        // answered by the normal handlers.
        env->server.setCannedReply(QStringLiteral("account/register"), {200, reply});
        env->toasts.clear();
        press(info->doneButton());
        QTRY_VERIFY(!info);
        // Only the info page closes; the verification page beneath it stays, unlike after a full
        // registration, where the whole chain goes.
        QCOMPARE(top<RegisterVerifyPage>(), verify);
        QVERIFY(env->toasts.contains(login_flow::registeredNotLoggedInMessage()));
        QVERIFY(!am().isLoggedIn());
        QVERIFY(!am().token.has_value());
        QVERIFY(changes.isEmpty());
        // Remembering the account matters here, since it exists on the server and the user still
        // has to log in with it by hand.
        QCOMPARE(KV::getSysString(login_flow::kLoginAccount).value_or(QString()), account);
        QCOMPARE(KV::getSysInt(login_flow::kLoginPlatform).value_or(-1), 6);
    }

    void passwordReset()
    {
        LoginPage *login = openLogin();
        login->accountField()->setText(QStringLiteral(" 13800000000 "));
        press(login->forgetButton());
        auto *verify = top<RegisterVerifyPage>();
        QVERIFY(verify);
        QCOMPARE(verify->mode(), 1);
        // The account typed on the login page is carried over without the blanks around it.
        QCOMPARE(verify->accountField()->text(), QStringLiteral("13800000000"));
        requestCode(verify, QStringLiteral("13800000000"));
        QCOMPARE(env->server.requestsTo(QStringLiteral("account"), QStringLiteral("getverifycode")).last().field(
                     QStringLiteral("t")),
                 QStringLiteral("2"));
        verify->codeField()->setText(auth->codeFor(QStringLiteral("13800000000")));
        press(verify->nextButton());
        auto *set = top<SetPwdPage>();
        QVERIFY(set);
        set->passwordField()->setText(QStringLiteral("  abc  "));
        press(set->nextButton());
        QCOMPARE(set->passwordField()->errorText(), S::input_password_too_short());
        set->passwordField()->setText(QStringLiteral(" newpass1 "));
        QPointer<RegisterVerifyPage> g1(verify);
        QPointer<SetPwdPage> g2(set);
        press(set->nextButton());
        QTRY_VERIFY(!g1 && !g2);
        // The same login page object comes back on top, so the pointer taken at the start is still
        // valid for the attempts below.
        QCOMPARE(top<LoginPage>(), login);
        const auto req = env->server.requestsTo(QStringLiteral("account"), QStringLiteral("setpwd")).last();
        // Nobody is logged in during a reset, so the request has no uid to send.
        QVERIFY(!req.hasField(QStringLiteral("uid")));
        QCOMPARE(req.field(QStringLiteral("pwd")), functions::encodePwd(QStringLiteral("newpass1")));

        env->toasts.clear();
        // The old password has to be refused first; a login with the new one alone would not prove
        // that the old one stopped working. The second attempt waits until the page has finished
        // loading.
        loginWith(login, QStringLiteral("13800000000"), QStringLiteral("123456"));
        QTRY_VERIFY(env->toasts.contains(QStringLiteral("账号或密码错误")));
        QTRY_VERIFY(!login->isLoading());
        QPointer<LoginPage> g3(login);
        loginWith(login, QStringLiteral("13800000000"), QStringLiteral("newpass1"));
        QTRY_VERIFY(!g3);
        QVERIFY(am().isLoggedIn());
        // Back to the demo password for the other cases.
        auth->adoptDemo();
        logout();
    }

    // The user goes back while the server resets the password: the password is changed, so the
    // find-password page under it closes all the same.
    void passwordResetFollowedAfterThePageIsLeft()
    {
        const QString phone = QStringLiteral("13800000000");
        LoginPage *login = openLogin();
        login->accountField()->setText(phone);
        press(login->forgetButton());
        QPointer<RegisterVerifyPage> verify(top<RegisterVerifyPage>());
        QVERIFY(verify);
        requestCode(verify, phone);
        int resets = 0;
        const auto h = EventBus::instance().addListener(QStringLiteral("account.setpwd.success"),
                                                        [&](const QVariant &) { ++resets; });
        // Back to the demo password for the other cases, whatever happens here.
        const auto restore = qScopeGuard([this, h] {
            // The listener refers to the local counter and the request hook to the page of this
            // case, so both must be gone when the function returns, also when a failed check
            // returns early.
            EventBus::instance().removeListener(h);
            env->server.setOnRequest({});
            auth->adoptDemo();
        });
        // The password page is opened directly, with mode 1 for a reset and the code already
        // issued, on top of the verification page that is expected to close later.
        auto *set = new leave_page::Scribbled<SetPwdPage>(1, phone, auth->codeFor(phone));
        base::gotoPage(win, set);
        set->passwordField()->setText(QStringLiteral("newpass2"));
        QPointer<QWidget> shown(set);
        // Armed before the press, because the page has to be left while the server is handling
        // this very request.
        leave_page::leaveWhileRequested(env->server, set, QStringLiteral("account/setpwd"));
        press(set->nextButton());
        QTRY_VERIFY(!shown);
        // The page is gone by now, so the end of the request is awaited on the server's side. Only
        // then can the new password, the success event and the closing of the verification page be
        // expected.
        QVERIFY(env->waitForOpenRequests());
        QCOMPARE(auth->pwdDigestOf(phone), functions::encodePwd(QStringLiteral("newpass2")));
        QTRY_COMPARE(resets, 1);
        QTRY_VERIFY(!verify);
        QCOMPARE(top<LoginPage>(), login);
        leave_page::releaseScribbled();
    }

    void codeReplyWithoutDigestLeavesCheckToServer()
    {
        // Without a digest in the reply the client has nothing to compare a code with, so a wrong
        // one passes the verification page and is refused by the server at the registration. With
        // a digest the same mistake stops one page earlier, as in
        // registerWithCodeThenLoginByEmail().
        auth->sendDigest = false;
        auto *verify = new RegisterVerifyPage(0);
        base::gotoPage(win, verify);
        requestCode(verify, QStringLiteral("nodigest@kelora.test"));
        QVERIFY(!verify->nextButton()->isHidden());
        verify->codeField()->setText(QStringLiteral("000000"));
        press(verify->nextButton());
        auto *info = top<RegisterInfoPage>();
        QVERIFY(info); // not blocked on the client
        info->nicknameField()->setText(QStringLiteral("n"));
        info->passwordField()->setText(QStringLiteral("secret1"));
        press(info->doneButton());
        QTRY_VERIFY(env->toasts.contains(QStringLiteral("验证码错误")));
        QTRY_VERIFY(!info->isLoading());
        // The info page stays open after the refusal, so what the user entered is not lost.
        QCOMPARE(top<RegisterInfoPage>(), info);
        QVERIFY(!am().isLoggedIn());
        QVERIFY(changes.isEmpty());
    }

    void codeRequestRules_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("sent");
        // An empty toast means that no message is looked for. Mode 3 wants an @ that is not the
        // first character and mode 2 refuses an e-mail address, while mode 0 refuses a blank
        // account but lets one without an @ go to the server.
        QTest::newRow("empty") << 0 << QStringLiteral("  ") << QStringLiteral("请输入账号") << false;
        QTest::newRow("bind mail, no @") << 3 << QStringLiteral("13800000000") << S::email_is_wrong() << false;
        QTest::newRow("bind mail, @ first") << 3 << QStringLiteral("@kelora.test") << S::email_is_wrong() << false;
        QTest::newRow("bind mail") << 3 << QStringLiteral("a@kelora.test") << QString() << true;
        QTest::newRow("bind phone, mail") << 2 << QStringLiteral("a@kelora.test") << S::phone_is_wrong() << false;
        QTest::newRow("register without @") << 0 << QStringLiteral("13900000000") << QString() << true;
    }

    void codeRequestRules()
    {
        QFETCH(int, mode);
        QFETCH(QString, account);
        QFETCH(QString, toast);
        QFETCH(bool, sent);
        auto *verify = new RegisterVerifyPage(mode);
        base::gotoPage(win, verify);
        requestCode(verify, account);
        // Gives a request that should have been refused time to show up before the count is taken.
        QTest::qWait(50);
        QCOMPARE(env->server.requestsTo(QStringLiteral("account"), QStringLiteral("getverifycode")).size(), sent ? 1 : 0);
        if (!toast.isEmpty())
            QVERIFY(env->toasts.contains(toast));
        QCOMPARE(verify->hasIssuedCode(), sent);
        QCOMPARE(verify->nextButton()->isHidden(), !sent);
    }

    // A login reply whose user has no id (an empty text, null) logs nobody in: the login fails
    // with its message, nothing of it is stored and nothing is asked for that user.
    void loginReplyWithoutUserId_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::newRow("id empty") << QByteArray(R"({"id":"","name":"无名"})");
        QTest::newRow("id null") << QByteArray(R"({"id":null,"name":"无名"})");
    }
    void loginReplyWithoutUserId()
    {
        QFETCH(QByteArray, user);
        // The reply reports success and carries a token, so only the missing id can make the login
        // fail.
        env->server.setCannedReply(QStringLiteral("account/login"),
                                   {200, R"({"ec":200,"em":"","data":{"user":)" + user + R"(,"token":"t0k"}})"});
        LoginPage *page = openLogin();
        loginWith(page, QStringLiteral("13800000000"), QStringLiteral("123456"));
        QTRY_VERIFY(env->toasts.contains(login_flow::incompleteReplyMessage()));
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(top<LoginPage>(), page);
        QVERIFY(!am().isLoggedIn());
        QVERIFY(!am().user.has_value());
        QVERIFY(!am().token.has_value());
        QVERIFY(!KV::getSysString(AccountManager::kUserKey).has_value());
        QVERIFY(!KV::getSysString(login_flow::kLoginAccount).has_value());
        // The categories are the first load after a login; no request for them shows that the
        // login stopped before that step.
        QCOMPARE(env->server.requestsTo(QStringLiteral("category"), QStringLiteral("listv2")).size(), 0);
        QVERIFY(changes.isEmpty());
    }

    void failedFirstLoadsUndoTheLogin()
    {
        // The login request itself succeeds and the failure comes afterwards, so the user and
        // token already received have to be taken back. A half-finished login must leave neither a
        // stored user nor an event.
        env->server.setCannedReply(QStringLiteral("category/listv2"), {500, QByteArray("oops")});
        LoginPage *page = openLogin();
        loginWith(page, QStringLiteral("13800000000"), QStringLiteral("123456"));
        QTRY_VERIFY(env->toasts.contains(login_flow::undoneMessage()));
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(top<LoginPage>(), page);
        QVERIFY(!am().isLoggedIn());
        QVERIFY(!am().token.has_value());
        QVERIFY(!KV::getSysString(AccountManager::kUserKey).has_value());
        QVERIFY(changes.isEmpty());
        // The button works again.
        QPointer<LoginPage> guard(page);
        // This press succeeds without clearing the canned reply, so the 500 must have been used up
        // by the first attempt. The fields still hold what was typed.
        press(page->loginButton());
        QTRY_VERIFY(!guard);
        QVERIFY(am().isLoggedIn());
    }

    void failedBookListStillLogsIn()
    {
        // A failed book list is tolerated, whereas a failed category list undoes the login in the
        // case above.
        env->server.setCannedReply(QStringLiteral("book/list"), {500, QByteArray("oops")});
        QPointer<LoginPage> page(openLogin());
        loginWith(page, QStringLiteral("13800000000"), QStringLiteral("123456"));
        QTRY_VERIFY(!page);
        QCOMPARE(changes, QList<bool>{true});
    }

    void thirdPartyButtonsShowDesktopNotice()
    {
        LoginPage *page = openLogin();
        QStringList names;
        for (auto *b : page->thirdButtons())
            names << b->objectName();
        QCOMPARE(names, (QStringList{QStringLiteral("weixin"), QStringLiteral("qq"), QStringLiteral("weibo")}));
        for (auto *b : page->thirdButtons()) {
            const int before = win->overlayCount();
            press(b);
            QCOMPARE(win->overlayCount(), before + 1);
            // The back step has to close the notice before the next button is pressed, since an
            // overlay left open could cover that button.
            QVERIFY(win->handleBack());
        }
        QTest::qWait(50);
        QCOMPARE(env->server.requests().size(), 0);
    }

    void homeSwitchesFromTipsToBills()
    {
        // The window from init() is 800 by 700. It is widened before the home is pushed, because
        // the case works on the desktop form of the home and stops if that is not found.
        win->resize(1280, 800);
        auto *home = new HomePage;
        win->pushPage(home);
        QCoreApplication::processEvents();
        auto *pc = home->findChild<HomePageForPC *>();
        QVERIFY(pc);
        QVERIFY(homefix::tapWelcomeLogin(pc));
        QPointer<LoginPage> page(top<LoginPage>());
        QVERIFY(page);
        loginWith(page, QStringLiteral("13800000000"), QStringLiteral("123456"));
        QTRY_VERIFY(!page);
        QCOMPARE(win->topPage(), home);
        QCOMPARE(changes, QList<bool>{true});
        // The home must react to the login on its own: the same page object is still on top, and
        // its login tips have to disappear within a second instead of the usual five.
        QTRY_VERIFY_WITH_TIMEOUT(pc->findChildren<LoginTipsWidget *>().isEmpty(), 1000);
    }

    void debugOutputCarriesNoSecrets()
    {
        // Every trace on, so the check reads all the program can print.
        QLoggingCategory::setFilterRules(QStringLiteral("kelora.trace.debug=true"));
        const auto rules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        QTemporaryFile capture;
        QVERIFY(capture.open());
        // Text still buffered goes to the real stderr before the switch. Descriptor 2 is then
        // pointed at the temporary file, which also catches output that bypasses Qt, and the saved
        // copy allows it to be restored.
        std::fflush(stderr);
        const int saved = dup(2);
        dup2(capture.handle(), 2);

        const QString account = QStringLiteral("log@kelora.test");
        auto *verify = new RegisterVerifyPage(0);
        base::gotoPage(win, verify);
        requestCode(verify, account);
        const QString code = auth->codeFor(account);
        verify->codeField()->setText(code);
        press(verify->nextButton());
        auto *info = top<RegisterInfoPage>();
        QVERIFY(info);
        info->nicknameField()->setText(QStringLiteral("log"));
        info->passwordField()->setText(QStringLiteral("pa55word"));
        press(info->doneButton());
        QTRY_VERIFY(am().isLoggedIn());
        const QString token = am().token.value_or(QString());
        // A second login follows the registration, so that both ways of getting a token are in the
        // captured output.
        logout();
        QPointer<LoginPage> page(openLogin());
        loginWith(page, account, QStringLiteral("pa55word"));
        QTRY_VERIFY(!page);
        const QString token2 = am().token.value_or(QString());

        // Flushed before the descriptor is put back, otherwise buffered lines would go to the
        // terminal and escape the check.
        std::fflush(stderr);
        dup2(saved, 2);
        ::close(saved);
        // The duplicated descriptor shares its file position with the temporary file, so after the
        // writing it stands at the end and has to be moved back.
        capture.seek(0);
        const QByteArray out = capture.readAll();
        // An empty capture would pass the search below without proving anything, so some output is
        // required.
        QVERIFY(!out.isEmpty());
        for (const QString &secret : {QStringLiteral("pa55word"), functions::encodePwd(QStringLiteral("pa55word")),
                                      token, token2, AuthHandlers::digestOf(account, code)}) {
            QVERIFY(!secret.isEmpty());
            // On a failure only the first four characters are printed, so the test does not itself
            // write the whole secret to the log.
            QVERIFY2(!out.contains(secret.toUtf8()), qPrintable(secret.left(4)));
        }
    }

    void bindEmailWithPhoneAccountBindsAtOnce()
    {
        loginDemo();
        int refreshes = 0;
        const auto h = EventBus::instance().addListener(events::kAccountRefresh, [&](const QVariant &) { ++refreshes; });
        auto *verify = new RegisterVerifyPage(3);
        base::gotoPage(win, verify);
        QCOMPARE(verify->accountField()->labelText(), S::email());
        const QString mail = QStringLiteral("demo@kelora.test");
        requestCode(verify, mail);
        QCOMPARE(env->server.requestsTo(QStringLiteral("account"), QStringLiteral("getverifycode")).last().field(
                     QStringLiteral("t")),
                 QStringLiteral("3"));
        verify->codeField()->setText(auth->codeFor(mail));
        QPointer<RegisterVerifyPage> guard(verify);
        press(verify->nextButton());
        // The demo account already has a phone and a password, so the page closes after the
        // binding without asking for a password. Compare firstBindingOfKitUserSetsPassword().
        QTRY_VERIFY(!guard);
        EventBus::instance().removeListener(h);
        // One binding announces one refresh. The listener was removed just before, since it refers
        // to a counter local to this function.
        QCOMPARE(refreshes, 1);
        QCOMPARE(am().user->email.value_or(QString()), mail);
        const auto req = env->server.requestsTo(QStringLiteral("account"), QStringLiteral("bindaccount")).last();
        QCOMPARE(req.field(QStringLiteral("uid")), QStringLiteral("10001"));
        QCOMPARE(req.field(QStringLiteral("pwd")), functions::encodePwd(QString()));
        // The demo password still signs in.
        QCOMPARE(auth->pwdDigestOf(QStringLiteral("13800000000")), functions::encodePwd(QStringLiteral("123456")));
        logout();
    }

    void firstBindingOfKitUserSetsPassword()
    {
        loginKitUser(QStringLiteral("90001"));
        auto *verify = new RegisterVerifyPage(3);
        base::gotoPage(win, verify);
        const QString mail = QStringLiteral("kit@kelora.test");
        requestCode(verify, mail);
        verify->codeField()->setText(auth->codeFor(mail));
        QPointer<RegisterVerifyPage> guard(verify);
        press(verify->nextButton());
        QTRY_VERIFY(!guard);
        // A user with neither e-mail nor phone has no password yet, so the verification page gives
        // way to the password page. The binding request is sent from there and carries the address
        // and the new password together.
        auto *set = top<SetPwdPage>();
        QVERIFY(set);
        set->passwordField()->setText(QStringLiteral("kitpass1"));
        QPointer<SetPwdPage> g2(set);
        press(set->nextButton());
        QTRY_VERIFY(!g2);
        const auto req = env->server.requestsTo(QStringLiteral("account"), QStringLiteral("bindaccount")).last();
        QCOMPARE(req.field(QStringLiteral("uid")), QStringLiteral("90001"));
        QCOMPARE(req.field(QStringLiteral("pwd")), functions::encodePwd(QStringLiteral("kitpass1")));
        QCOMPARE(am().user->email.value_or(QString()), mail);
        QCOMPARE(win->pageCount(), 1);
        logout();
    }

    // The user goes back while the server binds the address: the binding is made, so the stored
    // user takes it all the same.
    void bindingKeptAfterThePageIsLeft_data()
    {
        QTest::addColumn<bool>("withPassword");
        QTest::newRow("at once") << false;
        QTest::newRow("first binding, with a password") << true;
    }
    void bindingKeptAfterThePageIsLeft()
    {
        QFETCH(bool, withPassword);
        // Each row binds an address of its own, and the kit user here is not the one of the
        // previous case, because the server keeps earlier bindings for the whole run.
        const QString mail =
            withPassword ? QStringLiteral("kitleft@kelora.test") : QStringLiteral("left@kelora.test");
        if (withPassword)
            loginKitUser(QStringLiteral("90002"));
        else
            loginDemo();
        const QString uid = am().userId();
        int refreshes = 0;
        const auto h =
            EventBus::instance().addListener(events::kAccountRefresh, [&](const QVariant &) { ++refreshes; });
        QWidget *page = nullptr;
        if (withPassword) {
            // The password page is opened without a verification page before it, so the code it
            // needs is requested directly, with type 3 as for binding an e-mail address. Mode 2 of
            // that page means a binding, where the reset used mode 1.
            QCOMPARE(nettest::run(AccountAPI().getVerifyCode(mail, 3)).ec, 200);
            auto *set = new leave_page::Scribbled<SetPwdPage>(2, mail, auth->codeFor(mail));
            base::gotoPage(win, set);
            set->passwordField()->setText(QStringLiteral("kitpass2"));
            page = set;
        } else {
            auto *verify = new leave_page::Scribbled<RegisterVerifyPage>(3);
            base::gotoPage(win, verify);
            requestCode(verify, mail);
            verify->codeField()->setText(auth->codeFor(mail));
            page = verify;
        }
        QPointer<QWidget> shown(page);
        leave_page::leaveWhileRequested(env->server, page, QStringLiteral("account/bindaccount"));
        // The casts are valid because the same flag chose the class of the page above. The hook
        // that leaves the page is already in place when the button is pressed.
        press(withPassword ? static_cast<SetPwdPage *>(page)->nextButton()
                           : static_cast<RegisterVerifyPage *>(page)->nextButton());
        QTRY_VERIFY(!shown);
        // The page no longer exists here, so the new address can reach the stored user only if the
        // handling of the reply does not depend on the page.
        QTRY_COMPARE(am().user->email.value_or(QString()), mail);
        EventBus::instance().removeListener(h);
        env->server.setOnRequest({});
        QCOMPARE(refreshes, 1);
        QCOMPARE(am().userId(), uid);
        QCOMPARE(env->server.requestsTo(QStringLiteral("account"), QStringLiteral("bindaccount")).size(), 1);
        leave_page::releaseScribbled();
        logout();
    }

    // A book the user had joined and has left since (the server no longer lists it) goes at the
    // sign-in, as the book list drops it, and so cannot come back as the current book.
    void signInDropsBooksTheUserLeft()
    {
        // The row is written behind the back of the data classes and before the login: book 7777
        // belongs to user 20002, with the demo user 10001 as a member. The server's list does not
        // contain it.
        TableAccess::rawExec(
            QStringLiteral("INSERT INTO user_book2 (bookid, userid, memberid, name, visible) "
                           "VALUES (7777, '20002', '10001', '旧账本', 1)"),
            {});
        // The key of the current book is prefixed with the user's id, so this makes 7777 the book
        // that user would return to at the sign-in.
        KV::saveSysInt(QStringLiteral("10001_") + BookManager::kCurrentBookKey, 7777);
        loginDemo();
        QVERIFY(!BookDao().findByUserAndId(7777, QStringLiteral("10001")).has_value());
        // The book the server does list is still there, so the clean-up removes the missing book
        // and not the whole list.
        QVERIFY(BookDao().findByUserAndId(2001, QStringLiteral("10001")).has_value());
        QVERIFY(BookManager::instance().currentBook);
        QVERIFY(BookManager::instance().currentBook->bookid.value_or(-1) != 7777);
        logout();
    }
};

// The generated file included below holds the meta-object code for the class. It has to come after
// the class, because a Q_OBJECT class defined in a source file is not visible to a separately
// compiled moc file.
KELORA_WIDGET_TEST_MAIN(TestLogin)
#include "tst_login.moc"
