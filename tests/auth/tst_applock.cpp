// The app lock: its store (salted, slow PIN records; the plain PIN of earlier versions), the PIN
// setup sheet, and the lock page in front of the root screen.
#include "account/AccountManager.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "core/UiSeams.h"
#include "core/auth/LocalAuth.h"
#include "core/eventbus/EventBus.h"
#include "core/kv/KV.h"
#include "platform/SecretStore.h"
#include "texts/S.h"
#include "ui/auth/AuthPanelCode.h"
#include "ui/auth/LocalAuthCodeSetWidget.h"
#include "ui/auth/LocalAuthErrorSheet.h"
#include "ui/auth/LocalAuthPage.h"
#include "ui/auth/PinPlaces.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Monotonic.h"
#include "ui/base/Overlay.h"
#include "ui/settings/SecurityProtectOptionSheet.h"
#include "ui/startup/MainApp.h"
#include "ui/startup/RootHooks.h"
#include "ui/theme/AppTheme.h"
#include "ui/theme/ThemeHelper.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/WorkerPool.h"

#include <QAbstractButton>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>

class TestAppLock : public QObject {
    Q_OBJECT
private:
    QStringList toasts;
    qint64 clockMs = 1000000;
    HomeWindow *win = nullptr;

    static AccountManager &am() { return AccountManager::instance(); }

    void loginAs(const QString &uid)
    {
        am().installSources();
        QVERIFY(am().onPreLogin(User::fromJson(nlohmann::ordered_json{{"id", uid.toStdString()}, {"name", "u"}}),
                                QStringLiteral("tok")));
    }

    static void clearLock()
    {
        for (const QString &k : {local_auth::kTypeKey, local_auth::kPinKey, local_auth::kOldBioKey})
            KV::removeUser(k);
    }

    static void tap(QWidget *w)
    {
        QVERIFY(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    }

    template<typename T>
    T *find(const QString &name) const
    {
        return win->findChild<T *>(name);
    }

    void typePin(LocalAuthCodeSetWidget *w, const QString &pin)
    {
        for (QChar c : pin)
            tap(w->findChild<QWidget *>(QStringLiteral("pinKey_") + c));
    }

    // Digits typed on the keyboard go wherever the focus is.
    static void typeOnKeyboard(const QString &digits)
    {
        for (QChar c : digits) {
            QWidget *f = QApplication::focusWidget();
            QVERIFY2(f, "nothing has the keyboard");
            QTest::keyClick(f, c.toLatin1());
        }
    }

    // How many pixels of the widget's picture are drawn in about the colour.
    // A root screen behind the PIN lock 2468, put up and unlocked from the keyboard; null when a
    // step failed (the failure is recorded).
    MainAppWidget *unlockedRoot()
    {
        if (!QTest::qWaitForWindowActive(win))
            return nullptr;
        QCoro::waitFor(local_auth::saveSecurityType(2, QStringLiteral("2468")));
        auto *root = new MainAppWidget;
        win->pushPage(root);
        bool ok = false;
        [&] {
            QTRY_VERIFY(root->isLockShown());
            typeOnKeyboard(QStringLiteral("2468"));
            QTRY_VERIFY(!root->isLockShown());
            ok = true;
        }();
        return ok ? root : nullptr;
    }
    static int pixelsOf(QWidget *w, const QColor &c)
    {
        const QImage img = w->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor p = img.pixelColor(x, y);
                if (qAbs(p.red() - c.red()) + qAbs(p.green() - c.green()) + qAbs(p.blue() - c.blue()) < 30)
                    ++n;
            }
        return n;
    }

private slots:
    void initTestCase()
    {
        S::loadName(QStringLiteral("zh"));
        QVERIFY(KV::init());
        SecretStore::install(std::make_unique<MemorySecretStore>());
        seams::setToastSink([this](const QString &m, bool) { toasts << m; });
        monotonic::setSourceForTest([this] { return clockMs; });
        kit_anim::setEnabledForTest(false);
    }

    void init()
    {
        am().resetForTest();
        am().installSources();
        clearLock();
        toasts.clear();
        win = new HomeWindow;
        HomeWindow::setMain(win);
        win->resize(800, 700);
        win->show();
    }

    void cleanup()
    {
        AppTheme::setSystemDarkForTest(std::nullopt);
        delete win;
        win = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        am().resetForTest();
        am().installSources();
        clearLock();
    }

