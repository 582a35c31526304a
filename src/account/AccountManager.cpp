/*
 * Holds one session in memory, a user and a token, and lends both to settings and requests through
 * callbacks that read the members when called. The user is stored as JSON in the preferences
 * store, the token in the secret store under a key built from the user's id, so token reads and
 * writes need the user to be set. Login takes two calls, onPreLogin to fill memory and then
 * afterLogin to store it. Logout drops the token at once and the user only after the stored
 * token's removal has been awaited.
 */
#include "account/AccountManager.h"

#include "core/auth/LocalAuth.h"
#include "book/BookManager.h"
#include "utils/SessionHooks.h"
#include "core/UiSeams.h"
#include "core/async/Detach.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "core/kv/KV.h"
#include "core/network/RequestHooks.h"
#include "core/sync/DataSyncer.h"
#include "currency/CurrencyHelper.h"
#include "platform/SecretStore.h"
#include "platform/WidgetKit.h"
#include "utils/logger.h"

AccountManager &AccountManager::instance()
{
    static AccountManager m;
    return m;
}

AccountManager::AccountManager() { installSources(); }

void AccountManager::installSources()
{
    UserApiConfigs::setRegistrationTimeSource([this]() -> std::optional<qint64> {
        return user ? user->time : std::nullopt;
    });
    session_hooks::setUserIdSource([this]() -> std::optional<QString> {
        if (!user)
            return std::nullopt;
        // A user without an id gives an empty string, which stays distinct from the nullopt of
        // nobody logged in.
        return user->id.value_or(QString());
    });
    request_hooks::setTokenSource([this] { return token; });
    // A request sent without the token because the keyring could not be read says nothing about
    // the session.
    request_hooks::setLogoutHandler([this] {
        if (!_tokenUnreadable)
            onLogout();
    });
    (void)BookManager::instance(); // the current book's id source
}

QString AccountManager::userId() const { return user ? user->id.value_or(QString()) : QString(); }

QCoro::Task<std::optional<User>> AccountManager::init()
{
    installSources();
    std::optional<User> restored = co_await _restore();
    // Comes after _restore, so that settings read from here on belong to the restored user.
    _readSessionSettings();
    co_return restored;
}

void AccountManager::_readSessionSettings()
{
    // The cached settings may still be the logged-out entries (read while nobody was logged in)
    // or the previous user's: the session now current reads its own.
    UserApiConfigs::resetCache();
    CurrencyHelper::resetBaseCurrency();
}

QCoro::Task<std::optional<User>> AccountManager::_restore()
{
    const QString text = KV::getSysString(kUserKey).value_or(QString());
    if (text.isEmpty())
        co_return std::nullopt;
    try {
        const Json decoded = Json::parse(text.toStdString());
        if (decoded.is_null())
            co_return std::nullopt;
        // Set before the token is read, because _readToken derives its key from this user. If a
        // later step throws, the user stays set and is still returned.
        user = User::fromJson(decoded);
        const SecretRead stored = co_await _readToken();
        token = stored.value;
        _tokenUnreadable = stored.failed;
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("Account init error:") + QString::fromUtf8(e.what()));
    }
    co_return std::optional<User>(user); // a copy: co_return of an lvalue moves from it
}

bool AccountManager::onPreLogin(const std::optional<User> &u, const std::optional<QString> &t)
{
    // A user without an id of its own is nobody: held, every request would go out for user "".
    user = u && u->hasId() ? u : std::nullopt;
    token = t;
    _tokenUnreadable = false;
    _readSessionSettings();
    return user.has_value() && token.has_value();
}

QCoro::Task<> AccountManager::afterLogin()
{
    _saveUserInfo(user);
    async::startDetached(_saveToken(token), "save token");
    // Awaited before the notification, so listeners run after the book initialisation; the token
    // write above may still be pending then.
    co_await BookManager::instance().init();
    notifyLogin();
    // Bills recorded while nobody was logged in go with the first pass after the login.
    async::startDetached(DataSyncer::instance().startSync(), "sync after login");
}

