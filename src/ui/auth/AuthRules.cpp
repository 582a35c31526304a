/*
 * Holds stateless checks of account, password and code input. The validators return a message to
 * show, or nullopt when the input passes, so a set optional means refusal.
 */
#include "ui/auth/AuthRules.h"

#include "core/functions.h"
#include "deploy_config.h"
#include "texts/S.h"

namespace auth_rules {

std::optional<QString> validatePassword(const QString &text, bool checkTooLong)
{
    // Surrounding spaces do not count here: "  abcd  " has 8 characters but trims to 4 and is too
    // short.
    if (text.trimmed().size() < kPasswordMinLength)
        return S::input_password_too_short();
    if (checkTooLong && text.size() > kPasswordMaxLength)
        return S::input_password_too_long();
    return std::nullopt;
}

std::optional<QString> validateAccount(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("账号不能为空");
    return std::nullopt;
}

std::optional<QString> validateCode(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("验证码不能为空");
    return std::nullopt;
}

int platformOfAccount(const QString &account) { return account.contains(QLatin1Char('@')) ? 6 : 2; }

// The search starts at index 1: "a@b" gives 1 and passes, "@bob" gives -1 and fails, although
// platformOfAccount returns 6 for both.
bool isEmailAccount(const QString &account) { return account.indexOf(QLatin1Char('@'), 1) > 0; }

QString verifyCodeDigest(const QString &account, const QString &code)
{
    return functions::md5_encode(account + QString::fromUtf8(deploy::kVerifyCodeSalt) + code);
}

CodeCheck precheckCode(const QString &account, const QString &code, bool codeRequested,
                       const std::optional<QString> &issued)
{
    if (!codeRequested)
        return CodeCheck::Mismatch;
    // An empty digest is treated like an absent one.
    if (!issued || issued->isEmpty())
        return CodeCheck::ServerChecks;
    return verifyCodeDigest(account, code) == *issued ? CodeCheck::Match : CodeCheck::Mismatch;
}

} // namespace auth_rules