    // The stored record is a salted PBKDF2 digest, never the digits, and takes real work.
    void pinRecordIsSaltedAndSlow()
    {
        const QString a = local_auth::makePinRecord(QStringLiteral("1234"));
        const QString b = local_auth::makePinRecord(QStringLiteral("1234"));
        QVERIFY(a != b); // a fresh salt for every write
        QVERIFY(!a.contains(QStringLiteral("1234")));
        const QStringList parts = a.split(QLatin1Char('$'));
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[0], QStringLiteral("pbkdf2-sha256"));
        QVERIFY(parts[1].toInt() >= 100000);
        QCOMPARE(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
        QVERIFY(local_auth::checkSecurityCode(QStringLiteral("1234"), a));
        QVERIFY(local_auth::checkSecurityCode(QStringLiteral("1234"), b));
        QVERIFY(!local_auth::checkSecurityCode(QStringLiteral("1235"), a));
        QVERIFY(!local_auth::checkSecurityCode(QStringLiteral("1234"), QString()));
        QVERIFY(!local_auth::checkSecurityCode(QStringLiteral("1234"), QStringLiteral("pbkdf2-sha256$1$AAAA$")));
    }

    void legacyPlainPinUnlocksAndIsMigrated()
    {
        KV::saveUserString(local_auth::kPinKey, QStringLiteral("4321"));
        QVERIFY(local_auth::checkSecurityCode(QStringLiteral("4321"), QStringLiteral("4321")));
        QVERIFY(!local_auth::checkSecurityCode(QStringLiteral("4320"), QStringLiteral("4321")));
        QCOMPARE(local_auth::getSecurityCode(), QStringLiteral("4321")); // reading changes nothing
        const QString record = QCoro::waitFor(local_auth::migrateSecurityCode());
        QVERIFY(record.startsWith(QStringLiteral("pbkdf2-sha256$")));
        QCOMPARE(KV::getUserString(local_auth::kPinKey).value_or(QString()), record);
        QVERIFY(local_auth::checkSecurityCode(QStringLiteral("4321"), record));
    }

    // A pad made over an earlier plain PIN takes it as it is, and its digest record is stored
    // in the background; the pad goes before that ends without harm.
    void padOverAPlainPinMigratesInTheBackground()
    {
        KV::saveUserString(local_auth::kPinKey, QStringLiteral("8642"));
        bool unlocked = false;
        QPointer<AuthPanelCode> pad = new AuthPanelCode(false, [&](bool ok) { unlocked = ok; });
        QCOMPARE(KV::getUserString(local_auth::kPinKey).value_or(QString()), QStringLiteral("8642"));
        for (QChar c : QStringLiteral("8642"))
            pad->onTapNumber(c.digitValue());
        QTRY_VERIFY(unlocked);
        QTRY_VERIFY(KV::getUserString(local_auth::kPinKey).value_or(QString()).startsWith(QStringLiteral("pbkdf2-sha256$")));
        QVERIFY(local_auth::checkSecurityCode(QStringLiteral("8642"), local_auth::getSecurityCode()));
        delete pad;
        // Gone while its check runs: the answer finds no pad and nothing breaks.
        bool called = false;
        pad = new AuthPanelCode(false, [&](bool) { called = true; });
        for (QChar c : QStringLiteral("8642"))
            pad->onTapNumber(c.digitValue());
        QVERIFY(pad->isChecking());
        delete pad;
        QVERIFY(async::backgroundPool()->waitForDone(30000));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(); // the check's answer comes back
        QVERIFY(!called);
    }

    void typeFromStore_data()
    {
        QTest::addColumn<int>("stored"); // 0: absent
        QTest::addColumn<bool>("oldBio");
        QTest::addColumn<int>("type");
        QTest::newRow("nothing") << 0 << false << -1;
        QTest::newRow("old biometric flag") << 0 << true << 1;
        QTest::newRow("-1 with old flag") << -1 << true << 1;
        QTest::newRow("pin") << 2 << true << 2;
        QTest::newRow("both") << 3 << false << 3;
    }
    void typeFromStore()
    {
        QFETCH(int, stored);
        QFETCH(bool, oldBio);
        QFETCH(int, type);
        if (stored)
            KV::saveUserInt(local_auth::kTypeKey, stored);
        if (oldBio)
            KV::saveUserBool(local_auth::kOldBioKey, true);
        QCOMPARE(local_auth::getSecurityProtectType(), type);
    }

