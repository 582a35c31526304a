// The account page, its avatar, bindings and login devices, and account deletion, against the
// fake server.
#include "account/AccountManager.h"
#include "common/LeavePage.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/TestWindow.h"
#include "common/WidgetFinders.h"
#include "common/image/PictureHost.h"
#include "utils/ImageHost.h"
#include "utils/SessionHooks.h"
#include "database/DBProvider.h"
#include "core/eventbus/EventBus.h"
#include "core/kv/KV.h"
#include "core/network/ObjectUpload.h"
#include "fakeserver/AccountSettingsHandlers.h"
#include "fakeserver/AuthHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "fakeserver/PictureHandlers.h"
#include "platform/LoginKits.h"
#include "platform/SecretStore.h"
#include "texts/S.h"
#include "ui/account/AccountInfoPage.h"
#include "ui/account/AccountInputField.h"
#include "ui/account/RegisterVerifyPage.h"
#include "ui/account/avatar/AvatarChangeWidget.h"
#include "ui/account/avatar/RandomAvatarGenerator.h"
#include "ui/account/delete/DeleteAccountByAuth.h"
#include "ui/account/delete/DeleteAccountByPwd.h"
#include "ui/account/delete/DeleteAccoutnStep1.h"
#include "ui/account/loginrecord/LoginRecordManagePage.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/Decorations.h"
#include "ui/image/FilePickers.h"
#include "ui/image/ImageCropPage.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/dialog/KLTextArea.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTemporaryDir>

using json = nlohmann::ordered_json;

// Drives the account screens with simulated clicks and keys, then compares three things: what the
// widgets show, what AccountManager and KV hold, and which requests the fake server logged. The
// server and its handlers are built once for the whole run; init gives each case a reset
// AccountManager, empty logs and a new window. A case normally calls login first and opens its
// page afterwards, since the rows depend on the stored user. Request hooks, canned replies and the
// picture chooser are shared by all cases, so a case that sets one also has to see that it is
// cleared or used up.
class TestAccount : public QObject {
    Q_OBJECT
private:
    // Created once in initTestCase together with the handlers below. Users, tokens and device
    // records therefore live on from case to case; init empties only the request log and the
    // toasts.
    nettest::Env *env = nullptr;
    PictureHandlers *pictures = nullptr;
    AuthHandlers *auth = nullptr;
    AccountSettingsHandlers *handlers = nullptr;
    // The window of the running case. init makes it, themedWindow may swap it in the middle of a
    // case, and cleanup closes whichever one it points to then.
    HomeWindow *win = nullptr;
    const QString uid = QString::fromLatin1(FakeServer::kDemoUid);

    static AccountManager &am() { return AccountManager::instance(); }

    // The JSON of the demo account, which login gives both to the server and to AccountManager.
    // The platform decides which rows the account page builds, and an empty e-mail reads as "not
    // bound". The characters behind email are copied into the JSON, so a temporary buffer is
    // enough for the call.
    json demoUser(qint64 platform = 2, const char *email = "") const
    {
        json u = json::object();
        u["id"] = FakeServer::kDemoUid;
        u["name"] = "演示用户";
        u["avatar"] = "";
        u["phone"] = FakeServer::kDemoPhone;
        u["email"] = email;
        u["time"] = qint64(1700000000);
        u["platform"] = platform;
        u["weixinid"] = "";
        return u;
    }

    void login(const json &user)
    {
        // Each login installs a store of its own, so nothing kept by the login of an earlier case
        // is found in it.
        SecretStore::install(std::make_unique<MemorySecretStore>());
        am().installSources();
        // The server keeps the MD5 hex of the password, the same form a deletion sends in "pwd";
        // with the plain text here the two would not match. Registering again also undoes a
        // deletion or a changed e-mail left by an earlier case.
        handlers->addUser(user, security::md5Hex(QString::fromLatin1(FakeServer::kDemoPassword)));
        // A deletion earlier ended the account's session on the server.
        if (env->server.tokenOf(uid).isEmpty())
            env->server.setToken(uid, QStringLiteral("demo-token-again"));
        // The client takes the token the server holds for this uid at this moment, so the check
        // for an empty token has to come first. A failing QVERIFY leaves only this helper; the
        // case is marked as failed but its body runs on.
        QVERIFY(am().onPreLogin(User::fromJson(user), env->server.tokenOf(uid)));
    }

    // Null when the page on top is of another type. Cases use that to wait for a page to appear,
    // and to compare the result with a page they already hold.
    template<typename T>
    T *top() const { return qobject_cast<T *>(win->topPage()); }

