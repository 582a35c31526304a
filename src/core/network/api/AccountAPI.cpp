/*
 * Turns each account operation into one request: a method names the action, fills in its fields
 * and hands the request to postRequest with the parser that fixes the result type. Calls made for
 * a known user start from toUser with the id; registration, logins, password reset and third-party
 * calls identify the account by other fields and start from to. The class holds no state, so the
 * methods depend on no order among themselves.
 */
#include "core/network/api/AccountAPI.h"

#include "core/network/CommonRequest.h"
#include "core/network/security.h"

namespace {
const QString kAccount = QStringLiteral("account");
// The form in which login and bindAccount send a password. Methods with a pwdDigest parameter skip
// this step, because their callers pass the digest already made.
QString digest(const QString &password)
{
    return security::md5Hex(password);
}

// Binding and cancelling a third-party account send the same three fields.
CommonRequest thirdPartyRequest(const QString &act, qint64 platform, const QString &platformUid,
                                const QString &accessToken)
{
    CommonRequest r = CommonRequest::to(kAccount, act);
    // The platform goes as text here, while unbind passes the same "pt" field as a number.
    r.param(QStringLiteral("pt"), QString::number(platform));
    r.param(QStringLiteral("ptuid"), platformUid);
    r.param(QStringLiteral("access_token"), accessToken);
    return r;
}
} // namespace

QCoro::Task<APIResult<QString>> AccountAPI::refreshToken(const QString &uid)
{
    return postRequest(CommonRequest::toUser(kAccount, QStringLiteral("refreshtoken"), uid),
                       StringValueParser());
}

// The address or number being verified travels as the request's value, and the type tells the
// server what the code is for.
QCoro::Task<APIResult<QString>> AccountAPI::getVerifyCode(const QString &account, qint64 type)
{
    return postRequest(CommonRequest::to(kAccount, QStringLiteral("getverifycode")).value(account).type(type),
                       StringValueParser());
}

// The form is sent as it stands, so the caller must already have put the password digest into it.
QCoro::Task<APIResult<LoginData>> AccountAPI::registerAccount(const QString &vJson)
{
    return postRequest(CommonRequest::to(kAccount, QStringLiteral("register")).value(vJson),
                       LoginDataParser());
}

QCoro::Task<APIResult<LoginData>> AccountAPI::login(const QString &account, const QString &password)
{
    return postRequest(CommonRequest::to(kAccount, QStringLiteral("login"))
                           .value(account)
                           .param(QStringLiteral("pwd"), digest(password)),
                       LoginDataParser());
}

// Takes no user id and returns login data, unlike bindWX and bindAccount, which work on a given
// user and return that user.
QCoro::Task<APIResult<LoginData>> AccountAPI::bind(qint64 platform, const QString &platformUid,
                                                   const QString &accessToken)
{
    return postRequest(thirdPartyRequest(QStringLiteral("bind"), platform, platformUid, accessToken),
                       LoginDataParser());
}

QCoro::Task<APIResult<LoginData>> AccountAPI::loginByWX(const QString &wxcode)
{
    return postRequest(
        CommonRequest::to(kAccount, QStringLiteral("loginwx")).param(QStringLiteral("wxcode"), wxcode),
        LoginDataParser());
}

QCoro::Task<APIResult<LoginData>> AccountAPI::loginApple(const QString &vJson)
{
    return postRequest(CommonRequest::to(kAccount, QStringLiteral("loginapple")).value(vJson),
                       LoginDataParser());
}

// The parser is given the id as well, since the result is read for that user; bindAccount and
// bindWX do the same.
QCoro::Task<APIResult<User>> AccountAPI::unbind(const QString &uid, qint64 platform)
{
    return postRequest(
        CommonRequest::toUser(kAccount, QStringLiteral("unbind"), uid).param(QStringLiteral("pt"), platform),
        UserParser(uid));
}

QCoro::Task<APIResult<User>> AccountAPI::bindAccount(const QString &uid, const QString &account,
                                                     const QString &code,
                                                     const std::optional<QString> &password)
{
    CommonRequest r = CommonRequest::toUser(kAccount, QStringLiteral("bindaccount"), uid);
    r.param(QStringLiteral("account"), account);
    r.param(QStringLiteral("code"), code);
    // No password and an empty password give the same digest, so the request does not show which
    // of the two the caller meant.
    r.param(QStringLiteral("pwd"), digest(password.value_or(QString())));
    return postRequest(r, UserParser(uid));
}

QCoro::Task<APIResult<User>> AccountAPI::bindWX(const QString &uid, const QString &wxcode)
{
    return postRequest(CommonRequest::toUser(kAccount, QStringLiteral("bindwx"), uid)
                           .param(QStringLiteral("wxcode"), wxcode),
                       UserParser(uid));
}

// Works without a user id: the account name and the verification code stand in for it. The digest
// is sent unchanged; passing a plain password here would send it in the clear as a field.
QCoro::Task<APIResult<NoData>> AccountAPI::resetPassword(const QString &account, const QString &code,
                                                         const QString &pwdDigest)
{
    CommonRequest r = CommonRequest::to(kAccount, QStringLiteral("setpwd"));
    r.param(QStringLiteral("account"), account);
    r.param(QStringLiteral("code"), code);
    r.param(QStringLiteral("pwd"), pwdDigest);
    return postRequest(r, EmptyParser());
}

// Expects the finished digest, as resetPassword does. Hashing it once more would send the digest
// of a digest.
QCoro::Task<APIResult<NoData>> AccountAPI::deleteAccount(const QString &uid, const QString &pwdDigest)
{
    return postRequest(CommonRequest::toUser(kAccount, QStringLiteral("cancelaccount"), uid)
                           .param(QStringLiteral("pwd"), pwdDigest),
                       EmptyParser());
}

// Sends the same three fields as bind; only the action and the expected reply differ.
QCoro::Task<APIResult<NoData>> AccountAPI::deleteThirdAccount(qint64 platform, const QString &platformUid,
                                                              const QString &accessToken)
{
    return postRequest(
        thirdPartyRequest(QStringLiteral("cancelthirdaccount"), platform, platformUid, accessToken),
        EmptyParser());
}

QCoro::Task<APIResult<NoData>> AccountAPI::deleteAppleAccount(const QString &vJson)
{
    return postRequest(CommonRequest::to(kAccount, QStringLiteral("cancelappleaccount")).value(vJson),
                       EmptyParser());
}

QCoro::Task<APIResult<NoData>> AccountAPI::logout(const QString &uid)
{
    return postRequest(CommonRequest::toUser(kAccount, QStringLiteral("logout"), uid), EmptyParser());
}

QCoro::Task<APIResult<QList<LoginRecord>>> AccountAPI::getLoginRecords(const QString &uid)
{
    return postRequest(CommonRequest::toUser(kAccount, QStringLiteral("loginrecords2"), uid),
                       LoginRecordListParser());
}

// Names the entry twice over: the record id goes as the data id and the device id as the value.
QCoro::Task<APIResult<NoData>> AccountAPI::removeLoginRecord(const QString &uid, qint64 recordId,
                                                             const QString &deviceId)
{
    return postRequest(
        CommonRequest::toUser(kAccount, QStringLiteral("removelogin"), uid).dataId(recordId).value(deviceId),
        EmptyParser());
}
