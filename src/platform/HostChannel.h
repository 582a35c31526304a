#pragma once
#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <functional>
#include <stdexcept>

// The message channel to native code of the host ("com.corvinhale.kelora/kelora"). On Linux the
// program is its own host: this stand-in answers the methods a desktop can serve and reports
// every other method as unhandled.
namespace host_channel {

inline const QString kChannel = QStringLiteral("com.corvinhale.kelora/kelora");

// The host answered the call with an error.
struct PlatformError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The host has no handler for the method.
struct MissingHandler : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "appcenterInstallId": an id made once for this installation and kept in the preferences
// store; "openUrlSchema": an error (no QQ on desktop systems); "refreshWidgetKit": accepted and
// dropped (no home-screen widget).
QCoro::Task<QVariant> invokeMethod(const QString &method, const QVariantMap &args = {});

// Tests replace the host.
using Host = std::function<QCoro::Task<QVariant>(const QString &method, const QVariantMap &args)>;
void setHostForTest(Host host);

} // namespace host_channel
