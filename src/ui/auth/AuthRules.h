#pragma once
#include <QString>
#include <optional>

// The checks shared by the login, registration and password pages.
namespace auth_rules {

// A password field takes at most this many characters.
inline constexpr int kPasswordMaxLength = 20;
inline constexpr int kPasswordMinLength = 6;

// The message under a password field, or nothing when the password is accepted: fewer than 6
// characters after trimming is too short; with checkTooLong, more than 20 (untrimmed) too long.
std::optional<QString> validatePassword(const QString &text, bool checkTooLong);
// "账号不能为空" for an empty or blank account.
std::optional<QString> validateAccount(const QString &text);
// "验证码不能为空" for an empty or blank code.
std::optional<QString> validateCode(const QString &text);

// The login platform code of a password account: 6 (e-mail) when it contains "@", else 2 (phone).
int platformOfAccount(const QString &account);
// An e-mail address for the verification page: an "@" after the first character.
bool isEmailAccount(const QString &account);

// The digest the server issues with a verification code: MD5 (lower-case hex) of
// account + the deployment's three-character constant + code.
QString verifyCodeDigest(const QString &account, const QString &code);

enum class CodeCheck { Match, Mismatch, ServerChecks };
// Pre-check of a typed code. issued: the digest of the last successful code request (absent
// when that reply carried none: the server's own check at the next step decides then).
// codeRequested: whether a code request has succeeded since the page opened.
CodeCheck precheckCode(const QString &account, const QString &code, bool codeRequested,
                       const std::optional<QString> &issued);

} // namespace auth_rules