    void saveRules()
    {
        QCoro::waitFor(local_auth::saveSecurityType(2, QStringLiteral("0000")));
        QCOMPARE(local_auth::getSecurityProtectType(), 2);
        // No biometrics on this system: type 1 is refused and nothing changes.
        QCoro::waitFor(local_auth::saveSecurityType(1));
        QCOMPARE(local_auth::getSecurityProtectType(), 2);
        // 3 without a code keeps the PIN.
        QCoro::waitFor(local_auth::saveSecurityType(3));
        QVERIFY(local_auth::checkSecurityCode(QStringLiteral("0000"), local_auth::getSecurityCode()));
        KV::saveUserBool(local_auth::kOldBioKey, true);
        QCoro::waitFor(local_auth::saveSecurityType(-1));
        QCOMPARE(KV::getUserInt(local_auth::kTypeKey), std::optional<qint64>(-1));
        QVERIFY(!KV::getUserString(local_auth::kPinKey));
        QVERIFY(!KV::containsKey(KV::userKey(local_auth::kOldBioKey)));
        QCOMPARE(local_auth::getSecurityProtectType(), -1);
        QCOMPARE(QCoro::waitFor(local_auth::showBioAuth()), 0);
        QCOMPARE(toasts, QStringList{S::bio_disabled()});
    }

    // Logout turns off the lock of the user who logs out, not the logged-out state's.
    void logoutClearsTheUsersOwnLock()
    {
        KV::saveUserInt(local_auth::kTypeKey, 2); // nobody logged in: the bare key
        loginAs(QStringLiteral("u77"));
        QCoro::waitFor(local_auth::saveSecurityType(2, QStringLiteral("1111")));
        QVERIFY(KV::containsKey(QStringLiteral("u77_securityPinCode")));
        am().onLogout();
        QTRY_VERIFY(!am().isLoggedIn());
        QCOMPARE(KV::getSysInt(QStringLiteral("u77_securityProtect")), std::optional<qint64>(-1));
        QVERIFY(!KV::containsKey(QStringLiteral("u77_securityPinCode")));
        QCOMPARE(KV::getSysInt(QStringLiteral("securityProtect")), std::optional<qint64>(2));
    }

