#pragma once
#include "bean/User.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The part of the session (AccountManager) that the login, registration and password pages use.
// Until the program's AccountManager is plugged in, LocalLoginSession keeps the session with
// the same keys: the user as JSON text under "u_account_data", the token in protected storage
// under "u_actok_" + user id.
class LoginSession {
public:
    virtual ~LoginSession() = default;

    virtual std::optional<User> user() const = 0;
    virtual std::optional<QString> token() const = 0;
    // Holds user and token in memory only; true when both are present.
    virtual bool onPreLogin(const std::optional<User> &user, const std::optional<QString> &token) = 0;
    // Stores the held session, restores the user's current book and sends "account.change" true.
    virtual QCoro::Task<void> afterLogin() = 0;
    // Forgets a session held by onPreLogin that was never completed (nothing stored, no event).
    virtual void cancelPreLogin() = 0;
    // Holds and stores the user; with notify sends "account.refresh". False without a user.
    virtual QCoro::Task<bool> updateInfo(const std::optional<User> &user, bool notify = true) = 0;

    QString userId() const;
    bool isLoggedIn() const { return user().has_value(); }

    static LoginSession &current();
    static void install(std::unique_ptr<LoginSession> session);
};

class LocalLoginSession : public LoginSession {
public:
    static inline const QString kUserKey = QStringLiteral("u_account_data");
    static inline const QString kTokenPrefix = QStringLiteral("u_actok_");

    std::optional<User> user() const override { return _user; }
    std::optional<QString> token() const override { return _token; }
    bool onPreLogin(const std::optional<User> &user, const std::optional<QString> &token) override;
    QCoro::Task<void> afterLogin() override;
    void cancelPreLogin() override;
    QCoro::Task<bool> updateInfo(const std::optional<User> &user, bool notify = true) override;

    // Start-up: the stored user and its token; absent when nobody was logged in.
    QCoro::Task<std::optional<User>> init();
    // Ends the session: token and user removed, "account.change" false.
    QCoro::Task<void> logout();
    // Makes requests, per-user preference keys and records read this session.
    void installHooks();
    // Restores the current book of the user who just logged in (BookManager.init).
    void setBookInit(std::function<QCoro::Task<void>()> bookInit) { _bookInit = std::move(bookInit); }

private:
    void _saveUserInfo();
    std::optional<User> _user;
    std::optional<QString> _token;
    std::function<QCoro::Task<void>()> _bookInit;
};
