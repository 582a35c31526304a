/*
 * Turns the crash files left by an earlier run into JSON log records and uploads them one at a
 * time. postPending lists the files oldest first, reads each with readReport and deletes it, drops
 * noise and quick repeats, then has newLog and parseStackTrace build a record that post sends
 * through body and the toJson methods. The endpoint, secret, install id and screen-size source are
 * namespace-level variables shared by these functions; the secret and the install id are worked
 * out once and kept until resetForTest. A screen-size source has to be set before postPending runs
 * to have an effect on its records.
 */
#include "core/crash/AppCenterReports.h"

#include "account/AccountManager.h"
#include "bean/json_bounded.h"
#include "core/Configs.h"
#include "core/config/UserApiConfigs.h"
#include "core/kv/KV.h"
#include "core/network/AppNetwork.h"
#include "core/network/CappedBody.h"
#include "deploy_config.h"
#include "platform/HostChannel.h"
#include "core/PackageUtils.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUuid>

namespace appcenter {
namespace {
// The toolkit's own texts for a window that cannot fit its layout, and for a layout loop.
const QStringList kIgnore = {QStringLiteral("QWidget::setGeometry: Unable to set geometry"),
                             QStringLiteral("'qlayout.cpp'")};
const QStringList kShorten = {QStringLiteral("QWidget::setGeometry: Unable to set geometry")};
// Passed to setTransferTimeout, so an upload that stalls for 15 s ends with an error and post
// returns false.
constexpr int kTimeoutMs = 15000;
constexpr qint64 kRepeatMs = 3000;

// While this is empty the build's own URL applies; setEndpointForTest(std::nullopt) goes back to
// that.
std::optional<QString> g_endpoint;
std::optional<QString> g_installId;
QString g_secret;
// While no source is set, newLog measures the primary screen instead.
std::function<QString()> g_screen;

// An absent value becomes JSON null, so the key stays in the record. ExceptionFrame differs: it
// leaves absent keys out.
json textOrNull(const std::optional<QString> &v) { return v ? json(v->toStdString()) : json(nullptr); }

QNetworkAccessManager *client()
{
    // A QPointer turns null by itself once its object is destroyed, so this static cannot keep a
    // dangling manager.
    static QPointer<QNetworkAccessManager> nam;
    return app_network::manager(nam);
}
} // namespace

json ExceptionFrame::toJson() const
{
    json j = json::object();
    if (className)
        j["className"] = className->toStdString();
    if (fileName)
        j["fileName"] = fileName->toStdString();
    if (methodName)
        j["methodName"] = methodName->toStdString();
    return j;
}

json LogDevice::toJson() const
{
    json j = json::object();
    j["appVersion"] = appVersion.toStdString();
    j["appBuild"] = appBuild.toStdString();
    j["sdkName"] = sdkName.toStdString();
    j["sdkVersion"] = sdkVersion.toStdString();
    j["appNamespace"] = textOrNull(appNamespace);
    j["osName"] = textOrNull(osName);
    j["osVersion"] = textOrNull(osVersion);
    j["osApiLevel"] = osApiLevel ? json(*osApiLevel) : json(nullptr);
    j["model"] = textOrNull(model);
    j["locale"] = locale.toStdString();
    j["timeZoneOffset"] = timeZoneOffset.toStdString();
    j["timeZone"] = timeZone.toStdString();
    j["screenSize"] = screenSize.toStdString();
    j["deviceId"] = textOrNull(deviceId);
    return j;
}

json LogException::toJson() const
{
    json j = json::object();
    j["type"] = type.toStdString();
    // With no frames the key is left out instead of being sent as an empty array.
    if (!frames.isEmpty()) {
        json list = json::array();
        for (const auto &f : frames)
            list.push_back(f.toJson());
        j["frames"] = list;
    }
    return j;
}

QString formatTimestamp(const QDateTime &t)
{
    // The conversion must come first because the Z claims UTC: 08:00 at UTC+8 is written as
    // 00:00:00.000Z.
    return t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char('Z');
}

json Log::toJson() const
{
    json j = json::object();
    j["type"] = type.toStdString();
    j["timestamp"] = formatTimestamp(timestamp).toStdString();
    j["appLaunchTimestamp"] = formatTimestamp(appLaunchTimestamp).toStdString();
    j["id"] = id.toStdString();
    j["processId"] = processId.toStdString();
    // Without a package name the pid text stands in, so this field is never null.
    j["processName"] = (device.appNamespace ? *device.appNamespace : processId).toStdString();
    j["userId"] = userId.toStdString();
    j["fatal"] = fatal;
    j["device"] = device.toJson();
    if (exception)
        j["exception"] = exception->toJson();
    return j;
}

json body(const Log &log)
{
    json b = json::object();
    // The endpoint takes a list, but each report travels alone, so one refused report does not
    // affect the others.
    b["logs"] = json::array({log.toJson()});
    return b;
}

bool shouldIgnore(const QString &message)
{
    for (const QString &p : kIgnore)
        if (message.startsWith(p))
            return true;
    return false;
}

QString filterErrorMsg(const QString &message)
{
    for (const QString &p : kShorten)
        if (message.startsWith(p))
            return p;
    return message;
}

// Accepts numbered frames and plain lines. A line without the leading # is kept whole as fileName,
// which is how the lines written by backtrace_symbols_fd end up; an empty line gives nothing.
std::optional<ExceptionFrame> parseFrame(const QString &line)
{
    if (line.isEmpty())
        return std::nullopt;
    ExceptionFrame f;
    if (line.startsWith(QLatin1Char('#')) && line.size() >= 8) {
        // Cuts off the frame number and its padding, 8 characters together. "#1      Foo.bar
        // (a.cpp:10)" leaves "Foo.bar (a.cpp:10)", which gives class Foo, method bar and file
        // "(a.cpp:10)".
        const QString rest = line.mid(8);
        const QStringList parts = rest.split(QLatin1Char(' '));
        if (parts.size() == 2) {
            const QStringList symbol = parts[0].split(QLatin1Char('.'));
            if (symbol.size() == 2) {
                f.className = symbol[0];
                f.methodName = symbol[1];
                f.fileName = parts[1];
                return f;
            }
        }
        // Text that is not two words with exactly one dot in the first, such as "A.b.c (x.cpp:3)",
        // is kept undivided as fileName.
        f.fileName = rest;
        return f;
    }
    f.fileName = line;
    return f;
}

QList<ExceptionFrame> parseStackTrace(const QString &trace)
{
    QList<ExceptionFrame> frames;
    const QStringList lines = trace.split(QLatin1Char('\n'));
    // The limit counts lines, not frames: blank lines among the first 20 use up places.
    for (int i = 0; i < lines.size() && i < 20; ++i)
        if (auto f = parseFrame(lines[i]))
            frames.append(*f);
    return frames;
}

std::optional<Report> readReport(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(f.readAll());
    // The first match is the real marker, because writeReport turns line feeds in the message into
    // spaces before the file is written.
    const qsizetype stackAt = text.indexOf(QStringLiteral("\nstack\n"));
    if (!text.startsWith(QStringLiteral("kelora-crash 1\n")) || stackAt < 0)
        return std::nullopt;
    Report r;
    // Fields are found by prefix, so their order does not matter and unknown lines are skipped. A
    // missing or unreadable number ends up as 0, which newLog treats as not known.
    for (const QString &line : text.left(stackAt).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("launch ")))
            r.launchMs = line.mid(7).toLongLong();
        else if (line.startsWith(QStringLiteral("time ")))
            r.timeMs = line.mid(5).toLongLong();
        else if (line.startsWith(QStringLiteral("pid ")))
            r.pid = line.mid(4);
        else if (line.startsWith(QStringLiteral("message ")))
            r.message = line.mid(8);
    }
    // 7 is the length of the marker with both its line feeds. Trimming also removes the final line
    // feed of the last frame.
    r.stack = text.mid(stackAt + 7).trimmed();
    return r;
}