    void setPinTypedTwice()
    {
        win->pushPage(new QWidget);
        QList<int> reported;
        auto *sheet = new SecurityProtectOptionSheet([&](int t) { reported << t; });
        Overlay *o = base::showSheet(win, sheet);
        QVERIFY(o);
        QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("bioRow"))); // no biometrics here
        tap(sheet->findChild<QWidget *>(QStringLiteral("codeRow")));
        auto *setter = find<LocalAuthCodeSetWidget>(QStringLiteral("LocalAuthCodeSetWidget"));
        QVERIFY(setter);
        typePin(setter, QStringLiteral("1234"));
        QCOMPARE(setter->step(), 2);
        typePin(setter, QStringLiteral("1243"));
        QVERIFY(setter->hasError());
        QCOMPARE(setter->findChild<QLabel *>(QStringLiteral("codeStepError"))->text(), S::security_code_step_error());
        QCOMPARE(local_auth::getSecurityProtectType(), -1);
        typePin(setter, QStringLiteral("1234"));
        QTRY_VERIFY(!find<LocalAuthCodeSetWidget>(QStringLiteral("LocalAuthCodeSetWidget")));
        QTRY_COMPARE(reported, QList<int>{2});
        QCOMPARE(local_auth::getSecurityProtectType(), 2);
        QVERIFY(local_auth::checkSecurityCode(QStringLiteral("1234"), local_auth::getSecurityCode()));
        QVERIFY(toasts.contains(S::security_protect_opened()));
        QCOMPARE(sheet->type(), 2);

        // Cancelling a new entry changes nothing.
        sheet->toggleCode(); // PIN off
        QCOMPARE(local_auth::getSecurityProtectType(), -1);
        QVERIFY(local_auth::getSecurityCode().isEmpty());
        sheet->toggleCode();
        tap(find<QWidget>(QStringLiteral("pinSetCancel")));
        QTRY_VERIFY(!find<LocalAuthCodeSetWidget>(QStringLiteral("LocalAuthCodeSetWidget")));
        QCOMPARE(local_auth::getSecurityProtectType(), -1);
    }

    // Type 3 left by an earlier version on a system without biometrics: switching the PIN off
    // leaves nothing this device can check, so the lock goes off and the sheet says so.
    void pinOffFromBothWithoutBiometrics()
    {
        QCoro::waitFor(local_auth::saveSecurityType(3, QStringLiteral("5555")));
        QList<int> reported;
        auto *sheet = new SecurityProtectOptionSheet([&](int t) { reported << t; });
        base::showSheet(win, sheet);
        QCOMPARE(sheet->type(), 3);
        sheet->toggleCode();
        QCOMPARE(local_auth::getSecurityProtectType(), -1);
        QCOMPARE(sheet->type(), -1);
        QCOMPARE(reported, QList<int>{-1});
    }

    void lockPageUnlocksAndComesBack()
    {
        QCoro::waitFor(local_auth::saveSecurityType(2, QStringLiteral("2468")));
        auto *root = new MainAppWidget;
        win->pushPage(root);
        QTRY_VERIFY(root->isLockShown());
        auto *pad = qobject_cast<AuthPanelCode *>(win->lockLayer()->findChild<AuthPanelCode *>());
        QVERIFY(pad);
        // What lies beneath shows through, blurred, at the layer's size.
        auto *lock = qobject_cast<LocalAuthPage *>(win->lockLayer());
        QVERIFY(lock);
        QTRY_VERIFY(!lock->backdrop().isNull());
        QCOMPARE(lock->backdrop().size(), lock->size() * lock->devicePixelRatio());
        QVERIFY(win->lockLayer()->findChild<QWidget *>(QStringLiteral("lockHelpKey")));
        QVERIFY(!win->lockLayer()->findChild<QWidget *>(QStringLiteral("lockBioKey")));
        // A wrong PIN: checked off the interface thread while the pad shows it is checking and
        // takes no keys; then cleared, the title turns into the error, the places shake.
        for (QChar c : QStringLiteral("1357"))
            QTest::keyClick(pad, c.toLatin1());
        QVERIFY(pad->isChecking());
        QVERIFY(pad->findChild<QWidget *>(QStringLiteral("lockChecking"))->isVisible());
        QTest::keyClick(pad, '9');
        QTest::keyClick(pad, Qt::Key_Backspace);
        QCOMPARE(pad->typed(), QStringLiteral("1357"));
        QTRY_VERIFY(pad->hasError());
        QCOMPARE(pad->typed(), QString());
        QVERIFY(!pad->isChecking());
        QVERIFY(!pad->findChild<QWidget *>(QStringLiteral("lockChecking"))->isVisible());
        QCOMPARE(pad->findChild<QLabel *>(QStringLiteral("lockTitle"))->text(), S::security_code_verify_failed());
        QCOMPARE(pad->places()->shakesStarted(), 1);
        QVERIFY(root->isLockShown());
        // Backspace, letters and the number pad's keys.
        QTest::keyClick(pad, '2');
        QTest::keyClick(pad, 'a');
        QTest::keyClick(pad, Qt::Key_4, Qt::KeypadModifier);
        QCOMPARE(pad->typed(), QStringLiteral("2"));
        QTest::keyClick(pad, Qt::Key_Backspace);
        QCOMPARE(pad->typed(), QString());
        for (int d : {2, 4, 6})
            tap(win->lockLayer()->findChild<QWidget *>(QStringLiteral("lockKey_%1").arg(d)));
        QVERIFY(root->isLockShown());
        tap(win->lockLayer()->findChild<QWidget *>(QStringLiteral("lockKey_8")));
        QTRY_VERIFY(!root->isLockShown());
        QVERIFY(!win->lockLayer());

        // Back within a minute: no lock; after more than 60 s in the background: the lock.
        root->onPaused();
        clockMs += 59000;
        root->onResumed();
        QVERIFY(!root->isLockShown());
        root->onPaused();
        clockMs += 60001;
        root->onResumed();
        QTRY_VERIFY(root->isLockShown());
    }

    // The lock's title takes the colours of a theme that changes while it is up: the system
    // switching its scheme under a theme that follows it.
    void titleFollowsTheTheme_data()
    {
        QTest::addColumn<bool>("fromDark");
        QTest::addColumn<bool>("wrongPin");
        QTest::newRow("light to dark") << false << false;
        QTest::newRow("dark to light") << true << false;
        QTest::newRow("light to dark after a wrong PIN") << false << true;
    }
    void titleFollowsTheTheme()
    {
        QFETCH(bool, fromDark);
        QFETCH(bool, wrongPin);
        ThemeProvider::instance()->setThemeId(std::nullopt);
        AppTheme::setSystemDarkForTest(fromDark);
        QCoro::waitFor(local_auth::saveSecurityType(2, QStringLiteral("2468")));
        auto *root = new MainAppWidget;
        win->pushPage(root);
        QTRY_VERIFY(root->isLockShown());
        auto *pad = win->lockLayer()->findChild<AuthPanelCode *>();
        QVERIFY(pad);
        auto *title = pad->findChild<QLabel *>(QStringLiteral("lockTitle"));
        QVERIFY(title);
        if (wrongPin) {
            for (int d : {1, 3, 5, 7})
                tap(win->lockLayer()->findChild<QWidget *>(QStringLiteral("lockKey_%1").arg(d)));
            QTRY_VERIFY(pad->hasError());
        }
        AppTheme::setSystemDarkForTest(!fromDark);
        QCOMPARE(AppTheme::isDark(), !fromDark);
        QCoreApplication::processEvents();
        const Theme &t = AppTheme::current();
        const QColor want = wrongPin ? t.errorColor : t.textMain;
        QVERIFY2(pixelsOf(title, want) > 20, "the title is not in the theme's colour");
        const QString folder = testenv::screenshotDir();
        if (!folder.isEmpty())
            QVERIFY(shots::save(win, folder,
                                QStringLiteral("applock_title_%1%2")
                                    .arg(fromDark ? "light" : "dark", wrongPin ? "_wrong_pin" : "")));
    }

    // A sheet open on the home page before the lock came back closes by itself under it: the
    // keyboard still reaches the PIN pad, and typing the PIN unlocks.
    void keyboardReachesThePadAfterASheetBeneathCloses()
    {
        MainAppWidget *root = unlockedRoot();
        QVERIFY(root);

        auto *content = new QWidget;
        content->setMinimumHeight(200);
        QPointer<Overlay> sheet = base::showSheet(root->homePage(), content);
        QVERIFY(sheet);
        root->onPaused();
        clockMs += 61000;
        root->onResumed();
        QTRY_VERIFY(root->isLockShown());
        sheet->dismiss();
        QTRY_VERIFY(!sheet || sheet->isHidden());
        QCoreApplication::processEvents();
        auto *pad = win->lockLayer()->findChild<AuthPanelCode *>();
        QCOMPARE(QApplication::focusWidget(), pad);
        typeOnKeyboard(QStringLiteral("2468"));
        QTRY_VERIFY(!root->isLockShown());
    }

    // The program's own modal dialog (a file dialog, a picture picker) keeps it in the
    // foreground however long it is open; another program's window does not.
    void ownDialogIsNoAbsence_data()
    {
        QTest::addColumn<bool>("ownDialog");
        QTest::newRow("own dialog for 61 s") << true;
        QTest::newRow("another program for 61 s") << false;
    }
    void ownDialogIsNoAbsence()
    {
        QFETCH(bool, ownDialog);
        MainAppWidget *root = unlockedRoot();
        QVERIFY(root);
        if (ownDialog) {
            QDialog dialog(win);
            dialog.setModal(true);
            dialog.resize(300, 200);
            dialog.show();
            // No window manager here: the test moves the activation as one would.
            dialog.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &dialog);
            clockMs += 61000;
            dialog.accept();
            win->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), win);
        } else {
            // The desktop reports the program as a whole inactive, then active again.
            emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
            clockMs += 61000;
            emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        }
        QCoreApplication::processEvents();
        QCOMPARE(root->isLockShown(), !ownDialog);
    }

    // The root screen follows the lock setup at once: a lock turned off there no longer asks for
    // a PIN that is gone, and one turned on there is due after the next long absence.
    void rootFollowsTheLockSetup_data()
    {
        QTest::addColumn<bool>("turnOn");
        QTest::newRow("PIN turned on") << true;
        QTest::newRow("lock turned off") << false;
    }
    void rootFollowsTheLockSetup()
    {
        QFETCH(bool, turnOn);
        if (!turnOn)
            QCoro::waitFor(local_auth::saveSecurityType(2, QStringLiteral("2468")));
        auto *root = new MainAppWidget;
        win->pushPage(root);
        if (!turnOn) {
            QTRY_VERIFY(root->isLockShown());
            for (int d : {2, 4, 6, 8})
                tap(win->lockLayer()->findChild<QWidget *>(QStringLiteral("lockKey_%1").arg(d)));
            QTRY_VERIFY(!root->isLockShown());
        }
        QVERIFY(!root->isLockShown());
        auto *sheet = new SecurityProtectOptionSheet;
        base::showSheet(win, sheet);
        if (turnOn) {
            tap(sheet->findChild<QWidget *>(QStringLiteral("codeRow")));
            auto *setter = find<LocalAuthCodeSetWidget>(QStringLiteral("LocalAuthCodeSetWidget"));
            QVERIFY(setter);
            typePin(setter, QStringLiteral("1357"));
            typePin(setter, QStringLiteral("1357"));
            QTRY_VERIFY(!find<LocalAuthCodeSetWidget>(QStringLiteral("LocalAuthCodeSetWidget")));
            QTRY_COMPARE(local_auth::getSecurityProtectType(), 2);
            QVERIFY(!root->isLockShown()); // the user who just set it is not locked out at once
        } else {
            tap(sheet->findChild<QWidget *>(QStringLiteral("noneRow")));
            QCOMPARE(local_auth::getSecurityProtectType(), -1);
        }
        root->onPaused();
        clockMs += 61000;
        root->onResumed();
        QCoreApplication::processEvents();
        QCOMPARE(root->isLockShown(), turnOn);
        if (turnOn) {
            QVERIFY(qobject_cast<AuthPanelCode *>(win->lockLayer()->findChild<AuthPanelCode *>()));
            for (int d : {1, 3, 5, 7})
                tap(win->lockLayer()->findChild<QWidget *>(QStringLiteral("lockKey_%1").arg(d)));
            QTRY_VERIFY(!root->isLockShown());
        }
    }

    void blurSoftensAnEdge()
    {
        QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        for (int y = 0; y < 40; ++y)
            for (int x = 20; x < 40; ++x)
                img.setPixel(x, y, qRgb(255, 255, 255));
        const QImage b = LocalAuthPage::blurred(img, 3);
        QCOMPARE(b.size(), img.size());
        // Far from the edge nothing changes; across it the values climb step by step.
        QCOMPARE(qRed(b.pixel(2, 20)), 0);
        QCOMPARE(qRed(b.pixel(37, 20)), 255);
        int previous = -1;
        for (int x = 14; x <= 26; ++x) {
            const int v = qRed(b.pixel(x, 20));
            QVERIFY(v >= previous);
            previous = v;
        }
        QVERIFY(qRed(b.pixel(19, 20)) > 0 && qRed(b.pixel(20, 20)) < 255);
        QCOMPARE(qAlpha(b.pixel(20, 20)), 255);
    }

    void errorSheetLogsOut()
    {
        loginAs(QStringLiteral("u88"));
        QCoro::waitFor(local_auth::saveSecurityType(2, QStringLiteral("1111")));
        auto *root = new MainAppWidget;
        win->pushPage(root);
        QTRY_VERIFY(root->isLockShown());
        tap(win->lockLayer()->findChild<QWidget *>(QStringLiteral("lockHelpKey")));
        QTRY_VERIFY(find<LocalAuthErrorSheet>(QStringLiteral("LocalAuthErrorSheet")));
        auto *sheet = find<LocalAuthErrorSheet>(QStringLiteral("LocalAuthErrorSheet"));
        tap(sheet->findChild<QWidget *>(QStringLiteral("lockLogout")));
        QTRY_VERIFY(!am().isLoggedIn());
        QTRY_VERIFY(!root->isLockShown());
        QCOMPARE(KV::getSysInt(QStringLiteral("u88_securityProtect")), std::optional<qint64>(-1));
        QVERIFY(!KV::containsKey(QStringLiteral("u88_securityPinCode")));
    }
};

KELORA_WIDGET_TEST_MAIN(TestAppLock)
#include "tst_applock.moc"
