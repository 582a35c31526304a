/*
 * Runs the program's network code against an in-process fake server. Setup starts the server,
 * installs callbacks for the user id, token, logout and toasts, then makes the server's address
 * the API host. The callbacks read or change the Env's own fields, so a later login or logout
 * takes effect without reinstalling them.
 */
#include "fakeserver/NetTestEnv.h"

#include "account/AccountManager.h"
#include "core/Configs.h"
#include "utils/SessionHooks.h"
#include "core/UiSeams.h"
#include "core/kv/KV.h"
#include "core/network/AbsRequest.h"
#include "core/network/ClientInfo.h"
#include "core/network/RequestHooks.h"
#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace nettest {

bool Env::setUp()
{
    if (!KV::init())
        return false;
    server.seedDemo();
    // The free port is known only once the server listens, so this comes before pointAtServer(). A
    // failure here leaves the callbacks uninstalled.
    if (!server.start())
        return false;
    // This and the callbacks below that capture `this` need the Env to outlive their use.
    seams::setToastSink([this](const QString &m, bool) { toasts << m; });
    session_hooks::setUserIdSource([this]() -> std::optional<QString> {
        return uid.isEmpty() ? std::nullopt : std::optional<QString>(uid);
    });
    request_hooks::setTokenSource([this] { return token; });
    request_hooks::setLogoutHandler([this] { ++logoutRequests; });
    client_info::setMainViewSizeSource([] { return QSize(2400, 1400); });
    pointAtServer();
    return true;
}

void Env::pointAtServer() { pointAt(server.baseUrl()); }

// Returns false on time-out. With timeoutMs 0 and a reply still running, it does so before
// processing any events; -1 waits without limit.
bool Env::waitForOpenRequests(int timeoutMs) const
{
    // Replies are children of their manager until they are answered and deleted; the program's
    // managers are children of the application. Only requests to this server count: pictures
    // from elsewhere may take their own time to fail.
    const QUrl base(server.baseUrl());
    auto open = [&] {
        for (auto *nam : QCoreApplication::instance()->findChildren<QNetworkAccessManager *>())
            for (auto *reply : nam->findChildren<QNetworkReply *>())
                if (reply->isRunning() && reply->url().host() == base.host() &&
                    reply->url().port() == base.port())
                    return true;
        return false;
    };
    const QDeadlineTimer deadline(timeoutMs);
    while (open()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // What runs on the answer (a coroutine resumed by it) runs now.
    QCoreApplication::processEvents();
    return true;
}

void Env::pointAt(const QString &host)
{
    // Stored before the two resets, so that whatever is read afresh after them finds the new host.
    KV::saveSysString(QStringLiteral("record_api_host"), host);
    Configs::resetForTest();
    AbsRequest::resetSharedClientForTest();
}

void Env::loginAs(const QString &userId, const std::optional<QString> &tok)
{
    uid = userId;
    token = tok;
}

QString Env::addTestUser(const QString &userId)
{
    nlohmann::ordered_json user = nlohmann::ordered_json::object();
    user["id"] = userId.toStdString();
    user["name"] = "测试";
    return server.addUser(user, userId + QStringLiteral("@example.com"), QStringLiteral("123456"));
}

void Env::loginNewUser(const QString &userId) { loginAs(userId, addTestUser(userId)); }

// Clears both fields locally; the server's session stays, and the user id source now answers
// nullopt.
void Env::logout()
{
    uid.clear();
    token.reset();
}

// Add the user to the server first, as tokenOf() gives an empty token for a user without a
// session. Leaves uid and token unassigned here, unlike loginAs().
bool Env::sessionLogin(const QString &userId, const QString &name)
{
    SecretStore::install(std::make_unique<MemorySecretStore>());
    AccountManager &am = AccountManager::instance();
    am.installSources();
    return am.onPreLogin(User::fromJson(nlohmann::ordered_json{{"id", userId.toStdString()}, {"name", name.toStdString()}}),
                         server.tokenOf(userId));
}

} // namespace nettest
