#pragma once
#include "bean/User.h"

#include <QCoroTask>
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

// The common completion of every sign-in: session held, first data loaded, session stored and
// announced, and the account and way of signing in remembered.
namespace login_flow {

inline const QString kLoginAccount = QStringLiteral("login_account");
inline const QString kLoginPlatform = QStringLiteral("login_platform");

// Holds the session, loads the first data and completes the login ("account.change" true).
// When the first loads fail the held session is dropped again (nothing stored, no event) and
// the user is told; the answer is then false.
QCoro::Task<bool> completeLogin(const std::optional<User> &user, const std::optional<QString> &token);

// Categories of the current book, the client configuration, the visible books. False when the
// category list could not be loaded or anything failed on the way.
QCoro::Task<bool> loadInitData();

// Remembers the account (absent: forgotten) and the platform, then saves the user's pushed
// switches of the reply's data ("userconfigs") when it has them.
QCoro::Task<void> onLoginSuccess(int platform, const nlohmann::ordered_json &data,
                                 const std::optional<QString> &recordAccount);

// The text shown when a correct sign-in is undone because its first data could not be loaded.
QString undoneMessage();
// The text shown when a login reply names no user or carries no token.
QString incompleteReplyMessage();
// The text shown when a registration was accepted but its reply logs nobody in.
QString registeredNotLoggedInMessage();
// The text shown when the server's category list held no usable category.
QString noCategoriesMessage();

} // namespace login_flow
