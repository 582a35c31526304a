#pragma once
#include "bean/User.h"
#include "platform/SecretStore.h"

#include <QCoroTask>
#include <QString>
#include <optional>

// Owns the session: the logged-in user (kept in the preferences store) and the session token
// (kept in the keyring; in the preferences file only where no keyring answers).
class AccountManager {
public:
    static AccountManager &instance();

    std::optional<User> user;
    std::optional<QString> token;

    // Restores the session at start-up (after the preferences store is open, before the
    // current book). Completes with the restored user.
    QCoro::Task<std::optional<User>> init();
    // Sets user and token in memory; true when both are present (a user only with a text id that
    // is not empty). Stores nothing.
    bool onPreLogin(const std::optional<User> &user, const std::optional<QString> &token);
    // Stores the new session, restores the user's current book and sends "account.change".
    QCoro::Task<> afterLogin();
    QCoro::Task<bool> updateInfo(const std::optional<User> &user, bool notify = true);
    // The server's copy of the user uid, taken only while the session is still that user's: an
    // answer that comes after a logout or a change of user stores nothing, and neither does a
    // user of another id.
    QCoro::Task<bool> updateInfoOf(const QString &uid, const std::optional<User> &user, bool notify = true);
    QCoro::Task<bool> refreshToken(const std::optional<QString> &token);
    // The stored token could not be read (the keyring did not answer): the user stays logged in,
    // without a token until a read gets it.
    bool tokenUnreadable() const { return _tokenUnreadable; }
    // Reads the stored token again after a failed read; the session is left as it is when the
    // user changed meanwhile.
    QCoro::Task<> readTokenAgain();
    // Starts the logout and returns at once; the user is cleared once the token is removed.
    bool onLogout();
    // True when logged in; otherwise toasts the message ("请先登录" by default).
    bool checkLogin(const std::optional<QString> &toastMsg = std::nullopt) const;
    void notifyLogin() const;

    bool isLoggedIn() const { return user.has_value(); }
    // The logged-in user's id, or "" when nobody is logged in.
    QString userId() const;

    // Makes the preferences store, the settings and the requests read this session. Done when
    // the object is made and again by init().
    void installSources();

    // Tests: forget the session in memory.
    void resetForTest();

    // Keys of the preferences store.
    static inline const QString kUserKey = QStringLiteral("u_account_data");
    static QString tokenKey(const QString &uid) { return QStringLiteral("u_actok_") + uid; }

private:
    AccountManager();
    QCoro::Task<std::optional<User>> _restore();
    void _readSessionSettings();
    void _notifyRefresh() const;
    QCoro::Task<bool> _saveToken(std::optional<QString> token);
    QCoro::Task<SecretRead> _readToken();
    void _saveUserInfo(const std::optional<User> &user);
    QCoro::Task<> _finishLogout();

    bool _loggingOut = false;
    bool _tokenUnreadable = false;
};
