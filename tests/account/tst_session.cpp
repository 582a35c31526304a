#include "account/AccountManager.h"
#include "account/LocalAccountData.h"
#include "account/LoginTokenRefresher.h"
#include "book/BookManager.h"
#include "common/FlakyKeyring.h"
#include "common/TestMain.h"
#include "core/auth/LocalAuth.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "core/kv/KV.h"
#include "core/network/api/AccountAPI.h"
#include "core/network/api/UserAPI.h"
#include "currency/CurrencyHelper.h"
#include "database/BookDao.h"
#include "database/CardDao.h"
#include "database/TableAccess.h"
#include "fakeserver/NetTestEnv.h"
#include "platform/SecretStore.h"

#include <QFile>
#include <QScopeGuard>
#include <thread>

using json = nlohmann::ordered_json;
using nettest::run;

namespace {
const QString kUid = QString::fromLatin1(FakeServer::kDemoUid);

struct RecordingView : ITokenRefreshView {
    int calls = 0;
    void onRefreshFinished() override { ++calls; }
};

// Lets detached work (the end of a logout) finish.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}
} // namespace

class TestSession : public QObject {
    Q_OBJECT
    nettest::Env env;
    MemorySecretStore *secrets = nullptr;
    QList<QPair<QString, QVariant>> events;
    AccountManager &am = AccountManager::instance();
    BookManager &bm = BookManager::instance();

    void loginDemo()
    {
        const auto res = run(AccountAPI().login(QStringLiteral("13800000000"), QStringLiteral("123456")));
        QCOMPARE(res.ec, 200);
        QVERIFY(am.onPreLogin(res.data->user, res.data->token));
        run(am.afterLogin());
    }
    QStringList eventNames() const
    {
        QStringList out;
        for (const auto &e : events)
            out << e.first;
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(env.setUp());
        auto store = std::make_unique<MemorySecretStore>();
        secrets = store.get();
        SecretStore::install(std::move(store));
        am.installSources(); // the session, not the test environment, answers "who is logged in"
        for (const QString &name : {events::kAccountChange, events::kAccountRefresh, events::kBookSwitch,
                                    events::kBookDelete, events::kBookRefreshLocal})
            EventBus::instance().addListener(name, [this, name](const QVariant &v) { events.append({name, v}); });
    }
    void init()
    {
        if (am.isLoggedIn()) {
            am.onLogout();
            settle();
        }
        am.resetForTest();
        bm.resetForTest();
        KV::removeSys(AccountManager::kUserKey);
        events.clear();
        env.toasts.clear();
        env.server.clearRequests();
        env.server.clearCannedReplies();
    }

    void startLoggedOut()
    {
        QVERIFY(!run(am.init()));
        QVERIFY(!am.token);
        QVERIFY(!run(bm.init()));
        QCOMPARE(bm.currentBook->bookid, std::optional<qint64>(-1));
        QVERIFY(bm.isCurrentBook(-1));
        bm.resetForTest();
        QVERIFY(bm.isCurrentBook(-1)); // no current book counts as -1
    }

    void brokenStoredUser_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not json") << "{oops";
        QTest::newRow("no id") << "{\"name\":\"x\"}";
        QTest::newRow("wrong kind") << "{\"id\":5}";
    }
    void brokenStoredUser()
    {
        QFETCH(QString, stored);
        KV::saveSysString(AccountManager::kUserKey, stored);
        QVERIFY(!run(am.init()));
        QVERIFY(!am.isLoggedIn());
    }

    void loginPersistsAcrossRestart()
    {
        loginDemo();
        QCOMPARE(eventNames(), QStringList{events::kAccountChange});
        QCOMPARE(events.first().second.toBool(), true);
        const QString token = *am.token;
        QVERIFY(KV::flush());
        // The token is in protected storage, never in the preferences file.
        QFile prefs(KV::filePath());
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        const QByteArray text = prefs.readAll();
        QVERIFY(text.contains("u_account_data"));
        QVERIFY(!text.contains(token.toUtf8()));
        QVERIFY(!text.contains("u_actok_"));
        // Restart: memory forgotten, store read again.
        KV::closeForTest();
        QVERIFY(KV::init());
        am.resetForTest();
        const auto user = run(am.init());
        QVERIFY(user);
        QCOMPARE(user->id, std::optional<QString>(kUid));
        QCOMPARE(am.token, std::optional<QString>(token));
        QVERIFY(LoginTokenRefresher::hasToken());
        QVERIFY(!LoginTokenRefresher::needRefresh());
        // Requests carry the restored session.
        QCOMPARE(run(UserAPI().updateConfig(kUid, "{}")).ec, 200);
        QCOMPARE(env.server.requests().last().header("utoken"), token);
    }

