/*
 * Decides which API server requests go to and which id names this device. The API host is looked
 * up in the order run host, host in memory, stored preference, built-in value. The device id goes
 * from memory to the store and is generated when both are empty. All state is static, and values
 * read from the store are kept in memory afterwards.
 */
#include "core/Configs.h"

#include "utils/ImageHost.h"
#include "utils/SessionHooks.h"
#include "core/kv/KV.h"
#include "core/network/ObjectUpload.h"
#include "core/network/api_host_helper.h"
#include "deploy_config.h"
#include "utils/logger.h"

#include <QUrl>
#include <QUuid>

bool Configs::isIpad = false;
std::optional<QString> Configs::_apiHost;
QString Configs::_runApiHost;
std::optional<QString> Configs::_deviceID;
std::optional<QDateTime> Configs::_launch;

void Configs::init()
{
    // A second call keeps the first timestamp.
    if (!_launch)
        _launch = QDateTime::currentDateTime();
    // The records mark this device in the list of login devices once its id is known.
    session_hooks::setDeviceIdSource([] { return _deviceID; });
}

std::optional<QDateTime> Configs::appLaunchTimestamp() { return _launch; }

QString Configs::getAPIHost()
{
    if (!_runApiHost.isEmpty())
        return _runApiHost;
    if (_apiHost && !_apiHost->isEmpty())
        return *_apiHost;
    QString host = KV::getSysString(QStringLiteral("record_api_host")).value_or(QString());
    if (host.isEmpty())
        host = QString::fromUtf8(deploy::kApiHost);
    // Covers stored values too, since updateAPIHost saves the host as given, without adding the
    // slash.
    if (!host.endsWith(QLatin1Char('/')))
        host += QLatin1Char('/');
    // Later calls return from memory and skip the store until updateAPIHost or resetForTest
    // changes this.
    _apiHost = host;
    return host;
}

bool Configs::updateAPIHost(const QString &raw)
{
    // The server chosen for this run stays for the whole run.
    if (!_runApiHost.isEmpty())
        return false;
    // The host file is fetched from outside: take only a well-formed https address.
    const QString host = raw.trimmed();
    if (host.isEmpty())
        return false;
    const QUrl url(host, QUrl::StrictMode);
    // A query or fragment is refused because the slash added below, and any path after it, would
    // become part of it instead of the path.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()
        || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) {
        logger::d(QStringLiteral("==========Host 无效，已忽略"));
        return false;
    }
    // Memory gets the form with the slash while the store gets the trimmed text; getAPIHost evens
    // that out on the next start.
    _apiHost = host.endsWith(QLatin1Char('/')) ? host : host + QLatin1Char('/');
    KV::saveSysString(QStringLiteral("record_api_host"), host);
    logger::d(QStringLiteral("==========更新服务器Host ") + host);
    return true;
}

QString Configs::getDeviceID()
{
    if (_deviceID)
        return *_deviceID;
    QString id = KV::getSysString(QStringLiteral("local_device_id")).value_or(QString());
    // An empty stored id is treated like a missing one and replaced. The new id is saved before it
    // is held, so the next run reads the same one.
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        KV::saveSysString(QStringLiteral("local_device_id"), id);
    }
    _deviceID = id;
    return id;
}

void Configs::takeRunServersFromEnvironment()
{
    const QString api = qEnvironmentVariable("KELORA_API_HOST").trimmed();
    // Set apart from _apiHost and not saved, so the stored host applies again in a run without the
    // variable.
    if (!api.isEmpty())
        _runApiHost = api.endsWith(QLatin1Char('/')) ? api : api + QLatin1Char('/');
    const QString upload = qEnvironmentVariable("KELORA_UPLOAD_URL").trimmed();
    if (!upload.isEmpty())
        object_upload::setUploadUrl(upload);
    const QString images = qEnvironmentVariable("KELORA_IMAGE_HOST").trimmed();
    if (!images.isEmpty())
        image_host::setHost(images);
    const QString hostFile = qEnvironmentVariable("KELORA_HOST_FILE_URL").trimmed();
    if (!hostFile.isEmpty())
        api_host_helper::setHostFileUrl(hostFile);
}

void Configs::clearRunServersForTest()
{
    _runApiHost.clear();
    object_upload::setUploadUrl(QString());
    image_host::setHost(QString());
    api_host_helper::setHostFileUrl(QString());
}

void Configs::resetForTest()
{
    // The run host and the launch time stay; clearRunServersForTest clears the former.
    _apiHost.reset();
    _deviceID.reset();
}
