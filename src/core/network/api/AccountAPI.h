#pragma once
#include "core/network/parser/AccountParsers.h"

#include <QCoroTask>

// Module "account": registration, login, binding, passwords, devices and the token.
class AccountAPI {
public:
    QCoro::Task<APIResult<QString>> refreshToken(const QString &uid);
    // type: 1 registration, 3 binding an e-mail address or phone number, 2 any other use.
    QCoro::Task<APIResult<QString>> getVerifyCode(const QString &account, qint64 type);
    // vJson: the registration form ("name", "gender", "pwd" digest, "code", "account", "avatar").
    QCoro::Task<APIResult<LoginData>> registerAccount(const QString &vJson);
    // Sends the digest of the password, never the password.
    QCoro::Task<APIResult<LoginData>> login(const QString &account, const QString &password);
    QCoro::Task<APIResult<LoginData>> bind(qint64 platform, const QString &platformUid, const QString &accessToken);
    QCoro::Task<APIResult<LoginData>> loginByWX(const QString &wxcode);
    QCoro::Task<APIResult<LoginData>> loginApple(const QString &vJson);
    QCoro::Task<APIResult<User>> unbind(const QString &uid, qint64 platform);
    // Without a password the digest of the empty text is sent.
    QCoro::Task<APIResult<User>> bindAccount(const QString &uid, const QString &account, const QString &code,
                                             const std::optional<QString> &password = std::nullopt);
    QCoro::Task<APIResult<User>> bindWX(const QString &uid, const QString &wxcode);
    QCoro::Task<APIResult<NoData>> resetPassword(const QString &account, const QString &code, const QString &pwdDigest);
    QCoro::Task<APIResult<NoData>> deleteAccount(const QString &uid, const QString &pwdDigest);
    QCoro::Task<APIResult<NoData>> deleteThirdAccount(qint64 platform, const QString &platformUid,
                                                      const QString &accessToken);
    QCoro::Task<APIResult<NoData>> deleteAppleAccount(const QString &vJson);
    QCoro::Task<APIResult<NoData>> logout(const QString &uid);
    QCoro::Task<APIResult<QList<LoginRecord>>> getLoginRecords(const QString &uid);
    QCoro::Task<APIResult<NoData>> removeLoginRecord(const QString &uid, qint64 recordId, const QString &deviceId);
};