    void preLoginWithoutToken()
    {
        QVERIFY(!am.onPreLogin(User::fromJson(json{{"id", "7"}}), std::nullopt));
        QVERIFY(am.isLoggedIn());
    }

    void updateInfoEvents()
    {
        loginDemo();
        events.clear();
        auto u = am.user;
        u->name = QStringLiteral("新名字");
        QVERIFY(run(am.updateInfo(u, false)));
        QVERIFY(events.isEmpty());
        QVERIFY(KV::getSysString(AccountManager::kUserKey)->contains(QStringLiteral("新名字")));
        QVERIFY(run(am.updateInfo(u)));
        QCOMPARE(eventNames(), QStringList{events::kAccountRefresh});
        QVERIFY(!run(am.updateInfo(std::nullopt)));
    }

    // A server answer for a user is taken only while the session is still that user's: one that
    // comes after the logout does not bring the user back.
    void updateInfoOfFollowsTheSession()
    {
        loginDemo();
        auto u = am.user;
        u->email = QStringLiteral("late@kelora.test");
        QVERIFY(!run(am.updateInfoOf(QStringLiteral("20002"), u)));
        QVERIFY(am.user->email.value_or(QString()) != QStringLiteral("late@kelora.test"));
        QVERIFY(run(am.updateInfoOf(kUid, u)));
        QCOMPARE(am.user->email.value_or(QString()), QStringLiteral("late@kelora.test"));
        am.onLogout();
        settle();
        QVERIFY(!am.isLoggedIn());
        events.clear();
        QVERIFY(!run(am.updateInfoOf(kUid, u)));
        QVERIFY(!am.isLoggedIn());
        QVERIFY(!KV::getSysString(AccountManager::kUserKey).has_value());
        QVERIFY(events.isEmpty());
    }

    // The logged-out page reads the cached settings from the logged-out entries; the user who
    // logs in next gets his own, not those.
    void loginReadsTheUsersOwnCachedSettings()
    {
        for (const char *key : {"moneycolor", "thousands", "mcurrency", "basecur"})
            KV::removeSys(kUid + QStringLiteral("_confu_") + key);
        UserApiConfigs::updateUserSwitch(QStringLiteral("moneycolor"), 0);
        UserApiConfigs::updateUserSwitch(QStringLiteral("thousands"), 1);
        UserApiConfigs::updateUserSwitch(QStringLiteral("mcurrency"), 1);
        UserApiConfigs::updateBaseCurrency(QStringLiteral("USD"));
        UserApiConfigs::resetCache();
        QVERIFY(!UserApiConfigs::getMoneyColorFlag());
        QVERIFY(UserApiConfigs::isThousandsEnabled());
        QVERIFY(UserApiConfigs::isMultiCurrencyOpen());
        QCOMPARE(UserApiConfigs::getBaseCurrency(), QStringLiteral("USD"));
        QCOMPARE(CurrencyHelper::getCommonCurrencySign(), QStringLiteral("$"));

        loginDemo();
        QVERIFY(UserApiConfigs::getMoneyColorFlag());
        QVERIFY(!UserApiConfigs::isThousandsEnabled());
        QVERIFY(!UserApiConfigs::isMultiCurrencyOpen());
        QCOMPARE(UserApiConfigs::getBaseCurrency(), QStringLiteral("CNY"));
        QCOMPARE(CurrencyHelper::getCommonCurrencySign(), QString());

        for (const char *key : {"moneycolor", "thousands", "mcurrency", "basecur"})
            KV::removeSys(QStringLiteral("confu_") + key);
    }