QCoro::Task<bool> AccountManager::updateInfo(const std::optional<User> &u, bool notify)
{
    if (!u)
        co_return false;
    user = u;
    _saveUserInfo(user);
    if (notify)
        _notifyRefresh();
    co_return true;
}

QCoro::Task<bool> AccountManager::updateInfoOf(const QString &uid, const std::optional<User> &u, bool notify)
{
    // The empty check matters because userId() is also "" when nobody is logged in, so an empty
    // uid would otherwise match a logged-out session.
    if (uid.isEmpty() || userId() != uid)
        co_return false;
    if (u && !u->isUser(uid)) {
        logger::w(QStringLiteral("user information of another user refused"));
        co_return false;
    }
    co_return co_await updateInfo(u, notify);
}

QCoro::Task<bool> AccountManager::refreshToken(const std::optional<QString> &t)
{
    // Memory changes before the write is awaited, so requests made meanwhile already use the new
    // token. The result does not report whether the write succeeded.
    token = t;
    _tokenUnreadable = false;
    co_await _saveToken(t);
    co_return true;
}

QCoro::Task<> AccountManager::readTokenAgain()
{
    if (!user || !_tokenUnreadable)
        co_return;
    const QString uid = userId();
    const SecretRead stored = co_await _readToken();
    // The session may have changed during the wait. The flag is tested again because refreshToken,
    // onPreLogin and onLogout clear it, and the older stored value must not replace what they set.
    if (!user || userId() != uid || !_tokenUnreadable)
        co_return;
    token = stored.value;
    _tokenUnreadable = stored.failed;
}

bool AccountManager::onLogout()
{
    // Several failing requests may ask at once; one logout is enough.
    if (_loggingOut || !user)
        return true;
    _loggingOut = true;
    async::startDetached(local_auth::saveSecurityType(-1), "app lock off");
    token.reset();
    _tokenUnreadable = false;
    async::startDetached(_finishLogout(), "logout");
    return true;
}

QCoro::Task<> AccountManager::_finishLogout()
{
    // Must precede user.reset(): without a user _saveToken returns false and the entry would stay
    // in the secret store.
    co_await _saveToken(std::nullopt);
    user.reset();
    _loggingOut = false;
    // The cached settings are read again as the logged-out entries.
    _readSessionSettings();
    async::startDetached(BookManager::instance().init(), "book init");
    widget_kit::refreshInBackground();
    _saveUserInfo(std::nullopt);
    notifyLogin();
}

bool AccountManager::checkLogin(const std::optional<QString> &toastMsg) const
{
    // Only the user counts, so a session whose token could not be read still passes.
    if (user)
        return true;
    seams::showToast(toastMsg.value_or(QStringLiteral("请先登录")), false);
    return false;
}

void AccountManager::notifyLogin() const { EventBus::instance().sendEvent(events::kAccountChange, user.has_value()); }

void AccountManager::_notifyRefresh() const
{
    EventBus::instance().sendEvent(events::kAccountRefresh, user.has_value());
}

// The token is taken by value so that the coroutine keeps its own copy: a detached save is
// unaffected when onLogout resets the member. An absent token removes the entry.
QCoro::Task<bool> AccountManager::_saveToken(std::optional<QString> t)
{
    if (!user)
        co_return false;
    const QString key = tokenKey(userId());
    if (t)
        co_return co_await SecretStore::current().write(key, *t);
    co_return co_await SecretStore::current().remove(key);
}

QCoro::Task<SecretRead> AccountManager::_readToken()
{
    if (!user)
        co_return SecretRead{};
    co_return co_await SecretStore::current().readEntry(tokenKey(userId()));
}

void AccountManager::_saveUserInfo(const std::optional<User> &u)
{
    if (u)
        KV::saveSysString(kUserKey, QString::fromStdString(u->toJson().dump()));
    else
        KV::removeSys(kUserKey);
}

void AccountManager::resetForTest()
{
    // Clears memory only; the stored user and token remain and init() can restore them.
    user.reset();
    token.reset();
    _loggingOut = false;
    _tokenUnreadable = false;
}
