#include "core/network/api/AccountAPI.h"

#include "core/network/CommonRequest.h"
#include "core/network/security.h"

namespace {
const QString kAccount = QStringLiteral("account");
QString digest(const QString &password) { return security::md5Hex(password); }
} // namespace

QCoro::Task<APIResult<QString>> AccountAPI::refreshToken(const QString &uid)
{
    CommonRequest r;
    r.path(kAccount, QStringLiteral("refreshtoken"));
    r.userId(uid);
    co_return co_await r.post(StringValueParser());
}

QCoro::Task<APIResult<QString>> AccountAPI::getVerifyCode(const QString &account, qint64 type)
{
    CommonRequest r;
    r.path(kAccount, QStringLiteral("getverifycode"));
    r.value(account);
    r.type(type);
    co_return co_await r.post(StringValueParser());
}

QCoro::Task<APIResult<LoginData>> AccountAPI::registerAccount(const QString &vJson)
{
    CommonRequest r;
    r.path(kAccount, QStringLiteral("register"));
    r.value(vJson);
    co_return co_await r.post(LoginDataParser());
}

QCoro::Task<APIResult<LoginData>> AccountAPI::login(const QString &account, const QString &password)
{
    CommonRequest r;
    r.path(kAccount, QStringLiteral("login"));
    r.value(account);
    r.param(QStringLiteral("pwd"), digest(password));
    co_return co_await r.post(LoginDataParser());
}

QCoro::Task<APIResult<LoginData>> AccountAPI::bind(qint64 platform, const QString &platformUid,
                                                   const QString &accessToken)
{
    CommonRequest r;
    r.path(kAccount, QStringLiteral("bind"));
    r.param(QStringLiteral("pt"), QString::number(platform));
    r.param(QStringLiteral("ptuid"), platformUid);
    r.param(QStringLiteral("access_token"), accessToken);
    co_return co_await r.post(LoginDataParser());
}

QCoro::Task<APIResult<LoginData>> AccountAPI::loginByWX(const QString &wxcode)
{
    CommonRequest r;
    r.path(kAccount, QStringLiteral("loginwx"));
    r.param(QStringLiteral("wxcode"), wxcode);
    co_return co_await r.post(LoginDataParser());
}

QCoro::Task<APIResult<LoginData>> AccountAPI::loginApple(const QString &vJson)
{
    CommonRequest r;
    r.path(kAccount, QStringLiteral("loginapple"));
    r.value(vJson);
    co_return co_await r.post(LoginDataParser());
}

QCoro::Task<APIResult<User>> AccountAPI::unbind(const QString &uid, qint64 platform)
{
    CommonRequest r;
    r.path(kAccount, QStringLiteral("unbind"));
    r.userId(uid);
    r.param(QStringLiteral("pt"), platform);
    co_return co_await r.post(UserParser());
}

QCoro::Task<APIResult<User>> AccountAPI::bindAccount(const QString &uid, const QString &account, const QString &code,
                                                     const std::optional<QString> &password)
{
    CommonRequest r;
    r.path(kAccount, QStringLiteral("bindaccount"));
    r.userId(uid);
    r.param(QStringLiteral("account"), account);
    r.param(QStringLiteral("code"), code);
    r.param(QStringLiteral("pwd"), digest(password.value_or(QString())));
    co_return co_await r.post(UserParser());
}

QCoro::Task<APIResult<User>> AccountAPI::bindWX(const QString &uid, const QString &wxcode)
{
    CommonRequest r;
    r.path(kAccount, QStringLiteral("bindwx"));
    r.userId(uid);
    r.param(QStringLiteral("wxcode"), wxcode);
    co_return co_await r.post(UserParser());
}

QCoro::Task<APIResult<NoData>> AccountAPI::resetPassword(const QString &account, const QString &code,
                                                         const QString &pwdDigest)
{
    CommonRequest r;
    r.path(kAccount, QStringLiteral("setpwd"));
    r.param(QStringLiteral("account"), account);
    r.param(QStringLiteral("code"), code);
    r.param(QStringLiteral("pwd"), pwdDigest);
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<NoData>> AccountAPI::deleteAccount(const QString &uid, const QString &pwdDigest)
{
    CommonRequest r;
    r.path(kAccount, QStringLiteral("cancelaccount"));
    r.userId(uid);
    r.param(QStringLiteral("pwd"), pwdDigest);
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<NoData>> AccountAPI::deleteThirdAccount(qint64 platform, const QString &platformUid,
                                                              const QString &accessToken)
{
    CommonRequest r;
    r.path(kAccount, QStringLiteral("cancelthirdaccount"));
    r.param(QStringLiteral("pt"), QString::number(platform));
    r.param(QStringLiteral("ptuid"), platformUid);
    r.param(QStringLiteral("access_token"), accessToken);
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<NoData>> AccountAPI::deleteAppleAccount(const QString &vJson)
{
    CommonRequest r;
    r.path(kAccount, QStringLiteral("cancelappleaccount"));
    r.value(vJson);
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<NoData>> AccountAPI::logout(const QString &uid)
{
    CommonRequest r;
    r.path(kAccount, QStringLiteral("logout"));
    r.userId(uid);
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<QList<LoginRecord>>> AccountAPI::getLoginRecords(const QString &uid)
{
    CommonRequest r;
    r.path(kAccount, QStringLiteral("loginrecords2"));
    r.userId(uid);
    co_return co_await r.post(LoginRecordListParser());
}

QCoro::Task<APIResult<NoData>> AccountAPI::removeLoginRecord(const QString &uid, qint64 recordId,
                                                             const QString &deviceId)
{
    CommonRequest r;
    r.path(kAccount, QStringLiteral("removelogin"));
    r.userId(uid);
    r.dataId(recordId);
    r.value(deviceId);
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<NoData>> UserAPI::updateInfo(const QString &uid, const QString &vJson)
{
    CommonRequest r;
    r.path(QStringLiteral("user"), QStringLiteral("update"));
    r.userId(uid);
    r.value(vJson);
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<NoData>> UserAPI::updateConfig(const QString &uid, const QString &vJson)
{
    CommonRequest r;
    r.path(QStringLiteral("user"), QStringLiteral("updateconfig"));
    r.userId(uid);
    r.value(vJson);
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<NoData>> ClientAPI::init(const QString &uid, qint64 configVersion, bool newInstall)
{
    CommonRequest r;
    r.path(QStringLiteral("client"), QStringLiteral("init"));
    r.userId(uid);
    r.value(QString::number(configVersion));
    if (newInstall)
        r.param(QStringLiteral("newinstall"), QStringLiteral("true"));
    co_return co_await r.post();
}