    // A session restored at start reads its own settings at once: read earlier, while nobody was
    // logged in, they would be the logged-out entries; and workers (amounts of foreign bills)
    // take them from the cache only, so they must be there before any page asks.
    void restoredSessionReadsItsSettingsForWorkers()
    {
        loginDemo();
        settle();
        UserApiConfigs::updateUserSwitch(QStringLiteral("mcurrency"), 1);
        UserApiConfigs::updateBaseCurrency(QStringLiteral("USD"));
        // Restart: the settings are first read while nobody is logged in.
        am.resetForTest();
        UserApiConfigs::resetCache();
        QCOMPARE(UserApiConfigs::getBaseCurrency(), QStringLiteral("CNY"));
        QVERIFY(run(am.init()));

        QString base, sign;
        std::thread worker([&] {
            base = UserApiConfigs::getBaseCurrency();
            sign = CurrencyHelper::getCommonCurrencySign();
        });
        worker.join();
        QCOMPARE(base, QStringLiteral("USD"));
        QCOMPARE(sign, QStringLiteral("$"));
        QCOMPARE(UserApiConfigs::getBaseCurrency(), QStringLiteral("USD"));

        for (const char *key : {"mcurrency", "basecur"})
            KV::removeSys(kUid + QStringLiteral("_confu_") + key);
    }

    void restoredUserWithoutTokenMustLogInAgain()
    {
        KV::saveSysString(AccountManager::kUserKey, QStringLiteral("{\"id\":\"10001\",\"name\":\"x\"}"));
        QVERIFY(run(am.init()));
        QVERIFY(!am.token);
        QVERIFY(LoginTokenRefresher::needRefresh());
        RecordingView view;
        LoginTokenRefresher refresher(&view);
        run(refresher.startRefreshToken());
        settle();
        QCOMPARE(view.calls, 1);
        QVERIFY(!refresher.refreshing);
        QVERIFY(!am.isLoggedIn());
        QVERIFY(env.server.requestsTo("account", "refreshtoken").isEmpty()); // no token for a bare id
        QCOMPARE(env.toasts, QStringList{QStringLiteral("登录已失效，请重新登录")});
        QCOMPARE(eventNames(), QStringList{events::kAccountChange});
    }

    // The keyring does not answer at start: the user stays logged in without a token. A request
    // that the server turns away for the missing token logs nobody out, nor does a refresh whose
    // read fails again; both leave the app lock. A keyring that then says the token is not there
    // ends the session as a missing token does.
    void unreadableTokenKeepsTheSession()
    {
        auto owned = std::make_unique<FlakyKeyring>();
        FlakyKeyring *keyring = owned.get();
        SecretStore::install(std::move(owned));
        secrets = nullptr;
        const auto restore = qScopeGuard([this] {
            auto store = std::make_unique<MemorySecretStore>();
            secrets = store.get();
            SecretStore::install(std::move(store));
        });
        KV::saveSysString(AccountManager::kUserKey,
                          QStringLiteral("{\"id\":\"%1\",\"name\":\"x\"}").arg(kUid));
        KV::saveSysInt(kUid + "_securityProtect", 2);
        KV::saveSysString(kUid + "_securityPinCode", local_auth::makePinRecord(QStringLiteral("1357")));
        QVERIFY(run(am.init()));
        QVERIFY(am.tokenUnreadable());
        QVERIFY(!am.token);
        QVERIFY(LoginTokenRefresher::needRefresh());

        QCOMPARE(run(UserAPI().updateConfig(kUid, "{}")).ec, 8888);
        settle();
        QVERIFY(am.isLoggedIn());
        env.toasts.clear();
        RecordingView view;
        LoginTokenRefresher refresher(&view);
        run(refresher.startRefreshToken());
        settle();
        QCOMPARE(keyring->reads, 2);
        QCOMPARE(view.calls, 1);
        QVERIFY(refresher.failed);
        QVERIFY(am.isLoggedIn());
        QVERIFY(events.isEmpty());
        QCOMPARE(KV::getSysInt(kUid + "_securityProtect"), std::optional<qint64>(2));
        QVERIFY(KV::getSysString(kUid + "_securityPinCode"));
        QVERIFY(env.toasts.isEmpty());

        keyring->failing = false; // it answers now: no token stored
        run(refresher.startRefreshToken());
        settle();
        QVERIFY(!refresher.failed);
        QVERIFY(!am.isLoggedIn());
        QCOMPARE(env.toasts, QStringList{QStringLiteral("登录已失效，请重新登录")});
        QCOMPARE(KV::getSysInt(kUid + "_securityProtect"), std::optional<qint64>(-1));
        QVERIFY(env.server.requestsTo("account", "refreshtoken").isEmpty());
    }