QString reportDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/crash");
}

void setEndpointForTest(const std::optional<QString> &base) { g_endpoint = base; }
QString endpoint() { return g_endpoint.value_or(QString::fromUtf8(deploy::kCrashIngestionUrl)); }
void setScreenSizeSource(std::function<QString()> source) { g_screen = std::move(source); }

QString getApiToken()
{
    // Empty means not worked out yet. The value stored below is never empty, so later calls stop
    // here.
    if (!g_secret.isEmpty())
        return g_secret;
    const QString secret = QString::fromUtf8(deploy::kCrashAppSecret);
    g_secret = secret.size() == 36 ? secret : QStringLiteral("not-support");
    return g_secret;
}

QCoro::Task<QString> getInstallId()
{
    if (g_installId && !g_installId->isEmpty())
        co_return *g_installId;
    QString id;
    // A failure here is only logged: id stays empty and the stored key, then a new UUID, are tried
    // in turn.
    try {
        id = (co_await host_channel::invokeMethod(QStringLiteral("appcenterInstallId"))).toString();
        logger::d(QStringLiteral("======从 native 获取 installId ") + id);
    } catch (const std::exception &e) {
        // An error answer, or no handler at all: both mean "no id".
        logger::w(QString::fromUtf8(e.what()));
    }
    if (id.isEmpty())
        id = KV::getSysString(QStringLiteral("appcenter_install_id")).value_or(QString());
    if (id.isEmpty())
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Kept for the run, so later reports carry the same id even when it was generated just now.
    g_installId = id;
    co_return id;
}