    static void tap(QWidget *w)
    {
        // Stops a failed findChild here, before its null result is used for the size. The click is
        // delivered to this very widget and not to a child lying under the point, which is why
        // cases look up the KitButton inside a row such as "deleteConfirm" before tapping.
        QVERIFY(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    }

    AccountInfoPage *openAccount()
    {
        auto *page = new AccountInfoPage;
        base::gotoPage(win, page);
        // Runs the event loop for up to three seconds while the page loads. On a timeout the page
        // is returned all the same, with a warning in the log, and the checks of the case then
        // show what is missing.
        if (!QTest::qWaitFor([page] { return page->isReady(); }, 3000))
            qWarning("account page did not become ready");
        return page;
    }

    // The file dialog answers with a 900 x 600 picture in dir; uploads go to the picture server.
    void offerPicture(const QTemporaryDir &dir)
    {
        // Both addresses are set before anything is picked, so the upload and the later address of
        // the picture belong to the local picture server. ownPhotoAvatar compares the avatar with
        // this same imageHost().
        object_upload::setUploadUrl(pictures->uploadUrl());
        image_host::setHost(pictures->imageHost());
        const QString picked = dir.filePath(QStringLiteral("me.png"));
        QImage img(900, 600, QImage::Format_RGB32);
        img.fill(QColor(0x37, 0x92, 0xFA));
        QVERIFY(img.save(picked, "PNG"));
        // The chooser runs long after this call has returned, so it holds the path by value. The
        // file itself lies in the caller's QTemporaryDir, which deletes it when it goes out of
        // scope: dir must outlive the pick, and the cases reset the chooser at their end.
        file_pickers::setImagesChooser(
            [picked](QWidget *) { return std::optional<QStringList>(QStringList{picked}); });
    }

    // The camera button of the unfolded editor, the upload rules, and the crop saved as it is.
    void uploadOwnPhoto(AvatarChangeWidget *editor)
    {
        // Each step waits for the widget that the step before it opens. The editor must already be
        // unfolded by a tap on "avatarImage".
        tap(editor->findChild<QWidget *>(QStringLiteral("avatarUpload")));
        QTRY_VERIFY(win->findChild<QWidget *>(QStringLiteral("uploadTipsConfirm")));
        tap(win->findChild<QWidget *>(QStringLiteral("uploadTipsConfirm")));
        ImageCropPage *crop = nullptr;
        // The assignment stands inside the macro because the expression is evaluated anew at each
        // poll; crop ends up holding the page that was found. If none appears the macro returns
        // from here, so save() is not called on null.
        QTRY_VERIFY((crop = win->findChild<ImageCropPage *>()) != nullptr);
        crop->save();
    }

    // How many requests the server received for "ctrl/act".
    qsizetype received(const QString &ctrlAct) const
    {
        // "user/update" is split at its slash into "user" and "update". The count runs from the
        // last clearRequests, which init calls, so it covers the current case unless the case
        // clears the log itself.
        return env->server
            .requestsTo(ctrlAct.section(QLatin1Char('/'), 0, 0), ctrlAct.section(QLatin1Char('/'), 1))
            .size();
    }

    // Texts longer than a phone's width: a device name as a phone reports it, a run without
    // blanks, the longest nickname accepted (32 characters) and a long e-mail address.
    static constexpr const char *kLongDevice =
        "HUAWEI Mate 60 Pro+ 鸿蒙 4.0 超长设备名称 超长设备名称 超长设备名称";
    static constexpr const char *kLongRun = "SM-G9980_GalaxyS21Ultra5G_EnterpriseEdition_LongModelName";
    // Three runs of ten characters and two more give 32, the limit of the rename dialog.
    // accountRowsFitTheWidth checks the length before it uses the text.
    static constexpr const char *kLongName =
        "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二";
    static constexpr const char *kLongEmail =
        "a.very.long.mailbox.name.for.testing@mail.some-company-example.com";

    // The window at that width (narrower than the program's desktop minimum).
    void resizeWindow(int width)
    {
        // Qt does not resize a widget below its minimum size, so the minimum goes first; otherwise
        // a 400 pixel case could quietly run in a wider window. The events are then processed so
        // that layouts have the new width before anything is measured.
        win->setMinimumSize(0, 0);
        win->resize(width, 800);
        QCoreApplication::processEvents();
    }

    // A new main window at that width in the light or dark theme (the theme back to light when
    // the case ends).
    void themedWindow(int width, bool dark)
    {
        // The window from init is closed first, since win is about to point to the new one and
        // cleanup closes just that. The plain widget becomes the bottom page, with the page under
        // test pushed above it.
        testui::closeWindow(win);
        win = shots::window(width, 800, dark);
        HomeWindow::setMain(win);
        win->pushPage(new QWidget);
    }

    // Whether the widget lies across the view of the list from its left to its right edge.
    static bool acrossView(QWidget *w, QScrollArea *scroll)
    {
        // The widget's corner is mapped into the viewport, so scrolling and nesting are taken into
        // account. QRect::right() is left + width - 1: in a view 400 wide, a widget from 0 with
        // width 400 ends at 399 and passes, one with width 401 ends at 400 and fails. Height is
        // not looked at.
        const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        return r.left() >= 0 && r.right() < scroll->viewport()->width();
    }

    // The device list of the demo user: two long names, then this device.
    void serveLongDeviceNames()
    {
        // The assignment replaces any list an earlier case left for this user. The third record
        // carries the id that initTestCase gives this device, while its flag stays false, so the
        // page has to recognise it by the id.
        handlers->records[uid] = json::array(
            {AccountSettingsHandlers::record(1, kLongDevice, QStringLiteral("phone-1"), false),
             AccountSettingsHandlers::record(2, kLongRun, QStringLiteral("pad-1"), false),
             AccountSettingsHandlers::record(3, kLongDevice, QStringLiteral("this-device"), false)});
    }

private slots:
    void initTestCase()
    {
        // The cases compare with S texts and with Chinese literals, so the language is fixed
        // before any page is built.
        S::loadName(QStringLiteral("zh"));
        kit_anim::setEnabledForTest(false);
        env = new nettest::Env;
        QVERIFY(env->setUp());
        auth = new AuthHandlers(env->server);
        auth->adoptDemo();
        auth->attach();
        handlers = new AccountSettingsHandlers(env->server);
        handlers->attach();
        pictures = new PictureHandlers(env->server);
        QVERIFY(pictures->start());
        pictures->attach();
        // Gives the device a fixed id. The records with "this-device" in the login device cases
        // stand for the current device only because of this line.
        session_hooks::setDeviceIdSource([] { return std::optional<QString>(QStringLiteral("this-device")); });
    }

    void init()
    {
        // The account state goes first, so a case starts logged out even if the one before ended
        // with another user. The server's own users and tokens are left alone; login puts those
        // right.
        am().resetForTest();
        am().installSources();
        env->server.clearRequests();
        env->toasts.clear();
        win = testui::mainWindow(800, 800);
    }

    void cleanup()
    {
        // An upload a failed case left held is answered, so it does not hold the next case's.
        pictures->release();
        // Closing the account page may save an avatar chosen on it; that save belongs to this test.
        testui::closeWindow(win);
        // Comes after the window is closed, because closing can send one more request. Waiting
        // here keeps that request out of the log of the next case.
        QVERIFY(env->waitForOpenRequests());
    }

    // The flags say whether a row exists. Platform 2 lacks the phone row and keeps the e-mail row,
    // 6 is the reverse, and 3 has both; other cases use 3 when they need both rows at once.
    void rowsFollowThePlatform_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<bool>("email");
        QTest::newRow("phone account") << 2 << false << true;
        QTest::newRow("e-mail account") << 6 << true << false;
        QTest::newRow("weibo account") << 3 << true << true;
    }
    void rowsFollowThePlatform()
    {
        QFETCH(int, platform);
        QFETCH(bool, phone);
        QFETCH(bool, email);
        login(demoUser(platform));
        AccountInfoPage *page = openAccount();
        // The rows are looked up by object name, and a null result means the row was not built. A
        // row that was built but hidden would still count as present.
        QCOMPARE(bool(page->findChild<QWidget *>(QStringLiteral("phoneRow"))), phone);
        QCOMPARE(bool(page->findChild<QWidget *>(QStringLiteral("emailRow"))), email);
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("loginRecordRow")));
        QVERIFY(page->findChild<AvatarChangeWidget *>()->isFolded());
    }

    void renameTrimsAndSaves()
    {
        login(demoUser());
        AccountInfoPage *page = openAccount();
        tap(page->findChild<QWidget *>(QStringLiteral("nameRow")));
        auto *field = win->topOverlay()->findChild<KLTextArea *>();
        QVERIFY(field);
        // Two blanks before and one after. The exact text of "v" below shows that they are gone
        // before sending, and that the update carries the changed name alone and not the whole
        // user.
        field->setPlainText(QStringLiteral("  新名字 "));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(am().user->name.value_or(QString()), QStringLiteral("新名字"));
        const auto sent = env->server.requestsTo(QStringLiteral("user"), QStringLiteral("update"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].field(QStringLiteral("v")), QStringLiteral("{\"name\":\"新名字\"}"));
        QCOMPARE(testui::rowValue(page, QStringLiteral("nameRow")), QStringLiteral("新名字"));
        // The same name again sends nothing; a refused name keeps the stored one.
        page->rename(QStringLiteral("新名字"));
        // Makes the server refuse the next update with this code. It is set after the repeated
        // name, so the refusal is meant for the different name that follows. The two updates
        // expected in all are the first rename and this refused one.
        handlers->failNextUpdate = 1005;
        page->rename(QStringLiteral("别的"));
        QTRY_COMPARE(env->server.requestsTo(QStringLiteral("user"), QStringLiteral("update")).size(), 2);
        QTRY_VERIFY(!env->toasts.isEmpty());
        QCOMPARE(am().user->name.value_or(QString()), QStringLiteral("新名字"));
        // ... and the page shows the stored name again.
        QTRY_COMPARE(testui::rowValue(page, QStringLiteral("nameRow")), QStringLiteral("新名字"));
        QCOMPARE(page->shownName(), QStringLiteral("新名字"));
    }

    // As at registration: a blank name is refused with a message and the dialog stays open; a
    // name takes at most 32 characters.
    void renameDialogRefusesBlankAndLongNames_data()
    {
        // An empty "kept" marks the rows that must be refused; the others name the text that
        // remains after typing. The pair of 32 and 33 characters sits on both sides of the limit:
        // of 33 letters b, 32 stay.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("spaces") << QStringLiteral("   ") << QString();
        QTest::newRow("32 characters") << QString(32, QLatin1Char('a')) << QString(32, QLatin1Char('a'));
        QTest::newRow("33 characters") << QString(33, QLatin1Char('b')) << QString(32, QLatin1Char('b'));
    }
    void renameDialogRefusesBlankAndLongNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        login(demoUser());
        AccountInfoPage *page = openAccount();
        tap(page->findChild<QWidget *>(QStringLiteral("nameRow")));
        // A guarded pointer, because an accepted dialog closes and may be deleted while the case
        // is still waiting for it.
        QPointer<Overlay> dialog = win->topOverlay();
        QVERIFY(dialog);
        auto *field = dialog->findChild<KLTextArea *>();
        QVERIFY(field);
        field->clear();
        // Typed key by key, as a user would, so the length limit acts while the text grows; the
        // 33rd letter is the one that finds no room.
        QTest::keyClicks(field, typed);
        // Blanks are not removed while typing: for three spaces the field still holds three
        // spaces, and the refusal comes with Enter. For the other rows the field already shows the
        // shortened text.
        QCOMPARE(field->toPlainText(), typed.trimmed().isEmpty() ? typed : kept);
        QTest::keyClick(field, Qt::Key_Return);
        if (kept.isEmpty()) {
            // value() with index -1 gives an empty string when there are no toasts, so a missing
            // message fails the comparison; last() must not be called on an empty list.
            QCOMPARE(env->toasts.value(env->toasts.size() - 1), S::nickname_input_hint());
            QVERIFY(dialog && !dialog->isClosing());
            // A request that should not be sent cannot be waited for, so the case gives it a short
            // time to turn up before counting zero.
            QTest::qWait(50);
            QCOMPARE(received(QStringLiteral("user/update")), 0);
            QCOMPARE(page->shownName(), QStringLiteral("演示用户"));
            return;
        }
        // Both outcomes mean the dialog accepted the name: it is already deleted, or it is on its
        // way out.
        QTRY_VERIFY(!dialog || dialog->isClosing());
        QTRY_COMPARE(am().user->name.value_or(QString()), kept);
        QCOMPARE(testui::rowValue(page, QStringLiteral("nameRow")), kept);
    }

    void randomAvatarSentOnClose()
    {
        login(demoUser());
        AccountInfoPage *page = openAccount();
        auto *editor = page->findChild<AvatarChangeWidget *>();
        tap(editor->findChild<QWidget *>(QStringLiteral("avatarImage")));
        QVERIFY(!editor->isFolded());
        // Two random pictures in a row, to show that a choice stays on the page. Nothing is sent
        // until popPage closes it, and then only the second choice goes out.
        tap(editor->findChild<QWidget *>(QStringLiteral("avatarRandom")));
        tap(editor->findChild<QWidget *>(QStringLiteral("avatarRandom")));
        const QString chosen = editor->current();
        QVERIFY(RandomAvatarGenerator::isRandomAvatar(chosen));
        QVERIFY(RandomAvatarGenerator::loadUrl(chosen).scheme() == QLatin1String("https"));
        QVERIFY(env->server.requestsTo(QStringLiteral("user"), QStringLiteral("update")).isEmpty());
        QVERIFY(win->popPage());
        QTRY_COMPARE(am().user->avatar.value_or(QString()), chosen);
        QVERIFY(env->waitForOpenRequests());
        const auto sent = env->server.requestsTo(QStringLiteral("user"), QStringLiteral("update"));
        QCOMPARE(sent.size(), 1); // only the last one, once
        QCOMPARE(QString::fromStdString(json::parse(sent[0].field(QStringLiteral("v")).toStdString())["avatar"]), chosen);

        // Refused: the stored user keeps the new avatar all the same.
        page = openAccount();
        // A new random picture may be the one shown (one in 748); only a different one is sent.
        editor = page->findChild<AvatarChangeWidget *>();
        // Draws again until the picture differs from the saved one. Without that, an equal picture
        // would send nothing and the wait for a second update would run out.
        do
            editor->newRandom();
        while (editor->current() == chosen);
        const QString refused = editor->current();
        // Set before popPage, since closing the page is what sends the avatar.
        handlers->failNextUpdate = 1005;
        QVERIFY(win->popPage());
        QTRY_COMPARE(env->server.requestsTo(QStringLiteral("user"), QStringLiteral("update")).size(), 2);
        QVERIFY(env->waitForOpenRequests());
        QTest::qWait(100);
        // The opposite of a refused name, which falls back to the stored one: here the choice is
        // kept although the server said no. The copy in KV is read as well, so the new avatar has
        // to be written down and not just held in memory.
        QCOMPARE(am().user->avatar.value_or(QString()), refused);
        const auto stored = User::fromJson(
            json::parse(KV::getSysString(AccountManager::kUserKey).value_or(QString()).toStdString()));
        QVERIFY(stored);
        QCOMPARE(stored->avatar.value_or(QString()), refused);
    }

    // Another user logs in while the server saves the avatar: the one now logged in keeps his own.
    void avatarAnswerAfterAnotherLoginKeepsTheNewUsersAvatar()
    {
        login(demoUser());
        AccountInfoPage *page = openAccount();
        auto *editor = page->findChild<AvatarChangeWidget *>();
        tap(editor->findChild<QWidget *>(QStringLiteral("avatarImage")));
        tap(editor->findChild<QWidget *>(QStringLiteral("avatarRandom")));
        const QString chosen = editor->current();
        // Same data as the demo user except for the id and the avatar. The different id is what
        // tells the late answer that it belongs to somebody else.
        json other = demoUser();
        other["id"] = "another-user";
        other["avatar"] = "https://example.test/other.png";
        // The hook runs as the update reaches the server, so the other user is logged in before
        // the client handles the answer. It refers to the local variable other and therefore must
        // not outlive this function; it is removed before the checks.
        env->server.setOnRequest([&other](const FakeServer::Request &r) {
            if (r.ctrlAct() == QStringLiteral("user/update"))
                am().onPreLogin(User::fromJson(other), QStringLiteral("other-token"));
        });
        QVERIFY(win->popPage());
        QTRY_COMPARE(received(QStringLiteral("user/update")), 1);
        QVERIFY(env->waitForOpenRequests());
        // The request being finished does not yet mean the client has acted on its answer. The
        // pause gives a wrong overwrite time to happen, so that the checks below would see it.
        QTest::qWait(100);
        env->server.setOnRequest({});
        // If the chosen picture were the other user's own, the last comparison could not tell an
        // overwritten avatar from an untouched one.
        QVERIFY(chosen != QStringLiteral("https://example.test/other.png"));
        QCOMPARE(am().userId(), QStringLiteral("another-user"));
        QCOMPARE(am().user->avatar.value_or(QString()), QStringLiteral("https://example.test/other.png"));
    }

    void ownPhotoAvatar()
    {
        PictureHandlers &pics = *pictures;
        QTemporaryDir dir;
        offerPicture(dir);

        login(demoUser());
        AccountInfoPage *page = openAccount();
        auto *editor = page->findChild<AvatarChangeWidget *>();
        tap(editor->findChild<QWidget *>(QStringLiteral("avatarImage")));
        // The upload rules come first; their confirmation opens the square crop of the picture.
        uploadOwnPhoto(editor);
        QTRY_VERIFY(!RandomAvatarGenerator::isRandomAvatar(editor->current()));
        QVERIFY(env->toasts.contains(QStringLiteral("上传头像...")));
        const QString address = editor->current();
        QVERIFY(address.endsWith(QStringLiteral("!kelorawebp")));
        // init does not reset this counter. It is 1 because no case declared above uploads a
        // picture, and Qt Test runs the cases in the order of their declaration; the same holds
        // for the first key and for the single refusal below. A new uploading case placed above
        // this one would change these numbers.
        QCOMPARE(pics.uploads, 1);
        const QString key = pics.keys().value(0);
        QVERIFY(key.startsWith(uid + QLatin1Char('_')));
        // The stored address is put together from the host, the key and the suffix, where the key
        // starts with the uid and an underscore. A change to any of the three parts shows up here.
        QCOMPARE(address, pics.imageHost() + key + QStringLiteral("!kelorawebp"));
        // The configured host is plain http here, so it is fetched as it is.
        QCOMPARE(RandomAvatarGenerator::loadUrl(address).scheme(), QStringLiteral("http"));
        QVERIFY(win->popPage());
        QTRY_COMPARE(am().user->avatar.value_or(QString()), address);

        // A refused upload leaves the avatar as it was.
        page = openAccount();
        editor = page->findChild<AvatarChangeWidget *>();
        const QString before = editor->current();
        // Refuses one upload. The case then waits for the refusal to be counted and a little
        // longer, so the client has had its chance to change the picture before it is compared
        // with the one from before.
        pics.failNextUploads = 1;
        tap(editor->findChild<QWidget *>(QStringLiteral("avatarImage")));
        uploadOwnPhoto(editor);
        QTRY_COMPARE(pics.refused, 1);
        QTest::qWait(100);
        QCOMPARE(editor->current(), before);

        // The chooser still names a file in the temporary directory, which disappears with this
        // function.
        file_pickers::setImagesChooser({});
        picture_host::forget();
    }

    // The user renames himself while his photo is uploading: the page redraws its rows, and the
    // avatar editor stays as it was, unfolded, and takes the uploaded picture when it is done.
    void renameDuringAnAvatarUpload()
    {
        PictureHandlers &pics = *pictures;
        QTemporaryDir dir;
        offerPicture(dir);
        login(demoUser());
        AccountInfoPage *page = openAccount();
        auto *editor = page->findChild<AvatarChangeWidget *>();
        tap(editor->findChild<QWidget *>(QStringLiteral("avatarImage")));
        QVERIFY(!editor->isFolded());
        // Holding starts before the upload is sent, and the case goes on only when one upload is
        // held. That makes sure the rename really falls into the time of the upload and not after
        // it.
        pics.holdUploads = true;
        uploadOwnPhoto(editor);
        QTRY_COMPARE(pics.heldCount(), 1);

        tap(page->findChild<QWidget *>(QStringLiteral("nameRow")));
        auto *field = win->topOverlay()->findChild<KLTextArea *>();
        QVERIFY(field);
        field->setPlainText(QStringLiteral("上传中改名"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(am().user->name.value_or(QString()), QStringLiteral("上传中改名"));
        QTRY_COMPARE(testui::rowValue(page, QStringLiteral("nameRow")), QStringLiteral("上传中改名"));
        // Redrawing the rows must not build a second editor beside the first. The editor is looked
        // up again afterwards, and it has to be unfolded still, since a new one would start
        // folded.
        QCOMPARE(page->findChildren<AvatarChangeWidget *>().size(), 1);
        editor = page->findChild<AvatarChangeWidget *>();
        QVERIFY(!editor->isFolded());

        pics.release();
        QTRY_VERIFY(editor->current().endsWith(QStringLiteral("!kelorawebp")));
        // The uploaded picture is so far only the page's pending choice. It reaches the stored
        // user when popPage closes the page, as a random picture does.
        QCOMPARE(page->newAvatar(), std::optional<QString>(editor->current()));
        const QString address = editor->current();
        QVERIFY(win->popPage());
        QTRY_COMPARE(am().user->avatar.value_or(QString()), address);
        file_pickers::setImagesChooser({});
        picture_host::forget();
    }

    void bindAndUnbindEmail()
    {
        login(demoUser());
        AccountInfoPage *page = openAccount();
        QCOMPARE(testui::rowValue(page, QStringLiteral("emailRow")), S::bind_not());
        tap(page->findChild<QWidget *>(QStringLiteral("emailRow")));
        auto *verify = top<RegisterVerifyPage>();
        QVERIFY(verify);
        // The e-mail row opens the shared verification page in its binding mode; the number tells
        // this use from the others.
        QCOMPARE(verify->mode(), 3);
        verify->accountField()->setText(QStringLiteral("me@kelora.test"));
        QTest::mouseClick(verify->codeButton(), Qt::LeftButton);
        // Two waits, because the server knows the code before the page has its answer. The code is
        // typed only once the page has finished sending.
        QTRY_VERIFY(!auth->codeFor(QStringLiteral("me@kelora.test")).isEmpty());
        QTRY_VERIFY(!verify->isSending());
        verify->codeField()->setText(auth->codeFor(QStringLiteral("me@kelora.test")));
        tap(verify->nextButton());
        QTRY_COMPARE(am().user->email.value_or(QString()), QStringLiteral("me@kelora.test"));
        QTRY_COMPARE(top<AccountInfoPage>(), page);
        QTRY_COMPARE(testui::rowValue(page, QStringLiteral("emailRow")), QStringLiteral("me@kelora.test"));

        // Gives the server the user as the client now stores it, with the bound e-mail, so that
        // there is something to unbind. The password hash stays empty because nothing in the rest
        // of the case uses it.
        handlers->addUser(am().user->toJson(), QString());
        tap(page->findChild<QWidget *>(QStringLiteral("emailRow")));
        testui::confirmDialog(win);
        QTRY_COMPARE(am().user->email.value_or(QString()), QString());
        const auto unbind = env->server.requestsTo(QStringLiteral("account"), QStringLiteral("unbind"));
        QCOMPARE(unbind.size(), 1);
        // The number names what is unbound: 6 is the platform of an e-mail account in
        // rowsFollowThePlatform.
        QCOMPARE(unbind[0].field(QStringLiteral("pt")), QStringLiteral("6"));
        QTRY_COMPARE(testui::rowValue(page, QStringLiteral("emailRow")), S::bind_not());
    }

    // A second tap on "next" or Enter in the code field while the server binds sends nothing more.
    void bindSentOnceWhileAnswerPending_data()
    {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("second tap") << false;
        QTest::newRow("Enter in the code field") << true;
    }
    void bindSentOnceWhileAnswerPending()
    {
        QFETCH(bool, byEnter);
        login(demoUser());
        AccountInfoPage *page = openAccount();
        tap(page->findChild<QWidget *>(QStringLiteral("emailRow")));
        auto *verify = top<RegisterVerifyPage>();
        QVERIFY(verify);
        verify->accountField()->setText(QStringLiteral("me@kelora.test"));
        QTest::mouseClick(verify->codeButton(), Qt::LeftButton);
        QTRY_VERIFY(!auth->codeFor(QStringLiteral("me@kelora.test")).isEmpty());
        QTRY_VERIFY(!verify->isSending());
        verify->codeField()->setText(auth->codeFor(QStringLiteral("me@kelora.test")));
        // The server holds its answer while the user tries again.
        bool loadingShown = false;
        // The hook acts in the gap between the request and its answer. The page is held by a
        // guarded pointer and checked first, because it closes after a successful binding and the
        // hook is called for other requests too.
        env->server.setOnRequest(
            [&, shown = QPointer<RegisterVerifyPage>(verify)](const FakeServer::Request &r) {
                if (r.ctrlAct() != QStringLiteral("account/bindaccount") || !shown)
                    return;
                // Read while the answer is still out, the only time the button should show
                // loading. It also proves that the hook ran: had it not, the flag would still be
                // false at the end.
                loadingShown = shown->nextButton()->isLoading();
                if (byEnter)
                    QTest::keyClick(shown->codeField()->edit(), Qt::Key_Return);
                else
                    tap(shown->nextButton());
            });
        tap(verify->nextButton());
        QTRY_COMPARE(am().user->email.value_or(QString()), QStringLiteral("me@kelora.test"));
        QVERIFY(env->waitForOpenRequests());
        // Leaves time for a second binding request to arrive, so the count of one is not just
        // taken too early.
        QTest::qWait(100);
        env->server.setOnRequest({});
        QCOMPARE(received(QStringLiteral("account/bindaccount")), 1);
        QVERIFY(loadingShown);
        QTRY_COMPARE(top<AccountInfoPage>(), page);
    }

    // A refused binding leaves the page open and "next" usable again.
    void refusedBindLetsTheUserTryAgain()
    {
        login(demoUser());
        AccountInfoPage *page = openAccount();
        tap(page->findChild<QWidget *>(QStringLiteral("emailRow")));
        auto *verify = top<RegisterVerifyPage>();
        QVERIFY(verify);
        verify->accountField()->setText(QStringLiteral("me@kelora.test"));
        QTest::mouseClick(verify->codeButton(), Qt::LeftButton);
        QTRY_VERIFY(!auth->codeFor(QStringLiteral("me@kelora.test")).isEmpty());
        QTRY_VERIFY(!verify->isSending());
        const QString code = auth->codeFor(QStringLiteral("me@kelora.test"));
        verify->codeField()->setText(code);
        // The refusal is in the body: HTTP status 200 with a non-zero "ec". It is meant for the
        // first attempt; the second one has to reach the ordinary handler, which accepts the same
        // code because the first attempt never got that far.
        env->server.setCannedReply(QStringLiteral("account/bindaccount"),
                                   {200, QByteArrayLiteral(R"({"ec":1004,"em":"验证码错误","data":{}})")});
        tap(verify->nextButton());
        QTRY_COMPARE(received(QStringLiteral("account/bindaccount")), 1);
        // The count above rises as soon as the request arrives, before the page has its answer, so
        // the end of the binding is waited for separately. Then the button must be free again and
        // the same page still on top.
        QTRY_VERIFY(!verify->isBinding());
        QVERIFY(!verify->nextButton()->isLoading());
        QCOMPARE(top<RegisterVerifyPage>(), verify);
        tap(verify->nextButton());
        QTRY_COMPARE(am().user->email.value_or(QString()), QStringLiteral("me@kelora.test"));
        QCOMPARE(received(QStringLiteral("account/bindaccount")), 2);
    }

    // The session ends while the server unbinds: its answer does not bring the user back.
    void unbindAnswerAfterLogoutKeepsTheUserOut()
    {
        // Platform 3 with an e-mail gives a row that can be unbound. The server's entry is then
        // written again from the stored user, so both sides start from the same data.
        login(demoUser(3, "me@kelora.test"));
        handlers->addUser(am().user->toJson(), QString());
        AccountInfoPage *page = openAccount();
        env->server.setOnRequest([this](const FakeServer::Request &r) {
            if (r.ctrlAct() == QStringLiteral("account/unbind"))
                am().onLogout();
        });
        tap(page->findChild<QWidget *>(QStringLiteral("emailRow")));
        testui::confirmDialog(win);
        QTRY_COMPARE(received(QStringLiteral("account/unbind")), 1);
        QVERIFY(env->waitForOpenRequests());
        QTest::qWait(100);
        env->server.setOnRequest({});
        // Three places a late answer could fill again: the login state, the user in memory and the
        // user saved in KV. A user written back to KV alone would return at the next start.
        QVERIFY(!am().isLoggedIn());
        QVERIFY(!am().user);
        QVERIFY(!KV::getSysString(AccountManager::kUserKey).has_value());
    }

    // Another user logs in while the server renames: the new name stays with the user it was
    // sent for, the one now logged in keeps his own.
    void renameAnswerAfterAnotherLoginKeepsTheNewUsersName()
    {
        login(demoUser());
        AccountInfoPage *page = openAccount();
        json other = demoUser();
        other["id"] = "another-user";
        other["name"] = "另一位";
        // The login happens between the request and its answer, as in the avatar case above. The
        // name in the answer belongs to the demo user's id, which is no longer the current one.
        env->server.setOnRequest([&other](const FakeServer::Request &r) {
            if (r.ctrlAct() == QStringLiteral("user/update"))
                am().onPreLogin(User::fromJson(other), QStringLiteral("other-token"));
        });
        page->rename(QStringLiteral("新名字"));
        QTRY_COMPARE(received(QStringLiteral("user/update")), 1);
        QVERIFY(env->waitForOpenRequests());
        QTest::qWait(100);
        env->server.setOnRequest({});
        QCOMPARE(am().userId(), QStringLiteral("another-user"));
        QCOMPARE(am().user->name.value_or(QString()), QStringLiteral("另一位"));
    }

    void loginDevices()
    {
        login(demoUser());
        // Four kinds of row: this device without a flag, a device the server flags, and two
        // ordinary ones. The first two must not be removable, each for its own reason.
        handlers->records[uid] = json::array({AccountSettingsHandlers::record(1, "这台电脑", QStringLiteral("this-device"), false),
                                              AccountSettingsHandlers::record(2, "手机", QStringLiteral("phone-1"), true),
                                              AccountSettingsHandlers::record(3, "旧平板", QStringLiteral("pad-9"), false),
                                              AccountSettingsHandlers::record(4, "旧手机", QStringLiteral("phone-2"), false)});
        auto *page = new LoginRecordManagePage;
        base::gotoPage(win, page);
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("recordsSpinner")));
        QTRY_VERIFY(page->records().has_value());
        QCOMPARE(page->records()->size(), 4);
        // Looks the row up anew at each call and gives null once it is gone, so the same helper
        // serves for the button's state and for the check that a row was removed. A pointer kept
        // from before could refer to a deleted widget.
        auto button = [&](int id) {
            auto *row = page->findChild<QWidget *>(QStringLiteral("loginRecord_%1").arg(id));
            return row ? row->findChild<KitButton *>(QStringLiteral("recordButton")) : nullptr;
        };
        QVERIFY(!button(1)->isEnabled()); // this device, although not flagged
        QCOMPARE(button(1)->text(), S::login_record_current());
        QVERIFY(!button(2)->isEnabled()); // flagged by the server
        QVERIFY(button(3)->isEnabled());
        // Two removals confirmed before either answer arrives: each takes out its own row.
        tap(button(3));
        testui::confirmDialog(win);
        tap(button(4));
        testui::confirmDialog(win);
        QTRY_COMPARE(page->records()->size(), 2);
        // The records and the widgets are checked separately, since the list may be redrawn a
        // little after its data has changed.
        QTRY_VERIFY(!button(3));
        QVERIFY(!button(4));
        QVERIFY(button(1));
        const auto removed = env->server.requestsTo(QStringLiteral("account"), QStringLiteral("removelogin"));
        QCOMPARE(removed.size(), 2);
        // "did" carries the number of the record and "v" the id of the device. The requests are
        // expected in the order of the taps, so the first one is for record 3.
        QCOMPARE(removed[0].field(QStringLiteral("did")), QStringLiteral("3"));
        QCOMPARE(removed[0].field(QStringLiteral("v")), QStringLiteral("pad-9"));
        // The tips sheet.
        tap(page->findChild<QWidget *>(QStringLiteral("aboutAction")));
        QVERIFY(win->topOverlay());
    }

    // A device name longer than the row gives way: the list never scrolls sideways, and every
    // row keeps its button whole in view, after the name.
    void loginDevicesKeepTheirButtons_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 400;
        QTest::newRow("tablet") << 800;
        QTest::newRow("desktop") << 1280;
    }
    void loginDevicesKeepTheirButtons()
    {
        QFETCH(int, width);
        resizeWindow(width);
        login(demoUser());
        serveLongDeviceNames();
        auto *page = new LoginRecordManagePage;
        base::gotoPage(win, page);
        QTRY_VERIFY(page->records().has_value());
        auto *scroll = page->findChild<QScrollArea *>();
        QVERIFY(scroll);
        // The rows are built after the records have arrived, so the case waits for a first button
        // and then lets the layout settle before it measures.
        QTRY_VERIFY(scroll->widget()->findChild<KitButton *>(QStringLiteral("recordButton")));
        QCoreApplication::processEvents();
        // A maximum of 0 means the content is no wider than the view, so there is nothing to
        // scroll sideways.
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        // The same names in the same order as serveLongDeviceNames hands out; the two lists have
        // to change together, because each label is looked up by its full name.
        for (const auto &[id, name] :
             {std::pair{1, kLongDevice}, std::pair{2, kLongRun}, std::pair{3, kLongDevice}}) {
            auto *row = page->findChild<QWidget *>(QStringLiteral("loginRecord_%1").arg(id));
            QVERIFY(row);
            auto *button = row->findChild<KitButton *>(QStringLiteral("recordButton"));
            QVERIFY(button && button->isVisible());
            QVERIFY2(acrossView(button, scroll), qPrintable(QStringLiteral("row %1").arg(id)));
            // Being in view is not enough, as a button squeezed to a few pixels would pass that
            // check. The next lines ask the same of the label: it gives way to the button but
            // keeps more than 40 pixels.
            QVERIFY(button->width() >= 56 && button->height() >= 28);
            QLabel *label = testui::withText<QLabel>(row, QString::fromUtf8(name));
            QVERIFY(label && label->isVisible());
            QVERIFY(label->width() > 40);
            // geometry() is measured in the parent's coordinates, so label and button can be
            // compared directly as long as they sit in the same parent.
            QVERIFY(label->geometry().right() < button->geometry().left());
        }
    }

    // The values of the account rows give way to the width: the page never scrolls sideways,
    // every row shows its title, value and arrow, and the avatar stays in the middle. Where
    // there is room the value shows whole.
    void accountRowsFitTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("longRow"); // the row that holds the long text
        const QString longName = QString::fromUtf8(kLongName);
        const QString longEmail = QString::fromUtf8(kLongEmail);
        // Three widths with three accounts each make nine rows. In each account the long text
        // under test sits in another row of the page, named by longRow: the nickname, the bound
        // e-mail, or the account itself on platform 6.
        for (int width : {400, 800, 1280}) {
            QTest::addRow("32-character nickname %d", width)
                << width << 2 << longName << QString() << QStringLiteral("nameRow");
            QTest::addRow("long bound e-mail %d", width)
                << width << 2 << QStringLiteral("演示用户") << longEmail << QStringLiteral("emailRow");
            QTest::addRow("e-mail account %d", width)
                << width << 6 << longName << longEmail << QStringLiteral("accountRow");
        }
    }
    void accountRowsFitTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, platform);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, longRow);
        QVERIFY(name.size() <= 32);
        resizeWindow(width);
        // The temporary byte array lives until the end of this statement, and demoUser has copied
        // its text by then.
        json user = demoUser(platform, email.toUtf8().constData());
        user["name"] = name.toStdString();
        login(user);
        AccountInfoPage *page = openAccount();
        auto *scroll = page->findChild<QScrollArea *>();
        QVERIFY(scroll);
        QCoreApplication::processEvents();
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        QVERIFY(page->findChild<QWidget *>(longRow));
        int rowsWithArrow = 0;
        for (OptionItem *row : page->findChildren<OptionItem *>()) {
            if (!row->isVisible())
                continue;
            QVERIFY2(acrossView(row, scroll), qPrintable(row->objectName()));
            const QList<QLabel *> labels = row->findChildren<QLabel *>();
            const QList<ArrowIndicator *> arrows = row->findChildren<ArrowIndicator *>();
            for (QLabel *l : labels) {
                // Hidden or empty labels have no width to defend. Each of the others must lie in
                // the view and keep at least 20 pixels.
                if (!l->isVisible() || l->text().isEmpty())
                    continue;
                QVERIFY2(acrossView(l, scroll), qPrintable(row->objectName() + QLatin1Char(' ') + l->text()));
                QVERIFY2(l->width() >= 20, qPrintable(l->text()));
                // The last pixel column of the label must lie left of the first column of the
                // arrow. Both points are mapped to the row, because label and arrow may be nested
                // at different depths.
                for (ArrowIndicator *a : arrows)
                    QVERIFY(l->mapTo(row, QPoint(l->width() - 1, 0)).x() < a->mapTo(row, QPoint(0, 0)).x());
            }
            for (ArrowIndicator *a : arrows) {
                QVERIFY2(a->isVisible() && acrossView(a, scroll), qPrintable(row->objectName()));
                ++rowsWithArrow;
            }
        }
        // Guards the loop itself: if the rows were not found or had no arrows, the checks above
        // would pass without having looked at anything.
        QVERIFY(rowsWithArrow >= 3);
        auto *avatar = page->findChild<QWidget *>(QStringLiteral("avatarImage"));
        QVERIFY(avatar);
        // Half of an even width has no exact middle pixel, so two pixels either way are allowed:
        // in a view 400 wide the centre may lie from 198 to 202.
        const int avatarMiddle = avatar->mapTo(scroll->viewport(), avatar->rect().center()).x();
        QVERIFY2(qAbs(avatarMiddle - scroll->viewport()->width() / 2) <= 2,
                 qPrintable(QString::number(avatarMiddle)));
        // The long value itself: cut on the phone, whole where the row has room.
        const QString longText = longRow == QLatin1String("nameRow") ? name : email;
        QLabel *value = testui::withText<QLabel>(page->findChild<QWidget *>(longRow), longText);
        QVERIFY(value);
        // The label shows its text whole when it is at least as wide as the text drawn in its
        // font. The comparison works both ways: at 400 the text must be cut, at 800 and 1280 it
        // must not be.
        const bool whole = value->width() >= value->fontMetrics().horizontalAdvance(longText);
        QCOMPARE(whole, width > 400);
    }

    // The password of a deletion is typed into a field that can be seen on the page: the
    // account form field, with its label and hint, obscured.
    void deletePasswordFieldCanBeSeen_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void deletePasswordFieldCanBeSeen()
    {
        QFETCH(bool, dark);
        // The guard runs on every way out of the function, also when a check fails and returns
        // early, so a dark row does not leave its theme to the cases after it.
        const auto lightAgain = qScopeGuard([] { shots::setTheme(false); });
        themedWindow(400, dark);
        login(demoUser());
        auto *page = new DeleteAccountByPwd;
        base::gotoPage(win, page);
        QLineEdit *edit = page->field();
        QVERIFY(edit && edit->isVisible());
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QCOMPARE(edit->placeholderText(), S::cancel_account_by_password());
        // The input lies two levels deep in the form field. The cast gives null if that nesting
        // changes, and the check below then fails before labelText() is called.
        auto *field = qobject_cast<AccountInputField *>(edit->parentWidget()->parentWidget());
        QVERIFY(field);
        QCOMPARE(field->labelText(), S::input_password());
        // Across the middle of the field, from the page's edge into the input, the colour changes
        // (its outline or its fill).
        QCoreApplication::processEvents();
        const QImage shot = page->grab().toImage();
        // The left edge of the input at half its height, in the coordinates of the page, which are
        // also those of the picture just taken.
        const QPoint middle = edit->mapTo(page, QPoint(0, edit->height() / 2));
        const QColor pageColour = shot.pixelColor(2, middle.y());
        bool drawn = false;
        // Walks to the right along one line of pixels and stops at the first colour that differs
        // from the page's. With the input starting at x = 32 it looks at columns 2 to 39, so the
        // field's outline and the start of its fill are both covered.
        for (int x = 2; x < middle.x() + 8 && !drawn; ++x)
            drawn = shot.pixelColor(x, middle.y()) != pageColour;
        QVERIFY(drawn);
        // Behaviour kept: four characters make "开始注销" usable.
        edit->setText(QStringLiteral("abcd"));
        QVERIFY(page->isEnabledFlag());
    }

    // Pictures of the account screens with texts longer than a phone's width.
    void longTextScreenshots_data() { shots::addWidthThemeRows(); }
    void longTextScreenshots()
    {
        // The macro fetches the data row: width and dark, used below, come from it together with
        // folder.
        SHOTS_FETCH_ROW(folder);
        const auto lightAgain = qScopeGuard([] { shots::setTheme(false); });
        themedWindow(width, dark);
        json user = demoUser(2, kLongEmail);
        user["name"] = kLongName;
        login(user);
        // Set before the device page is opened, since the page asks for its records as it loads.
        // The three pages are then opened one on top of the other in the same window.
        serveLongDeviceNames();
        AccountInfoPage *account = openAccount();
        QVERIFY(account);
        QVERIFY(
            shots::save(win, folder, QStringLiteral("account_long_texts") + shots::suffix(width, dark), 50));
        auto *devices = new LoginRecordManagePage;
        base::gotoPage(win, devices);
        QTRY_VERIFY(devices->records().has_value());
        QVERIFY(shots::save(win, folder,
                            QStringLiteral("login_devices_long_names") + shots::suffix(width, dark), 50));
        base::gotoPage(win, new DeleteAccountByPwd);
        QVERIFY(shots::save(win, folder,
                            QStringLiteral("delete_account_password") + shots::suffix(width, dark), 50));
    }

    void deleteByPasswordErasesLocalData()
    {
        login(demoUser());
        // Three kinds of key: the remembered login name, a setting under this user's id, and one
        // under another user's id. The deletion must take the first two and leave the third, so
        // erasing everything would fail the case too.
        KV::saveSysString(QStringLiteral("login_account"), QString::fromLatin1(FakeServer::kDemoPhone));
        KV::saveSysString(uid + QStringLiteral("_some_setting"), QStringLiteral("x"));
        KV::saveSysString(QStringLiteral("20001_other_user"), QStringLiteral("kept"));
        QSqlQuery q(DBProvider::db().database());
        // One bill for each of two users, with fixed ids that the query at the end asks for. Only
        // 900002, the other user's, may be left.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO user_bill (id, userid, money, bookid) VALUES (900001, '%1', 12.5, -1)").arg(uid)));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO user_bill (id, userid, money, bookid) VALUES (900002, '20001', 3, -1)")));

        AccountInfoPage *account = openAccount();
        tap(win->findChild<QWidget *>(QStringLiteral("deleteAction")));
        testui::confirmDialog(win);
        QTRY_VERIFY(top<DeleteAccoutnStep1>());
        tap(top<DeleteAccoutnStep1>()->findChild<QWidget *>(QStringLiteral("riskNext"))->findChild<KitButton *>());
        QTRY_VERIFY(top<DeleteAccountByPwd>());
        auto *page = top<DeleteAccountByPwd>();
        QVERIFY(!page->isEnabledFlag());
        // Three characters keep the button off. The next text has four between blanks and turns it
        // on, though it is still the wrong password, which the server has to refuse.
        page->field()->setText(QStringLiteral("abc"));
        QVERIFY(!page->isEnabledFlag());
        page->field()->setText(QStringLiteral(" abcd "));
        QVERIFY(page->isEnabledFlag());
        auto *confirm = page->findChild<QWidget *>(QStringLiteral("deleteConfirm"))->findChild<KitButton *>();
        tap(confirm); // wrong password
        QTRY_VERIFY(!page->isLoading());
        // Waits until the wrong password has really reached the server. Only after that does the
        // end of loading say that the refusal has been handled, with the user still logged in and
        // the page ready for another try.
        QTRY_COMPARE(env->server.requestsTo(QStringLiteral("account"), QStringLiteral("cancelaccount")).size(), 1);
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(am().isLoggedIn());
        page->field()->setText(QString::fromLatin1(FakeServer::kDemoPassword));
        tap(confirm);
        QTRY_VERIFY(!am().isLoggedIn());
        const auto sent = env->server.requestsTo(QStringLiteral("account"), QStringLiteral("cancelaccount"));
        // The last request is the one with the right password. It carries the MD5 hex that login
        // registered, not the text typed.
        QCOMPARE(sent.last().field(QStringLiteral("pwd")), security::md5Hex(QString::fromLatin1(FakeServer::kDemoPassword)));
        QVERIFY(!handlers->hasUser(uid));
        QVERIFY(!KV::containsKey(QStringLiteral("login_account")));
        QVERIFY(!KV::containsKey(uid + QStringLiteral("_some_setting")));
        QVERIFY(KV::containsKey(QStringLiteral("20001_other_user")));
        // Asks for both bills and expects a single row. The order makes 900001 come first if it
        // were still there, so the first value shows which bill survived.
        QVERIFY(q.exec(QStringLiteral("SELECT id FROM user_bill WHERE id IN (900001, 900002) ORDER BY id")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toLongLong(), 900002);
        QVERIFY(!q.next());
        QTRY_VERIFY(!win->findChild<DeleteAccountByPwd *>());
        QTRY_VERIFY(!win->findChild<AccountInfoPage *>());
        Q_UNUSED(account);
    }

    void deleteThirdPartyOnDesktop_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("toast");
        // A row with a toast expects just the message and no overlay; an empty toast stands for
        // the notice shown as an overlay. In both cases nothing is deleted and the user stays
        // logged in.
        QTest::newRow("wechat") << 7 << QStringLiteral("目前仅iOS设备支持 微信 登录");
        QTest::newRow("qq") << 5 << QString();
        QTest::newRow("weibo") << 3 << QString();
    }
    void deleteThirdPartyOnDesktop()
    {
        QFETCH(int, platform);
        QFETCH(QString, toast);
        login(demoUser(platform));
        auto *page = new DeleteAccountByAuth;
        base::gotoPage(win, page);
        tap(page->findChild<QWidget *>(QStringLiteral("authDeleteConfirm"))->findChild<KitButton *>());
        if (!toast.isEmpty()) {
            QCOMPARE(env->toasts.last(), toast);
            QVERIFY(!win->topOverlay());
        } else {
            QVERIFY(win->topOverlay()); // the desktop notice
        }
        QVERIFY(am().isLoggedIn());
    }

    // The user goes back while the server deletes the account: the account is gone, so this
    // device logs it out and forgets it all the same.
    void deletionFollowedAfterThePageIsLeft_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("ctrlAct");
        QTest::newRow("password") << 2 << QStringLiteral("account/cancelaccount");
        QTest::newRow("wechat") << 7 << QStringLiteral("account/cancelthirdaccount");
    }
    void deletionFollowedAfterThePageIsLeft()
    {
        QFETCH(int, platform);
        QFETCH(QString, ctrlAct);
        login(demoUser(platform));
        KV::saveSysString(QStringLiteral("login_account"), QString::fromLatin1(FakeServer::kDemoPhone));
        KV::saveSysString(uid + QStringLiteral("_some_setting"), QStringLiteral("x"));
        QWidget *page = nullptr;
        if (platform == 2)
            page = new leave_page::Scribbled<DeleteAccountByPwd>;
        else
            page = new leave_page::Scribbled<DeleteAccountByAuth>;
        base::gotoPage(win, page);
        // Becomes null when the page is destroyed, which is how the case later knows that the page
        // is gone and not merely hidden.
        QPointer<QWidget> shown(page);
        // Has to come before the step that sends the request, so that the page is left at the
        // moment the request reaches the server.
        leave_page::leaveWhileRequested(env->server, page, ctrlAct);
        if (platform == 2) {
            static_cast<DeleteAccountByPwd *>(page)->field()->setText(
                QString::fromLatin1(FakeServer::kDemoPassword));
            tap(page->findChild<QWidget *>(QStringLiteral("deleteConfirm"))->findChild<KitButton *>());
        } else {
            // The third-party way needs no tap. The server is told which user the code stands for,
            // with the platform and the code joined as "7:wx-code", and the WeChat reply is then
            // handed to the page with that same code.
            handlers->thirdAuths.insert(QStringLiteral("7:wx-code"), uid);
            login_kits::KitResponse wx;
            wx.errorCode = 0;
            wx.code = QStringLiteral("wx-code");
            login_kits::respondForTest(login_kits::Kit::WeChat, wx);
        }
        // The page goes first and the logout is expected after it, so whatever logs the user out
        // and erases the keys must not depend on the page.
        QTRY_VERIFY(!shown);
        QTRY_VERIFY(!am().isLoggedIn());
        QCOMPARE(received(ctrlAct), 1);
        QVERIFY(!handlers->hasUser(uid));
        QVERIFY(!KV::containsKey(QStringLiteral("login_account")));
        QVERIFY(!KV::containsKey(uid + QStringLiteral("_some_setting")));
        env->server.setOnRequest({});
        leave_page::releaseScribbled();
    }

    // The session ends under an open question of the page (the page closes on "account.change"):
    // the question goes with the page, and nothing it would have asked is sent.
    void questionGoesWhenThePageCloses_data()
    {
        QTest::addColumn<QString>("asker");   // the row or action that asks
        QTest::addColumn<QString>("ctrlAct"); // what a confirmation would send
        // Agreeing to delete opens the first deletion page and sends nothing yet, so there is no
        // request to name here. For this row it is the absence of DeleteAccoutnStep1 that counts.
        QTest::newRow("delete") << QStringLiteral("deleteAction") << QString();
        QTest::newRow("unbind phone") << QStringLiteral("phoneRow") << QStringLiteral("account/unbind");
        QTest::newRow("unbind e-mail") << QStringLiteral("emailRow") << QStringLiteral("account/unbind");
        QTest::newRow("logout") << QStringLiteral("logoutRow") << QStringLiteral("account/logout");
    }
    void questionGoesWhenThePageCloses()
    {
        QFETCH(QString, asker);
        QFETCH(QString, ctrlAct);
        // A Weibo account shows both the phone and the e-mail row.
        login(demoUser(3, "me@kelora.test"));
        auto *page = new leave_page::Scribbled<AccountInfoPage>;
        base::gotoPage(win, page);
        QTRY_VERIFY(page->isReady());
        QPointer<QWidget> shown(page);
        // Taken before the question opens, so the case needs no fixed number: one more while the
        // question is up, and the same number again once the page has gone.
        const int overlays = win->overlayCount();
        tap(win->findChild<QWidget *>(asker));
        QCOMPARE(win->overlayCount(), overlays + 1);
        am().onLogout();
        QTRY_VERIFY(!shown);
        QTRY_VERIFY(!am().isLoggedIn());
        QCOMPARE(win->overlayCount(), overlays);
        // Empties the log after the page has closed, so that only what is sent from here on
        // counts, and then leaves some time for a late request.
        env->server.clearRequests();
        QTest::qWait(100);
        QVERIFY(!win->findChild<DeleteAccoutnStep1 *>());
        if (!ctrlAct.isEmpty())
            QCOMPARE(received(ctrlAct), 0);
        leave_page::releaseScribbled();
    }

    void logoutEvenWhenTheRequestFails()
    {
        login(demoUser());
        AccountInfoPage *page = openAccount();
        // Neither the status nor the body is a usable answer: 500 with text that is not JSON. The
        // user is logged out on this device all the same, and the account page closes.
        env->server.setCannedReply(QStringLiteral("account/logout"), {500, "oops"});
        tap(page->findChild<QWidget *>(QStringLiteral("logoutRow")));
        testui::confirmDialog(win);
        QTRY_VERIFY(!am().isLoggedIn());
        QTRY_VERIFY(!win->findChild<AccountInfoPage *>());
    }
};

KELORA_WIDGET_TEST_MAIN(TestAccount)
#include "tst_account.moc"