    void expiredSessionLogsOutOnce()
    {
        loginDemo();
        KV::saveUserInt(QStringLiteral("securityProtect"), 2);
        KV::saveUserString(QStringLiteral("securityPinCode"), QStringLiteral("1234"));
        KV::saveUserBool(QStringLiteral("isBioAuthOpen"), true);
        KV::saveUserInt(BookManager::kCurrentBookKey, 2001);
        events.clear();
        env.server.setToken(kUid, QStringLiteral("revoked"));
        // Two failing requests at once: one logout.
        auto a = UserAPI().updateConfig(kUid, "{}");
        auto b = UserAPI().updateConfig(kUid, "{}");
        QCOMPARE(run(std::move(a)).ec, 8888);
        QCOMPARE(run(std::move(b)).ec, 8888);
        settle();
        QVERIFY(!am.isLoggedIn());
        QVERIFY(!am.token);
        QVERIFY(!KV::getSysString(AccountManager::kUserKey));
        QVERIFY(!run(secrets->read(AccountManager::tokenKey(kUid))));
        QCOMPARE(eventNames(), QStringList{events::kAccountChange});
        QCOMPARE(events.first().second.toBool(), false);
        // The user's lock is off; the rest of the user's keys stay.
        QCOMPARE(KV::getSysInt(kUid + "_securityProtect"), std::optional<qint64>(-1));
        QVERIFY(!KV::getSysString(kUid + "_securityPinCode"));
        QVERIFY(!KV::containsSysKey(kUid + "_isBioAuthOpen"));
        QCOMPARE(KV::getSysInt(kUid + "_key_current_bookid"), std::optional<qint64>(2001));
        QCOMPARE(bm.currentBook->bookid, std::optional<qint64>(-1));
    }

    void checkLoginToast()
    {
        QVERIFY(!am.checkLogin());
        QVERIFY(!am.checkLogin(QStringLiteral("登录后可用")));
        QCOMPARE(env.toasts, (QStringList{"请先登录", "登录后可用"}));
    }

    void currentBookRestoredSwitchedHiddenDeleted()
    {
        // The user's book in the local table.
        Book shared(2001);
        shared.userid = kUid;
        shared.name = QStringLiteral("家庭账本");
        QVERIFY(BookDao().insertOrReplace(shared));
        Book foreign(3001);
        foreign.userid = QStringLiteral("someone");
        foreign.name = QStringLiteral("别人的");
        QVERIFY(BookDao().insertOrReplace(foreign));

        testenv::setUserId([] { return kUid; });
        KV::removeUser(BookManager::kCurrentBookKey);
        am.installSources();
        loginDemo(); // no stored id: default book
        QCOMPARE(bm.currentBook->bookid, std::optional<qint64>(-1));
        QCOMPARE(bm.currentBook->name.value_or("<none>"), QStringLiteral("默认账本"));

        events.clear();
        QVERIFY(!bm.switchBook(Book::newDefaultBook()));
        QVERIFY(events.isEmpty());
        QVERIFY(bm.switchBook(shared));
        QCOMPARE(eventNames(), QStringList{events::kBookSwitch});
        QCOMPARE(env.toasts, QStringList{QStringLiteral("账本切换完毕")});
        QCOMPARE(KV::getUserInt(BookManager::kCurrentBookKey), std::optional<qint64>(2001));

        // Restored at the next start.
        bm.resetForTest();
        QCOMPARE(run(bm.init())->bookid, std::optional<qint64>(2001));
        // A stored id of a book the user may not use falls back to the default book.
        KV::saveUserInt(BookManager::kCurrentBookKey, 3001);
        QCOMPARE(run(bm.init())->bookid, std::optional<qint64>(-1));
        KV::saveUserInt(BookManager::kCurrentBookKey, 2001);
        QCOMPARE(run(bm.init())->bookid, std::optional<qint64>(2001));

        // Hiding another book changes nothing; hiding the current one goes to the default book.
        events.clear();
        env.toasts.clear();
        QVERIFY(bm.hideBook(5555));
        QVERIFY(events.isEmpty());
        QVERIFY(bm.hideBook(2001));
        QCOMPARE(bm.currentBook->bookid, std::optional<qint64>(-1));
        QCOMPARE(eventNames(), QStringList{events::kBookSwitch});
        QVERIFY(env.toasts.isEmpty());

        // Deleting the current book: switch, delete, refresh, in this order, without a toast.
        QVERIFY(bm.switchBook(shared, false));
        events.clear();
        QVERIFY(bm.deleteBook(2001));
        QCOMPARE(eventNames(), (QStringList{events::kBookSwitch, events::kBookDelete, events::kBookRefreshLocal}));
        QCOMPARE(events[1].second.toList(), QVariantList{QVariant(qint64(2001))});
        QVERIFY(env.toasts.isEmpty());
        // Deleting another book: no switch.
        events.clear();
        QVERIFY(bm.deleteBook(7777));
        QCOMPARE(eventNames(), (QStringList{events::kBookDelete, events::kBookRefreshLocal}));

        // A newer copy of the current book replaces it; another book does not.
        Book renamed = *bm.currentBook;
        renamed.name = QStringLiteral("改名");
        QVERIFY(bm.updateCurrentBook(renamed));
        QCOMPARE(bm.currentBook->name, std::optional<QString>(QStringLiteral("改名")));
        QVERIFY(!bm.updateCurrentBook(shared));
    }