// Combines what the report holds (times and pid) with facts read now, at upload time: package,
// locale, time zone, screen and user. The exception is left for postPending to fill in.
QCoro::Task<Log> newLog(const Report &report)
{
    Log log;
    log.timestamp = report.timeMs > 0 ? QDateTime::fromMSecsSinceEpoch(report.timeMs) : QDateTime::currentDateTime();
    // Without a launch time in the report, this run's launch time is used, and failing that the
    // current time.
    log.appLaunchTimestamp = report.launchMs > 0 ? QDateTime::fromMSecsSinceEpoch(report.launchMs)
                                                 : Configs::appLaunchTimestamp().value_or(QDateTime::currentDateTime());
    const PackageInfo info = co_await PackageUtils::getPackageInfoCompat();
    log.device.appNamespace = info.packageName.isEmpty() ? std::nullopt : std::optional<QString>(info.packageName);
    log.device.appVersion = info.version;
    log.device.appBuild = info.buildNumber;
    log.device.locale = QLocale::system().name();
    // Seconds to minutes: UTC+8 gives 28800 / 60 = 480, and zones west of Greenwich give negative
    // numbers.
    log.device.timeZoneOffset = QString::number(QDateTime::currentDateTime().offsetFromUtc() / 60);
    log.device.timeZone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (g_screen) {
        log.device.screenSize = g_screen();
    } else if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()); app && app->primaryScreen()) {
        const QScreen *s = app->primaryScreen();
        // Logical size times the pixel ratio: 1280x720 at 1.5 becomes "1920x1080". The casts drop
        // any fraction.
        log.device.screenSize = QStringLiteral("%1x%2").arg(qint64(s->size().width() * s->devicePixelRatio()))
                                    .arg(qint64(s->size().height() * s->devicePixelRatio()));
    }
    log.userId = AccountManager::instance().userId();
    log.processId = report.pid;
    log.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    log.fatal = true;
    co_return log;
}

QCoro::Task<bool> post(const Log &log, const QString &installId)
{
    QNetworkRequest request(QUrl(endpoint() + QStringLiteral("/logs?Api-Version=1.0.0")));
    request.setRawHeader("app-secret", getApiToken().toUtf8());
    request.setRawHeader("install-id", installId.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(kTimeoutMs);
    const QByteArray payload = QByteArray::fromStdString(body(log).dump());
    logger::d(QStringLiteral("======= AppCenterLog JSON ========"));
    QNetworkReply *reply = client()->post(request, payload);
    CappedBody received(reply);
    co_await qCoro(reply).waitForFinished();
    // Deletion waits for the event loop, so reply stays valid for the reads below as long as no
    // co_await is put between them.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    logger::d(QStringLiteral("post-result:url=") + reply->url().toString() + QStringLiteral(" status %1").arg(status));
    // When no HTTP answer arrived the status attribute is missing and status is 0, so a lost
    // connection or a timeout ends here too.
    if (!received.finish() || reply->error() != QNetworkReply::NoError || status != 200)
        co_return false;
    try {
        const Json answer = json_utils::parseBounded(received.take());
        // The type and key checks must come first: operator[] on a const JSON object has no
        // defined result for a missing key.
        co_return answer.is_object() && answer.contains("status") && answer["status"] == "Success";
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<int> postPending()
{
    const QDir dir(reportDir());
    // QDir::Time alone puts the newest first; Reversed makes it oldest first, so repeats are met
    // in the order they happened.
    const QStringList files = dir.entryList({QStringLiteral("crash-*.txt")}, QDir::Files, QDir::Time | QDir::Reversed);
    int sent = 0;
    QString lastMessage;
    qint64 lastTime = 0;
    for (const QString &name : files) {
        const QString path = dir.filePath(name);
        const std::optional<Report> report = readReport(path);
        // Removed before the first co_await, so an overlapping call that listed the same name
        // finds nothing to read and does not post the report twice.
        QFile::remove(path);
        if (!report)
            continue;
        logger::d(QStringLiteral("========== AppCenterCrashHandler handle START =========="));
        if (shouldIgnore(report->message)) {
            logger::w(QStringLiteral("AppCenterCrashHandler ignore error:") + report->message.left(80));
            continue;
        }
        const QString message = filterErrorMsg(report->message);
        // The same error again within 3 s is one report.
        if (message == lastMessage && qAbs(report->timeMs - lastTime) < kRepeatMs)
            continue;
        // A dropped repeat does not move the window. For equal messages at 0, 2000 and 4000 ms
        // from the first, the second is dropped and the third passes, being 4000 ms from the last
        // one kept.
        lastMessage = message;
        lastTime = report->timeMs;
        // While the uploader is off, reports are still used up rather than kept for a later start,
        // since their files are already gone.
        if (!ApiConfigs::getBool()) {
            logger::d(QStringLiteral("========== AppCenterCrashHandler Uploader is Disabled =========="));
            continue;
        }
        Log log = co_await newLog(*report);
        // The message travels as the exception's type, because LogException has no field of its
        // own for it.
        log.exception = LogException{message, parseStackTrace(report->stack)};
        const QString installId = co_await getInstallId();
        bool ok = false;
        // Caught here so that one failed upload does not keep the remaining files from being
        // handled.
        try {
            ok = co_await post(log, installId);
        } catch (const std::exception &e) {
            logger::w(QString::fromUtf8(e.what()));
        }
        logger::w(ok ? QStringLiteral("AppCenter======== 上传日志成功") : QStringLiteral("AppCenter======== 上传日志失败"));
        if (ok)
            ++sent;
    }
    co_return sent;
}

// Leaves g_endpoint and g_screen as they are; a test that changed them has to put them back
// through their setters.
void resetForTest()
{
    g_installId.reset();
    g_secret.clear();
}

} // namespace appcenter
