/*
 * Keeps the logged-in user and token in memory, mirrors them to the key-value store and the secret
 * store, and reports changes on the event bus. A login goes through onPreLogin, which only fills
 * the members, and then through afterLogin, which stores them; cancelPreLogin drops them instead.
 * At start-up init reads the same keys back. One session object sits in a static slot, and the
 * hooks read its members at each call.
 */
#include "ui/auth/LoginSession.h"

#include "core/SessionHooks.h"
#include "core/eventbus/EventBus.h"
#include "core/kv/KV.h"
#include "core/network/RequestHooks.h"
#include "platform/SecretStore.h"
#include "utils/logger.h"

#include <QCoroTask>

namespace {
std::unique_ptr<LoginSession> &slot()
{
    static std::unique_ptr<LoginSession> s;
    return s;
}
} // namespace

QString LoginSession::userId() const
{
    const auto u = user();
    return u && u->id ? *u->id : QString();
}

LoginSession &LoginSession::current()
{
    auto &s = slot();
    if (!s)
        s = std::make_unique<LocalLoginSession>();
    return *s;
}

// The previous session is destroyed here, so a reference taken earlier from current() must not be
// used afterwards.
void LoginSession::install(std::unique_ptr<LoginSession> session) { slot() = std::move(session); }

bool LocalLoginSession::onPreLogin(const std::optional<User> &user, const std::optional<QString> &token)
{
    _user = user;
    _token = token;
    return user.has_value() && token.has_value();
}

void LocalLoginSession::cancelPreLogin()
{
    _user.reset();
    _token.reset();
}

void LocalLoginSession::_saveUserInfo()
{
    if (_user)
        KV::saveSysString(kUserKey, QString::fromStdString(_user->toJson().dump()));
    else
        KV::removeSys(kUserKey);
}

QCoro::Task<void> LocalLoginSession::afterLogin()
{
    _saveUserInfo();
    const QString uid = userId();
    if (!uid.isEmpty()) {
        if (_token)
            co_await SecretStore::current().write(kTokenPrefix + uid, *_token);
        else
            co_await SecretStore::current().remove(kTokenPrefix + uid);
    }
    if (_bookInit)
        co_await _bookInit();
    // Sent last, when user, token and book are in place for the listeners.
    EventBus::instance().sendEvent(events::kAccountChange, _user.has_value());
}

QCoro::Task<bool> LocalLoginSession::updateInfo(const std::optional<User> &user, bool notify)
{
    if (!user)
        co_return false;
    _user = user;
    _saveUserInfo();
    if (notify)
        EventBus::instance().sendEvent(events::kAccountRefresh, true);
    co_return true;
}

QCoro::Task<std::optional<User>> LocalLoginSession::init()
{
    _user.reset();
    _token.reset();
    const auto text = KV::getSysString(kUserKey);
    if (!text || text->isEmpty())
        co_return std::nullopt;
    try {
        const auto j = nlohmann::ordered_json::parse(text->toStdString());
        _user = User::fromJson(j);
    } catch (const std::exception &e) {
        logger::d(QStringLiteral("Account init error:") + QString::fromUtf8(e.what()));
        // A throw leaves _user as it was reset above, so the caller gets an empty optional, as if
        // nobody had logged in.
        co_return _user;
    }
    if (_user && _user->id)
        _token = co_await SecretStore::current().read(kTokenPrefix + *_user->id);
    co_return _user;
}

QCoro::Task<void> LocalLoginSession::logout()
{
    _token.reset();
    // The id is read before _user is reset, because the token's storage key is built from it.
    const QString uid = userId();
    if (!uid.isEmpty())
        co_await SecretStore::current().remove(kTokenPrefix + uid);
    _user.reset();
    if (_bookInit)
        co_await _bookInit();
    // With _user empty this removes the stored user.
    _saveUserInfo();
    EventBus::instance().sendEvent(events::kAccountChange, false);
}

void LocalLoginSession::installHooks()
{
    // The lambdas hold a bare pointer to this session, so it has to outlive the hooks.
    request_hooks::setUserIdSource([this] { return userId(); });
    request_hooks::setTokenSource([this] { return _token; });
    KV::setUserIdSource([this] { return userId(); });
    session_hooks::setUserIdSource([this]() -> std::optional<QString> {
        const QString id = userId();
        return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    });
}