    void bookManagerNeedsLogin()
    {
        QVERIFY(!bm.switchBook(Book(5)));
        QVERIFY(!bm.hideBook(5));
        QVERIFY(!bm.deleteBook(5));
        QVERIFY(events.isEmpty());
    }

    void lockOffKeys()
    {
        KV::saveUserInt(QStringLiteral("securityProtect"), 3);
        KV::saveUserString(QStringLiteral("securityPinCode"), QStringLiteral("1"));
        KV::saveUserBool(QStringLiteral("isBioAuthOpen"), true);
        run(local_auth::saveSecurityType(-1));
        QCOMPARE(KV::getUserInt(QStringLiteral("securityProtect")), std::optional<qint64>(-1));
        QVERIFY(!KV::getUserString(QStringLiteral("securityPinCode")));
        QVERIFY(!KV::containsKey(QStringLiteral("isBioAuthOpen")));
    }

    // Erasing an account's data is all or nothing: when a step throws, the rows deleted before it
    // come back and the account's keys stay; once nothing stops it, all of it goes.
    void eraseIsAllOrNothing()
    {
        const QString uid = QStringLiteral("10077");
        auto cardsOf = [uid] {
            return TableAccess::rawQuery(QStringLiteral("user_card"), QStringLiteral("SELECT id FROM user_card WHERE userid = ?"), {uid})
                .size();
        };
        Card card;
        card.id = 9077;
        card.userid = uid;
        CardDao().saveAll(QList<Card>{card});
        KV::saveSysString(uid + QStringLiteral("_probe"), QStringLiteral("x"));
        // A step after the cards' (the repeating bills are made after them) refuses.
        TableAccess::rawExec(QStringLiteral("INSERT INTO user_repeattask (id, userid, data) VALUES (?, ?, ?)"), {qint64(9077), uid, QStringLiteral("{}")});
        TableAccess::rawExec(QStringLiteral("CREATE TEMP TRIGGER refuse_forgetting BEFORE DELETE ON user_repeattask "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                             {});
        auto dropTrigger = qScopeGuard([] { TableAccess::rawExec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_forgetting"), {}); });
        QVERIFY(!local_account_data::erase(uid));
        QCOMPARE(cardsOf(), size_t(1));
        QVERIFY(KV::containsSysKey(uid + QStringLiteral("_probe")));
        dropTrigger.dismiss();
        TableAccess::rawExec(QStringLiteral("DROP TRIGGER refuse_forgetting"), {});
        QVERIFY(local_account_data::erase(uid));
        QCOMPARE(cardsOf(), size_t(0));
        QVERIFY(!KV::containsSysKey(uid + QStringLiteral("_probe")));
    }
};

KELORA_TEST_MAIN(TestSession)
#include "tst_session.moc"
