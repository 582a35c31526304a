#pragma once
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

// Crash reports to the log ingestion endpoint: the log records and their wire form, the message
// filters, the stack-frame reading and the upload. Reports are written on the crash path (see
// CrashWriter) and posted at the next start.
namespace appcenter {

using json = nlohmann::ordered_json;

struct ExceptionFrame {
    std::optional<QString> className, fileName, methodName;
    json toJson() const;
};

struct LogDevice {
    QString appVersion, appBuild;
    QString sdkName = QStringLiteral("appcenter.custom");
    QString sdkVersion = QStringLiteral("1.0.1");
    std::optional<QString> appNamespace;
    std::optional<QString> osName, osVersion, model, deviceId;
    std::optional<qint64> osApiLevel;
    QString locale, timeZoneOffset, timeZone, screenSize;
    json toJson() const;
};

struct LogException {
    QString type;
    QList<ExceptionFrame> frames;
    json toJson() const;
};

struct Log {
    QString type = QStringLiteral("managedError");
    QDateTime timestamp;
    QDateTime appLaunchTimestamp;
    LogDevice device;
    QString id;
    QString processId;
    QString userId;
    bool fatal = true;
    std::optional<LogException> exception;
    json toJson() const;
};

// "yyyy-MM-dd HH:mm:ss.zzz" in UTC (microseconds only when not zero) and "Z".
QString formatTimestamp(const QDateTime &t);

// Message beginnings of layout noise that is never reported.
bool shouldIgnore(const QString &message);
QString filterErrorMsg(const QString &message);

std::optional<ExceptionFrame> parseFrame(const QString &line);
// At most the first 20 lines.
QList<ExceptionFrame> parseStackTrace(const QString &trace);

// One stored report.
struct Report {
    QString message;
    QString stack;
    qint64 timeMs = 0;
    qint64 launchMs = 0;
    QString pid;
};
std::optional<Report> readReport(const QString &path);

// Where reports are written: <per-user cache folder>/crash.
QString reportDir();
// Writes nothing to disk; the ingestion endpoint (tests point it at the fake server).
void setEndpointForTest(const std::optional<QString> &base);
QString endpoint();
// The main window's size in physical pixels ("WxH"); the interface installs it.
void setScreenSizeSource(std::function<QString()> source);

// The app secret: the build's value on this system, "not-support" when the build has none.
QString getApiToken();
// The host's install id, else the stored key "appcenter_install_id", else a new UUID; settled
// once per run. A host without the method counts as no id.
QCoro::Task<QString> getInstallId();
QCoro::Task<Log> newLog(const Report &report);
// True when the endpoint answered 200 with {"status":"Success"}.
QCoro::Task<bool> post(const Log &log, const QString &installId);
json body(const Log &log);

// Posts every stored report once (each file is removed whatever happens: a report that cannot
// be sent is dropped). Returns how many were accepted.
QCoro::Task<int> postPending();

void resetForTest();

} // namespace appcenter
