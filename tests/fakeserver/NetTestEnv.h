#pragma once
// Shared set-up of tests that talk to the fake server: preferences open, API host pointed at
// the fake, toasts recorded, and a controllable session for the request pipeline.
#include "fakeserver/FakeServer.h"

#include <QCoroTask>
#include <QStringList>
#include <optional>

namespace nettest {

struct Env {
    FakeServer server;
    QStringList toasts;
    int logoutRequests = 0;
    QString uid;                 // the pipeline's logged-in user ("" none)
    std::optional<QString> token;

    // Opens the store, starts the server, installs sinks and hooks. Returns false on failure.
    bool setUp();
    // Points the API host at the server again and drops the shared client.
    void pointAtServer();
    void pointAt(const QString &host);
    void loginAs(const QString &userId, const std::optional<QString> &tok);
    // Adds the user (named "测试", <id>@example.com, password 123456) to the server; its token.
    QString addTestUser(const QString &userId = QStringLiteral("u1"));
    // Adds that user and logs the pipeline in as it.
    void loginNewUser(const QString &userId = QStringLiteral("u1"));
    void logout();
    // Logs a user of the fake server in through the real session (secrets kept in memory),
    // so the requests carry the session's user and token. False when the session refuses.
    bool sessionLogin(const QString &userId, const QString &name = QStringLiteral("演示用户"));
    // Waits until every request the program has posted to the server is answered, so a request
    // started by a page closing at the end of one test does not land in the next. False when
    // one is still open after `timeoutMs`.
    bool waitForOpenRequests(int timeoutMs = 5000) const;
};

// Runs a task to completion in a nested event loop.
template<typename T>
T run(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}
inline void run(QCoro::Task<> &&task) { QCoro::waitFor(std::move(task)); }

} // namespace nettest
